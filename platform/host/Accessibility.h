// What assistive technologies see of the window system's windows: each
// window's role, name, states, place and action, decided here, once, from
// its window class, styles and text, so that every backend exposes the
// same tree in its platform's terms (the GTK backend through ATK, to
// AT-SPI: host/gtk/GtkAccessible.h).
//
// The rules:
//   - push buttons ("Button" with a push-button or owner-drawn style) are
//     buttons named by their window text (without its '&' mnemonic marks),
//     with one action, press, which clicks them as BM_CLICK does; owner-drawn
//     buttons never draw that text, so it is what names them;
//   - check boxes and radio buttons are check boxes and radio buttons,
//     static controls labels, and dialogs dialogs; every other window is a
//     panel;
//   - a top-level window without a text of its own is named after its
//     owner (an overlay that carries its owner's controls is part of it);
//   - the browser control's window is left out: its page has an accessible
//     tree of its own, which the backend exposes where the page shows;
//   - hidden windows, and what lies in them, are left out.
#pragma once

#include "win32/WinUser.h"

#include <string>
#include <vector>

namespace quarrow {

class Host;
struct Window;

class Accessibility {
public:
    enum class Role { Panel, Dialog, PushButton, CheckBox, RadioButton, Label };

    struct Description {
        Role role = Role::Panel;
        std::u16string name;
        bool enabled = true;
        bool focusable = false;
        bool focused = false;
        bool pressable = false;
        RECT screen{0, 0, 0, 0};
    };

    explicit Accessibility(Host& host) : m_host(host) {}

    // Whether the window is exposed at all.
    bool exposed(HWND window) const;
    Description describe(HWND window) const;
    // The exposed children of a window, in the order of its child list.
    std::vector<HWND> children(HWND window) const;
    // Presses a pressable window: the click is posted, so that what it
    // starts (a modal box, say) runs in the window system's loop rather
    // than inside the caller. False when the window cannot be pressed.
    bool press(HWND window) const;

private:
    Host& m_host;
};

} // namespace quarrow
