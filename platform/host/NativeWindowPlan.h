// The native-window plan: which windows of the desktop (native windows) show
// the window system's top-level windows, and how. It is the window system's
// rule, made once by a pure function of the window tree (NativeWindowPlan::of),
// and every backend shows exactly what it says: the memory screen composes
// it, the GTK backend makes one GTK window of each native window. A backend
// never walks the window tree to make such a rule of its own.
//
// The rules:
//   - a popup without a caption and without WS_EX_APPWINDOW that lies
//     within its (visible) owner's rectangle, right above it in the Z order
//     (no other visible window between them but those already shown in the
//     owner's native window), is composed into its owner's native window,
//     so that no window manager can stack, place or minimise the two apart,
//     and the task list has one entry; anything else is a native window of
//     its own, transient for its owner's;
//   - a native window is shown when its root window is visible, no owner
//     up its chain is minimised, and it does not lie wholly off the screen
//     (where the window system parks a minimised window; a window manager
//     would only pull it back) unless it is minimised itself;
//   - the taskbar entry belongs to unowned windows that are not
//     WS_EX_TOOLWINDOW, and to WS_EX_APPWINDOW windows; its title and icon
//     are the root window's (its big icon, else its class icon).
#pragma once

#include "host/Host.h"
#include "host/Window.h"
#include "win32/WinDef.h"

#include <map>
#include <string>
#include <vector>

namespace quarrow {

// One window of the desktop, showing one or more top-level windows.
struct NativeWindow {
    // One shown top-level window's pixels at its place in the native window
    // (its rectangle less the native window's origin).
    struct Layer {
        ShownWindow shown;
        int x = 0, y = 0;
    };

    // The top-level window it stands for: its rectangle, title, icon and
    // styles are the native window's.
    HWND root = nullptr;
    RECT rect{0, 0, 0, 0}; // screen coordinates
    // Every top-level window it shows, bottom to top, the root first
    // (hidden ones too: they show here once they are visible).
    std::vector<HWND> windows;
    // The pixels to show, bottom to top: those of `windows` that show
    // anything now. Empty when it shows nothing.
    std::vector<Layer> layers;
    bool visible = false; // shown at all (see the rules above)
    bool iconic = false;  // minimised
    bool taskbarEntry = false;
    std::u16string title;
    HICON icon = nullptr;
    // The root of the native window of the root's owner; null when unowned.
    HWND transientFor = nullptr;
    bool topmost = false;      // WS_EX_TOPMOST
    bool acceptsFocus = true;  // not WS_EX_NOACTIVATE
    // The window system's active window and the window with its focus,
    // where they are among (or inside) `windows`; null otherwise.
    HWND active = nullptr;
    HWND focus = nullptr;
};

class NativeWindowPlan {
public:
    // The plan for the window tree under `desktop` (its children are the
    // top-level windows, top of the Z order first) on a screen of `screen`,
    // with `active` the active window and `focus` the window with the focus
    // (either may be null). Reads the tree and nothing else.
    static NativeWindowPlan of(const Window& desktop, RECT screen, const Window* active, const Window* focus);

    // Every native window, bottom of the Z order to the top: the order in
    // which their roots lie, so an owner's comes before its owned ones'.
    const std::vector<NativeWindow>& windows() const { return m_windows; }
    // The native window that shows the top-level window `topLevel`; null
    // when it is no top-level window of the plan.
    const NativeWindow* showing(HWND topLevel) const;
    // The native window that holds the active window; null when none does.
    const NativeWindow* active() const;

private:
    std::vector<NativeWindow> m_windows;
    // For each top-level window, the index of its native window.
    std::map<HWND, size_t> m_index;
};

} // namespace quarrow
