#include "host/gtk/GtkBackend.h"

#include "host/Host.h"
#include "host/NativeWindowPlan.h"
#include "host/gtk/GtkAccessible.h"
#include "host/gtk/GtkDesktop.h"
#include "host/gtk/GtkFirstFrame.h"
#include "host/gtk/GtkMessageBox.h"
#include "host/gtk/GtkNativeWindow.h"
#include "host/gtk/GtkWorkarounds.h"
#include "win32/WinUser.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace quarrow {

namespace {

// An X display's name has the screen's number after a colon (":0",
// "host:1.0"); a Wayland display's is a socket's name ("wayland-0") or path.
bool namesX11Display(const std::string& name) { return name.find(':') != std::string::npos; }

// The display of the user's session: the Wayland compositor's where one
// runs, unless GDK_BACKEND asks for X11 only; the X display otherwise.
// Empty with `error` set when the environment names none.
std::string sessionDisplay(std::string& error)
{
    const char* backends = std::getenv("GDK_BACKEND");
    const bool waylandAllowed = !backends || std::string(backends).find("wayland") != std::string::npos ||
                                std::string(backends).find('*') != std::string::npos;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (waylandAllowed && wayland && *wayland) return wayland;
    const char* x11 = std::getenv("DISPLAY");
    if (x11 && *x11) return x11;
    error = waylandAllowed ? "no display to show the windows on: neither WAYLAND_DISPLAY nor DISPLAY is set"
                           : "no X display to show the windows on: DISPLAY is not set";
    return {};
}

} // namespace

std::unique_ptr<GtkBackend> GtkBackend::open(const std::string& displayName, std::string& error)
{
    const std::string name = displayName.empty() ? sessionDisplay(error) : displayName;
    if (name.empty()) return nullptr;
    const char* kind = namesX11Display(name) ? "X" : "Wayland";

    // GTK starts once per process. It must not switch the process to the
    // environment's locale behind the program's back (the program's narrow
    // text follows the locale it sets itself). Of GDK's backends only the
    // Wayland and X11 ones are wanted: the display's name says which.
    static std::once_flag started;
    static bool startedOk = false;
    std::call_once(started, [] {
        gtk_disable_setlocale();
        gdk_set_allowed_backends("wayland,x11");
        startedOk = GtkWorkarounds::startWithoutGl();
    });
    if (!startedOk) {
        error = "GTK could not be initialised";
        return nullptr;
    }

    // A display that is already open (an earlier screen of this process) is
    // shared rather than opened twice.
    GdkDisplayManager* manager = gdk_display_manager_get();
    GdkDisplay* display = nullptr;
    GSList* open = gdk_display_manager_list_displays(manager);
    for (GSList* d = open; d; d = d->next) {
        auto* candidate = static_cast<GdkDisplay*>(d->data);
        if (name == gdk_display_get_name(candidate) && !gdk_display_is_closed(candidate)) display = candidate;
    }
    g_slist_free(open);
    bool owns = false;
    if (!display) {
        display = gdk_display_open(name.c_str());
        owns = true;
    }
    if (!display) {
        error = std::string("cannot open the ") + kind + " display \"" + name + "\"";
        return nullptr;
    }
    std::unique_ptr<GtkDesktop> desktop = GtkDesktop::forDisplay(display);
    if (!desktop) {
        error = "the display \"" + name + "\" is neither a Wayland nor an X11 display";
        if (owns) gdk_display_close(display);
        return nullptr;
    }
    if (!gdk_display_get_default()) gdk_display_manager_set_default_display(manager, display);
    return std::unique_ptr<GtkBackend>(new GtkBackend(display, owns, std::move(desktop)));
}

GtkBackend::GtkBackend(GdkDisplay* display, bool ownsDisplay, std::unique_ptr<GtkDesktop> desktop)
    : m_display(display), m_ownsDisplay(ownsDisplay), m_desktop(std::move(desktop)), m_accessible(std::make_unique<GtkAccessible>(*this))
{
}

