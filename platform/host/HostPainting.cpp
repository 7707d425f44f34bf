// The window system, painting: invalidation and validation, the paint
// cycle, painting now, the raster target of a window device context, and
// drawing the non-client frame.
#include "host/Host.h"

#include "host/HostInternal.h"
#include "host/SystemMetrics.h"

#include <algorithm>

namespace quarrow {

using detail::intersect;
using detail::offset;
using detail::unite;

namespace {

// Zero-width, zero-height and inverted rectangles count as empty.
bool emptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

} // namespace

// ---------------------------------------------------------------------------
// Painting

void Host::invalidate(Window& w, const RECT* rect, bool erase, bool children)
{
    // The rectangle is in client coordinates and clipped to the client area, so {-10,0,50,20} on a
    // 40 by 30 client becomes {0,0,40,20}.
    const RECT whole{0, 0, w.clientWidth(), w.clientHeight()};
    const RECT r = rect ? intersect(*rect, whole) : whole;
    if (emptyRect(r)) return;
    // The update area stays one rectangle, so {0,0,10,10} then {30,30,40,40} marks {0,0,40,40},
    // everything in between included.
    w.update = w.updatePending ? unite(w.update, r) : r;
    w.updatePending = true;
    w.erasePending = w.erasePending || erase;
    if (!children) return;
    for (Window* c : w.children) {
        if (!c->visibleFlag()) continue;
        RECT part = intersect(r, c->rect);
        if (emptyRect(part)) continue;
        // This turns the part from the parent's client coordinates into the child's. With child
        // rect.left 20 and client.left 2, parent x 25 becomes 3.
        part = offset(part, -(c->rect.left + c->client.left), -(c->rect.top + c->client.top));
        // Past the first level, invalidation goes on only through children without
        // WS_CLIPCHILDREN.
        invalidate(*c, &part, erase, !(c->style & WS_CLIPCHILDREN));
    }
}

void Host::validate(Window& w, const RECT* rect)
{
    if (!rect) {
        w.updatePending = false;
        w.update = RECT{0, 0, 0, 0};
        w.erasePending = false;
        return;
    }
    // Update areas are kept as one rectangle: validating a part that covers
    // it entirely clears it, a smaller part leaves it.
    if (w.updatePending && rect->left <= w.update.left && rect->top <= w.update.top &&
        rect->right >= w.update.right && rect->bottom >= w.update.bottom) {
        validate(w, nullptr);
    }
}

HDC Host::beginPaint(Window& w, PAINTSTRUCT& ps)
{
    const HWND handle = w.handle;
    ps = PAINTSTRUCT{};
    // The frame is painted first through WM_NCPAINT, and if that handler destroys the window, no
    // device context is made.
    if (w.framePending) {
        w.framePending = false;
        send(w, WM_NCPAINT, 1, 0);
        if (!window(handle)) return nullptr;
    }
    const RECT paint = w.updatePending ? w.update : RECT{0, 0, 0, 0};
    const bool erase = w.erasePending;
    // The area is validated before any paint code runs, so invalidating during WM_PAINT starts a
    // fresh area for the next cycle.
    validate(w, nullptr);
    HDC dc = m_gdi->createDc(DeviceContext::Surface::Paint, handle, &paint);
    ps.hdc = dc;
    ps.rcPaint = paint;
    ps.fErase = FALSE;
    if (erase) {
        // fErase stays TRUE when WM_ERASEBKGND returns 0, telling the paint code the background
        // still needs erasing.
        ps.fErase = send(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    }
    return dc;
}

void Host::endPaint(Window&, const PAINTSTRUCT& ps)
{
    m_gdi->deleteDc(ps.hdc);
}

void Host::updateNow(Window& w, bool withChildren)
{
    const HWND handle = w.handle;
    // Only really visible windows with pending work get WM_PAINT, sent directly rather than
    // through the queue.
    if ((w.updatePending || w.framePending) && reallyVisible(w)) {
        send(w, WM_PAINT, 0, 0);
        if (!window(handle)) return;
    }
    if (!withChildren) return;
    // Handles are collected first and looked up again, because painting can destroy or reorder
    // children. The order is back to front, as in findPaintable.
    std::vector<HWND> children;
    for (auto it = w.children.rbegin(); it != w.children.rend(); ++it) children.push_back((*it)->handle);
    for (HWND c : children) {
        if (Window* cw = window(c)) updateNow(*cw, true);
    }
}

bool Host::windowTarget(HWND handle, DeviceContext::Surface surface, const RECT& paintRect, RasterTarget& out)
{
    Window* w = window(handle);
    if (!w || w == m_desktop) return false;
    Window& top = topLevelOf(*w);
    // All drawing goes into the top-level window's surface, so there is no target without one.
    if (top.surface.empty()) return false;
    const RECT topScreen = screenRect(top);
    const RECT self = screenRect(*w);
    // This is the window's offset inside that surface: a top at screen (100,100) with a child at
    // (130,150) gives (30,50).
    const POINT windowOrigin{self.left - topScreen.left, self.top - topScreen.top};
    RECT clip;
    if (surface == DeviceContext::Surface::Window) {
        out.origin = windowOrigin;
        clip = RECT{windowOrigin.x, windowOrigin.y, windowOrigin.x + w->width(), windowOrigin.y + w->height()};
    } else {
        // Client and paint contexts start at the client corner, and paint contexts are clipped
        // further to the paint rectangle, given in client coordinates.
        out.origin = POINT{windowOrigin.x + w->client.left, windowOrigin.y + w->client.top};
        clip = offset(w->client, windowOrigin.x, windowOrigin.y);
        if (surface == DeviceContext::Surface::Paint) clip = intersect(clip, offset(paintRect, out.origin.x, out.origin.y));
    }
    // A child draws only inside the client areas of its ancestors.
    for (Window* p = w->parent; p && p != m_desktop; p = p->parent) {
        const RECT ps = screenRect(*p);
        const RECT pc = offset(p->client, ps.left - topScreen.left, ps.top - topScreen.top);
        clip = intersect(clip, pc);
    }
    // Finally the clip is kept inside the surface.
    clip = intersect(clip, RECT{0, 0, top.surface.width(), top.surface.height()});
    out.buffer = &top.surface;
    out.clip = clip;
    return true;
}

void Host::drawFrame(Window& w)
{
    RasterTarget t;
    if (!windowTarget(w.handle, DeviceContext::Surface::Window, RECT{}, t)) return;
    auto colour = [](int index) {
        const COLORREF c = SystemMetrics::sysColour(index);
        return Bgra{GetBValue(c), GetGValue(c), GetRValue(c), 255};
    };
    const RECT whole{0, 0, w.width(), w.height()};
    const RECT& c = w.client;
    // The four strips around the client area get the 3D face colour.
    Raster::fill(t, RECT{0, 0, whole.right, c.top}, colour(COLOR_3DFACE));
    Raster::fill(t, RECT{0, c.bottom, whole.right, whole.bottom}, colour(COLOR_3DFACE));
    Raster::fill(t, RECT{0, c.top, c.left, c.bottom}, colour(COLOR_3DFACE));
    Raster::fill(t, RECT{c.right, c.top, whole.right, c.bottom}, colour(COLOR_3DFACE));
    if ((w.style & WS_CAPTION) == WS_CAPTION) {
        // The caption bar is inset by the frame border computed without caption bits, at least
        // kDialogFrame, and is one pixel shorter than kCaptionHeight.
        const RECT insets = frameInsets(w.style & ~WS_CAPTION, w.exStyle);
        const int f = std::max<int>(insets.left, SystemMetrics::kDialogFrame);
        const RECT bar{f, f, whole.right - f, f + SystemMetrics::kCaptionHeight - 1};
        // The colour depends on m_active, so the caption looks current only once the frame is
        // redrawn after activation changes.
        Raster::fill(t, bar, colour(m_active == &w ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        if (!w.text.empty()) {
            HDC dc = m_gdi->createDc(DeviceContext::Surface::Window, w.handle);
            HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, SystemMetrics::sysColour(COLOR_CAPTIONTEXT));
            RECT text{bar.left + 6, bar.top, bar.right - 6, bar.bottom};
            DrawTextW(dc, w.text.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            SelectObject(dc, old);
            m_gdi->deleteDc(dc);
        }
    }
}

} // namespace quarrow
