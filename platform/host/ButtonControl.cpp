/*
 * Runs the "Button" window class. Each window lazily gets a State, kept in w.control, which holds
 * its pushed, checked and focus bits along with its font. Mouse tracking under capture and the
 * space key both drive BST_PUSHED through setPushed, which repaints at once through GetDC.
 * Releasing inside the button, releasing the space key, or BM_CLICK reaches click, which flips
 * auto check boxes and auto radio buttons and sends BN_CLICKED to the parent. After every call
 * that can run other window code (focus changes, painting, messages to the parent), proc looks the
 * window up again and stops if it has gone.
 */
#include "host/ButtonControl.h"

#include "host/DefaultProcedure.h"
#include "host/Host.h"
#include "host/SystemMetrics.h"

namespace quarrow {

void ButtonControl::registerClass(Host& host)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_PARENTDC | CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = &ButtonControl::proc;
    wc.lpszClassName = u"Button";
    // The class is a global class (CS_GLOBALCLASS). CS_DBLCLKS makes a fast second click arrive as
    // WM_LBUTTONDBLCLK, which proc treats as a press.
    host.registerClass(wc, true);
}

ButtonControl::State& ButtonControl::state(Window& w)
{
    // The first message for a window creates its State. The static_cast relies on w.control of
    // this window holding a ButtonControl State.
    if (!w.control) w.control = std::make_unique<State>();
    return static_cast<State&>(*w.control);
}

void ButtonControl::redraw(Host& host, Window& w, UINT action)
{
    // A window that is not really visible is not drawn at all.
    if (!host.reallyVisible(w)) return;
    HDC dc = GetDC(w.handle);
    paint(host, w, dc, action);
    ReleaseDC(w.handle, dc);
}

void ButtonControl::setPushed(Host& host, Window& w, bool pushed)
{
    State& s = state(w);
    // If the bit already matches, the function returns before redrawing, so repeated mouse moves
    // inside a pressed button cause no repaint.
    if (((s.state & BST_PUSHED) != 0) == pushed) return;
    s.state ^= BST_PUSHED;
    redraw(host, w, ODA_SELECT);
}

void ButtonControl::click(Host& host, Window& w)
{
    const UINT type = w.style & BS_TYPEMASK;
    State& s = state(w);
    // Only the auto styles change their own check. BS_CHECKBOX and BS_RADIOBUTTON leave their
    // state to the parent's BM_SETCHECK. An auto radio button is only set here and is never
    // cleared.
    if (type == BS_AUTOCHECKBOX) {
        s.state ^= BST_CHECKED;
        redraw(host, w, ODA_DRAWENTIRE);
    } else if (type == BS_AUTORADIOBUTTON) {
        s.state |= BST_CHECKED;
        redraw(host, w, ODA_DRAWENTIRE);
    }
    // A button whose parent is the desktop, or which has no parent, notifies nobody.
    if (w.parent && !host.isDesktop(*w.parent)) {
        host.send(*w.parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w.id), BN_CLICKED),
                  reinterpret_cast<LPARAM>(w.handle));
    }
}