GtkBackend::~GtkBackend()
{
    m_accessible.reset();
    takeDownFirstFrame();
    for (auto& [window, view] : m_views) {
        if (GtkWidget* parent = gtk_widget_get_parent(view)) gtk_container_remove(GTK_CONTAINER(parent), view);
        g_object_unref(view);
    }
    m_views.clear();
    m_stack.clear();
    m_retiring.clear();
    m_windows.clear();
    for (auto& [token, event] : m_keyEvents) gdk_event_free(event);
    m_keyEvents.clear();
    gdk_display_flush(m_display);
    // The process's default display stays open for GTK's own sake (its
    // settings and styles hang on it); a further display closes with us.
    if (m_ownsDisplay && m_display != gdk_display_get_default()) gdk_display_close(m_display);
}

// ---------------------------------------------------------------------------
// What the screen is

Backend::Capabilities GtkBackend::capabilitiesImpl() const
{
    GdkScreen* screen = gdk_display_get_default_screen(m_display);
    Capabilities c;
    // Partial transparency needs an RGBA visual and someone to compose it;
    // without a compositing manager only the shape (fully transparent or
    // not) shows.
    c.perPixelAlpha = gdk_screen_get_rgba_visual(screen) && gdk_screen_is_composited(screen);
    c.colourKey = true;
    c.inputPassThrough = true;
    c.syntheticInput = false;
    return c;
}

SIZE GtkBackend::screenSizeImpl() const { return m_desktop->screenSize(); }

RECT GtkBackend::workAreaImpl() const
{
    GdkMonitor* monitor = gdk_display_get_primary_monitor(m_display);
    if (!monitor && gdk_display_get_n_monitors(m_display) > 0) monitor = gdk_display_get_monitor(m_display, 0);
    if (!monitor) return Backend::workAreaImpl();
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    return RECT{area.x, area.y, area.x + area.width, area.y + area.height};
}

// ---------------------------------------------------------------------------
// Windows

GtkNativeWindow* GtkBackend::nativeWindow(HWND topLevel) const
{
    // A window that has come since the last flush has no native window of
    // another's yet.
    const NativeWindow* n = m_plan.showing(topLevel);
    auto it = m_windows.find(n ? n->root : topLevel);
    return it == m_windows.end() ? nullptr : it->second.get();
}

GtkWidget* GtkBackend::windowWidget(HWND topLevel) const
{
    GtkNativeWindow* e = nativeWindow(topLevel);
    return e ? e->widget() : nullptr;
}

GtkWidget* GtkBackend::container(HWND topLevel) const
{
    GtkNativeWindow* e = nativeWindow(topLevel);
    return e ? e->container() : nullptr;
}

unsigned long GtkBackend::xid(HWND topLevel) const
{
    GtkNativeWindow* e = nativeWindow(topLevel);
    return e ? m_desktop->xid(e->widget()) : 0;
}

bool GtkBackend::presented(HWND topLevel) const
{
    GtkNativeWindow* e = nativeWindow(topLevel);
    return e && e->presented();
}

void GtkBackend::windowDestroyedImpl(HWND window)
{
    if (m_focused == window) m_focused = nullptr;
    forget(window);
}

void GtkBackend::forget(HWND window)
{
    auto it = m_windows.find(window);
    if (it == m_windows.end()) return;
    GtkNativeWindow* gone = it->second.get();
    releaseViewsIn(gone->container());
    m_stack.erase(std::remove(m_stack.begin(), m_stack.end(), gone), m_stack.end());
    for (auto& [handle, other] : m_windows) other->forgetOwner(gone);
    if (m_focused == window) m_focused = nullptr;
    m_windows.erase(window);
}

