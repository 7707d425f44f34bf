/*
 * Turns raw backend input into queued window messages on demand: next() looks through the queue
 * for a match and, when there is none, pulls one raw event from the backend and converts it, and
 * repeats this until a message matches or the backend has nothing more. The conversion updates the
 * host's key state and clock. It picks the target window by focus for keys, by capture or hit
 * testing for the pointer, and by the active window's owner chain for close requests. Characters
 * typed by key-downs are kept by message time for characterFor, and forget() drops queued messages
 * of a window.
 */
#include "host/InputRouter.h"

#include "host/Host.h"
#include "host/HostInternal.h"

#include <algorithm>

namespace quarrow {

using detail::inside;

namespace {

// The character of the keys that type one without a keyboard layout.
char16_t plainCharacter(UINT vk, bool shift)
{
    // Unshifted letters become lower case: 'A' (65) without Shift gives 65 + 32 = 97, 'a'.
    if (vk >= 'A' && vk <= 'Z') return static_cast<char16_t>(shift ? vk : vk + 32);
    if (vk >= '0' && vk <= '9') return static_cast<char16_t>(vk);
    switch (vk) {
    case VK_SPACE:
        return u' ';
    case VK_RETURN:
        return u'\r';
    case VK_ESCAPE:
        return 0x1B;
    case VK_TAB:
        return u'\t';
    case VK_BACK:
        return 0x08;
    default:
        return 0;
    }
}

} // namespace

UINT InputRouter::mouseKeyFlags() const
{
    UINT flags = 0;
    if (m_host.keyDown(VK_LBUTTON)) flags |= MK_LBUTTON;
    if (m_host.keyDown(VK_RBUTTON)) flags |= MK_RBUTTON;
    if (m_host.keyDown(VK_MBUTTON)) flags |= MK_MBUTTON;
    if (m_host.keyDown(VK_SHIFT)) flags |= MK_SHIFT;
    if (m_host.keyDown(VK_CONTROL)) flags |= MK_CONTROL;
    return flags;
}

Window* InputRouter::windowAt(POINT p, LRESULT& hitCode)
{
    // A copy of the list, because the WM_NCHITTEST sends below can create or destroy windows.
    const std::vector<Window*> tops = m_host.desktop().children;
    for (Window* top : tops) {
        if (!m_host.window(top->handle)) continue;
        if (!top->visibleFlag() || top->iconic() || !inside(top->rect, p)) continue;
        // A top-level window that lets input through at this point (transparent parts of layered
        // windows) is skipped and the next one below is tried.
        if (m_host.passesInput(*top, p)) continue;
        // The deepest visible, enabled child under the point.
        std::vector<Window*> path{top};
        for (Window* w = top;;) {
            Window* found = nullptr;
            for (Window* c : w->children) {
                // The first child in list order that is visible, enabled and contains the point
                // wins at each level.
                if (c->visibleFlag() && !c->disabledFlag() && inside(m_host.screenRect(*c), p)) {
                    found = c;
                    break;
                }
            }
            if (!found) break;
            path.push_back(found);
            w = found;
        }
        // Ask from the deepest window up; HTTRANSPARENT hands the point on.
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            Window* w = *it;
            const HWND handle = w->handle;
            const LRESULT code = m_host.send(*w, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
            // If the hit test destroyed the window, the point resolves to nothing rather than to
            // some other window.
            if (!m_host.window(handle)) return nullptr;
            if (code == HTTRANSPARENT) continue;
            hitCode = code;
            return w;
        }
    }
    return nullptr;
}

void InputRouter::convert(const InputEvent& e)
{
    switch (e.kind) {
    case InputEvent::Kind::KeyDown:
        key(e, true);
        return;
    case InputEvent::Kind::KeyUp:
        key(e, false);
        return;
    case InputEvent::Kind::MouseMove:
        mouse(e, WM_MOUSEMOVE);
        return;
    case InputEvent::Kind::Close:
        close(e);
        return;
    case InputEvent::Kind::MouseDown:
    case InputEvent::Kind::MouseUp: {
        static const UINT downMessages[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
        static const UINT upMessages[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
        static const UINT buttonKeys[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
        const bool down = e.kind == InputEvent::Kind::MouseDown;
        // An out-of-range button is folded onto the nearest one: 5 becomes Middle, -1 becomes
        // Left.
        const int button = std::clamp(e.button, 0, 2);
        // The key state is set before the message is built, so mouseKeyFlags already has
        // MK_LBUTTON in a left-button down message and has it cleared in the matching up message.
        m_host.setKey(buttonKeys[button], down);
        mouse(e, down ? downMessages[button] : upMessages[button]);
        return;
    }
    }
}

void InputRouter::key(const InputEvent& e, bool down)
{
    const DWORD time = m_host.advanceClock();
    m_host.setKey(e.virtualKey, down);
    const HWND target = m_host.focus() ? m_host.focus() : m_host.activeWindow();
    if (!target) return;
    // Repeat count 1; for key-up, bits 30 and 31 (previous state down, transition up) are set as
    // in Win32.
    LPARAM lParam = 1;
    if (!down) lParam |= static_cast<LPARAM>(0xC0000000u);
    // Alt held turns other keys into the WM_SYS* messages, but Alt itself stays a plain key
    // message.
    const bool alt = m_host.keyDown(VK_MENU) && e.virtualKey != VK_MENU;
    const UINT message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    if (down) {
        // Without a character from the backend, the layout-free guess uses the Shift state just
        // recorded.
        const char16_t c = e.character ? e.character : plainCharacter(e.virtualKey, m_host.keyDown(VK_SHIFT));
        // Keyed by the message's time, which is how characterFor finds it later.
        if (c) m_characters[time] = c;
    }
    m_queue.push_back(Queued{MSG{target, message, e.virtualKey, lParam, time, m_host.cursor()}, e.extraInfo});
}

void InputRouter::close(const InputEvent& e)
{
    // The desktop knows one native window where the window system may show
    // a group: a window and the popups it owns. As Alt+F4 does on Windows,
    // the request goes to the group's active window: the popup that has
    // the keyboard asks its own question (the overlay's "are you sure"),
    // while with the owner itself active the owner closes. A window that
    // is disabled (the owner of a modal box) takes no such request; the
    // box has the focus and answers its own.
    const DWORD time = m_host.advanceClock();
    Window* asked = m_host.window(e.window);
    if (!asked) return;
    Window* target = &m_host.topLevelOf(*asked);
    if (Window* active = m_host.window(m_host.activeWindow())) {
        // Walks up the active window's owners: if the asked group's top-level window is among
        // them, the active popup takes the request. Example: owner O with its popup P active gives
        // the chain P, O; O matches, so P gets SC_CLOSE.
        for (const Window* o = active; o; o = o->owner) {
            if (o == target) {
                target = active;
                break;
            }
        }
    }
    if (target->disabledFlag()) return;
    m_queue.push_back(Queued{MSG{target->handle, WM_SYSCOMMAND, SC_CLOSE, 0, time, m_host.cursor()}, 0});
}

void InputRouter::mouse(const InputEvent& e, UINT clientMessage)
{
    const DWORD time = m_host.advanceClock();
    m_host.setCursor(e.point);
    Window* target = nullptr;
    LRESULT hit = HTCLIENT;
    Window* const capture = m_host.window(m_host.capture());
    // With capture, the captured window gets the event and `hit` stays HTCLIENT, so it always
    // receives client coordinates.
    if (capture) {
        target = capture;
    } else {
        target = windowAt(e.point, hit);
    }
    if (!target) return;
    const HWND handle = target->handle;
    Window& top = m_host.topLevelOf(*target);
    // A disabled window (the owner of a modal dialog) takes no pointer input.
    if (top.disabledFlag() || target->disabledFlag()) return;
    if (hit == HTERROR || hit == HTNOWHERE) return;

    const bool press = clientMessage == WM_LBUTTONDOWN || clientMessage == WM_RBUTTONDOWN ||
                       clientMessage == WM_MBUTTONDOWN;
    // Click activation happens only for presses without capture, on a top-level window that is not
    // already active and does not carry WS_EX_NOACTIVATE.
    if (press && !capture && m_host.activeWindow() != top.handle && !(top.exStyle & WS_EX_NOACTIVATE)) {
        const LRESULT how = m_host.send(*target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top.handle),
                                        MAKELPARAM(hit, clientMessage));
        if (!m_host.window(handle)) return;
        // Both MA_NOACTIVATE answers skip activation, and both *ANDEAT answers drop the click
        // itself.
        if (how != MA_NOACTIVATE && how != MA_NOACTIVATEANDEAT) m_host.setActive(&top, WA_CLICKACTIVE);
        if (how == MA_ACTIVATEANDEAT || how == MA_NOACTIVATEANDEAT) return;
        // Resolved again because activation sends messages that may destroy the target.
        if (!(target = m_host.window(handle))) return;
    }

    MSG msg{handle, clientMessage, mouseKeyFlags(), 0, time, e.point};
    if (hit == HTCLIENT) {
        const POINT c = m_host.screenToClient(*target, e.point);
        msg.lParam = MAKELPARAM(c.x, c.y);
    } else {
        // Outside the client area: the non-client messages carry the hit
        // code and the screen point.
        msg.message = clientMessage - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
        msg.wParam = static_cast<WPARAM>(hit);
        msg.lParam = MAKELPARAM(e.point.x, e.point.y);
    }
    m_queue.push_back(Queued{msg, e.extraInfo});
}

bool InputRouter::next(MSG& msg, LPARAM& extraInfo, HWND filter, UINT minMessage, UINT maxMessage, bool remove)
{
    for (;;) {
        // Messages that do not match stay queued in order; with `remove` false the match is only
        // looked at.
        for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
            if (!m_host.matches(it->msg, filter, minMessage, maxMessage)) continue;
            msg = it->msg;
            extraInfo = it->extraInfo;
            if (remove) m_queue.erase(it);
            return true;
        }
        std::optional<InputEvent> event = m_host.backend().nextInput();
        if (!event) return false;
        convert(*event);
    }
}

char16_t InputRouter::characterFor(const MSG& msg) const
{
    auto it = m_characters.find(msg.time);
    if (it != m_characters.end()) return it->second;
    // Without a stored character, this falls back to the plain guess with the Shift state at the
    // time of the call.
    return plainCharacter(static_cast<UINT>(msg.wParam), m_host.keyDown(VK_SHIFT));
}

void InputRouter::forget(HWND window)
{
    // Drops every queued message addressed to the window, so next() never hands out its handle
    // again.
    m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(), [&](const Queued& q) { return q.msg.hwnd == window; }),
                  m_queue.end());
}

} // namespace quarrow
