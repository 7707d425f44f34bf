/*
 * Implements MessageBoxW on top of the host and the dialog manager. show checks the type and
 * owner, resolves the owner to its top-level window and fills a MessageBoxInfo. It then tries the
 * backend's own box with runNative and, when the backend offers none, builds and runs a dialog
 * with runDrawn. Both paths record the box in m_boxes while it runs, so that open() lists it and
 * dialogProc can find its buttons, and both paths remove the entry again even when an exception
 * passes through. dialogProc turns button commands, Escape and close requests into the dialog's
 * end.
 */
#include "host/MessageBoxes.h"

#include "host/DialogManager.h"
#include "host/Host.h"
#include "host/SystemMetrics.h"
#include "host/TextRenderer.h"
#include "win32/ErrHandlingApi.h"

#include <algorithm>
#include <iterator>
#include <memory>

namespace quarrow {

std::vector<MessageBoxes::Button> MessageBoxes::buttonsOf(UINT type)
{
    // Only the type bits choose the buttons; any value the switch does not list gives no buttons,
    // and show rejects it.
    switch (type & MB_TYPEMASK) {
    case MB_OK:
        return {{IDOK, u"OK"}};
    case MB_OKCANCEL:
        return {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, u"&Abort"}, {IDRETRY, u"&Retry"}, {IDIGNORE, u"&Ignore"}};
    case MB_YESNOCANCEL:
        return {{IDYES, u"&Yes"}, {IDNO, u"&No"}, {IDCANCEL, u"Cancel"}};
    case MB_YESNO:
        return {{IDYES, u"&Yes"}, {IDNO, u"&No"}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, u"&Retry"}, {IDCANCEL, u"Cancel"}};
    case MB_CANCELTRYCONTINUE:
        return {{IDCANCEL, u"Cancel"}, {IDTRYAGAIN, u"&Try Again"}, {IDCONTINUE, u"&Continue"}};
    default:
        return {};
    }
}