void GtkBackend::flush()
{
    Host* host = this->host();
    if (!host) {
        // The window system has gone: nothing of it stays on the screen.
        takeDownFirstFrame();
        for (auto& [handle, e] : m_windows) releaseViewsIn(e->container());
        m_stack.clear();
        m_windows.clear();
        m_retiring.clear();
        m_plan = NativeWindowPlan{};
        gdk_display_flush(m_display);
        return;
    }
    // What the desktop does (whether moves go to it) holds for this flush.
    m_desktop->refresh();

    // The window system's plan says which native window shows each
    // top-level window: itself, or the window it lies on. Windows that no
    // longer show themselves give up their native windows.
    m_plan = host->nativeWindowPlan();
    std::vector<HWND> stale;
    for (auto& [handle, e] : m_windows) {
        const NativeWindow* n = m_plan.showing(handle);
        if (!n || n->root != handle) stale.push_back(handle);
    }
    for (HWND handle : stale) {
        if (!m_plan.showing(handle)) {
            forget(handle);
            continue;
        }
        // A window that has joined the window it lies on keeps its own
        // native window on the screen until that window shows it, so
        // that nothing of it goes missing for a moment.
        GtkNativeWindow* joining = m_windows[handle].get();
        releaseViewsIn(joining->container());
        m_stack.erase(std::remove(m_stack.begin(), m_stack.end(), joining), m_stack.end());
        for (auto& [other, e] : m_windows) e->forgetOwner(joining);
        m_retiring.push_back(std::move(m_windows[handle]));
        m_windows.erase(handle);
        if (m_focused == handle) m_focused = nullptr;
    }

    // The first frame is compared with what the window system shows only
    // while it is wanted or on the screen; after that no flush pays for it.
    if (m_firstFrameWanted || m_firstFrame) updateFirstFrame(host->shownWindows());

    // Owners first (they lie below what they own), so that an owner's
    // native window exists before an owned one names it.
    for (const NativeWindow& n : m_plan.windows()) {
        GtkNativeWindow* e = nativeWindow(n.root);
        if (!e && !n.visible) continue; // never shown: nothing to mirror yet
        if (!e) e = (m_windows[n.root] = std::make_unique<GtkNativeWindow>(*this, n.root)).get();
        GtkNativeWindow::State s;
        s.visible = n.visible;
        s.iconic = n.iconic;
        s.rect = n.rect;
        s.layers = n.layers;
        s.title = n.title;
        s.icon = n.icon;
        s.taskbarEntry = n.taskbarEntry;
        s.owner = n.transientFor ? nativeWindow(n.transientFor) : nullptr;
        s.topmost = n.topmost;
        s.acceptsFocus = n.acceptsFocus;
        // The views first, so that the window's shapes include them.
        for (auto& [window, view] : m_views) {
            Window* child = host->window(window);
            if (child && nativeWindow(host->topLevelOf(*child).handle) == e) placeView(window, view);
        }
        e->apply(s);
    }

    // The desktop's focus follows the window system's active window.
    const NativeWindow* activeWindow = m_plan.active();
    const HWND active = activeWindow ? activeWindow->root : nullptr;
    if (active != m_focused) {
        m_focused = active;
        if (GtkNativeWindow* e = nativeWindow(active)) e->focus();
    }
    giveViewsTheKeyboard();
    m_accessible->update();

    std::vector<GtkNativeWindow*> order;
    for (const NativeWindow& n : m_plan.windows()) {
        GtkNativeWindow* e = nativeWindow(n.root);
        if (e && e->shownOnScreen()) order.push_back(e);
    }
    if (order != m_stack) {
        restack(order);
        // What joined a window lay on it, above it.
        for (auto& joining : m_retiring) joining->raise();
    }
    if (m_firstFrame) m_firstFrame->raise();
    gdk_display_flush(m_display);
}

void GtkBackend::giveViewsTheKeyboard()
{
    // A native window that holds a native view (the page) and has just got
    // the desktop's focus (first shown, restored, or back from another
    // program) hands the view the keyboard, so that typing goes into the
    // page at once, without a click on it first. A control of the
    // program's that the user reached with the keyboard (its keyboard cues
    // show) keeps the focus instead.
    Host* host = this->host();
    for (auto& [window, view] : m_views) {
        Window* w = host->window(window);
        // A minimised window's page waits for the window to come back:
        // focusing it would activate the window, and the desktop would
        // bring it back at once.
        if (!w || !host->reallyVisible(*w) || w->disabledFlag() || host->topLevelOf(*w).iconic()) continue;
        GtkNativeWindow* e = nativeWindow(host->topLevelOf(*w).handle);
        if (!e || !e->hasFocus() || e->viewFocused()) continue;
        e->setViewFocused();
        // Outside the flush, the next time the thread looks for a message.
        host->later([this, host, window] {
            Window* still = host->window(window);
            if (!still || !host->reallyVisible(*still) || still->disabledFlag() || host->topLevelOf(*still).iconic()) {
                return;
            }
            if (Window* focus = host->window(host->focus())) {
                if (focus == still) return;
                Window& top = host->topLevelOf(*focus);
                const bool sameNativeWindow = nativeWindow(top.handle) == nativeWindow(host->topLevelOf(*still).handle);
                if (sameNativeWindow && !(top.uiState & UISF_HIDEFOCUS)) return;
            }
            host->setFocus(still);
        });
    }
}

