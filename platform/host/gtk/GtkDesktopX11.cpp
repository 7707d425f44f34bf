#include "host/gtk/GtkDesktopX11.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cstring>
#include <string>

namespace quarrow {

namespace {

// What watchFocus() keeps on a GDK window, which frees it with the window.
struct FocusWatch {
    int xinputOpcode;
    ::Window window; // the GTK window's own X window
    std::function<void(bool)> leaving;

    static GdkFilterReturn filter(GdkXEvent* native, GdkEvent*, gpointer data)
    {
        const auto* self = static_cast<const FocusWatch*>(data);
        const auto* x = static_cast<const XEvent*>(native);
        ::Window window = 0;
        int mode = 0, detail = 0;
        if (x->type == FocusOut) {
            window = x->xfocus.window;
            mode = x->xfocus.mode;
            detail = x->xfocus.detail;
        } else if (x->type == GenericEvent && x->xcookie.extension == self->xinputOpcode &&
                   x->xcookie.evtype == XI_FocusOut && x->xcookie.data) {
            const auto* e = static_cast<const XIFocusOutEvent*>(x->xcookie.data);
            window = e->event;
            mode = e->mode;
            detail = e->detail;
        } else {
            return GDK_FILTER_CONTINUE;
        }
        // GDK gives a window's events here together with those of the
        // focus window it keeps inside it, which holds the keyboard while
        // the window is focused. Only the window's own focus-out says that
        // the focus leaves it: the focus moving from that inner window to
        // the window itself stays in it. A window manager focusing the
        // window that a click lands in does just that (mutter does it with
        // each click on an X window of its Xwayland, and its request may
        // reach Xwayland after the press): taken for the focus leaving, it
        // gave the page the keyboard in the middle of the click, and the
        // button pressed lost its press.
        if (window != self->window) return GDK_FILTER_CONTINUE;
        // The focus moving into a window inside this one stays in it.
        if (detail != NotifyInferior) self->leaving(mode == NotifyGrab || mode == XINotifyPassiveGrab);
        return GDK_FILTER_CONTINUE;
    }
};

// Whether `name` begins with `prefix`.
bool startsWith(const char* name, const char* prefix)
{
    return name && std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

// Whether the X server of `display` is Xwayland. A newer Xwayland says so
// with an X extension that exists only for clients to ask, XWAYLAND. An
// older one (22.1, as Debian 12 has it) has not got it; it names its RandR
// outputs "XWAYLAND0", "XWAYLAND1" and so on (GDK's monitor model), and the
// input devices of its compositor's seat "xwayland-pointer:N",
// "xwayland-keyboard:N", as no other X server does. A compositor running
// headless may have a seat without devices, so the outputs are asked
// first. The server's vendor string says nothing of it.
bool isXwayland(GdkDisplay* display)
{
    int opcode = 0, event = 0, error = 0;
    if (XQueryExtension(gdk_x11_display_get_xdisplay(display), "XWAYLAND", &opcode, &event, &error)) return true;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        if (startsWith(gdk_monitor_get_model(gdk_display_get_monitor(display, i)), "XWAYLAND")) return true;
    }
    GdkSeat* seat = gdk_display_get_default_seat(display);
    if (!seat) return false;
    GList* devices = gdk_seat_get_slaves(seat, GDK_SEAT_CAPABILITY_ALL);
    bool found = false;
    for (GList* d = devices; d && !found; d = d->next) found = startsWith(gdk_device_get_name(GDK_DEVICE(d->data)), "xwayland-");
    g_list_free(devices);
    return found;
}

} // namespace

GtkDesktopX11::GtkDesktopX11(GdkDisplay* display) : m_display(display), m_xwayland(isXwayland(display))
{
    gdk_x11_display_set_window_scale(display, 1);
    int event = 0, error = 0;
    if (!XQueryExtension(gdk_x11_display_get_xdisplay(display), "XInputExtension", &m_xinputOpcode, &event, &error)) {
        m_xinputOpcode = -1;
    }
}

void GtkDesktopX11::watchFocus(GtkWidget* window, std::function<void(bool)> leaving)
{
    GdkWindow* gdk = gtk_widget_get_window(window);
    if (!gdk) return;
    auto* watch = new FocusWatch{m_xinputOpcode, gdk_x11_window_get_xid(gdk), std::move(leaving)};
    gdk_window_add_filter(gdk, &FocusWatch::filter, watch);
    // A destroyed window has dropped its filters by the time it is freed.
    g_object_set_data_full(G_OBJECT(gdk), "quarrow-focus-watch", watch,
                           [](gpointer data) { delete static_cast<FocusWatch*>(data); });
}

SIZE GtkDesktopX11::screenSize() const
{
    Display* x = gdk_x11_display_get_xdisplay(m_display);
    const int screen = DefaultScreen(x);
    return SIZE{DisplayWidth(x, screen), DisplayHeight(x, screen)};
}

bool GtkDesktopX11::managesWindows() const
{
    Display* x = gdk_x11_display_get_xdisplay(m_display);
    const std::string selection = "WM_S" + std::to_string(DefaultScreen(x));
    return XGetSelectionOwner(x, XInternAtom(x, selection.c_str(), False)) != None;
}

void GtkDesktopX11::refresh()
{
    // Where the window manager has been seen to place a window its own
    // way, the window system cannot place windows itself: moves go to the
    // window manager, if it can run them. Under Xwayland they go to the
    // compositor's window manager always: the pointer's place Xwayland
    // reports while the program moves a window itself is off by the moves
    // the compositor has not shown yet, and a move run on it ends off the
    // pointer. Elsewhere the window system moves its windows, as it does
    // with no window manager.
    m_moves = (m_placesItself || m_xwayland) && managesWindows() &&
              gdk_x11_screen_supports_net_wm_hint(gdk_display_get_default_screen(m_display),
                                                  gdk_atom_intern_static_string("_NET_WM_MOVERESIZE"));
}

void GtkDesktopX11::giveKeyboard(GtkWidget* window)
{
    GdkWindow* gdk = gtk_widget_get_window(window);
    if (!gdk) return;
    if (managesWindows()) {
        gdk_window_focus(gdk, gdk_x11_display_get_user_time(m_display));
        return;
    }
    // With no window manager the window takes the focus itself. GDK would
    // ask a window manager it saw earlier (it looks again only every so
    // often), which is no longer there to give it.
    gdk_x11_display_error_trap_push(m_display);
    XRaiseWindow(gdk_x11_display_get_xdisplay(m_display), gdk_x11_window_get_xid(gdk));
    XSetInputFocus(gdk_x11_display_get_xdisplay(m_display), gdk_x11_window_get_xid(gdk), RevertToParent, CurrentTime);
    gdk_x11_display_error_trap_pop_ignored(m_display);
}

std::optional<POINT> GtkDesktopX11::placement(GtkWidget* window) const
{
    // Only a window manager moves windows behind the window system's back.
    if (!managesWindows()) return std::nullopt;
    // Where the window is now, asked of the X server: a configure report
    // may carry a place the window has already left, or one relative to a
    // frame.
    GdkWindow* gdk = gtk_widget_get_window(window);
    if (!gdk) return std::nullopt;
    gint x = 0, y = 0;
    gdk_window_get_origin(gdk, &x, &y);
    return POINT{x, y};
}

unsigned long GtkDesktopX11::xid(GtkWidget* window) const
{
    GdkWindow* gdk = window ? gtk_widget_get_window(window) : nullptr;
    return gdk ? gdk_x11_window_get_xid(gdk) : 0;
}

} // namespace quarrow