void ButtonControl::paint(Host& host, Window& w, HDC dc, UINT action)
{
    State& s = state(w);
    const RECT client{0, 0, w.clientWidth(), w.clientHeight()};
    const UINT type = w.style & BS_TYPEMASK;
    Window* parent = w.parent && !host.isDesktop(*w.parent) ? w.parent : nullptr;
    if (type == BS_OWNERDRAW) {
        // An owner-drawn button with no real parent draws nothing, since only the parent can draw
        // it.
        if (!parent) return;
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = static_cast<UINT>(w.id);
        dis.itemAction = action;
        if (s.state & BST_PUSHED) dis.itemState |= ODS_SELECTED;
        if (s.state & BST_FOCUS) dis.itemState |= ODS_FOCUS;
        if (w.uiState & UISF_HIDEFOCUS) dis.itemState |= ODS_NOFOCUSRECT;
        if (w.disabledFlag()) dis.itemState |= ODS_DISABLED;
        dis.hwndItem = w.handle;
        dis.hDC = dc;
        dis.rcItem = client;
        host.send(*parent, WM_DRAWITEM, static_cast<WPARAM>(w.id), reinterpret_cast<LPARAM>(&dis));
        return;
    }
    // This lets the parent prepare the DC before drawing. Its reply is not used, and the text
    // colour and background mode are set below anyway.
    if (parent) host.send(*parent, WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(w.handle));
    // The font is selected only when WM_SETFONT has given one, and the old font is restored at the
    // end.
    HFONT oldFont = s.font ? static_cast<HFONT>(SelectObject(dc, s.font)) : nullptr;
    const bool pushed = (s.state & BST_PUSHED) != 0;
    RECT textRect = client;
    if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_PUSHBOX || type == BS_USERBUTTON) {
        FillRect(dc, &client, GetSysColorBrush(COLOR_3DFACE));
        // A one-pixel bevel (pushed: one shadow frame), and a dark frame
        // around the default button.
        RECT r = client;
        // The default button's dark frame takes the outer pixel, and the bevel goes one pixel
        // inside it. On a 75 x 23 client, the bevel spans (1,1) to (74,22).
        if (type == BS_DEFPUSHBUTTON) {
            FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
            InflateRect(&r, -1, -1);
        }
        if (pushed) {
            FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
        } else {
            RECT edge{r.left, r.top, r.right, r.top + 1};
            FillRect(dc, &edge, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
            edge = RECT{r.left, r.top, r.left + 1, r.bottom};
            FillRect(dc, &edge, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
            edge = RECT{r.left, r.bottom - 1, r.right, r.bottom};
            FillRect(dc, &edge, GetSysColorBrush(COLOR_3DDKSHADOW));
            edge = RECT{r.right - 1, r.top, r.right, r.bottom};
            FillRect(dc, &edge, GetSysColorBrush(COLOR_3DDKSHADOW));
        }
        // The text moves one pixel right and down while the button is pushed, so it appears to
        // sink.
        if (pushed) OffsetRect(&textRect, 1, 1);
    } else if (type != BS_GROUPBOX) {
        // Check boxes and radio buttons: a 13 x 13 box, then the text.
        const int boxTop = (client.bottom - 13) / 2;
        // The box is centred vertically: a 20-pixel-high client gives boxTop (20 - 13) / 2 = 3, so
        // the box covers rows 3 to 15.
        RECT box{0, boxTop, 13, boxTop + 13};
        FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
        FrameRect(dc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
        if (s.state & BST_CHECKED) {
            RECT mark = box;
            // The check mark is the box inset by 3 pixels on each side, which is a filled 7 x 7
            // square.
            InflateRect(&mark, -3, -3);
            FillRect(dc, &mark, GetSysColorBrush(COLOR_WINDOWTEXT));
        }
        // The text starts 4 pixels to the right of the box. A group box keeps the whole client
        // rectangle and draws only its text at the left.
        textRect.left = 17;
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, SystemMetrics::sysColour(w.disabledFlag() ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    // Only BS_PUSHBUTTON and BS_DEFPUSHBUTTON centre their text. BS_PUSHBOX and BS_USERBUTTON get
    // the bevel but left-aligned text.
    const bool push = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
    DrawTextW(dc, w.text.c_str(), -1, &textRect, DT_SINGLELINE | DT_VCENTER | (push ? DT_CENTER : DT_LEFT));
    if (oldFont) SelectObject(dc, oldFont);
}

LRESULT CALLBACK ButtonControl::proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Host& host = Host::current();
    Window* w = host.window(hwnd);
    // A handle that no longer names a window gets 0 and is not handled.
    if (!w) return 0;
    State& s = state(*w);
    const UINT type = w->style & BS_TYPEMASK;
    switch (message) {
    case WM_GETDLGCODE:
        if (type == BS_PUSHBUTTON || type == BS_OWNERDRAW || type == BS_USERBUTTON || type == BS_PUSHBOX) {
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        }
        if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (type == BS_GROUPBOX) return DLGC_STATIC;
        return DLGC_BUTTON;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // Focus moves first, and the window is looked up again because the focus messages can
        // destroy it.
        if (host.focus() != hwnd) {
            host.setFocus(w);
            if (!(w = host.window(hwnd))) return 0;
        }
        // Capture makes moves and the release reach the button even outside it, so pushing follows
        // the pointer in and out.
        host.setCapture(w);
        s.tracking = true;
        setPushed(host, *w, true);
        return 0;
    case WM_MOUSEMOVE:
        if (s.tracking && host.capture() == hwnd) {
            const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            const RECT c{0, 0, w->clientWidth(), w->clientHeight()};
            setPushed(host, *w, PtInRect(&c, p) != FALSE);
        }
        return 0;
    case WM_LBUTTONUP: {
        // A release without a press that started here is ignored.
        if (!s.tracking) return 0;
        s.tracking = false;
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const RECT c{0, 0, w->clientWidth(), w->clientHeight()};
        const bool over = PtInRect(&c, p) != FALSE;
        // Tracking is cleared before the capture is released, so a WM_CAPTURECHANGED brought by
        // the release does nothing more.
        setPushed(host, *w, false);
        if (host.capture() == hwnd) host.releaseCapture();
        // The click happens only when the button is released over the client area. Releasing
        // outside cancels the press.
        if (over && (w = host.window(hwnd))) click(host, *w);
        return 0;
    }
    // Losing capture in the middle of a press cancels it without a click.
    case WM_CAPTURECHANGED:
        if (s.tracking) {
            s.tracking = false;
            setPushed(host, *w, false);
        }
        return 0;
    case WM_KEYDOWN:
        // spaceDown ignores auto-repeated key downs, so a held space bar pushes the button only
        // once.
        if (wParam == VK_SPACE && !s.spaceDown) {
            s.spaceDown = true;
            setPushed(host, *w, true);
        }
        return 0;
    case WM_KEYUP:
        if (wParam == VK_SPACE && s.spaceDown) {
            s.spaceDown = false;
            setPushed(host, *w, false);
            if ((w = host.window(hwnd))) click(host, *w);
        }
        return 0;
    case WM_SETFOCUS:
        s.state |= BST_FOCUS;
        redraw(host, *w, ODA_FOCUS);
        return 0;
    case WM_KILLFOCUS:
        s.state &= ~BST_FOCUS;
        // If focus leaves while space is held, the press is cancelled without a click. The bit is
        // cleared directly, and the focus redraw below shows the change.
        if (s.spaceDown) {
            s.spaceDown = false;
            s.state &= ~BST_PUSHED;
        }
        if (s.tracking && host.capture() == hwnd) host.releaseCapture();
        if ((w = host.window(hwnd))) redraw(host, *w, ODA_FOCUS);
        return 0;
    case WM_UPDATEUISTATE: {
        const WORD before = w->uiState;
        DefaultProcedure::handle(host, *w, message, wParam, lParam);
        // A redraw happens only when the button has focus and the hide-focus bit actually changed.
        if ((w = host.window(hwnd)) && (s.state & BST_FOCUS) && ((before ^ w->uiState) & UISF_HIDEFOCUS)) {
            redraw(host, *w, ODA_FOCUS);
        }
        return 0;
    }
    case WM_ENABLE:
        host.invalidate(*w, nullptr, true, false);
        return 0;
    case WM_SETTEXT: {
        const LRESULT r = DefaultProcedure::handle(host, *w, message, wParam, lParam);
        host.invalidate(*w, nullptr, true, false);
        return r;
    }
    case WM_SETFONT:
        s.font = reinterpret_cast<HFONT>(wParam);
        if (lParam) host.invalidate(*w, nullptr, true, false);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s.font);
    case BM_GETSTATE:
        return s.state;
    case BM_SETSTATE:
        setPushed(host, *w, wParam != 0);
        return 0;
    case BM_GETCHECK:
        return s.state & (BST_CHECKED | BST_INDETERMINATE);
    case BM_SETCHECK:
        // Only the checked and indeterminate bits are taken from wParam. The pushed and focus bits
        // are kept.
        s.state = (s.state & ~(BST_CHECKED | BST_INDETERMINATE)) | (wParam & (BST_CHECKED | BST_INDETERMINATE));
        host.invalidate(*w, nullptr, true, false);
        return 0;
    case BM_CLICK:
        // A disabled button ignores BM_CLICK, so a posted click does nothing once the button is
        // disabled.
        if (!w->disabledFlag()) click(host, *w);
        return 0;
    case BM_SETSTYLE:
        // Only the low word (the BS_ style) is replaced, and the high word is kept.
        w->style = (w->style & 0xFFFF0000u) | LOWORD(wParam);
        if (lParam) host.invalidate(*w, nullptr, true, false);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = host.beginPaint(*w, ps);
        // beginPaint can run other window code, so the window is looked up again before and after
        // painting.
        if (!(w = host.window(hwnd))) return 0;
        paint(host, *w, dc, ODA_DRAWENTIRE);
        if ((w = host.window(hwnd))) host.endPaint(*w, ps);
        return 0;
    }
    default:
        return DefaultProcedure::handle(host, *w, message, wParam, lParam);
    }
}

} // namespace quarrow
