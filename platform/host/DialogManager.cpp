/*
 * Builds and runs dialog boxes for a Host. create parses a dialog template, converts its dialog
 * units to pixels and creates the dialog window with a DialogState attached. The window's class is
 * the one registered in the constructor, whose procedure is defDlgProc. create then adds the
 * controls, sends WM_INITDIALOG and shows the dialog. runModal disables the owner's top-level
 * window and pumps messages through isDialogMessage until endDialog marks the state ended, then
 * enables the owner again and destroys the dialog. defDlgProc gives the program's DLGPROC the
 * first chance at each message and falls back to defaults, which falls back in turn to
 * DefaultProcedure::handle.
 */
#include "host/DialogManager.h"

#include "host/DefaultProcedure.h"
#include "host/Host.h"
#include "host/SystemMetrics.h"
#include "win32/ErrHandlingApi.h"
#include "win32/LibLoaderApi.h"

#include <algorithm>
#include <climits>

namespace quarrow {

namespace {

int dialogUnits(int value, int base, int divisor)
{
    // The product is taken in 64 bits so that it cannot overflow, and the division truncates. For
    // example, with a base of 8, 10 horizontal units give 10*8/4 = 20 pixels.
    return static_cast<int>((static_cast<long long>(value) * base) / divisor);
}

// Messages whose dialog-procedure result is the message result itself
// rather than the DWLP_MSGRESULT slot.
bool returnsDirectly(UINT message)
{
    switch (message) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case 0x002E: // WM_VKEYTOITEM
    case 0x002F: // WM_CHARTOITEM
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG:
        return true;
    default:
        return false;
    }
}

// The largest template read from memory: a template handed over by address
// carries no size of its own.
constexpr size_t kMemoryTemplateLimit = 1 << 20;

} // namespace

// Registers the dialog class with DLGWINDOWEXTRA extra window bytes, and with defDlgProc as its
// procedure.
DialogManager::DialogManager(Host& host) : m_host(host), m_messageBoxes(host, *this)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS | CS_SAVEBITS | CS_GLOBALCLASS;
    wc.lpfnWndProc = &DialogManager::defDlgProc;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.lpszClassName = u"#32770";
    host.registerClass(wc, true);
}

DialogState* DialogManager::state(HWND handle) const
{
    Window* w = m_host.window(handle);
    // Returns null both for a handle that no longer names a window and for a window that is not a
    // dialog. Callers use this after a send to tell whether the dialog is still there.
    return w && w->dialog ? static_cast<DialogState*>(w->dialog.get()) : nullptr;
}

HWND DialogManager::createFromResource(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param)
{
    // Returns null when the resource is missing or cannot be locked. SizeofResource bounds the
    // parse.
    HRSRC resource = FindResourceW(instance, name, MAKEINTRESOURCEW(5)); // RT_DIALOG
    if (!resource) return nullptr;
    HGLOBAL data = LoadResource(instance, resource);
    const DWORD size = SizeofResource(instance, resource);
    const BYTE* bytes = static_cast<const BYTE*>(LockResource(data));
    if (!bytes) return nullptr;
    return create(instance, bytes, size, parent, proc, param);
}

