// The behaviour suite (tests/backends) on the GTK backend natively on
// Wayland, under a nested sway (NestedSway.h): the window system's native
// windows are Wayland toplevels, input is XTest on the Xvfb that sway runs
// in (which drives sway's own seat, as a user's mouse and keyboard do), and
// the screen is read from that Xvfb, where sway shows its output one pixel
// for one.
//
// A Wayland client cannot place its toplevels: the compositor does, and
// the window system's rectangles stay its own. This driver stands for a
// desktop that honours a program's placement: it has sway put each native
// window of the backend's plan at the plan's rectangle (sway's "move
// absolute position"), again whenever the rectangle changes or the window
// maps anew, so that a point of the suite means the same on the screen as
// in the window system, for the window system's windows, the desktop
// between them and a foreign window alike. It tells sway which toplevel is
// which by an app_id of the driver's own that it gives each GTK window
// (the backend sets none). Reading where sway put each window and mapping
// the suite's points through it instead would leave a point where no
// window of ours lies (the desktop, a foreign window) without a meaning.
//
// The foreign window is a plain GTK toplevel of the test's, beneath no
// rule of the window system, titled so that sway gives it no keyboard as
// it maps (unless it is the only window there: sway gives the first window
// of a workspace the keyboard whatever its rules say).
#include "backends/BackendSuite.h"

#include "GtkFixture.h"
#include "NestedSway.h"

#include <gdk/gdkwayland.h>
#include <gtk/gtk.h>


#include <deque>

namespace quarrow::test {

namespace {

// Where the driver keeps, on each GTK window of the backend, the app_id it
// gave it and the rectangle it last had sway put it at.
constexpr const char* kAppIdKey = "quarrow-test-app-id";
constexpr const char* kPlacedKey = "quarrow-test-placed";

// The app_id is the toplevel's, and GTK makes a new toplevel each time a
// window maps (with its program's name as app_id); so it is given again
// then, and the window is placed again.
gboolean onMapped(GtkWidget* widget, GdkEvent*, gpointer)
{
    const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(widget), kAppIdKey));
    if (GdkWindow* gdk = gtk_widget_get_window(widget); gdk && id) gdk_wayland_window_set_application_id(gdk, id);
    g_object_set_data(G_OBJECT(widget), kPlacedKey, nullptr);
    return FALSE;
}

// sway's criteria for the window whose `key` (app_id, title) is `value`,
// and `more` beside it.
std::string criterion(const char* key, const std::string& value, const std::string& more = "")
{
    return "[" + std::string(key) + "=\"^" + value + "$\"" + (more.empty() ? "" : " " + more) + "] ";
}

std::string moveCommand(const RECT& r)
{
    return "move absolute position " + std::to_string(r.left) + " " + std::to_string(r.top);
}

// A window of the test's own: filled with its colour, recording presses.
struct ForeignWindow {
    GtkWidget* window = nullptr;
    std::string title;
    RECT rect{};
    COLORREF colour = 0;
    bool placed = false;
    std::deque<POINT> presses;
};

class WaylandDriver : public BackendDriver {
public:
    ~WaylandDriver() override
    {
        for (auto& foreign : m_foreign) gtk_widget_destroy(foreign->window);
        m_host.reset();
        m_backend.reset();
    }

    std::string missing() override
    {
        NestedSway& sway = NestedSway::instance();
        if (!sway.running()) return sway.error();
        return {};
    }

    std::string lacks(Need need) override
    {
        NestedSway& sway = NestedSway::instance();
        switch (need) {
        case Need::Restack:
            return "a Wayland client cannot stack its toplevels: xdg-shell has no request for it (GDK's raise and "
                   "restack do nothing there), the compositor stacks them";
        case Need::Minimise:
            return "sway has no minimised state: it ignores xdg_toplevel.set_minimized, so a minimised window stays "
                   "on the screen (where the backend keeps it usable)";
        case Need::FollowMove:
            return "a Wayland client is not told where its toplevel is: the compositor runs the drag "
                   "(xdg_toplevel.move), the window system's rectangle stays where it was and no WM_MOVE follows "
                   "the pointer";
        case Need::PressThroughHole:
            if (!sway.olderThan(1, 10)) return {};
            return "sway " + sway.version() +
                   " gives a press on a hole in a floating window's input region to no one rather than to the "
                   "window beneath (swaywm/sway#6935, mended in sway 1.10); the backend's part, the input shape, "
                   "is checked on X11 (GtkWindowTest.InputShapeLeavesOutTheTransparentPixelsOnceTheWindowIsUp)";
        }
        return {};
    }

    bool open(std::string& error) override
    {
        if (!NestedSway::instance().connect(m_sway, error)) return false;
        m_backend = GtkBackend::open(NestedSway::instance().waylandDisplay(), error);
        if (!m_backend) return false;
        m_host = std::make_unique<Host>(*m_backend);
        m_probe = std::make_unique<ScreenProbe>();
        if (!m_probe->connected()) {
            error = "the tests' own connection to " + XServer::instance().display() + " failed";
            return false;
        }
        return true;
    }
    Host& host() override { return *m_host; }
    Backend& backend() override { return *m_backend; }

    bool runUntil(const std::function<bool()>& done, int timeoutMs) override
    {
        return runGtkUntil(
            *m_host, *m_backend,
            [&] {
                place();
                return done();
            },
            timeoutMs);
    }
    void settle() override
    {
        // The input is on the X server once the probe's connection is in
        // step; sway takes it from there in the loop that also answers its
        // IPC, and a round trip from the backend's own connection then
        // brings the backend whatever sway sent it before.
        m_probe->sync();
        m_sway.command("nop");
        gdk_display_sync(m_backend->display());
        m_host->pump();
        place();
    }

