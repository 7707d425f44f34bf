#include "host/gtk/GtkWorkarounds.h"

#include <gdk/gdkwayland.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <string>

namespace quarrow {

namespace {

void dropGlDisabledWarning(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer)
{
    if (message && g_str_has_prefix(message, "Disabled hardware acceleration because GTK failed to initialize GL")) {
        return;
    }
    g_log_default_handler(domain, level, message, nullptr);
}

} // namespace

bool GtkWorkarounds::startWithoutGl()
{
    const char* previous = g_getenv("GDK_GL");
    const std::string kept = previous ? previous : "";
    g_setenv("GDK_GL", "disable", TRUE);
    const bool started = gtk_parse_args(nullptr, nullptr);
    if (previous) {
        g_setenv("GDK_GL", kept.c_str(), TRUE);
    } else {
        g_unsetenv("GDK_GL");
    }
    g_log_set_handler(nullptr, G_LOG_LEVEL_WARNING, dropGlDisabledWarning, nullptr);
    return started;
}

void GtkWorkarounds::undecoratedOnWayland(GtkWidget* window)
{
    g_signal_connect(window, "realize", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
                         GdkWindow* gdk = gtk_widget_get_window(widget);
                         if (gdk && GDK_IS_WAYLAND_WINDOW(gdk)) gdk_wayland_window_announce_csd(gdk);
                     }),
                     nullptr);
}

namespace {

// Where a top-level window keeps the input shape it was last given: set
// (null for all of the window) or not.
constexpr const char* kInputShape = "quarrow-input-shape";
struct InputShape {
    cairo_region_t* region = nullptr;
    ~InputShape()
    {
        if (region) cairo_region_destroy(region);
    }
};

} // namespace

void GtkWorkarounds::setInputShape(GtkWidget* window, const cairo_region_t* region)
{
    auto* kept = new InputShape;
    if (region) kept->region = cairo_region_copy(region);
    g_object_set_data_full(G_OBJECT(window), kInputShape, kept, [](gpointer p) { delete static_cast<InputShape*>(p); });
    gtk_widget_input_shape_combine_region(window, kept->region);
}

void GtkWorkarounds::keepInputShape(GtkWidget* child)
{
    // The widget's realizing sets the window's input shape after the
    // widget's own "realize" signal, so the first moment after it is the
    // widget's "map", which still comes before the window's next frame.
    g_signal_connect_after(child, "map", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
                               GtkWidget* window = gtk_widget_get_toplevel(widget);
                               const auto* kept = static_cast<const InputShape*>(
                                   gtk_widget_is_toplevel(window) ? g_object_get_data(G_OBJECT(window), kInputShape)
                                                                  : nullptr);
                               if (kept) gtk_widget_input_shape_combine_region(window, kept->region);
                           }),
                           nullptr);
}

bool GtkWorkarounds::repeatedPress(const GdkEventButton* event)
{
    return event->type == GDK_2BUTTON_PRESS || event->type == GDK_3BUTTON_PRESS;
}

GtkWorkarounds::KeyEchoes::~KeyEchoes()
{
    while (!m_echoes.empty()) dropOldest();
}

GtkWorkarounds::KeyEchoes::Identity GtkWorkarounds::KeyEchoes::identify(const GdkEvent* event)
{
    return Identity{event->type, event->key.time, event->key.hardware_keycode, event->key.state};
}

void GtkWorkarounds::KeyEchoes::expect(const GdkEvent* event, GtkWidget* view)
{
    m_echoes.push_back(Echo{identify(event), GTK_WIDGET(g_object_ref(view))});
    while (m_echoes.size() > 16) dropOldest();
}

void GtkWorkarounds::KeyEchoes::dropOldest()
{
    g_object_unref(m_echoes.front().view);
    m_echoes.pop_front();
}

bool GtkWorkarounds::KeyEchoes::take(const GdkEvent* event)
{
    const Identity id = identify(event);
    auto it = std::find_if(m_echoes.begin(), m_echoes.end(), [&](const Echo& e) { return e.key == id; });
    if (it == m_echoes.end()) return false;
    GtkWidget* view = it->view;
    m_echoes.erase(it);
    if (gtk_widget_get_realized(view)) gtk_widget_event(view, const_cast<GdkEvent*>(event));
    g_object_unref(view);
    return true;
}

} // namespace quarrow