void GtkBackend::placedByWindowManager(HWND root, POINT at, bool asItMapped)
{
    Host* host = this->host();
    if (!host) return;
    if (asItMapped) m_desktop->notePlacedItself();
    host->later([host, root, at] {
        Window* w = host->window(root);
        if (!w || w->iconic() || (w->rect.left == at.x && w->rect.top == at.y)) return;
        host->setWindowPos(*w, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    });
}

void GtkBackend::pressed(HWND root, unsigned button, double rootX, double rootY, uint32_t time)
{
    m_press = Press{root, button, rootX, rootY, time};
    // The user has chosen where the keyboard goes, with the click: should
    // the desktop's focus come to the window only now (a busy window
    // manager), it must not take the keyboard to the page.
    if (GtkNativeWindow* e = nativeWindow(root)) e->setViewFocused();
}

bool GtkBackend::pointerMovedTo(double rootX, double rootY)
{
    const POINT at{static_cast<LONG>(std::lround(rootX)), static_cast<LONG>(std::lround(rootY))};
    const bool moved = !m_pointer || m_pointer->x != at.x || m_pointer->y != at.y;
    m_pointer = at;
    return moved;
}

void GtkBackend::notePointer()
{
    GdkSeat* seat = gdk_display_get_default_seat(m_display);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return;
    double x = 0, y = 0;
    gdk_device_get_position_double(pointer, nullptr, &x, &y);
    pointerMovedTo(x, y);
}

bool GtkBackend::beginMoveImpl(HWND window)
{
    if (!m_desktop->movesWindows()) return false;
    GtkNativeWindow* e = nativeWindow(window);
    if (!e || !e->mapped() || m_press.root != e->handle()) return false;
    // The button must still be down: a window manager asked to move a
    // window for a button already let go would take the next press for the
    // end of the move.
    GdkWindow* gdk = gtk_widget_get_window(e->widget());
    GdkSeat* seat = gdk_display_get_default_seat(m_display);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!gdk || !pointer) return false;
    GdkModifierType mask{};
    gdk_window_get_device_position(gdk, pointer, nullptr, nullptr, &mask);
    if (!(mask & GDK_BUTTON1_MASK)) return false;
    gtk_window_begin_move_drag(GTK_WINDOW(e->widget()), static_cast<gint>(m_press.button),
                               static_cast<gint>(std::lround(m_press.rootX)), static_cast<gint>(std::lround(m_press.rootY)),
                               m_press.time);
    return true;
}

void GtkBackend::updateFirstFrame(const std::vector<ShownWindow>& shown)
{
    if (m_firstFrameWanted) {
        // Only before GTK has a window: once it has, its windows are what
        // the screen waits for. Only where plain X windows can show it.
        if (!m_windows.empty() || !m_desktop->showsFirstFrame()) {
            m_firstFrameWanted = false;
            return;
        }
        // Nothing to show yet: a later flush makes the frame.
        if (std::none_of(shown.begin(), shown.end(), [](const ShownWindow& s) { return s.pixels; })) return;
        m_firstFrameWanted = false;
        m_firstFrame = std::make_unique<GtkFirstFrame>(m_display);
        for (const ShownWindow& s : shown) m_firstFrame->add(s);
        // Whatever could not be shown is not shown at all: the frame stands
        // for all the windows or for none.
        if (m_firstFrame->empty() || !m_firstFrame->matches(shown)) {
            m_firstFrame.reset();
            return;
        }
        m_firstFrame->show();
        m_firstFrameTimeout = g_timeout_add(
            static_cast<guint>(m_firstFrameLongest.count()),
            [](gpointer self) {
                auto* backend = static_cast<GtkBackend*>(self);
                backend->m_firstFrameTimeout = 0; // this source ends with this call
                backend->takeDownFirstFrame();
                return gboolean(G_SOURCE_REMOVE);
            },
            this);
        return;
    }
    // Windows that have moved, gone or come since: the frame no longer
    // shows the window system, and GTK's windows are what there is.
    if (m_firstFrame && !m_firstFrame->matches(shown)) takeDownFirstFrame();
}

