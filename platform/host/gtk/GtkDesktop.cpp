#include "host/gtk/GtkDesktop.h"

#include "host/gtk/GtkDesktopWayland.h"
#include "host/gtk/GtkDesktopX11.h"

#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>

namespace quarrow {

std::unique_ptr<GtkDesktop> GtkDesktop::forDisplay(GdkDisplay* display)
{
    if (GDK_IS_WAYLAND_DISPLAY(display)) return std::make_unique<GtkDesktopWayland>(display);
    if (GDK_IS_X11_DISPLAY(display)) return std::make_unique<GtkDesktopX11>(display);
    return nullptr;
}

} // namespace quarrow