INT_PTR CALLBACK MessageBoxes::dialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM)
{
    Host& host = Host::current();
    MessageBoxes& self = host.dialogs().messageBoxes();
    auto info = std::find_if(self.m_boxes.begin(), self.m_boxes.end(),
                             [&](const MessageBoxInfo& b) { return b.window == hwnd; });
    // Messages that arrive before the box is recorded in m_boxes (those sent during its creation)
    // get default handling.
    if (info == self.m_boxes.end()) return FALSE;
    switch (message) {
    case WM_INITDIALOG:
        if (HWND def = GetDlgItem(hwnd, info->defaultButton)) {
            // The default button is stored as the saved focus, and FALSE tells the dialog manager
            // not to set focus itself.
            if (DialogState* s = self.m_dialogs.state(hwnd)) s->savedFocus = def;
        }
        return FALSE;
    case WM_COMMAND: {
        int id = LOWORD(wParam);
        const auto& ids = info->buttons;
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
            // Escape and close requests: Cancel when there is one, the only
            // button of a one-button box, nothing otherwise.
            if (id != IDCANCEL) return TRUE;
            // Example: MB_OK with Escape gives IDCANCEL, which is not among {IDOK}, but with one
            // button the result is IDOK. MB_YESNO with Escape is ignored.
            if (ids.size() == 1) {
                id = ids.front();
            } else {
                return TRUE;
            }
        }
        self.m_dialogs.endDialog(hwnd, id);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

void MessageBoxes::forget(HWND box)
{
    m_boxes.erase(std::remove_if(m_boxes.begin(), m_boxes.end(), [&](const MessageBoxInfo& b) { return b.window == box; }),
                  m_boxes.end());
}

int MessageBoxes::show(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    const std::vector<Button> buttons = buttonsOf(type);
    if (buttons.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Window* ownerWindow = owner ? m_host.checked(owner) : nullptr;
    if (owner && !ownerWindow) return 0;
    // Boxes are always owned by the top-level window, which is the one disabled while the box
    // shows.
    if (ownerWindow) ownerWindow = &m_host.topLevelOf(*ownerWindow);

    // MB_DEFBUTTON2 (0x100) gives index 1. The index is clamped to the last button, so
    // MB_DEFBUTTON3 on MB_OK still gives 0.
    const size_t defaultIndex = std::min<size_t>((type & MB_DEFMASK) >> 8, buttons.size() - 1);
    MessageBoxInfo info;
    info.owner = ownerWindow ? ownerWindow->handle : nullptr;
    info.text = text ? text : u"";
    info.caption = caption ? caption : u"Error";
    info.type = type;
    for (const Button& b : buttons) info.buttons.push_back(b.id);
    info.defaultButton = buttons[defaultIndex].id;
    if (const std::optional<int> answer = runNative(info)) return *answer;
    return runDrawn(info, buttons, defaultIndex);
}

std::optional<int> MessageBoxes::runNative(const MessageBoxInfo& info)
{
    struct Answer {
        bool given = false;
        int id = 0;
    };
    // Shared because the callback held by the backend and this function both use it; only the
    // first answer counts.
    auto answer = std::make_shared<Answer>();
    Host& host = m_host;
    std::unique_ptr<NativeMessageBox> box = host.backend().showMessageBox(info, [answer, &host](int id) {
        if (answer->given) return;
        answer->given = true;
        answer->id = id;
        // Wakes the loop below, which may be waiting for a message.
        host.post(nullptr, WM_NULL, 0, 0);
    });
    if (!box) return std::nullopt;

    // Modal as the window system's own dialogs are: the owner is disabled
    // and every other window goes on receiving its messages.
    HWND disabledOwner = nullptr;
    // The owner is disabled only if it was enabled, and only then re-enabled, so a box opened
    // while an outer box already disabled the owner leaves it to the outer one.
    if (Window* ow = info.owner ? host.window(info.owner) : nullptr) {
        if (!ow->disabledFlag()) {
            host.enableWindow(*ow, false);
            disabledOwner = ow->handle;
        }
    }
    // Recorded with a null window; finish removes the last such entry, which is this innermost
    // native box.
    m_boxes.push_back(info);
    auto finish = [&] {
        box.reset();
        auto last = std::find_if(m_boxes.rbegin(), m_boxes.rend(), [](const MessageBoxInfo& b) { return !b.window; });
        // Converts the reverse iterator to the forward one that points at the same element.
        if (last != m_boxes.rend()) m_boxes.erase(std::next(last).base());
        if (Window* ow = disabledOwner ? host.window(disabledOwner) : nullptr) host.enableWindow(*ow, true);
        m_dialogs.wakeEndedDialogs();
    };
    try {
        MSG msg;
        while (!answer->given) {
            if (!host.getMessage(msg, nullptr, 0, 0)) {
                // WM_QUIT ends the box unanswered and stays for the loop
                // outside.
                host.postQuit(static_cast<int>(msg.wParam));
                break;
            }
            host.translate(msg);
            host.dispatch(msg);
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return answer->given ? answer->id : 0;
}

int MessageBoxes::runDrawn(MessageBoxInfo& info, const std::vector<Button>& buttons, size_t defaultIndex)
{
    const std::u16string& body = info.text;
    const std::u16string& title = info.caption;
    Window* ownerWindow = info.owner ? m_host.window(info.owner) : nullptr;

    // Layout in pixels: the text above, the buttons in a row at the bottom
    // right, 12-pixel margins.
    TextStyle style;
    style.face = u"MS Shell Dlg";
    style.pixelHeight = 12;
    int ascent = 0, descent = 0;
    TextRenderer::metrics(style, ascent, descent);
    int textWidth = 0, textHeight = 0;
    {
        std::u16string line;
        auto addLine = [&] {
            const SIZE s = line.empty() ? SIZE{0, ascent + descent} : TextRenderer::measure(style, line);
            textWidth = std::max<int>(textWidth, s.cx);
            // Empty lines still take a full line height, and the final addLine counts the last
            // line, so an empty text still gets one line.
            textHeight += std::max<int>(s.cy, ascent + descent);
            line.clear();
        };
        for (char16_t c : body) {
            if (c == u'\r') continue;
            if (c == u'\n') {
                addLine();
            } else {
                line += c;
            }
        }
        addLine();
    }
    const int buttonWidth = 75, buttonHeight = 23, gap = 8, margin = 12;
    // Example: three buttons give 3*75 + 2*8 = 241, so the client area is at least 241 + 24 = 265
    // wide.
    const int buttonsWidth = static_cast<int>(buttons.size()) * buttonWidth + static_cast<int>(buttons.size() - 1) * gap;
    // The client area is never narrower than 180 pixels.
    const int clientWidth = std::max({textWidth + 2 * margin, buttonsWidth + 2 * margin, 180});
    const int clientHeight = margin + textHeight + margin + buttonHeight + margin;
    const DWORD boxStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    const DWORD boxExStyle = WS_EX_DLGMODALFRAME | ((info.type & MB_TOPMOST) ? WS_EX_TOPMOST : 0);
    const RECT insets = Host::frameInsets(boxStyle, boxExStyle);
    const int width = clientWidth + insets.left + insets.right;
    const int height = clientHeight + insets.top + insets.bottom;
    // The box is centred over the owner when the owner is shown and not minimized, and over the
    // work area otherwise.
    const RECT area = ownerWindow && ownerWindow->visibleFlag() && !ownerWindow->iconic()
                          ? m_host.screenRect(*ownerWindow)
                          : m_host.backend().workArea();
    const int x = area.left + (area.right - area.left - width) / 2;
    const int y = area.top + (area.bottom - area.top - height) / 2;

    auto boxState = std::make_unique<DialogState>();
    boxState->proc = &MessageBoxes::dialogProc;
    LOGFONTW lf{};
    lf.lfHeight = -style.pixelHeight;
    lf.lfWeight = FW_NORMAL;
    std::copy(style.face.begin(), style.face.end(), lf.lfFaceName);
    boxState->font = CreateFontIndirectW(&lf);
    boxState->ownsFont = true;
    boxState->baseX = SystemMetrics::kDialogBaseX;
    boxState->baseY = SystemMetrics::kDialogBaseY;
    boxState->defaultId = info.defaultButton;
    const HFONT font = boxState->font;

    CREATESTRUCTW cs{};
    cs.hwndParent = info.owner;
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    cs.style = static_cast<LONG>(boxStyle);
    cs.lpszName = title.c_str();
    cs.lpszClass = WC_DIALOG;
    cs.dwExStyle = boxExStyle;
    const HWND box = m_host.createWindow(cs, [&](Window& w) { w.dialog = std::move(boxState); });
    if (!box) {
        // If the init callback never ran, boxState still owns the font and it is deleted here;
        // once moved into the window, the window's state owns it.
        if (boxState) DeleteObject(font);
        return 0;
    }
    info.window = box;
    // Recorded before the children and WM_INITDIALOG, so dialogProc can find the box's buttons.
    m_boxes.push_back(info);

    auto child = [&](LPCWSTR cls, LPCWSTR label, DWORD childStyle, int id, RECT r) {
        CREATESTRUCTW c{};
        c.hMenu = reinterpret_cast<HMENU>(static_cast<LONG_PTR>(id));
        c.hwndParent = box;
        c.x = r.left;
        c.y = r.top;
        c.cx = r.right - r.left;
        c.cy = r.bottom - r.top;
        c.style = static_cast<LONG>(childStyle | WS_CHILD | WS_VISIBLE);
        c.lpszName = label;
        c.lpszClass = cls;
        c.dwExStyle = WS_EX_NOPARENTNOTIFY;
        const HWND h = m_host.createWindow(c);
        if (h) m_host.send(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    };
    child(u"Static", body.c_str(), SS_LEFT | SS_NOPREFIX, 0xFFFF,
          RECT{margin, margin, clientWidth - margin, margin + textHeight});
    // Buttons are right-aligned: they start at the buttons' total width plus the margin from the
    // right edge.
    int bx = clientWidth - margin - buttonsWidth;
    const int by = clientHeight - margin - buttonHeight;
    for (size_t i = 0; i < buttons.size(); ++i) {
        // Only the first button starts the tab group, and only the default button gets
        // BS_DEFPUSHBUTTON.
        const DWORD bs = WS_TABSTOP | (i == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | (i == 0 ? WS_GROUP : 0);
        child(u"Button", buttons[i].label, bs, buttons[i].id, RECT{bx, by, bx + buttonWidth, by + buttonHeight});
        bx += buttonWidth + gap;
    }
    // Sent after the buttons exist, so that GetDlgItem in dialogProc finds the default button.
    m_host.send(box, WM_INITDIALOG, 0, 0);

    int result = 0;
    try {
        result = static_cast<int>(m_dialogs.runModal(box, info.owner));
    } catch (...) {
        forget(box);
        throw;
    }
    forget(box);
    // A negative result from the modal loop is reported as 0.
    return result < 0 ? 0 : result;
}

} // namespace quarrow
