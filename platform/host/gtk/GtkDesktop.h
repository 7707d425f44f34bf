// What the desktop under the GTK backend does with windows, asked of one
// object per kind of display: GtkDesktopX11 (an X server, with or without
// a window manager) and GtkDesktopWayland (a Wayland compositor). Nothing
// else in the backend asks which kind of display it has: every place where
// a desktop's ways matter (who places a window, who runs a move for the
// user, whether a minimise is confirmed, how activation is told, how the
// keyboard is given, how big the screen is, where a window ended up) asks
// this object.
//
// The backend (host/gtk/GtkBackend.h) owns it, made once for its display
// by forDisplay(); the GtkNativeWindow objects ask it through the backend.
#pragma once

#include "win32/WinDef.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

typedef struct _GdkDisplay GdkDisplay;
typedef struct _GtkWidget GtkWidget;

namespace quarrow {

class GtkDesktop {
public:
    // The desktop of `display`, an X11 or a Wayland display opened by GDK.
    static std::unique_ptr<GtkDesktop> forDisplay(GdkDisplay* display);
    virtual ~GtkDesktop() = default;
    GtkDesktop(const GtkDesktop&) = delete;
    GtkDesktop& operator=(const GtkDesktop&) = delete;

    // The size of the screen the window system lays its windows out on,
    // in the desktop's logical pixels.
    virtual SIZE screenSize() const = 0;

    // Whether something manages the windows: it keeps a minimised window
    // for the user to bring back and hands out the keyboard. Without it a
    // minimised window leaves the screen and a window takes the keyboard
    // itself.
    virtual bool managesWindows() const = 0;

    // Whether the desktop puts windows where it likes rather than where
    // they are asked to go. An X window manager may or may not: it is
    // learned from the first window it puts elsewhere than asked
    // (notePlacedItself).
    virtual bool placesWindows() const = 0;
    virtual void notePlacedItself() {}

    // Brings what the desktop is now (a window manager that started or
    // ended) into what the answers below say; the backend calls it at each
    // flush, so the answers hold until the next.
    virtual void refresh() {}

    // Whether a window move is handed to the desktop, which runs it for the
    // user (GtkBackend::beginMove). Where it does, the window system's
    // rectangles may not be where the windows really are, and the pointer
    // is taken in each native window's own coordinates.
    virtual bool movesWindows() const = 0;

    // Whether the desktop says that it has minimised a window. Where it
    // does, a minimise it has not confirmed within a moment counts as
    // refused; where it does not, a window asked to minimise counts as
    // minimised until the desktop activates it again (reportsActivation).
    virtual bool confirmsMinimise() const = 0;
    // Whether the desktop's activation of a window (the keyboard comes to
    // it) is its way of restoring a minimised one.
    virtual bool reportsActivation() const = 0;

    // Gives the keyboard to a shown GTK window: asks the desktop, or takes
    // it where nothing manages the windows.
    virtual void giveKeyboard(GtkWidget* window) = 0;

    // Where the desktop really has a shown GTK window now, on the window
    // system's screen; nothing where the desktop does not tell (the window
    // system's rectangle then stands).
    virtual std::optional<POINT> placement(GtkWidget* window) const = 0;

    // Readies a new GTK window for this desktop, before it is realized.
    virtual void prepare(GtkWidget*) {}

    // Whether the state the desktop gives a window as it maps (a configure:
    // its size, its activation) shows only once the window has answered it
    // with a new frame (xdg-shell's configure, acknowledged with the next
    // commit; sway shows nothing of the window until then), rather than at
    // once (X11).
    virtual bool showsStateWithNextFrame() const { return false; }

    // Whether the frame `frame` of a GTK window's frame clock, which has
    // drawn, is on the screen. On X11 a drawing is as good as shown once
    // it has been sent to the X server (every flush does that).
    virtual bool framePresented(GtkWidget*, int64_t) const { return true; }

    // Calls `leaving` each time the keyboard focus leaves a realized GTK
    // window, before GTK's own focus event, with whether a key binding of
    // the desktop's only borrows it: an X window manager grabs the keyboard
    // for Alt+F4, and for Alt+Tab until it picks another window, which GTK
    // reports as the window losing the focus. A desktop whose bindings
    // leave the focus alone (Wayland) tells nothing, and GTK's focus
    // events are all the window needs.
    virtual void watchFocus(GtkWidget*, std::function<void(bool borrowed)>) {}

    // The X window of a realized GTK window; 0 on a display without X.
    virtual unsigned long xid(GtkWidget* window) const = 0;

    // Whether the program's first frame can go on the screen ahead of GTK
    // with plain X windows (host/gtk/GtkFirstFrame.h).
    virtual bool showsFirstFrame() const = 0;

protected:
    GtkDesktop() = default;
};

} // namespace quarrow