void GtkBackend::takeDownFirstFrame()
{
    if (m_firstFrameTimeout) g_source_remove(m_firstFrameTimeout);
    m_firstFrameTimeout = 0;
    m_firstFrame.reset();
}

void GtkBackend::restack(const std::vector<GtkNativeWindow*>& bottomToTop)
{
    // Windows below the first difference are already in place; raising the
    // rest from the bottom up puts them in order above.
    size_t same = 0;
    while (same < bottomToTop.size() && same < m_stack.size() && bottomToTop[same] == m_stack[same]) ++same;
    for (size_t i = same; i < bottomToTop.size(); ++i) bottomToTop[i]->raise();
    m_stack = bottomToTop;
}

// ---------------------------------------------------------------------------
// Native views of child windows

void GtkBackend::attachView(HWND window, GtkWidget* view)
{
    detachView(window);
    m_views[window] = GTK_WIDGET(g_object_ref(view));
    placeView(window, view);
}

void GtkBackend::detachView(HWND window)
{
    auto it = m_views.find(window);
    if (it == m_views.end()) return;
    GtkWidget* view = it->second;
    m_views.erase(it);
    if (GtkWidget* parent = gtk_widget_get_parent(view)) gtk_container_remove(GTK_CONTAINER(parent), view);
    g_object_unref(view);
}

void GtkBackend::placeViews()
{
    for (auto& [window, view] : m_views) placeView(window, view);
}

void GtkBackend::placeView(HWND window, GtkWidget* view)
{
    Host* host = this->host();
    Window* w = host ? host->window(window) : nullptr;
    GtkNativeWindow* top = w ? nativeWindow(host->topLevelOf(*w).handle) : nullptr;
    GtkWidget* container = top ? top->container() : nullptr;
    GtkWidget* parent = gtk_widget_get_parent(view);
    if (parent && parent != container) {
        gtk_container_remove(GTK_CONTAINER(parent), view);
        parent = nullptr;
    }
    // A window whose top-level window has never been shown has nowhere to
    // show its view yet; the flush that first shows it places the view.
    if (!container) return;

    const RECT client = host->clientScreenRect(*w);
    Window* root = host->window(top->handle());
    const RECT frame = host->screenRect(root ? *root : host->topLevelOf(*w));
    const int x = static_cast<int>(client.left - frame.left);
    const int y = static_cast<int>(client.top - frame.top);
    const int width = static_cast<int>(std::max<LONG>(0, client.right - client.left));
    const int height = static_cast<int>(std::max<LONG>(0, client.bottom - client.top));
    if (!parent) {
        gtk_fixed_put(GTK_FIXED(container), view, x, y);
    } else {
        int oldX = 0, oldY = 0;
        gtk_container_child_get(GTK_CONTAINER(container), view, "x", &oldX, "y", &oldY, nullptr);
        if (oldX != x || oldY != y) gtk_fixed_move(GTK_FIXED(container), view, x, y);
    }
    int oldWidth = -1, oldHeight = -1;
    gtk_widget_get_size_request(view, &oldWidth, &oldHeight);
    if (oldWidth != width || oldHeight != height) gtk_widget_set_size_request(view, width, height);
    const bool visible = host->reallyVisible(*w) && width > 0 && height > 0;
    if (visible != static_cast<bool>(gtk_widget_get_visible(view))) gtk_widget_set_visible(view, visible);
}

