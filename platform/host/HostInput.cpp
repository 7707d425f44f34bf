// The window system, input state: activation (and choosing the next
// window to activate), keyboard focus, mouse capture and the keyboard
// state.
#include "host/Host.h"

namespace quarrow {

// ---------------------------------------------------------------------------
// Activation, focus, capture

void Host::activateAnother(Window* leaving)
{
    // The owner of the leaving window is chosen first, provided it is visible, enabled and not
    // being destroyed. Otherwise the first desktop child that qualifies is chosen, skipping the
    // leaving window itself, minimised windows and windows it owns. When nothing qualifies,
    // setActive(nullptr) clears activation.
    Window* next = nullptr;
    if (leaving && leaving->owner && leaving->owner->visibleFlag() && !leaving->owner->disabledFlag() &&
        !leaving->owner->destroying) {
        next = leaving->owner;
    }
    if (!next) {
        for (Window* t : m_desktop->children) {
            if (t != leaving && t->visibleFlag() && !t->disabledFlag() && !t->iconic() && !t->destroying &&
                !(leaving && t->owner == leaving)) {
                next = t;
                break;
            }
        }
    }
    setActive(next);
}

HWND Host::setActive(Window* w, UINT how)
{
    // A child is never active itself, so the request moves to its top-level window, and the
    // desktop counts as no window at all.
    if (w && !isTopLevel(*w)) w = &topLevelOf(*w);
    if (w == m_desktop) w = nullptr;
    Window* old = m_active;
    const HWND oldHandle = old ? old->handle : nullptr;
    if (w == old) return oldHandle;
    const HWND newHandle = w ? w->handle : nullptr;
    // m_active changes before any message is sent, so handlers already see the new window. Any
    // send can destroy windows, which is why handles are looked up again after each one.
    m_active = w;
    if (old) {
        send(*old, WM_NCACTIVATE, FALSE, 0);
        if ((old = window(oldHandle))) {
            send(*old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, old->iconic() ? 1 : 0),
                 reinterpret_cast<LPARAM>(newHandle));
        }
    }
    if (m_focus && old && window(oldHandle) && isDescendant(*old, *m_focus)) setFocus(nullptr);
    // If a deactivation handler activated another window or destroyed the new one, that later
    // state stands and the new window gets no activation messages.
    if (m_active != w || (newHandle && !window(newHandle))) return oldHandle;
    if (w) {
        restack(*w, HWND_TOP);
        send(*w, WM_NCACTIVATE, TRUE, 0);
        if (window(newHandle)) {
            send(*w, WM_ACTIVATE, MAKEWPARAM(how, w->iconic() ? 1 : 0), reinterpret_cast<LPARAM>(oldHandle));
        }
    }
    return oldHandle;
}

HWND Host::setFocus(Window* w)
{
    Window* old = m_focus;
    const HWND oldHandle = old ? old->handle : nullptr;
    if (w == old) return oldHandle;
    if (w == m_desktop) return oldHandle;
    if (w) {
        const HWND target = w->handle;
        Window& top = topLevelOf(*w);
        // Focusing a window inside an inactive top-level window activates that top first.
        // Activation may destroy the target, focus it already or move focus, so both are read
        // again.
        if (m_active != &top) {
            setActive(&top);
            if (!(w = window(target))) return oldHandle;
            if (m_focus == w) return oldHandle;
            old = m_focus;
        }
    }
    const HWND previous = old ? old->handle : nullptr;
    const HWND next = w ? w->handle : nullptr;
    if (old) send(*old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(next), 0);
    if (next && !window(next)) return previous;
    m_focus = w;
    if (w) send(*w, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    // When focus was cleared during activation, the handle that had focus at entry is returned
    // instead.
    return previous ? previous : oldHandle;
}

HWND Host::setCapture(Window* w)
{
    Window* old = m_capture;
    const HWND oldHandle = old ? old->handle : nullptr;
    m_capture = w;
    // Only the window losing capture is told, and nothing is sent when the same window takes
    // capture again.
    if (old && old != w) send(*old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(w ? w->handle : nullptr));
    return oldHandle;
}

bool Host::releaseCapture()
{
    Window* old = m_capture;
    m_capture = nullptr;
    if (old) send(*old, WM_CAPTURECHANGED, 0, 0);
    return true;
}

void Host::setKey(UINT virtualKey, bool down)
{
    // Keys outside the 256-entry table are ignored.
    if (virtualKey < 256) m_keys[virtualKey] = down;
}

} // namespace quarrow
