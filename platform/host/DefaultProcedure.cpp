/*
 * Supplies the default handling of messages for a Host's windows: handle switches on the message,
 * works out non-client geometry (frame insets and hit testing), keeps each window's text, icons
 * and UI-state flags, and turns system commands into Host calls. A click on the caption becomes
 * WM_SYSCOMMAND with SC_MOVE, which runs moveLoop, a nested message loop that holds the mouse
 * capture and drags the window until the button is released, Escape is pressed, capture is lost or
 * the window is gone. Any send can destroy the window, so the code looks the handle up again
 * through host.window after a send before it touches the Window.
 */
#include "host/DefaultProcedure.h"

#include "host/Host.h"
#include "host/HostInternal.h"
#include "host/SystemMetrics.h"

#include <algorithm>
#include <cstring>

namespace quarrow {

using detail::inside;

namespace {

// GET_X_LPARAM and GET_Y_LPARAM sign-extend, so a point left of or above the screen origin keeps
// its negative coordinate.
POINT pointFrom(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

} // namespace

// Tests run from the outside in: outside the window gives HTNOWHERE, the client area gives
// HTCLIENT, then the caption band, then the resize edges, and anything else in the frame gives
// HTBORDER.
LRESULT DefaultProcedure::hitTest(Host& host, Window& w, POINT p)
{
    const RECT outer = host.screenRect(w);
    if (!inside(outer, p)) return HTNOWHERE;
    if (inside(host.clientScreenRect(w), p)) return HTCLIENT;
    // The insets are taken with the caption bits cleared, so that the caption band can be placed
    // on its own, kCaptionHeight tall, just below frame.top.
    const RECT frame = Host::frameInsets(w.style & ~WS_CAPTION, w.exStyle);
    // WS_CAPTION is two bits, and both must be set for the window to have a caption band.
    if ((w.style & WS_CAPTION) == WS_CAPTION && p.y >= outer.top + frame.top &&
        p.y < outer.top + frame.top + SystemMetrics::kCaptionHeight && p.x >= outer.left + frame.left &&
        p.x < outer.right - frame.right) {
        return HTCAPTION;
    }
    // Corners are tested before the single edges: a point that is both left of the left inset and
    // above the top inset gives HTTOPLEFT, not HTLEFT.
    if (w.style & WS_THICKFRAME) {
        const bool left = p.x < outer.left + frame.left;
        const bool right = p.x >= outer.right - frame.right;
        const bool top = p.y < outer.top + frame.top;
        const bool bottom = p.y >= outer.bottom - frame.bottom;
        if (top && left) return HTTOPLEFT;
        if (top && right) return HTTOPRIGHT;
        if (bottom && left) return HTBOTTOMLEFT;
        if (bottom && right) return HTBOTTOMRIGHT;
        if (left) return HTLEFT;
        if (right) return HTRIGHT;
        if (top) return HTTOP;
        if (bottom) return HTBOTTOM;
    }
    // Reached by points in a frame without WS_THICKFRAME, and by caption-row points that lie
    // outside the caption band.
    return HTBORDER;
}

void DefaultProcedure::moveLoop(Host& host, Window& w)
{
    // The loop follows a held left button; without one there is nothing to
    // follow (the keyboard form of the move is not offered).
    if (!host.keyDown(VK_LBUTTON)) return;
    // Where a window manager places the windows, it runs the move itself;
    // the button's release then goes to it, never to the program.
    if (host.backend().beginMove(host.topLevelOf(w).handle)) {
        // The button's release never reaches the program, so the host's key state is cleared here;
        // otherwise the button would still read as held.
        host.setKey(VK_LBUTTON, false);
        return;
    }
    // The handle is kept rather than the reference, because the window may be destroyed while
    // messages are dispatched inside the loop. Each later use goes through host.window(handle).
    const HWND handle = w.handle;
    const POINT start = host.cursor();
    const RECT startRect = w.rect;
    // The window keeps its starting offset from the cursor. For example, with the cursor starting
    // at (100,50), the window at (10,10) and the cursor now at (130,40), the window moves to
    // (40,0). Its size and z-order stay as they are.
    auto moveTo = [&](POINT pt) {
        Window* self = host.window(handle);
        if (!self) return;
        host.setWindowPos(*self, nullptr, startRect.left + (pt.x - start.x), startRect.top + (pt.y - start.y), 0, 0,
                          SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    };
    // Capture sends the mouse messages to this window even when the cursor is outside it. Losing
    // capture, for example through WM_CANCELMODE, ends the loop at the next pass.
    host.setCapture(&w);
    host.send(w, WM_ENTERSIZEMOVE, 0, 0);
    MSG msg;
    for (;;) {
        if (!host.window(handle) || host.capture() != handle) break;
        // When the queue is empty the loop waits on the backend, and it ends if that wait fails.
        if (!host.peekMessage(msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!host.backend().wait()) break;
            continue;
        }
        if (msg.message == WM_QUIT) {
            // WM_QUIT is posted again so that the outer message loop also sees it and ends.
            host.postQuit(static_cast<int>(msg.wParam));
            break;
        }
        if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
            moveTo(msg.pt);
            continue;
        }
        if (msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP) {
            moveTo(msg.pt);
            break;
        }
        // All other mouse messages are swallowed while the move runs.
        if ((msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ||
            (msg.message >= WM_NCMOUSEMOVE && msg.message <= WM_NCMBUTTONDBLCLK)) {
            continue;
        }
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
            // Escape puts the window back where the move started.
            if (Window* self = host.window(handle)) {
                host.setWindowPos(*self, nullptr, startRect.left, startRect.top, 0, 0,
                                  SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            break;
        }
        // Other keys are swallowed too. Everything else is dispatched, so the program keeps
        // running during the move.
        if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) continue;
        host.dispatch(msg);
    }
    if (Window* self = host.window(handle)) {
        // Capture is released only if it is still this window's. The window is then looked up
        // again before the send, since the release may send messages that destroy it.
        if (host.capture() == handle) host.releaseCapture();
        if ((self = host.window(handle))) host.send(*self, WM_EXITSIZEMOVE, 0, 0);
    }
}

LRESULT DefaultProcedure::handle(Host& host, Window& w, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // Only a real string is stored as the text; a resource ordinal in lpszName is ignored.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w.text = cs->lpszName;
        return TRUE;
    }
    case WM_NCCALCSIZE: {
        // With wParam set, the rectangle is the first entry of NCCALCSIZE_PARAMS; otherwise lParam
        // points straight at a RECT. Either way it is shrunk from the window rect down to the
        // client rect.
        RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
        if (!r) return 0;
        // A minimised top-level window has an empty client area.
        if (w.iconic() && host.isTopLevel(w)) {
            r->right = r->left;
            r->bottom = r->top;
            return 0;
        }
        const RECT f = Host::frameInsets(w.style, w.exStyle);
        r->left += f.left;
        r->top += f.top;
        // The clamp stops the client area from having a negative size. For example, left 0 and
        // right 10 with insets 4 and 8 give left 4 and right max(4, 2) = 4.
        r->right = std::max(r->left, r->right - f.right);
        r->bottom = std::max(r->top, r->bottom - f.bottom);
        return 0;
    }
    case WM_NCHITTEST:
        return hitTest(host, w, pointFrom(lParam));
    case WM_NCLBUTTONDOWN:
        // The top-level window is activated first. The move is started only if that activation
        // left the window alive, and it is passed the click point in lParam.
        if (wParam == HTCAPTION) {
            host.setActive(&host.topLevelOf(w), WA_CLICKACTIVE);
            if (host.window(w.handle)) host.send(w, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
        }
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of the command are masked off before the command is compared.
        switch (wParam & 0xFFF0) {
        case SC_MOVE:
            moveLoop(host, w);
            return 0;
        case SC_MINIMIZE:
            host.showWindow(w, SW_MINIMIZE);
            return 0;
        case SC_MAXIMIZE:
            host.showWindow(w, SW_MAXIMIZE);
            return 0;
        case SC_RESTORE:
            host.showWindow(w, SW_RESTORE);
            return 0;
        case SC_CLOSE:
            host.send(w, WM_CLOSE, 0, 0);
            return 0;
        default:
            return 0;
        }
    case WM_CLOSE:
        host.destroyWindow(w.handle);
        return 0;
    case WM_ERASEBKGND: {
        // The class brush fills the client area and 1 reports the background as erased. Without a
        // brush, 0 leaves it unerased.
        HBRUSH brush = w.windowClass ? w.windowClass->background : nullptr;
        if (!brush) return 0;
        RECT r{0, 0, w.clientWidth(), w.clientHeight()};
        FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        host.beginPaint(w, ps);
        // beginPaint may run code that destroys the window, so endPaint is called only if the
        // window still exists.
        if (host.window(w.handle)) host.endPaint(w, ps);
        return 0;
    }
    case WM_NCPAINT:
        host.drawFrame(w);
        return 0;
    case WM_NCACTIVATE:
        // The frame is redrawn for captioned windows or when a frame draw is pending. TRUE lets
        // the activation change go ahead.
        if (w.framePending || (w.style & WS_CAPTION) == WS_CAPTION) host.drawFrame(w);
        return TRUE;
    case WM_SETTEXT: {
        const auto* text = reinterpret_cast<LPCWSTR>(lParam);
        w.text = text ? std::u16string(text) : std::u16string();
        return TRUE;
    }
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        if (!buffer || wParam == 0) return 0;
        // wParam is the buffer size in characters, including the terminator. For example, text
        // "Hello" with wParam 4 copies "Hel" and returns 3.
        const size_t n = std::min<size_t>(w.text.size(), wParam - 1);
        std::copy(w.text.begin(), w.text.begin() + static_cast<long>(n), buffer);
        buffer[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w.text.size());
    case WM_SETICON: {
        // ICON_BIG sets the big icon and every other wParam sets the small one. The icon it
        // replaces is returned.
        HICON& slot = wParam == ICON_BIG ? w.bigIcon : w.smallIcon;
        const HICON old = slot;
        slot = reinterpret_cast<HICON>(lParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON:
        return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? w.bigIcon : w.smallIcon);
    case WM_WINDOWPOSCHANGED: {
        const auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
        const HWND handle = w.handle;
        if (!(wp->flags & kNoClientMove)) {
            // WM_MOVE reports the client area's origin: the window rect's origin plus the client
            // offset.
            const LONG x = w.rect.left + w.client.left;
            const LONG y = w.rect.top + w.client.top;
            host.send(w, WM_MOVE, 0, MAKELPARAM(x, y));
        }
        // The send of WM_MOVE can destroy the window, so the saved handle is checked before
        // WM_SIZE.
        if (!(wp->flags & kNoClientSize) && host.window(handle)) {
            const WPARAM kind = w.iconic() ? SIZE_MINIMIZED : (w.style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
            host.send(w, WM_SIZE, kind, MAKELPARAM(w.clientWidth(), w.clientHeight()));
        }
        return 0;
    }
    case WM_ACTIVATE:
        // Focus goes to the window when it is activated while not minimised (HIWORD holds the
        // minimised flag).
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) host.setFocus(&w);
        return 0;
    case WM_MOUSEACTIVATE:
        return MA_ACTIVATE;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
        // Edit controls and list boxes get the window colours; every other control gets the
        // 3D-face colours.
        const bool field = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, SystemMetrics::sysColour(COLOR_WINDOWTEXT));
        SetBkColor(dc, SystemMetrics::sysColour(field ? COLOR_WINDOW : COLOR_3DFACE));
        return reinterpret_cast<LRESULT>(host.gdi().sysColourBrush(field ? COLOR_WINDOW : COLOR_3DFACE));
    }
    case WM_CANCELMODE:
        // Releasing the capture here also ends a moveLoop that is running on this window.
        if (host.capture() == w.handle) host.releaseCapture();
        return 0;
    case WM_QUERYOPEN:
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_SETCURSOR:
        return FALSE;
    case WM_QUERYUISTATE:
        return w.uiState;
    case WM_CHANGEUISTATE: {
        // A change asked of a child goes up to its top-level window, which
        // brings every window below it in line.
        const WORD action = LOWORD(wParam);
        const WORD flags = HIWORD(wParam) & (UISF_HIDEFOCUS | UISF_HIDEACCEL);
        if (action != UIS_SET && action != UIS_CLEAR && action != UIS_INITIALIZE) return 0;
        if (w.isChild() && w.parent && !host.isDesktop(*w.parent)) {
            host.send(*w.parent, WM_CHANGEUISTATE, wParam, lParam);
            return 0;
        }
        // A set or clear that would change nothing stops here. UIS_INITIALIZE always goes on to
        // WM_UPDATEUISTATE.
        if (action == UIS_SET && (w.uiState & flags) == flags) return 0;
        if (action == UIS_CLEAR && (w.uiState & flags) == 0) return 0;
        host.send(w, WM_UPDATEUISTATE, wParam, lParam);
        return 0;
    }
    case WM_UPDATEUISTATE: {
        const WORD action = LOWORD(wParam);
        const WORD flags = HIWORD(wParam) & (UISF_HIDEFOCUS | UISF_HIDEACCEL);
        if (action == UIS_SET) {
            w.uiState |= flags;
        } else if (action == UIS_CLEAR) {
            w.uiState &= static_cast<WORD>(~flags);
        } else if (action == UIS_INITIALIZE) {
            w.uiState = flags;
        } else {
            return 0;
        }
        const HWND handle = w.handle;
        // The child list is copied, because a child's handler may add or remove children. Each
        // child is sent the message only while this window still exists and the child is still in
        // its list.
        const std::vector<Window*> children = w.children;
        for (Window* child : children) {
            if (host.window(handle) && std::find(w.children.begin(), w.children.end(), child) != w.children.end()) {
                host.send(*child, WM_UPDATEUISTATE, wParam, lParam);
            }
        }
        return 0;
    }
    default:
        return 0;
    }
}

} // namespace quarrow
