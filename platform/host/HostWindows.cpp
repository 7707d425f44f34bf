// The window system, windows themselves: window classes (registering,
// unregistering, finding), creating a window with its creation messages, and
// destroying a window tree with its destruction messages and the handle
// table bookkeeping.
#include "host/Host.h"

#include "host/HostInternal.h"
#include "host/InputRouter.h"
#include "win32/ErrHandlingApi.h"

#include <algorithm>

namespace quarrow {

using detail::offset;

namespace {

// System error codes of the window manager that the shared error header
// does not carry.
constexpr DWORD kErrorClassAlreadyExists = 1410;
constexpr DWORD kErrorClassHasWindows = 1412;
constexpr DWORD kErrorTlwWithWsChild = 1406;

// Only a to z are folded to upper case, and lengths must match: "Button" matches "BUTTON" but not
// "Buttons". b must be null-terminated.
bool sameName(const std::u16string& a, LPCWSTR b)
{
    size_t i = 0;
    for (; b[i]; ++i) {
        if (i >= a.size()) return false;
        char16_t x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 32);
        if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 32);
        if (x != y) return false;
    }
    return i == a.size();
}

} // namespace

// ---------------------------------------------------------------------------
// Classes

ATOM Host::registerClass(const WNDCLASSEXW& wc, bool system)
{
    // A class needs a name string and a procedure, and negative extra byte counts are refused.
    if (!wc.lpszClassName || !wc.lpfnWndProc || wc.cbClsExtra < 0 || wc.cbWndExtra < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (IS_INTRESOURCE(wc.lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    for (const auto& c : m_classes) {
        // A name clashes with any system class, with any class when a system class registers, and
        // otherwise only within the same instance.
        if (sameName(c->name, wc.lpszClassName) && (c->system || system || c->instance == wc.hInstance)) {
            SetLastError(kErrorClassAlreadyExists);
            return 0;
        }
    }
    auto c = std::make_unique<WindowClass>();
    c->name = wc.lpszClassName;
    // Two names get fixed atoms; every other class takes the next counter value.
    c->atom = c->name == u"#32770" ? ATOM(0x8002) : c->name == u"#32769" ? ATOM(0x8001) : m_nextAtom++;
    c->style = wc.style;
    c->proc = wc.lpfnWndProc;
    c->classExtra = wc.cbClsExtra;
    c->windowExtra = wc.cbWndExtra;
    c->instance = wc.hInstance;
    c->icon = wc.hIcon;
    c->smallIcon = wc.hIconSm;
    c->cursor = wc.hCursor;
    c->background = wc.hbrBackground;
    c->extra.assign(static_cast<size_t>(wc.cbClsExtra), 0);
    c->system = system;
    const ATOM atom = c->atom;
    m_classes.push_back(std::move(c));
    return atom;
}

bool Host::unregisterClass(LPCWSTR name, HINSTANCE instance)
{
    for (auto it = m_classes.begin(); it != m_classes.end(); ++it) {
        WindowClass& c = **it;
        const bool hit = IS_INTRESOURCE(name) ? c.atom == LOWORD(reinterpret_cast<ULONG_PTR>(name)) : sameName(c.name, name);
        // System classes and classes of other instances are never removed here. A class stays
        // registered while windowCount, kept by createWindow and forget, is above zero.
        if (!hit || c.system || c.instance != instance) continue;
        if (c.windowCount > 0) {
            SetLastError(kErrorClassHasWindows);
            return false;
        }
        m_classes.erase(it);
        return true;
    }
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return false;
}

WindowClass* Host::findClass(LPCWSTR name) const
{
    if (!name) return nullptr;
    for (const auto& c : m_classes) {
        // The instance is not considered, and the first match in registration order wins.
        if (IS_INTRESOURCE(name) ? c->atom == LOWORD(reinterpret_cast<ULONG_PTR>(name)) : sameName(c->name, name)) {
            return c.get();
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Creation and destruction

HWND Host::createWindow(const CREATESTRUCTW& given, const std::function<void(Window&)>& prepare)
{
    WindowClass* cls = findClass(given.lpszClass);
    if (!cls) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return nullptr;
    }
    CREATESTRUCTW cs = given;
    DWORD style = static_cast<DWORD>(cs.style);
    DWORD exStyle = cs.dwExStyle;
    Window* parent = m_desktop;
    Window* owner = nullptr;
    // A child needs a live parent. A non-child given a window becomes owned by that window's
    // top-level window, while the desktop and HWND_MESSAGE give no owner; non-children always sit
    // under the desktop.
    if (style & WS_CHILD) {
        parent = cs.hwndParent ? checked(cs.hwndParent) : nullptr;
        if (!parent) {
            // An error is set here only when no parent handle was given at all.
            if (!cs.hwndParent) SetLastError(kErrorTlwWithWsChild);
            return nullptr;
        }
    } else if (cs.hwndParent && cs.hwndParent != HWND_MESSAGE) {
        Window* p = checked(cs.hwndParent);
        if (!p) return nullptr;
        if (p != m_desktop) owner = &topLevelOf(*p);
    }
    if (!(style & (WS_CHILD | WS_POPUP))) {
        // Overlapped windows always have a caption and clip their siblings.
        style |= WS_CAPTION | WS_CLIPSIBLINGS;
    }
    if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) exStyle |= WS_EX_WINDOWEDGE;
    const bool overlapped = !(style & (WS_CHILD | WS_POPUP));
    // CW_USEDEFAULT in x also replaces y, and in cx also replaces cy. Overlapped windows get
    // (26,26) and 640 by 480, others zero, and negative sizes become zero.
    if (cs.x == CW_USEDEFAULT) {
        cs.x = overlapped ? 26 : 0;
        cs.y = overlapped ? 26 : 0;
    }
    if (cs.cx == CW_USEDEFAULT) {
        cs.cx = overlapped ? 640 : 0;
        cs.cy = overlapped ? 480 : 0;
    }
    cs.cx = std::max(cs.cx, 0);
    cs.cy = std::max(cs.cy, 0);

    Window* w = allocate();
    const HWND handle = w->handle;
    w->windowClass = cls;
    ++cls->windowCount;
    w->proc = cls->proc;
    // WS_VISIBLE is removed, so the window stays hidden through every creation message and is
    // shown only by showWindow at the end.
    w->style = style & ~WS_VISIBLE; // shown at the end of creation
    w->exStyle = exStyle;
    w->instance = cs.hInstance;
    w->id = (style & WS_CHILD) ? reinterpret_cast<LONG_PTR>(cs.hMenu) : 0;
    w->parent = parent;
    w->owner = owner;
    // A child inherits its parent's uiState.
    if (parent != m_desktop) w->uiState = parent->uiState;
    w->rect = RECT{cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy};
    w->extra.assign(static_cast<size_t>(cls->windowExtra), 0);
    // A new top-level window goes to the front of the desktop's list before normaliseTopLevelOrder
    // runs. Children are appended, so findPaintable reaches the newest child first.
    if (parent == m_desktop) {
        parent->children.insert(parent->children.begin(), w);
        normaliseTopLevelOrder();
    } else {
        parent->children.push_back(w);
    }
    // prepare runs before any hook or message, so the procedure already sees whatever it sets.
    if (prepare) prepare(*w);

    cs.style = static_cast<LONG>(style);
    cs.dwExStyle = exStyle;
    // The newest CBT hook sees the final styles in cs. A non-zero return cancels creation and
    // removes the window without any message.
    if (!m_hooks.empty()) {
        CBT_CREATEWNDW cbt{&cs, HWND_TOP};
        if (m_hooks.back().proc(HCBT_CREATEWND, reinterpret_cast<WPARAM>(handle), reinterpret_cast<LPARAM>(&cbt))) {
            destroyTree(*w);
            return nullptr;
        }
    }
    // After every message the handle is looked up again, because a handler can destroy the window;
    // creation then returns null.
    if (!window(handle)) return nullptr;
    // If WM_NCCREATE returns 0, the tree gets WM_NCDESTROY but no WM_DESTROY and is removed.
    if (!send(*w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        if (window(handle)) {
            sendNcDestroy(*w);
            destroyTree(*w);
        }
        return nullptr;
    }
    if (!window(handle)) return nullptr;
    // The client area, and for top-level windows the surface, are sized before WM_CREATE, so that
    // handler can rely on them.
    recalcClient(*w, true);
    if (isTopLevel(*w)) resizeSurface(*w);
    // A -1 from WM_CREATE destroys through destroyWindow, with the full destruction messages.
    if (send(*w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        if (window(handle)) destroyWindow(handle);
        return nullptr;
    }
    if (!window(handle)) return nullptr;
    // WM_MOVE carries the client origin: rect at (26,26) with client offset (3,22) gives (29,48).
    const POINT origin{w->rect.left + w->client.left, w->rect.top + w->client.top};
    send(*w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->clientWidth(), w->clientHeight()));
    if (!window(handle)) return nullptr;
    send(*w, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    if (!window(handle)) return nullptr;
    if (style & WS_VISIBLE) showWindow(*w, SW_SHOW);
    if (!window(handle)) return nullptr;
    return handle;
}

bool Host::destroyWindow(HWND handle)
{
    Window* w = checked(handle);
    if (!w) return false;
    if (w == m_desktop) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // A nested call on a window already being destroyed fails, and a CBT hook returning non-zero
    // vetoes destruction.
    if (w->destroying) return false;
    if (!m_hooks.empty() && m_hooks.back().proc(HCBT_DESTROYWND, reinterpret_cast<WPARAM>(handle), 0)) return false;
    if (!window(handle)) return false;

    // Owned windows go first, as on the platform.
    std::vector<HWND> owned;
    // Owned windows are collected first and destroyed by handle, since each destruction changes
    // the desktop's list.
    for (Window* t : m_desktop->children) {
        if (t->owner == w) owned.push_back(t->handle);
    }
    for (HWND o : owned) {
        if (window(o)) destroyWindow(o);
    }
    if (!window(handle)) return false;

    // A visible window is hidden first without activating anything, before focus, capture and
    // activation move away.
    if (w->visibleFlag()) {
        setWindowPos(*w, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (!window(handle)) return true;
    }
    if (m_capture && isDescendant(*w, *m_capture)) releaseCapture();
    // Focus inside the window moves to the parent of a child; otherwise it is cleared without any
    // messages.
    if (m_focus && isDescendant(*w, *m_focus)) {
        if (w->isChild() && w->parent) {
            setFocus(w->parent);
        } else {
            m_focus = nullptr;
        }
    }
    if (m_active == w) activateAnother(w);
    if (m_active == w) m_active = nullptr;
    if (!window(handle)) return true;

    // The whole subtree is marked first, so a nested destroyWindow on any of its windows returns
    // false.
    std::function<void(Window&)> mark = [&](Window& x) {
        x.destroying = true;
        for (Window* c : x.children) mark(*c);
    };
    mark(*w);
    // WM_DESTROY goes parents before children, and WM_NCDESTROY goes children before parents.
    sendDestroy(*w);
    if (!window(handle)) return true;
    sendNcDestroy(*w);
    if (!window(handle)) return true;
    Window* parent = w->parent;
    const RECT area = w->rect;
    // Once the window is gone, a really visible parent other than the desktop repaints that area
    // with erasing.
    const bool parentShown = parent && parent != m_desktop && reallyVisible(*parent);
    destroyTree(*w);
    if (parentShown) {
        const RECT client = offset(area, 0, 0);
        invalidate(*parent, &client, true, true);
    }
    return true;
}

void Host::sendDestroy(Window& w)
{
    const HWND handle = w.handle;
    send(w, WM_DESTROY, 0, 0);
    if (!window(handle)) return;
    std::vector<HWND> children;
    for (Window* c : w.children) children.push_back(c->handle);
    for (HWND c : children) {
        if (Window* cw = window(c)) sendDestroy(*cw);
    }
}

void Host::sendNcDestroy(Window& w)
{
    const HWND handle = w.handle;
    std::vector<HWND> children;
    for (Window* c : w.children) children.push_back(c->handle);
    for (HWND c : children) {
        if (Window* cw = window(c)) sendNcDestroy(*cw);
    }
    if (Window* self = window(handle)) send(*self, WM_NCDESTROY, 0, 0);
}

void Host::destroyTree(Window& w)
{
    if (w.parent) {
        auto& siblings = w.parent->children;
        // Only the root is unlinked from its parent; forget then clears the whole subtree.
        siblings.erase(std::remove(siblings.begin(), siblings.end(), &w), siblings.end());
    }
    forget(w);
}

void Host::forget(Window& w)
{
    std::vector<Window*> children = w.children;
    // Children are forgotten before their parent, working from the leaves up.
    for (Window* c : children) forget(*c);
    // Each window is dropped from focus, capture, activation, ownership, the posted queue, the
    // router, its device contexts, its class count and the handle table. Only top-level windows
    // are reported to the backend.
    if (m_focus == &w) m_focus = nullptr;
    if (m_capture == &w) m_capture = nullptr;
    if (m_active == &w) m_active = nullptr;
    for (Window* t : m_desktop->children) {
        if (t->owner == &w) t->owner = nullptr;
    }
    m_posted.erase(std::remove_if(m_posted.begin(), m_posted.end(), [&](const MSG& m) { return m.hwnd == w.handle; }),
                   m_posted.end());
    m_input->forget(w.handle);
    m_gdi->releaseWindowDcs(w.handle);
    if (w.windowClass) --w.windowClass->windowCount;
    const bool topLevel = w.parent == m_desktop;
    const HWND handle = w.handle;
    m_windows.erase(reinterpret_cast<ULONG_PTR>(handle));
    if (topLevel) m_backend.windowDestroyed(handle);
}

} // namespace quarrow
