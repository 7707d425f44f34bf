#include "host/gtk/GtkDesktopWayland.h"

#include "host/gtk/GtkWorkarounds.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace quarrow {

SIZE GtkDesktopWayland::screenSize() const
{
    // The outputs as the compositor lays them out, in logical pixels (an
    // output at scale 2 counts half its hardware pixels), so that the
    // window system's layout means the same at every scale.
    const int count = gdk_display_get_n_monitors(m_display);
    int right = 0, bottom = 0;
    for (int i = 0; i < count; ++i) {
        GdkRectangle r;
        gdk_monitor_get_geometry(gdk_display_get_monitor(m_display, i), &r);
        right = std::max(right, r.x + r.width);
        bottom = std::max(bottom, r.y + r.height);
    }
    return SIZE{right, bottom};
}

void GtkDesktopWayland::giveKeyboard(GtkWidget* window)
{
    // A request the compositor may grant or not (most grant it only to a
    // window that the user has just touched).
    if (GdkWindow* gdk = gtk_widget_get_window(window)) gdk_window_focus(gdk, GDK_CURRENT_TIME);
}

bool GtkDesktopWayland::framePresented(GtkWidget* window, int64_t frame) const
{
    GdkFrameClock* clock = gtk_widget_get_frame_clock(window);
    if (!clock) return true;
    // Timings older than the clock's short history are long presented.
    GdkFrameTimings* timings = gdk_frame_clock_get_timings(clock, frame);
    return !timings || gdk_frame_timings_get_complete(timings);
}

void GtkDesktopWayland::prepare(GtkWidget* window) { GtkWorkarounds::undecoratedOnWayland(window); }

} // namespace quarrow