    COLORREF pixel(int x, int y) override { return m_probe->pixel(x, y); }
    COLORREF desktopColour() const override { return kDesktop; }

    void moveTo(int x, int y) override
    {
        place();
        m_probe->moveTo(x, y);
    }
    void button(int which, bool down) override { pressButton(*m_probe, which, down); }
    void type(const KeyStroke& key) override { typeKey(*m_probe, key.virtualKey, key.shift); }
    bool hasKeyboard(HWND topLevel) override
    {
        GtkWidget* widget = m_backend->windowWidget(topLevel);
        const char* id = widget ? static_cast<const char*>(g_object_get_data(G_OBJECT(widget), kAppIdKey)) : nullptr;
        return id && m_sway.command(criterion("app_id", id, "con_id=__focused__") + "nop");
    }

    Foreign createForeign(RECT r, COLORREF colour) override
    {
        auto foreign = std::make_unique<ForeignWindow>();
        foreign->title = std::string(NestedSway::kForeignTitle) + "-" + std::to_string(++s_named);
        foreign->rect = r;
        foreign->colour = colour;
        GtkWidget* window = foreign->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_screen(GTK_WINDOW(window), gdk_display_get_default_screen(m_backend->display()));
        gtk_window_set_title(GTK_WINDOW(window), foreign->title.c_str());
        gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
        gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
        gtk_widget_set_size_request(window, r.right - r.left, r.bottom - r.top);
        gtk_widget_set_app_paintable(window, TRUE);
        gtk_widget_add_events(window, GDK_BUTTON_PRESS_MASK);
        GtkWorkarounds::undecoratedOnWayland(window);
        g_signal_connect(window, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer data) {
                             const COLORREF c = static_cast<ForeignWindow*>(data)->colour;
                             cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
                             cairo_paint(cr);
                             return TRUE;
                         }),
                         foreign.get());
        g_signal_connect(window, "button-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventButton* e, gpointer data) {
                             if (e->type == GDK_BUTTON_PRESS) {
                                 static_cast<ForeignWindow*>(data)->presses.push_back(
                                     POINT{static_cast<LONG>(e->x), static_cast<LONG>(e->y)});
                             }
                             return TRUE;
                         }),
                         foreign.get());
        gtk_widget_show(window);
        m_foreign.push_back(std::move(foreign));
        // On top of what is there now, where it was asked to be, before
        // the test goes on.
        const Foreign handle = m_foreign.size();
        if (!runUntil([&] { return m_foreign.back()->placed && pixel(r.left, r.top) == colour; }, 5000)) {
            ADD_FAILURE() << "the foreign window did not show at " << r.left << ", " << r.top;
        }
        return handle;
    }
    std::optional<POINT> takeForeignPress(Foreign window) override
    {
        ForeignWindow& foreign = *m_foreign.at(window - 1);
        if (foreign.presses.empty()) return std::nullopt;
        const POINT press = foreign.presses.front();
        foreign.presses.pop_front();
        return press;
    }
    HWND handleOf(Foreign) override { return nullptr; }

private:
    // Has sway put every shown native window of the backend's plan, and
    // every foreign window, where it belongs (see the top of the file).
    void place()
    {
        for (const NativeWindow& native : m_backend->plan().windows()) {
            // A minimised window stays where it was: the window system
            // parks it off the screen, where no desktop follows it.
            if (!native.visible || native.iconic) continue;
            GtkWidget* widget = m_backend->windowWidget(native.root);
            if (!widget || !gtk_widget_get_mapped(widget)) continue;
            GObject* object = G_OBJECT(widget);
            auto* id = static_cast<const char*>(g_object_get_data(object, kAppIdKey));
            if (!id) {
                const std::string name = "quarrow-native-" + std::to_string(++s_named);
                g_object_set_data_full(object, kAppIdKey, g_strdup(name.c_str()), g_free);
                id = static_cast<const char*>(g_object_get_data(object, kAppIdKey));
                g_signal_connect(widget, "map-event", G_CALLBACK(onMapped), nullptr);
                gdk_wayland_window_set_application_id(gtk_widget_get_window(widget), id);
            }
            const auto* placed = static_cast<const RECT*>(g_object_get_data(object, kPlacedKey));
            if (placed && placed->left == native.rect.left && placed->top == native.rect.top) continue;
            // Fails until sway has mapped the toplevel; tried again then.
            if (m_sway.command(criterion("app_id", id) + moveCommand(native.rect))) {
                g_object_set_data_full(object, kPlacedKey, g_memdup2(&native.rect, sizeof native.rect), g_free);
            }
        }
        for (auto& foreign : m_foreign) {
            if (!foreign->placed) foreign->placed = m_sway.command(criterion("title", foreign->title) + moveCommand(foreign->rect));
        }
    }

    SwayIpc m_sway;
    std::unique_ptr<GtkBackend> m_backend;
    std::unique_ptr<Host> m_host;
    std::unique_ptr<ScreenProbe> m_probe;
    std::vector<std::unique_ptr<ForeignWindow>> m_foreign;
    // Names are never used twice in the program, so that a command cannot
    // reach a window of an earlier test that sway has not let go of yet.
    static inline unsigned s_named = 0;
};

std::unique_ptr<BackendDriver> makeWaylandDriver() { return std::make_unique<WaylandDriver>(); }

} // namespace

INSTANTIATE_TEST_SUITE_P(GtkWayland, BackendBehaviour,
                         ::testing::Values(BackendUnderTest{"gtk_wayland", &makeWaylandDriver}));

} // namespace quarrow::test
