// One piece of raw input as a backend delivers it to the window system:
// the pointer moving, a mouse button or a key going down or up, or the
// desktop asking to close a native window (its close button, Alt+F4, the
// task list's close). The window system turns it into window messages
// (host/InputRouter.h), in the order it came.
#pragma once

#include "win32/WinDef.h"

namespace quarrow {

struct InputEvent {
    enum class Kind { MouseMove, MouseDown, MouseUp, KeyDown, KeyUp, Close };
    enum Button { Left = 0, Right = 1, Middle = 2 };

    Kind kind = Kind::MouseMove;
    // Screen coordinates of the pointer (mouse events).
    POINT point{0, 0};
    int button = Left;
    // The virtual-key code (key events) and the character it types, if any.
    UINT virtualKey = 0;
    char16_t character = 0;
    // The backend's token for the native event this came from, 0 for none.
    // The window system only carries it to the messages the event becomes
    // (GetMessageExtraInfo), so that whoever is handed such a message can
    // give the backend back the very event, never one found again by key.
    LPARAM extraInfo = 0;
    // The top-level window whose native window the desktop asks to close
    // (Close): the window system decides which of the windows it shows
    // the request goes to.
    HWND window = nullptr;
};

} // namespace quarrow