HWND DialogManager::create(HINSTANCE instance, const BYTE* bytes, size_t size, HWND parent, DLGPROC proc,
                           LPARAM param)
{
    if (!bytes) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A size of 0 means the template came by address, so the parse is bounded by
    // kMemoryTemplateLimit instead.
    if (size == 0) size = kMemoryTemplateLimit;
    std::optional<DialogTemplate> parsed = DialogTemplate::parse(bytes, size, m_templateError);
    if (!parsed) {
        SetLastError(ERROR_BAD_FORMAT);
        return nullptr;
    }
    const DialogTemplate& t = *parsed;
    Window* parentWindow = parent ? m_host.checked(parent) : nullptr;
    // A parent that is given must be a live window, or the dialog is not created.
    if (parent && !parentWindow) return nullptr;

    DWORD style = t.style;
    DWORD exStyle = t.exStyle;
    if (style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
    // DS_CONTROL turns the dialog into a captionless child container that takes part in its
    // parent's tab navigation.
    if (style & DS_CONTROL) {
        style &= ~(WS_CAPTION | WS_SYSMENU);
        exStyle |= WS_EX_CONTROLPARENT;
    }

    auto dialogState = std::make_unique<DialogState>();
    dialogState->proc = proc;
    if (t.hasFont) {
        LOGFONTW lf{};
        // A negative lfHeight asks for a character height. Adding 36 before dividing by 72 rounds
        // to the nearest pixel: 8 points at a dpi of 96 give (768+36)/72 = 11.
        lf.lfHeight = -static_cast<LONG>((t.pointSize * SystemMetrics::kDpi + 36) / 72);
        lf.lfWeight = t.weight ? t.weight : FW_NORMAL;
        lf.lfItalic = t.italic;
        lf.lfCharSet = t.charset;
        // The face name is cut to LF_FACESIZE-1 characters. lf is zero-filled, so the terminator
        // is already there.
        const size_t n = std::min<size_t>(t.typeface.size(), LF_FACESIZE - 1);
        std::copy(t.typeface.begin(), t.typeface.begin() + static_cast<long>(n), lf.lfFaceName);
        dialogState->font = CreateFontIndirectW(&lf);
        dialogState->ownsFont = true;
        dialogState->baseX = SystemMetrics::kDialogBaseX;
        dialogState->baseY = SystemMetrics::kDialogBaseY;
    } else {
        dialogState->baseX = SystemMetrics::kSystemBaseX;
        dialogState->baseY = SystemMetrics::kSystemBaseY;
    }
    // These are copied out here because dialogState is moved into the window during creation.
    const int baseX = dialogState->baseX;
    const int baseY = dialogState->baseY;
    const HFONT font = dialogState->font;

    const RECT insets = Host::frameInsets(style, exStyle);
    // The template gives the client size, so the frame insets are added to get the window size.
    const int width = dialogUnits(t.cx, baseX, 4) + insets.left + insets.right;
    const int height = dialogUnits(t.cy, baseY, 8) + insets.top + insets.bottom;
    int x = dialogUnits(t.x, baseX, 4);
    int y = dialogUnits(t.y, baseY, 8);
    if (!(style & WS_CHILD)) {
        // A centred dialog sits over its parent's top-level window, or else over the work area.
        // For example, a work area 1920 wide and a dialog 400 wide give x = 760.
        if (style & DS_CENTER) {
            const RECT area = parentWindow && !m_host.isDesktop(*parentWindow) ? m_host.screenRect(m_host.topLevelOf(*parentWindow))
                                                                                 : m_host.backend().workArea();
            x = area.left + (area.right - area.left - width) / 2;
            y = area.top + (area.bottom - area.top - height) / 2;
        } else if (parentWindow && !m_host.isDesktop(*parentWindow) && !(style & DS_ABSALIGN)) {
            const POINT origin = m_host.clientOrigin(*parentWindow);
            x += origin.x;
            y += origin.y;
        }
    }

    // className lives on so that the pointer in classArg stays valid during createWindow.
    std::u16string className;
    LPCWSTR classArg = WC_DIALOG;
    if (t.windowClass.present) {
        if (t.windowClass.isOrdinal) {
            classArg = MAKEINTATOM(t.windowClass.ordinal);
        } else {
            className = t.windowClass.text;
            classArg = className.c_str();
        }
    }
    const std::u16string title = t.title.present && !t.title.isOrdinal ? t.title.text : std::u16string();

    CREATESTRUCTW cs{};
    cs.lpCreateParams = reinterpret_cast<LPVOID>(param);
    cs.hInstance = instance;
    cs.hwndParent = parent;
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    // The dialog is created hidden. It is shown only after its controls exist and WM_INITDIALOG
    // has run.
    cs.style = static_cast<LONG>(style & ~WS_VISIBLE);
    cs.lpszName = title.c_str();
    cs.lpszClass = classArg;
    cs.dwExStyle = exStyle;
    DialogState* rawState = dialogState.get();
    // The callback moves the state into the window. If creation fails before the callback runs,
    // the state is still here and its font is freed below.
    const HWND dialog = m_host.createWindow(cs, [&](Window& w) { w.dialog = std::move(dialogState); });
    if (!dialog) {
        if (dialogState && dialogState->ownsFont) DeleteObject(dialogState->font);
        return nullptr;
    }
    // defaults stores the font, and does not delete it, because it is the font the state already
    // holds.
    if (font) m_host.send(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

    for (const DialogTemplate::Item& item : t.items) {
        // Creating a control can run code that destroys the dialog.
        if (!m_host.window(dialog)) return nullptr;
        // The edges are converted one by one, so rounding applies to the right and bottom edges,
        // not to the width.
        const RECT rect{dialogUnits(item.x, baseX, 4), dialogUnits(item.y, baseY, 8),
                        dialogUnits(item.x + item.cx, baseX, 4), dialogUnits(item.y + item.cy, baseY, 8)};
        const std::u16string itemClass = item.className();
        std::u16string text = item.title.present && !item.title.isOrdinal ? item.title.text : std::u16string();
        // Creation data reaches the control as its size word followed by the
        // bytes, as on the platform.
        std::vector<BYTE> creation;
        if (!item.creationData.empty()) {
            // The size word counts its own two bytes: 6 bytes of data give n = 8, sent low byte
            // first.
            const WORD n = static_cast<WORD>(item.creationData.size() + 2);
            creation.push_back(static_cast<BYTE>(n & 0xFF));
            creation.push_back(static_cast<BYTE>(n >> 8));
            creation.insert(creation.end(), item.creationData.begin(), item.creationData.end());
        }
        HWND control = nullptr;
        // A registered class is created directly, while an unknown class goes to m_factory. With
        // neither, creation fails.
        if (m_host.findClass(itemClass.c_str())) {
            CREATESTRUCTW ccs{};
            ccs.lpCreateParams = creation.empty() ? nullptr : creation.data();
            ccs.hInstance = instance;
            ccs.hMenu = reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(item.id));
            ccs.hwndParent = dialog;
            ccs.x = rect.left;
            ccs.y = rect.top;
            ccs.cx = rect.right - rect.left;
            ccs.cy = rect.bottom - rect.top;
            ccs.style = static_cast<LONG>(item.style | WS_CHILD);
            ccs.lpszName = text.c_str();
            ccs.lpszClass = itemClass.c_str();
            // WS_EX_NOPARENTNOTIFY keeps the dialog from getting WM_PARENTNOTIFY for its controls.
            ccs.dwExStyle = item.exStyle | WS_EX_NOPARENTNOTIFY;
            control = m_host.createWindow(ccs);
        } else if (m_factory) {
            control = m_factory(dialog, item, rect, font);
        } else {
            SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        }
        if (!control) {
            // With DS_NOFAILCREATE a control that fails is left out. Without it, the whole dialog
            // is destroyed.
            if (style & DS_NOFAILCREATE) continue;
            m_host.destroyWindow(dialog);
            SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
            return nullptr;
        }
        if (font) m_host.send(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        Window* cw = m_host.window(control);
        // The first control that is a default push button supplies the default id, unless one is
        // already set.
        if (cw && rawState->defaultId == 0 && itemClass == u"Button" &&
            (cw->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            rawState->defaultId = static_cast<int>(item.id);
        }
    }
    if (!m_host.window(dialog)) return nullptr;

    const HWND first = nextTabItem(dialog, nullptr, false);
    // A nonzero result asks for focus on the first tab stop. Focus is set only when the dialog's
    // top-level window is active; otherwise the control is saved for restoreFocus.
    const LRESULT wantsFocus =
        m_host.send(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    Window* w = m_host.window(dialog);
    if (!w) return nullptr;
    if (wantsFocus && first && m_host.window(first)) {
        rawState->savedFocus = first;
        if (m_host.activeWindow() == m_host.topLevelOf(*w).handle) m_host.setFocus(m_host.window(first));
    }
    // The template style is checked because WS_VISIBLE was cleared from the creation style.
    if ((t.style & WS_VISIBLE) && (w = m_host.window(dialog))) m_host.showWindow(*w, SW_SHOWNORMAL);
    return m_host.window(dialog) ? dialog : nullptr;
}

INT_PTR DialogManager::runModal(HWND dialog, HWND owner)
{
    DialogState* s = state(dialog);
    if (!s) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    if (Window* ow = owner ? m_host.window(owner) : nullptr) {
        Window& top = m_host.topLevelOf(*ow);
        // The owner is disabled only if it was enabled, and it is recorded so that only what was
        // disabled here is enabled again.
        if (!m_host.isDesktop(top) && !top.disabledFlag()) {
            m_host.enableWindow(top, false);
            s->disabledOwner = top.handle;
        }
    }
    s->inModalLoop = true;
    // A dialog already ended, for example from WM_INITDIALOG, is never shown, and the loop below
    // does not run.
    if (!s->ended) {
        if (Window* w = m_host.window(dialog)) m_host.showWindow(*w, SW_SHOWNORMAL);
    }
    MSG msg;
    // The state is fetched again on every pass, so a dialog destroyed during dispatch ends the
    // loop, and runModal then returns -1.
    while ((s = state(dialog)) && !s->ended) {
        if (!m_host.getMessage(msg, nullptr, 0, 0)) {
            // WM_QUIT ends the loop and stays for the loop outside.
            m_host.postQuit(static_cast<int>(msg.wParam));
            break;
        }
        if (!isDialogMessage(dialog, msg)) {
            m_host.translate(msg);
            m_host.dispatch(msg);
        }
    }
    INT_PTR result = -1;
    HWND disabledOwner = nullptr;
    if ((s = state(dialog))) {
        if (s->ended) result = s->result;
        disabledOwner = s->disabledOwner;
        s->disabledOwner = nullptr;
    }
    // The owner is enabled here when endDialog did not already do it, for example after WM_QUIT.
    if (Window* ow = disabledOwner ? m_host.window(disabledOwner) : nullptr) m_host.enableWindow(*ow, true);
    if (m_host.window(dialog)) m_host.destroyWindow(dialog);
    wakeEndedDialogs();
    return result;
}

void DialogManager::wakeEndedDialogs()
{
    // A dialog ended from inside the window system's wait (a browser event
    // that arrives there) has its loop woken by a WM_NULL; a modal loop run
    // meanwhile (a message box shown by the same event) takes that message
    // as its own, and the ended dialog's loop would wait on for a message
    // that never comes. Each such dialog that is still there is woken
    // again once the nested loop is over.
    std::vector<HWND> ended;
    // Swapping the list out leaves m_ended empty, so a dialog ended after this starts a new list.
    ended.swap(m_ended);
    for (HWND dialog : ended) {
        if (m_host.window(dialog)) m_host.post(dialog, WM_NULL, 0, 0);
    }
}

bool DialogManager::endDialog(HWND dialog, INT_PTR result)
{
    DialogState* s = state(dialog);
    if (!s) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    // The dialog is only marked and hidden here. runModal destroys it once its loop sees the mark.
    s->ended = true;
    s->result = result;
    // The owner comes back before the dialog goes away, so that activation
    // returns to it.
    if (s->disabledOwner) {
        const HWND owner = s->disabledOwner;
        s->disabledOwner = nullptr;
        if (Window* ow = m_host.window(owner)) m_host.enableWindow(*ow, true);
    }
    if (Window* w = m_host.window(dialog)) m_host.showWindow(*w, SW_HIDE);
    // Wakes a modal loop that waits for its next message, when EndDialog
    // came from outside any message of this dialog.
    m_host.post(dialog, WM_NULL, 0, 0);
    // A dialog is listed only once, however many times it is ended.
    if (std::find(m_ended.begin(), m_ended.end(), dialog) == m_ended.end()) m_ended.push_back(dialog);
    return true;
}

HWND DialogManager::nextTabItem(HWND dialog, HWND control, bool previous)
{
    Window* d = m_host.window(dialog);
    if (!d) return nullptr;
    std::vector<Window*> stops;
    // Tab stops are the direct children that are visible, enabled and WS_TABSTOP, in child order.
    for (Window* c : d->children) {
        if (c->visibleFlag() && !c->disabledFlag() && (c->style & WS_TABSTOP)) stops.push_back(c);
    }
    // With no tab stops the control is returned unchanged, which may be null.
    if (stops.empty()) return control;
    Window* current = control ? m_host.window(control) : nullptr;
    // A focused window inside a control counts as that control.
    while (current && current->parent && current->parent != d) current = current->parent;
    auto at = current ? std::find(stops.begin(), stops.end(), current) : stops.end();
    // A control that is not a stop starts the cycle at the first stop, or at the last one when
    // moving backwards.
    if (at == stops.end()) return previous ? stops.back()->handle : stops.front()->handle;
    const long i = at - stops.begin();
    const long n = static_cast<long>(stops.size());
    // The index wraps both ways. For example, with 3 stops and i = 0 moving backwards, (-1 % 3 +
    // 3) % 3 = 2 gives the last stop.
    return stops[static_cast<size_t>(((previous ? i - 1 : i + 1) % n + n) % n)]->handle;
}

HWND DialogManager::nextGroupItem(HWND dialog, HWND control, bool previous)
{
    Window* d = m_host.window(dialog);
    Window* c = control ? m_host.window(control) : nullptr;
    if (!d || !c || c->parent != d) return control;
    // The group runs from a WS_GROUP control to the control before the next one.
    auto& list = d->children;
    auto at = std::find(list.begin(), list.end(), c);
    // start walks back to the nearest WS_GROUP child, or to index 0, and end walks forward to the
    // next WS_GROUP child. For example, with WS_GROUP at 0 and 3 and the control at 1, the group
    // is 0..2 and n = 3.
    long start = at - list.begin();
    while (start > 0 && !(list[static_cast<size_t>(start)]->style & WS_GROUP)) --start;
    long end = start + 1;
    while (end < static_cast<long>(list.size()) && !(list[static_cast<size_t>(end)]->style & WS_GROUP)) ++end;
    const long n = end - start;
    long i = at - list.begin();
    // Each of the n places is tried once in a cycle, and hidden or disabled controls are skipped.
    // A full cycle can land back on the control itself.
    for (long step = 0; step < n; ++step) {
        i = start + (((i - start) + (previous ? -1 : 1)) % n + n) % n;
        Window* x = list[static_cast<size_t>(i)];
        if (x->visibleFlag() && !x->disabledFlag()) return x->handle;
    }
    return control;
}

bool DialogManager::mapDialogRect(HWND dialog, RECT& rect)
{
    DialogState* s = state(dialog);
    if (!s) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    // The same truncating conversion as create, so the results match the control positions it
    // produced.
    rect.left = dialogUnits(rect.left, s->baseX, 4);
    rect.right = dialogUnits(rect.right, s->baseX, 4);
    rect.top = dialogUnits(rect.top, s->baseY, 8);
    rect.bottom = dialogUnits(rect.bottom, s->baseY, 8);
    return true;
}

bool DialogManager::isDialogMessage(HWND dialog, MSG& msg)
{
    Window* d = m_host.window(dialog);
    Window* target = m_host.window(msg.hwnd);
    // Returning false leaves messages that are not for this dialog or its descendants to the
    // caller's own dispatch.
    if (!d || !target || !m_host.isDescendant(*d, *target)) return false;
    if (msg.message == WM_KEYDOWN || msg.message == WM_CHAR) {
        // WM_GETDLGCODE asks the control which keys it handles itself. A send can destroy the
        // dialog, hence the check that follows.
        const LRESULT code = m_host.send(*target, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&msg));
        if (!m_host.window(dialog)) return true;
        const bool wantsAll = (code & DLGC_WANTALLKEYS) != 0;
        if (msg.message == WM_CHAR) {
            // The characters of the navigation keys are not typed into controls.
            const bool navigation = msg.wParam == u'\t' || msg.wParam == u'\r' || msg.wParam == 0x1B;
            if (navigation && !wantsAll && !(msg.wParam == u'\t' && (code & DLGC_WANTTAB))) return true;
        } else if (msg.wParam == VK_TAB && !wantsAll && !(code & DLGC_WANTTAB)) {
            // The keyboard is in use: the controls show where the focus is
            // from now on.
            m_host.send(*d, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
            if (!m_host.window(dialog)) return true;
            const HWND next = nextTabItem(dialog, m_host.focus(), m_host.keyDown(VK_SHIFT));
            if (Window* nw = next ? m_host.window(next) : nullptr) m_host.setFocus(nw);
            return true;
        } else if (msg.wParam == VK_RETURN && !wantsAll) {
            // Enter on a focused push button clicks that button. Otherwise the dialog's default id
            // from DM_GETDEFID is used, and IDOK when there is none.
            int id = IDOK;
            HWND control = nullptr;
            Window* focused = m_host.window(m_host.focus());
            if (focused && m_host.isDescendant(*d, *focused) && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) &&
                focused == target) {
                id = static_cast<int>(focused->id);
                control = focused->handle;
            } else {
                const LRESULT def = m_host.send(*d, DM_GETDEFID, 0, 0);
                if (HIWORD(def) == DC_HASDEFID) id = LOWORD(def);
                control = GetDlgItem(dialog, id);
            }
            Window* cw = control ? m_host.window(control) : nullptr;
            // A disabled target button still consumes the key, but sends no command.
            if (cw && cw->disabledFlag()) return true;
            if (m_host.window(dialog)) {
                m_host.send(*d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
            }
            return true;
        } else if (msg.wParam == VK_ESCAPE && !wantsAll) {
            const HWND control = GetDlgItem(dialog, IDCANCEL);
            Window* cw = control ? m_host.window(control) : nullptr;
            if (cw && cw->disabledFlag()) return true;
            m_host.send(*d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(control));
            return true;
        }
    }
    // Every other message for the dialog is translated and dispatched here, so runModal does not
    // dispatch it a second time.
    m_host.translate(msg);
    m_host.dispatch(msg);
    return true;
}

void DialogManager::restoreFocus(Window& w, DialogState& s)
{
    Window* saved = s.savedFocus ? m_host.window(s.savedFocus) : nullptr;
    // The saved control is used only while it is still a visible, enabled descendant. Otherwise
    // focus goes to the first tab stop.
    if (!saved || !m_host.isDescendant(w, *saved) || saved->disabledFlag() || !saved->visibleFlag()) {
        const HWND first = nextTabItem(w.handle, nullptr, false);
        saved = first ? m_host.window(first) : nullptr;
    }
    if (saved) m_host.setFocus(saved);
}

LRESULT DialogManager::defaults(Window& w, DialogState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND handle = w.handle;
    switch (message) {
    case WM_ERASEBKGND: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        // Sending WM_CTLCOLORDLG to the dialog itself lets its procedure choose the brush. A null
        // answer falls back to the 3D-face brush.
        HBRUSH brush = reinterpret_cast<HBRUSH>(
            m_host.send(w, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(handle)));
        if (!m_host.window(handle)) return 1;
        if (!brush) brush = m_host.gdi().sysColourBrush(COLOR_3DFACE);
        RECT r{0, 0, w.clientWidth(), w.clientHeight()};
        FillRect(dc, &r, brush);
        return 1;
    }
    case WM_CLOSE: {
        const HWND cancel = GetDlgItem(handle, IDCANCEL);
        Window* cw = cancel ? m_host.window(cancel) : nullptr;
        // With a disabled Cancel button, closing the dialog does nothing.
        if (cw && cw->disabledFlag()) return 0;
        m_host.send(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case DM_GETDEFID:
        // The result holds the id in the low word and DC_HASDEFID in the high word, and is 0 when
        // there is no default.
        return s.defaultId ? MAKELRESULT(s.defaultId, DC_HASDEFID) : 0;
    case DM_SETDEFID: {
        // The old default button is turned back into a plain push button, and the new one, if it
        // is a push button, is made the default.
        if (HWND old = s.defaultId ? GetDlgItem(handle, s.defaultId) : nullptr) {
            Window* ow = m_host.window(old);
            if (ow && (ow->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
                m_host.send(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
            }
        }
        s.defaultId = static_cast<int>(wParam);
        if (HWND next = s.defaultId ? GetDlgItem(handle, s.defaultId) : nullptr) {
            Window* nw = m_host.window(next);
            if (nw && (nw->style & BS_TYPEMASK) == BS_PUSHBUTTON) m_host.send(next, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        }
        return TRUE;
    }
    case WM_ACTIVATE:
        // On deactivation the focused descendant is remembered. On activation while not minimised
        // it is restored.
        if (LOWORD(wParam) == WA_INACTIVE) {
            Window* f = m_host.window(m_host.focus());
            if (f && m_host.isDescendant(w, *f) && f != &w) s.savedFocus = f->handle;
        } else if (!HIWORD(wParam)) {
            restoreFocus(w, s);
        }
        return 0;
    case WM_SETFOCUS:
        restoreFocus(w, s);
        return 0;
    case WM_NEXTDLGCTL: {
        // A nonzero lParam makes wParam the control's handle. Otherwise wParam picks the
        // direction, with nonzero meaning the previous tab stop.
        HWND next = lParam ? reinterpret_cast<HWND>(wParam) : nextTabItem(handle, m_host.focus(), wParam != 0);
        if (Window* nw = next ? m_host.window(next) : nullptr) m_host.setFocus(nw);
        return 0;
    }
    case WM_SETFONT:
        // A font the dialog created is deleted when a different font replaces it.
        if (s.ownsFont && s.font != reinterpret_cast<HFONT>(wParam)) {
            DeleteObject(s.font);
            s.ownsFont = false;
        }
        s.font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s.font);
    case WM_NCDESTROY:
        if (s.ownsFont) {
            DeleteObject(s.font);
            s.ownsFont = false;
            s.font = nullptr;
        }
        return 0;
    default:
        return DefaultProcedure::handle(m_host, w, message, wParam, lParam);
    }
}

LRESULT CALLBACK DialogManager::defDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Host& host = Host::current();
    DialogManager& self = host.dialogs();
    Window* w = host.window(hwnd);
    if (!w) return 0;
    DialogState* s = self.state(hwnd);
    if (!s) return DefaultProcedure::handle(host, *w, message, wParam, lParam);
    // Cleared before each call so that a result left from an earlier message is not returned.
    s->msgResult = 0;
    if (DLGPROC proc = s->proc) {
        const INT_PTR handled = proc(hwnd, message, wParam, lParam);
        // When the procedure destroyed the dialog, its own return value is passed on.
        if (!(s = self.state(hwnd))) return handled;
        // For handled messages, most results are read from msgResult; the messages in
        // returnsDirectly return the procedure's value as it is.
        if (handled) return returnsDirectly(message) ? handled : s->msgResult;
        // The window is looked up again after the procedure runs, before falling back to the
        // defaults.
        w = host.window(hwnd);
    }
    return self.defaults(*w, *s, message, wParam, lParam);
}

} // namespace quarrow
