/*
 * Implements the in-memory screen: a desktop-coloured virtual screen onto which the host's
 * native-window plan is composed on demand, read back one pixel at a time or written out as a PNG.
 * The synthetic input methods each build an InputEvent and hand it to post(), so events reach the
 * window system in the order the test called them; click, drag and pressKey are built from the
 * single move, press, release and key calls. waitImpl lets a queued idle action run only when no
 * input is pending. Shell requests are recorded and always reported as successful.
 */
#include "host/memory/MemoryBackend.h"

#include "host/Composer.h"
#include "host/Host.h"
#include "host/HostInternal.h"
#include "host/NativeWindowPlan.h"
#include "host/Raster.h"
#include "win32/WinGdi.h"

#include <algorithm>

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace quarrow {

// Only the size and the desktop colour are kept here; until a host is attached, compose() and
// pixel() show nothing but the desktop colour.
MemoryBackend::MemoryBackend(int width, int height, COLORREF desktop) : m_size{width, height}, m_desktop(desktop) {}

// Reports per-pixel alpha, colour key and synthetic input, and no input pass-through: the backend
// only delivers points, and it is left to the window system to pass them through transparent
// pixels.
Backend::Capabilities MemoryBackend::capabilitiesImpl() const
{
    Capabilities c;
    c.perPixelAlpha = true;
    c.colourKey = true;
    c.inputPassThrough = false;
    c.syntheticInput = true;
    return c;
}

namespace {

// A COLORREF holds red in its low byte, so the channels are reordered into Bgra with full alpha;
// RGB(58, 110, 165) becomes Bgra{165, 110, 58, 255}.
Bgra opaque(COLORREF colour) { return Bgra{GetBValue(colour), GetGValue(colour), GetRValue(colour), 255}; }

} // namespace

// The screen shows the window system's native windows, bottom to top, each
// composed as the GTK backend composes its windows and laid over what lies
// beneath with the same blend.
PixelBuffer MemoryBackend::compose() const
{
    // Every call starts from a fresh desktop-filled buffer and takes the plan anew, so nothing
    // from an earlier composition carries over.
    PixelBuffer screen(m_size.cx, m_size.cy);
    screen.fill(opaque(m_desktop));
    const Host* host = this->host();
    if (!host) return screen;
    const NativeWindowPlan plan = host->nativeWindowPlan();
    std::vector<uint32_t> row;
    std::vector<uint32_t> scratch;
    // Windows are taken in the plan's order and each is blended over what earlier ones left, so a
    // later window covers an earlier one.
    for (const NativeWindow& n : plan.windows()) {
        if (!n.visible || n.layers.empty()) continue;
        // The full width is kept for composing the row, while left, right, top and bottom clip to
        // the screen. A window spanning x -100 to 300 gives width 400, left 0 and right 300, and
        // screen x 0 reads row index 100.
        const int width = static_cast<int>(n.rect.right - n.rect.left);
        const int left = std::max<int>(n.rect.left, 0);
        const int right = std::min<int>(n.rect.right, m_size.cx);
        const int top = std::max<int>(n.rect.top, 0);
        const int bottom = std::min<int>(n.rect.bottom, m_size.cy);
        // A window with no width, or none of it horizontally on the screen, is skipped; one wholly
        // above or below the screen simply runs no rows.
        if (width <= 0 || left >= right) continue;
        row.resize(static_cast<size_t>(width));
        for (int y = top; y < bottom; ++y) {
            // Rows are composed in window coordinates, so the screen row y becomes y - n.rect.top;
            // row and scratch are reused across windows and rows.
            Composer::composeRow(n.layers, y - n.rect.top, width, row.data(), scratch);
            for (int x = left; x < right; ++x) {
                const uint32_t above = row[static_cast<size_t>(x - n.rect.left)];
                // A zero word leaves the screen pixel as it was; any other pixel is blended over
                // the current screen pixel with constant alpha 255.
                if (above != 0) screen.set(x, y, Raster::over(Composer::bgraOf(above), screen.get(x, y), 255));
            }
        }
    }
    return screen;
}

COLORREF MemoryBackend::pixel(int x, int y) const
{
    // Points off the screen answer CLR_INVALID, not the desktop colour.
    if (x < 0 || y < 0 || x >= m_size.cx || y >= m_size.cy) return CLR_INVALID;
    Bgra p = opaque(m_desktop);
    if (const Host* host = this->host()) {
        const NativeWindowPlan plan = host->nativeWindowPlan();
        std::vector<uint32_t> row;
        std::vector<uint32_t> scratch;
        for (const NativeWindow& n : plan.windows()) {
            // Only the row that contains the point is composed, and only for windows whose
            // rectangle holds it, which keeps a single-pixel query from composing the whole
            // screen.
            if (!n.visible || n.layers.empty() || !detail::inside(n.rect, POINT{x, y})) continue;
            row.resize(static_cast<size_t>(n.rect.right - n.rect.left));
            Composer::composeRow(n.layers, y - n.rect.top, static_cast<int>(row.size()), row.data(), scratch);
            p = Raster::over(Composer::bgraOf(row[static_cast<size_t>(x - n.rect.left)]), p, 255);
        }
    }
    // The blended alpha is dropped; the answer is always an opaque colour.
    return RGB(p.r, p.g, p.b);
}

bool MemoryBackend::savePng(const std::string& path, std::string* error, const RECT* area) const
{
    // The whole screen is composed even when only an area is saved; the area then just selects
    // what is copied out.
    const PixelBuffer screen = compose();
    RECT r{0, 0, m_size.cx, m_size.cy};
    // The area is clipped to the screen: {-10, 5, 50, 2000} on 1920 x 1080 becomes {0, 5, 50,
    // 1080}, a 50 x 1075 image.
    if (area) {
        r.left = std::max<LONG>(area->left, 0);
        r.top = std::max<LONG>(area->top, 0);
        r.right = std::min<LONG>(area->right, m_size.cx);
        r.bottom = std::min<LONG>(area->bottom, m_size.cy);
    }
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    // An empty area, or one entirely off the screen, fails before any file is created.
    if (width <= 0 || height <= 0) return fail("the area to save is empty");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return fail("cannot open " + path + ": " + std::strerror(errno));
    // With no error callbacks given, libpng reports write errors by jumping back to the setjmp
    // point below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return fail("libpng could not start");
    }
    // One RGB row of three bytes per pixel, reused for every line written.
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    // A nonzero return means one of the libpng calls below failed; the write structures are freed
    // and the file closed before failing.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return fail("writing " + path + " failed");
    }
    png_init_io(png, file);
    // Eight bits per channel, RGB and no alpha, so the loop below writes red, green and blue from
    // each Bgra pixel.
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            const Bgra p = screen.get(x, y);
            png_byte* out = &row[static_cast<size_t>(x - r.left) * 3];
            out[0] = p.r;
            out[1] = p.g;
            out[2] = p.b;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // A failed close is reported too, since buffered bytes are written out at close.
    if (std::fclose(file) != 0) return fail("closing " + path + " failed");
    return true;
}

