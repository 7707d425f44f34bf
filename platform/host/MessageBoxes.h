// Message boxes (MessageBoxW) of the window system: the buttons, default
// button and result of each box type, and the modal loop a box runs in.
// The box itself is the backend's when it has one of its own (the desktop's
// message dialog, Backend::showMessageBox), and otherwise a dialog of this
// window system drawn like every other window: a caption, the text, and
// the buttons in a row at the bottom right.
//
// Either way the box is modal in the window system's own loop: the owner's
// top-level window is disabled while it shows, every other window goes on
// receiving its messages, and the owner is enabled again before the result
// is returned. The dialog manager (host/DialogManager.h) owns this object.
#pragma once

#include "win32/WinUser.h"

#include <optional>
#include <string>
#include <vector>

namespace quarrow {

class DialogManager;
class Host;

// One open message box, as a test or the backend reads it.
struct MessageBoxInfo {
    // The box's window in this window system; null while the backend shows
    // a box of its own.
    HWND window = nullptr;
    HWND owner = nullptr;
    std::u16string text;
    std::u16string caption;
    UINT type = 0;
    std::vector<int> buttons; // control ids, left to right
    int defaultButton = 0;
};

class MessageBoxes {
public:
    MessageBoxes(Host& host, DialogManager& dialogs) : m_host(host), m_dialogs(dialogs) {}

    // MessageBoxW: the id of the button chosen, or 0 with the last error set
    // when the type or the owner is not valid.
    int show(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

    // The message boxes open now, innermost last.
    const std::vector<MessageBoxInfo>& open() const { return m_boxes; }

    // The buttons of a box type with their labels, left to right; empty
    // for a type that is not one.
    struct Button {
        int id;
        const char16_t* label;
    };
    static std::vector<Button> buttonsOf(UINT type);

private:
    static INT_PTR CALLBACK dialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // The window system's own box: made, run modally and destroyed.
    int runDrawn(MessageBoxInfo& info, const std::vector<Button>& buttons, size_t defaultIndex);
    // The backend's box, shown by `show`, run modally in this window
    // system's loop until it is answered; null when the backend has none.
    std::optional<int> runNative(const MessageBoxInfo& info);
    void forget(HWND box);

    Host& m_host;
    DialogManager& m_dialogs;
    std::vector<MessageBoxInfo> m_boxes;
};

} // namespace quarrow
