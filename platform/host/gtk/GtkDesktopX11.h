// The desktop of an X11 display: an X server with or without a window
// manager (host/gtk/GtkDesktop.h). Every X call the GTK backend makes
// outside its first frame (host/gtk/GtkFirstFrame.h, the X11 fast start)
// is here.
//
// - A window manager runs while someone owns the screen's ICCCM WM_S
//   selection. With none, a window takes the keyboard itself and a
//   minimised window is unmapped.
// - It places windows itself once it has been seen to put one elsewhere
//   than asked; it then runs moves for the user where it supports
//   _NET_WM_MOVERESIZE.
// - Under Xwayland the compositor (its X window manager) runs every move
//   for the user, whether or not it places windows itself: Xwayland tells
//   the pointer's place on the screen from where the compositor last
//   showed the window, so a window that the program moves under the
//   pointer itself gets the pointer reported off by the moves the
//   compositor has not yet shown.
// - It confirms a minimise (WM_STATE, GDK's iconified state); activation is
//   not its way of restoring.
// - Where a window really is comes from the X server (its origin on the
//   root window), and only where a window manager may have moved it.
// - A focus change caused by a window manager's keyboard grab (its key
//   bindings) is told apart from a real one by the X focus event's mode;
//   the focus moving from GDK's focus window inside a window to the window
//   itself does not leave it.
#pragma once

#include "host/gtk/GtkDesktop.h"

namespace quarrow {

class GtkDesktopX11 : public GtkDesktop {
public:
    // Sets the display's window scale to 1: one window-system pixel is one
    // screen pixel.
    explicit GtkDesktopX11(GdkDisplay* display);

    SIZE screenSize() const override;
    bool managesWindows() const override;
    bool placesWindows() const override { return m_placesItself; }
    void notePlacedItself() override { m_placesItself = true; }
    void refresh() override;
    bool movesWindows() const override { return m_moves; }
    bool confirmsMinimise() const override { return true; }
    bool reportsActivation() const override { return false; }
    void giveKeyboard(GtkWidget* window) override;
    std::optional<POINT> placement(GtkWidget* window) const override;
    unsigned long xid(GtkWidget* window) const override;
    bool showsFirstFrame() const override { return true; }
    // From the X focus events' mode, which GDK's focus events leave out.
    void watchFocus(GtkWidget* window, std::function<void(bool borrowed)> leaving) override;

private:
    GdkDisplay* m_display;
    int m_xinputOpcode = -1; // the X Input extension's, whose focus events GDK takes
    // A window manager has put a window elsewhere than the window system
    // asked (it places windows its own way).
    bool m_placesItself = false;
    // The X server is Xwayland: the compositor shows the X windows.
    bool m_xwayland = false;
    // As of the last refresh.
    bool m_moves = false;
};

} // namespace quarrow