void MemoryBackend::moveMouse(int x, int y)
{
    InputEvent e;
    e.kind = InputEvent::Kind::MouseMove;
    e.point = POINT{x, y};
    // Input is only queued here; nothing happens until the window system next looks for messages.
    post(e);
}

void MemoryBackend::pressMouse(int x, int y, int button)
{
    InputEvent e;
    e.kind = InputEvent::Kind::MouseDown;
    e.point = POINT{x, y};
    e.button = button;
    post(e);
}

void MemoryBackend::releaseMouse(int x, int y, int button)
{
    InputEvent e;
    e.kind = InputEvent::Kind::MouseUp;
    e.point = POINT{x, y};
    e.button = button;
    post(e);
}

void MemoryBackend::click(int x, int y, int button)
{
    // The move comes first, so the window system sees the pointer at the point before the press
    // arrives there.
    moveMouse(x, y);
    pressMouse(x, y, button);
    releaseMouse(x, y, button);
}

void MemoryBackend::drag(POINT from, POINT to, int steps)
{
    moveMouse(from.x, from.y);
    pressMouse(from.x, from.y);
    // At least one move is made, and positions are interpolated with integer division: from (0, 0)
    // to (10, 5) in 4 steps gives (2, 1), (5, 2), (7, 3) and (10, 5). The press and release use
    // the default left button.
    steps = std::max(steps, 1);
    for (int i = 1; i <= steps; ++i) {
        moveMouse(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
    }
    releaseMouse(to.x, to.y);
}

void MemoryBackend::keyDown(UINT virtualKey, char16_t character)
{
    InputEvent e;
    e.kind = InputEvent::Kind::KeyDown;
    e.virtualKey = virtualKey;
    e.character = character;
    // The token is pre-incremented, so the first key event carries 1 and no key event carries 0,
    // the value given for messages no input made.
    e.extraInfo = ++m_lastKeyToken;
    post(e);
}

void MemoryBackend::keyUp(UINT virtualKey)
{
    InputEvent e;
    e.kind = InputEvent::Kind::KeyUp;
    e.virtualKey = virtualKey;
    e.extraInfo = ++m_lastKeyToken;
    post(e);
}

void MemoryBackend::pressKey(UINT virtualKey, char16_t character)
{
    // A key press therefore uses two tokens, one for the down event and one for the up event.
    keyDown(virtualKey, character);
    keyUp(virtualKey);
}

void MemoryBackend::closeFromDesktop(HWND window)
{
    InputEvent e;
    e.kind = InputEvent::Kind::Close;
    e.window = window;
    // The close request is queued with the other input, so it is taken in order after anything
    // queued before it.
    post(e);
}

bool MemoryBackend::controlCentre(HWND dialog, int id, POINT& centre) const
{
    Host* host = this->host();
    if (!host) return false;
    Window* d = host->window(dialog);
    if (!d) return false;
    // Only the dialog's direct children are searched, and the first child with the id wins; the
    // centre is the integer midpoint of its screen rectangle.
    for (Window* c : d->children) {
        if (c->id != id) continue;
        const RECT r = host->screenRect(*c);
        centre = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        return true;
    }
    return false;
}

bool MemoryBackend::clickControl(HWND dialog, int id)
{
    POINT p;
    // When the dialog or control is not found, nothing is queued.
    if (!controlCentre(dialog, id, p)) return false;
    click(p.x, p.y);
    return true;
}

bool MemoryBackend::waitImpl()
{
    // Pending input comes first: waiting returns without running an idle action, so the window
    // system takes the queued input before the next answer is given.
    if (pendingInput() > 0) return true;
    if (m_idle.empty()) return false;
    // The action is moved out and popped before it runs, so an action that queues further idle
    // actions or waits again finds the queue already advanced.
    std::function<void()> action = std::move(m_idle.front());
    m_idle.pop_front();
    action();
    return true;
}

} // namespace quarrow

namespace quarrow {

DWORD MemoryBackend::shellOpenImpl(const ShellRequest& request)
{
    // The request is only stored for the test to inspect, and success is reported whatever it asks
    // for.
    m_shellRequests.push_back(request);
    return ERROR_SUCCESS;
}

} // namespace quarrow