void GtkBackend::releaseViewsIn(GtkWidget* container)
{
    // Destroying a GTK window destroys what it contains; a view belongs to
    // whoever attached it, so it leaves the container first.
    if (!container) return;
    for (auto& [window, view] : m_views) {
        if (gtk_widget_get_parent(view) == container) gtk_container_remove(GTK_CONTAINER(container), view);
    }
}

bool GtkBackend::deliverKey(GtkWidget* view, LPARAM token)
{
    const GdkEvent* last = keyEvent(token);
    if (!last || !gtk_widget_get_realized(view)) return false;
    GdkEvent* event = gdk_event_copy(last);
    // The event goes to the view's own window, as if GTK had propagated it
    // there from its top-level window.
    GdkWindow* target = gtk_widget_get_window(view);
    if (event->key.window != target) {
        if (event->key.window) g_object_unref(event->key.window);
        event->key.window = GDK_WINDOW(g_object_ref(target));
    }
    m_echoes.expect(event, view);
    if (!gtk_widget_has_focus(view)) gtk_widget_grab_focus(view);
    gtk_widget_event(view, event);
    gdk_event_free(event);
    return true;
}

// ---------------------------------------------------------------------------
// Input and waiting

void GtkBackend::keyEvent(const GdkEvent* event, UINT virtualKey, bool down, char16_t character)
{
    if (m_keyEvents.size() == kKeptKeyEvents) {
        gdk_event_free(m_keyEvents.front().second);
        m_keyEvents.pop_front();
    }
    m_keyEvents.emplace_back(++m_lastKeyToken, gdk_event_copy(event));
    InputEvent e;
    e.kind = down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
    e.virtualKey = virtualKey;
    e.character = character;
    e.extraInfo = m_lastKeyToken;
    post(e);
}

const GdkEvent* GtkBackend::keyEvent(LPARAM token) const
{
    for (const auto& [kept, event] : m_keyEvents) {
        if (kept == token) return event;
    }
    return nullptr;
}

void GtkBackend::systemCommand(HWND window, WPARAM command)
{
    // Whatever the window system makes of it, the next flush brings the
    // window back in line with it.
    if (Host* host = this->host()) host->post(window, WM_SYSCOMMAND, command, 0);
}

void GtkBackend::closeRequested(HWND root)
{
    InputEvent e;
    e.kind = InputEvent::Kind::Close;
    e.window = root;
    post(e);
}

void GtkBackend::whenPresented(std::function<void()> action) { m_whenPresented.push_back(std::move(action)); }

bool GtkBackend::everythingPresented() const
{
    for (const auto& [handle, e] : m_windows) {
        if (e->shownOnScreen() && !e->presented()) return false;
    }
    return true;
}

std::unique_ptr<NativeMessageBox> GtkBackend::showMessageBoxImpl(const MessageBoxInfo& box,
                                                                 std::function<void(int)> answered)
{
    // The owner's window must be on the screen as it is now for the dialog
    // to be placed on it.
    flush();
    return std::make_unique<GtkMessageBox>(*this, box, std::move(answered));
}

bool GtkBackend::waitImpl()
{
    flush();
    // GTK's windows are up with their pixels: they take over from the
    // first frame (the same pixels, so nothing changes on the screen), and
    // from the native windows of windows that have joined another.
    if (m_firstFrame && everythingPresented()) takeDownFirstFrame();
    if (!m_retiring.empty() && everythingPresented()) m_retiring.clear();
    if (pendingInput() > 0) return true;
    // The flush has sent the drawing to the X server, which shows it while
    // the actions run; their own windows and messages are dealt with when
    // the caller next looks.
    if (!m_whenPresented.empty() && everythingPresented()) {
        std::vector<std::function<void()>> actions;
        actions.swap(m_whenPresented);
        for (auto& action : actions) action();
        return true;
    }
    ++m_waits;
    // One blocking iteration: it returns once any source has been
    // dispatched (an X event, a timeout, a browser callback), and whatever
    // that callback posted or queued is then found by the caller.
    g_main_context_iteration(nullptr, TRUE);
    return true;
}

void GtkBackend::wake() { g_main_context_wakeup(nullptr); }

} // namespace quarrow
