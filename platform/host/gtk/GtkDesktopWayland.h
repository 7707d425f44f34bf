// The desktop of a Wayland display: a compositor, which the GTK backend
// talks to as an xdg-shell client through GDK's Wayland backend
// (host/gtk/GtkDesktop.h).
//
// - The compositor places every toplevel and never says where: the window
//   system's rectangles stay its own, and input is taken in each native
//   window's own coordinates against them.
// - Moves are the compositor's (xdg_toplevel.move, through
//   gtk_window_begin_move_drag with the press that started the drag).
// - A minimise is a request (xdg_toplevel.set_minimized) that the
//   compositor never confirms, and xdg-shell has no minimised state: a
//   window asked to minimise counts as minimised until the compositor
//   activates it again, which is its way of restoring it.
// - The keyboard is the compositor's to give: a client can only ask.
// - No X connection is ever made.
#pragma once

#include "host/gtk/GtkDesktop.h"

namespace quarrow {

class GtkDesktopWayland : public GtkDesktop {
public:
    explicit GtkDesktopWayland(GdkDisplay* display) : m_display(display) {}

    SIZE screenSize() const override;
    bool managesWindows() const override { return true; }
    bool placesWindows() const override { return true; }
    bool movesWindows() const override { return true; }
    bool confirmsMinimise() const override { return false; }
    bool reportsActivation() const override { return true; }
    bool showsStateWithNextFrame() const override { return true; }
    void giveKeyboard(GtkWidget* window) override;
    // An undecorated window tells the compositor that it decorates itself
    // (GtkWorkarounds::undecoratedOnWayland).
    void prepare(GtkWidget* window) override;
    std::optional<POINT> placement(GtkWidget*) const override { return std::nullopt; }
    // Once the compositor has presented the frame (the surface's frame
    // callback, or its presentation feedback where it gives one), as GDK
    // records it in the frame's timings.
    bool framePresented(GtkWidget* window, int64_t frame) const override;
    unsigned long xid(GtkWidget*) const override { return 0; }
    bool showsFirstFrame() const override { return false; }

private:
    GdkDisplay* m_display;
};

} // namespace quarrow
