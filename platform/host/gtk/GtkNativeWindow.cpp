#include "host/gtk/GtkNativeWindow.h"

#include "host/Composer.h"
#include "host/gtk/GtkBackend.h"
#include "host/gtk/GtkDesktop.h"
#include "host/gtk/GtkKeyMap.h"
#include "host/gtk/GtkPixels.h"
#include "host/gtk/GtkWorkarounds.h"
#include "win32/linux/IconImage.h"
#include "win32/Utf8.h"
#include "win32/WinUser.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>

namespace quarrow {

namespace {

// How long a window manager has to say that it minimised a window on the
// screen (it does so within a frame or two; this leaves room for a loaded
// machine) before the window counts as restored again.
constexpr unsigned kMinimiseAnswerMs = 1000;
// How long a window manager has to carry out a move before the window
// system follows where the window really is.
constexpr unsigned kMoveAnswerMs = 400;

// A pixbuf (straight RGBA) of a premultiplied BGRA picture.
GdkPixbuf* pixbufOf(const DecodedImage& image)
{
    if (image.width <= 0 || image.height <= 0) return nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height);
    if (!pixbuf) return nullptr;
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < image.height; ++y) {
        guchar* out = pixels + static_cast<size_t>(y) * stride;
        for (int x = 0; x < image.width; ++x) {
            const BYTE* p = image.pixel(x, y);
            const int a = p[3];
            auto straight = [a](int c) { return a == 0 ? 0 : std::min(255, (c * 255 + a / 2) / a); };
            out[x * 4 + 0] = static_cast<guchar>(straight(p[2]));
            out[x * 4 + 1] = static_cast<guchar>(straight(p[1]));
            out[x * 4 + 2] = static_cast<guchar>(straight(p[0]));
            out[x * 4 + 3] = static_cast<guchar>(a);
        }
    }
    return pixbuf;
}

// A cairo image for what a window shows, its pixels in the window system's
// pixel memory (huge pages for a window-sized picture), which goes with
// the surface's last reference.
cairo_surface_t* newImage(int width, int height)
{
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    const size_t size = static_cast<size_t>(stride) * height;
    struct Block {
        BYTE* data;
        size_t size;
    };
    static cairo_user_data_key_t key;
    Block* block = nullptr;
    try {
        block = new Block{PixelMemory::allocate(size), size};
    } catch (const std::bad_alloc&) {
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height); // cairo's own, or its error surface
    }
    cairo_surface_t* image = cairo_image_surface_create_for_data(block->data, CAIRO_FORMAT_ARGB32, width, height, stride);
    const auto free = [](void* data) {
        auto* b = static_cast<Block*>(data);
        PixelMemory::release(b->data, b->size);
        delete b;
    };
    if (cairo_surface_set_user_data(image, &key, block, free) != CAIRO_STATUS_SUCCESS) {
        free(block); // an error surface: it never touches the memory
        cairo_surface_destroy(image);
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    }
    return image;
}

} // namespace

GtkNativeWindow::GtkNativeWindow(GtkBackend& backend, HWND handle) : m_backend(backend), m_handle(handle) { create(); }

GtkNativeWindow::~GtkNativeWindow()
{
    if (m_minimiseCheck) g_source_remove(m_minimiseCheck);
    if (m_moveCheck) g_source_remove(m_moveCheck);
    if (m_window) {
        g_signal_handlers_disconnect_by_data(m_window, this);
        gtk_widget_destroy(m_window);
    }
    if (m_image) cairo_surface_destroy(m_image);
}

void GtkNativeWindow::create()
{
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(m_window);
    GdkScreen* screen = gdk_display_get_default_screen(m_backend.display());
    gtk_window_set_screen(window, screen);
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(m_window, rgba);
    gtk_window_set_decorated(window, FALSE);
    // The window's size is the window system's: fixed, exactly the size
    // requested, never what the window manager or the contents want.
    gtk_window_set_resizable(window, FALSE);
    gtk_widget_set_app_paintable(m_window, TRUE);
    gtk_window_set_focus_on_map(window, FALSE);
    m_backend.m_desktop->prepare(m_window);

    m_fixed = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(m_window), m_fixed);
    GtkWorkarounds::keepInputShape(m_fixed);
    gtk_widget_show(m_fixed);

    gtk_widget_add_events(m_window, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                        GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK | GDK_STRUCTURE_MASK |
                                        GDK_SCROLL_MASK | GDK_FOCUS_CHANGE_MASK);
    g_signal_connect(m_window, "draw", G_CALLBACK(onDraw), this);
    g_signal_connect(m_window, "button-press-event", G_CALLBACK(onButton), this);
    g_signal_connect(m_window, "button-release-event", G_CALLBACK(onButton), this);
    g_signal_connect(m_window, "motion-notify-event", G_CALLBACK(onMotion), this);
    g_signal_connect(m_window, "key-press-event", G_CALLBACK(onKey), this);
    g_signal_connect(m_window, "key-release-event", G_CALLBACK(onKey), this);
    g_signal_connect(m_window, "scroll-event", G_CALLBACK(onScroll), this);
    g_signal_connect(m_window, "window-state-event", G_CALLBACK(onWindowState), this);
    g_signal_connect(m_window, "delete-event", G_CALLBACK(onDelete), this);
    g_signal_connect(m_window, "map-event", G_CALLBACK(onMap), this);
    g_signal_connect(m_window, "unmap-event", G_CALLBACK(onUnmap), this);
    g_signal_connect(m_window, "focus-in-event", G_CALLBACK(onFocus), this);
    g_signal_connect(m_window, "focus-out-event", G_CALLBACK(onFocus), this);
    g_signal_connect(m_window, "realize", G_CALLBACK(onRealize), this);
    g_signal_connect(m_window, "configure-event", G_CALLBACK(onConfigure), this);
}

void GtkNativeWindow::apply(const State& state)
{
    applyTaskbar(state);
    // A minimised window keeps its last geometry and pixels for when it
    // comes back (the window system parks it far off the screen).
    if (state.visible && state.iconic && m_shown && m_iconifiedSeen && !m_shapeEmptied) {
        // Some window managers keep a minimised window mapped and leave it
        // to their compositor to hide it (mutter); with no shape at all it
        // shows nothing and takes no press, whoever draws the screen. Only
        // once the window manager says it has minimised the window: one
        // that never does (weston) must not lose the window.
        cairo_region_t* none = cairo_region_create();
        GtkWorkarounds::setInputShape(m_window, none);
        gtk_widget_shape_combine_region(m_window, none);
        cairo_region_destroy(none);
        m_shapeEmptied = true;
    }
    if (state.visible && !state.iconic) {
        if (m_shapeEmptied) {
            m_shapeEmptied = false;
            m_shapeStale = true;
        }
        applyGeometry(state.rect);
        applyContent(state.layers, state.rect.right - state.rect.left, state.rect.bottom - state.rect.top);
        applyShape();
    }
    applyVisibility(state);
}

void GtkNativeWindow::applyGeometry(const RECT& rect)
{
    const int width = std::max<int>(rect.right - rect.left, 1);
    const int height = std::max<int>(rect.bottom - rect.top, 1);
    const bool sized = !m_geometryApplied || width != std::max<int>(m_rect.right - m_rect.left, 1) ||
                       height != std::max<int>(m_rect.bottom - m_rect.top, 1);
    const bool moved = !m_geometryApplied || rect.left != m_rect.left || rect.top != m_rect.top;
    if (sized) {
        gtk_widget_set_size_request(m_window, width, height);
        gtk_window_resize(GTK_WINDOW(m_window), width, height);
    }
    if (moved) {
        gtk_window_move(GTK_WINDOW(m_window), rect.left, rect.top);
        m_asked.push_back(POINT{rect.left, rect.top});
        if (m_asked.size() > 16) m_asked.pop_front();
        // A window manager may not carry the move out (sway keeps an X
        // window where it put it): a moment after the last move, the
        // window system learns where the window really is.
        if (m_geometryApplied && m_backend.desktop().managesWindows() && !m_backend.desktop().movesWindows()) {
            if (m_moveCheck) g_source_remove(m_moveCheck);
            m_moveCheck = g_timeout_add(kMoveAnswerMs, onMoveUnanswered, this);
        }
    }
    m_rect = rect;
    m_geometryApplied = true;
}

void GtkNativeWindow::applyContent(const std::vector<NativeWindow::Layer>& layers, int width, int height)
{
    if (layers.empty() || width <= 0 || height <= 0) {
        // Nothing to show: a fully transparent window that lets every press
        // through.
        if (m_hasContent && !m_image && width == m_contentWidth && height == m_contentHeight) return;
        if (m_image) cairo_surface_destroy(m_image);
        m_image = nullptr;
        m_converted.clear();
    } else {
        // Pixels nothing has written on since they were last composed, to
        // be shown the same way at the same places and size, are on the
        // window already.
        bool same = m_image && m_hasContent && width == m_contentWidth && height == m_contentHeight &&
                    layers.size() == m_converted.size();
        for (size_t i = 0; same && i < layers.size(); ++i) {
            const ShownWindow& now = layers[i].shown;
            const ShownWindow& last = m_converted[i].shown;
            same = !now.pixels->changedSinceSeen() && now.pixels == last.pixels && now.layer == last.layer &&
                   now.colourKeyed == last.colourKeyed && now.key == last.key &&
                   now.constantAlpha == last.constantAlpha && now.rect.right - now.rect.left == last.rect.right - last.rect.left &&
                   now.rect.bottom - now.rect.top == last.rect.bottom - last.rect.top &&
                   layers[i].x == m_converted[i].x && layers[i].y == m_converted[i].y;
        }
        if (same) return;
        for (const NativeWindow::Layer& layer : layers) layer.shown.pixels->markSeen();
        m_converted = layers;
        // Otherwise what the window shows is compared with what it should
        // show row by row, composed on the way, so that no copy of the
        // window system's pixels is kept and drawing that leaves them as
        // they were costs no redraw.
        const bool fresh = !m_image || cairo_image_surface_get_width(m_image) != width ||
                           cairo_image_surface_get_height(m_image) != height;
        if (fresh) {
            if (m_image) cairo_surface_destroy(m_image);
            m_image = newImage(width, height);
        }
        cairo_surface_flush(m_image);
        unsigned char* data = cairo_image_surface_get_data(m_image);
        const int stride = cairo_image_surface_get_stride(m_image);
        m_row.resize(static_cast<size_t>(width));
        bool changed = fresh;
        for (int y = 0; y < height; ++y) {
            auto* out = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
            if (fresh) {
                Composer::composeRow(layers, y, width, out, m_scratch);
                continue;
            }
            Composer::composeRow(layers, y, width, m_row.data(), m_scratch);
            if (std::memcmp(out, m_row.data(), m_row.size() * 4) != 0) {
                std::memcpy(out, m_row.data(), m_row.size() * 4);
                changed = true;
            }
        }
        if (!changed && m_hasContent && width == m_contentWidth && height == m_contentHeight) return;
        cairo_surface_mark_dirty(m_image);
    }
    m_hasContent = true;
    m_contentWidth = width;
    m_contentHeight = height;
    ++m_contentSerial;
    m_shapeStale = true;
    gtk_widget_queue_draw(m_window);
}

std::vector<GtkNativeWindow::Area> GtkNativeWindow::nativeAreas() const
{
    std::vector<Area> areas;
    GList* children = gtk_container_get_children(GTK_CONTAINER(m_fixed));
    for (GList* c = children; c; c = c->next) {
        auto* child = static_cast<GtkWidget*>(c->data);
        if (!gtk_widget_get_visible(child)) continue;
        Area a;
        gtk_container_child_get(GTK_CONTAINER(m_fixed), child, "x", &a.x, "y", &a.y, nullptr);
        gtk_widget_get_size_request(child, &a.width, &a.height);
        if (a.width < 0 || a.height < 0) {
            GtkRequisition natural{};
            gtk_widget_get_preferred_size(child, nullptr, &natural);
            if (a.width < 0) a.width = natural.width;
            if (a.height < 0) a.height = natural.height;
        }
        if (a.width > 0 && a.height > 0) areas.push_back(a);
    }
    g_list_free(children);
    return areas;
}

void GtkNativeWindow::applyShape()
{
    std::vector<Area> areas = nativeAreas();
    if (!m_shapeStale && areas == m_areas) return;
    m_shapeStale = false;
    m_areas = std::move(areas);
    // Where the window is fully transparent it is not there at all: presses
    // go to what lies beneath (input shape), and what lies beneath shows
    // through even with no compositing manager (bounding shape). Native
    // views in the container are always there, whatever pixels lie under
    // them.
    cairo_region_t* region =
        m_image ? GtkPixels::visibleRegion(cairo_image_surface_get_data(m_image), cairo_image_surface_get_stride(m_image),
                                           m_contentWidth, m_contentHeight)
                : cairo_region_create();
    if (region) {
        for (const Area& a : m_areas) {
            const cairo_rectangle_int_t r{a.x, a.y, a.width, a.height};
            cairo_region_union_rectangle(region, &r);
        }
    }
    GtkWorkarounds::setInputShape(m_window, region);
    gtk_widget_shape_combine_region(m_window, region);
    // A window with nothing to show is never exposed and never drawn; it
    // is as presented as it will get.
    if (region && cairo_region_is_empty(region)) {
        m_drawnSerial = m_contentSerial;
        m_drawnFrame = -1;
    }
    if (region) cairo_region_destroy(region);
}

void GtkNativeWindow::applyTaskbar(const State& state)
{
    GtkWindow* window = GTK_WINDOW(m_window);
    if (!m_titleApplied || state.title != m_title) {
        gtk_window_set_title(window, Utf16ToUtf8(state.title).c_str());
        m_title = state.title;
        m_titleApplied = true;
    }
    if (state.icon != m_icon) applyIcon(state.icon);
    if (m_taskbar != static_cast<int>(state.taskbarEntry)) {
        gtk_window_set_skip_taskbar_hint(window, !state.taskbarEntry);
        gtk_window_set_skip_pager_hint(window, !state.taskbarEntry);
        m_taskbar = state.taskbarEntry;
    }
    if (state.owner != m_owner) {
        // The owner's X window must exist before this one names it
        // (WM_TRANSIENT_FOR), or window managers never learn which window
        // this one belongs with.
        if (state.owner) gtk_widget_realize(state.owner->widget());
        gtk_window_set_transient_for(window, state.owner ? GTK_WINDOW(state.owner->widget()) : nullptr);
        m_owner = state.owner;
    }
    if (m_topmost != static_cast<int>(state.topmost)) {
        gtk_window_set_keep_above(window, state.topmost);
        m_topmost = state.topmost;
    }
    if (m_acceptsFocus != static_cast<int>(state.acceptsFocus)) {
        gtk_window_set_accept_focus(window, state.acceptsFocus);
        m_acceptsFocus = state.acceptsFocus;
    }
}

void GtkNativeWindow::applyIcon(HICON icon)
{
    m_icon = icon;
    GList* list = nullptr;
    if (const IconImage* image = icon ? IconImage::fromHandle(icon) : nullptr) {
        // The large icon, and the picture it was made from for window
        // managers that show bigger icons.
        if (GdkPixbuf* p = pixbufOf(image->image())) list = g_list_append(list, p);
        if (image->source().width > image->width()) {
            if (GdkPixbuf* p = pixbufOf(image->source())) list = g_list_append(list, p);
        }
    }
    gtk_window_set_icon_list(GTK_WINDOW(m_window), list);
    g_list_free_full(list, g_object_unref);
}

void GtkNativeWindow::applyVisibility(const State& state)
{
    GtkWindow* window = GTK_WINDOW(m_window);
    if (!state.visible) {
        if (m_shown) gtk_widget_hide(m_window);
        m_shown = false;
        m_hiddenAsIconic = false;
        m_mapped = false;
        return;
    }
    if (state.iconic) {
        if (m_iconified || m_hiddenAsIconic) return;
        if (m_backend.desktop().managesWindows()) {
            // Iconifying before the first show makes the window map iconic.
            gtk_window_iconify(window);
            m_iconified = true;
            m_deactivatedSinceMinimise = false;
            // A window on the screen that a window manager minimises says
            // so within a moment. Some never minimise (weston, tiling
            // compositors such as sway, which have no minimised state): the
            // window stays on the screen, and a window system that went on
            // counting it minimised would leave the player a window that
            // takes no click.
            if (m_mapped && m_backend.desktop().confirmsMinimise()) {
                if (m_minimiseCheck) g_source_remove(m_minimiseCheck);
                m_minimiseCheck = g_timeout_add(kMinimiseAnswerMs, onMinimiseUnanswered, this);
            }
            if (!m_shown) {
                gtk_widget_show(m_window);
                m_shown = true;
            }
        } else {
            // Nobody would keep an icon for it: it leaves the screen.
            if (m_shown) gtk_widget_hide(m_window);
            m_shown = false;
            m_mapped = false;
            m_hiddenAsIconic = true;
        }
        return;
    }
    m_hiddenAsIconic = false;
    if (!m_shown) {
        gtk_widget_show(m_window);
        m_shown = true;
    }
    if (m_iconified) {
        gtk_window_deiconify(window);
        m_iconified = false;
    }
    if (m_minimiseCheck) {
        g_source_remove(m_minimiseCheck);
        m_minimiseCheck = 0;
    }
}

bool GtkNativeWindow::presented() const
{
    return m_mapped && m_drawnSerial == m_contentSerial &&
           (m_drawnFrame < 0 || m_backend.desktop().framePresented(m_window, m_drawnFrame));
}

void GtkNativeWindow::focus()
{
    m_focusWanted = true;
    if (!m_mapped) return;
    GdkWindow* gdk = gtk_widget_get_window(m_window);
    if (!gdk) return;
    m_focusWanted = false;
    m_backend.m_desktop->giveKeyboard(m_window);
    // Focusing raises the window (the window manager's doing, or GDK's
    // when there is none), which can put it above windows the window
    // system keeps above it: the next flush restacks everything.
    m_backend.m_stack.clear();
}

void GtkNativeWindow::raise()
{
    if (GdkWindow* gdk = gtk_widget_get_window(m_window)) gdk_window_raise(gdk);
}

// ---------------------------------------------------------------------------
// Events

int GtkNativeWindow::onDraw(GtkWidget*, cairo_t* cr, void* data)
{
    auto* self = static_cast<GtkNativeWindow*>(data);
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    if (self->m_image) {
        cairo_set_source_surface(cr, self->m_image, 0, 0);
    } else {
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
    }
    cairo_paint(cr);
    cairo_restore(cr);
    // Native views inside the window draw over its pixels.
    gtk_container_propagate_draw(GTK_CONTAINER(self->m_window), self->m_fixed, cr);
    self->m_drawnSerial = self->m_contentSerial;
    if (self->m_answerMap) {
        // The desktop answers the window's first frame with the state it
        // gives it (its size, its activation), and shows the window in that
        // state only with the window's next frame: until that frame is on
        // the screen the window is not presented, so that work that waits
        // for the screen (loading the browser engine, which holds the
        // thread a while) does not hold it back.
        self->m_answerMap = false;
        ++self->m_contentSerial;
        gtk_widget_queue_draw(self->m_window);
    }
    GdkFrameClock* clock = gtk_widget_get_frame_clock(self->m_window);
    self->m_drawnFrame = clock ? gdk_frame_clock_get_frame_counter(clock) : -1;
    return TRUE;
}

POINT GtkNativeWindow::pointOf(GdkWindow* window, double x, double y, double rootX, double rootY) const
{
    const POINT root{static_cast<LONG>(std::lround(rootX)), static_cast<LONG>(std::lround(rootY))};
    // Where the window system moves windows itself (no window manager, or
    // one that cannot run a move for it), root coordinates are its own, and
    // they stay right while the window moves under the pointer in its move
    // loop.
    if (!m_backend.desktop().movesWindows()) return root;
    // Where a window manager or compositor places and moves windows, the
    // window may not be where the window system last put it: the pointer
    // is taken in the native window's own coordinates, which hold wherever
    // the window is, against the window system's rectangle.
    GdkWindow* top = gtk_widget_get_window(m_window);
    for (GdkWindow* w = window; w != top; w = gdk_window_get_effective_parent(w)) {
        if (!w) return root; // not within this window (a grab elsewhere)
        gdk_window_coords_to_parent(w, x, y, &x, &y);
    }
    return POINT{m_rect.left + static_cast<LONG>(std::lround(x)), m_rect.top + static_cast<LONG>(std::lround(y))};
}

int GtkNativeWindow::onButton(GtkWidget*, GdkEventButton* event, void* data)
{
    auto* self = static_cast<GtkNativeWindow*>(data);
    if (GtkWorkarounds::repeatedPress(event)) return TRUE;
    InputEvent e;
    switch (event->button) {
    case 1:
        e.button = InputEvent::Left;
        break;
    case 2:
        e.button = InputEvent::Middle;
        break;
    case 3:
        e.button = InputEvent::Right;
        break;
    default:
        return TRUE;
    }
    e.kind = event->type == GDK_BUTTON_PRESS ? InputEvent::Kind::MouseDown : InputEvent::Kind::MouseUp;
    e.point = self->pointOf(event->window, event->x, event->y, event->x_root, event->y_root);
    self->m_backend.pointerMovedTo(event->x_root, event->y_root);
    if (e.kind == InputEvent::Kind::MouseDown) {
        self->inputArrives();
        self->m_backend.pressed(self->m_handle, event->button, event->x_root, event->y_root, event->time);
    }
    self->m_backend.queueInput(e);
    return TRUE;
}

int GtkNativeWindow::onMotion(GtkWidget*, GdkEventMotion* event, void* data)
{
    auto* self = static_cast<GtkNativeWindow*>(data);
    InputEvent e;
    // A motion report where the pointer has not moved is no input. Xwayland
    // sends one a moment after a window comes onto the screen under a
    // pointer at rest (mapped, or restored by Alt+Tab), and the image
    // button beneath would take the keyboard from the page on a hover the
    // player never made.
    if (!self->m_backend.pointerMovedTo(event->x_root, event->y_root)) return TRUE;
    e.kind = InputEvent::Kind::MouseMove;
    e.point = self->pointOf(event->window, event->x, event->y, event->x_root, event->y_root);
    // The pointer is back with the program: a move the window manager ran
    // for it has ended.
    self->m_backend.queueInput(e);
    return TRUE;
}

int GtkNativeWindow::onKey(GtkWidget*, GdkEventKey* event, void* data)
{
    auto* self = static_cast<GtkNativeWindow*>(data);
    // A native view handing back a key it was given and did not want: the
    // window system has routed it once already.
    if (self->m_backend.takeEcho(reinterpret_cast<const GdkEvent*>(event))) return TRUE;
    UINT vk = GtkKeyMap::virtualKey(event->keyval);
    if (vk == 0) {
        // A key of another layout (Cyrillic, Greek...): the code of what the
        // same key gives in the first group without modifiers.
        guint base = 0;
        GdkKeymap* keymap = gdk_keymap_get_for_display(self->m_backend.display());
        if (gdk_keymap_translate_keyboard_state(keymap, event->hardware_keycode, GdkModifierType(0), 0, &base,
                                                nullptr, nullptr, nullptr)) {
            vk = GtkKeyMap::virtualKey(base);
        }
    }
    const bool down = event->type == GDK_KEY_PRESS;
    if (down) self->inputArrives();
    char16_t c = down ? GtkKeyMap::character(event->keyval, (event->state & GDK_CONTROL_MASK) != 0) : 0;
    if (vk == 0) {
        // A character no key of the keyboard names (Chinese text typed by an
        // input tool, a keysym mapped for the moment): the platform's
        // VK_PACKET with the character, so it reaches the page like any key.
        const gunichar u = gdk_keyval_to_unicode(event->keyval);
        if (u == 0 || u > 0xFFFF) return TRUE;
        vk = VK_PACKET;
        c = down ? static_cast<char16_t>(u) : 0;
    }
    self->m_backend.keyEvent(reinterpret_cast<const GdkEvent*>(event), vk, down, c);
    // The window system routes every key (through PreTranslateMessage);
    // GTK's own key handling never sees it.
    return TRUE;
}

// The window system has no wheel input yet, so a scroll over the window's
// own pixels means nothing to it: the event is declined (FALSE) and GTK
// does with it what it would do with no handler connected. A browser view
// handles its own scrolls before they could come this far, so declining
// here takes nothing from the page.
int GtkNativeWindow::onScroll(GtkWidget*, GdkEventScroll*, void*) { return FALSE; }

void GtkNativeWindow::restoredByDesktop()
{
    m_iconified = false;
    // Back from the desktop's minimise, the page takes the keyboard again
    // (GtkBackend::giveViewsTheKeyboard), even where the desktop never took
    // the keyboard away.
    m_viewFocused = false;
    m_backend.systemCommand(m_handle, SC_RESTORE);
}

void GtkNativeWindow::activated(bool active)
{
    if (!m_backend.desktop().reportsActivation()) return;
    // Where the desktop never says that it has minimised a window, its
    // activation of one it had been asked to minimise, after it had taken
    // activation away, is its restore.
    if (!active) {
        m_deactivatedSinceMinimise = true;
    } else if (m_iconified && m_deactivatedSinceMinimise) {
        restoredByDesktop();
    }
}

void GtkNativeWindow::inputArrives()
{
    // A window the desktop shows and gives input to is not minimised,
    // whatever was asked of it: a compositor with no minimised state (sway)
    // leaves it on the screen and active, and the user goes on using it.
    // The restore is posted ahead of the input, which then finds the window
    // where it is.
    if (m_iconified && m_backend.desktop().reportsActivation()) restoredByDesktop();
}

int GtkNativeWindow::onWindowState(GtkWidget*, GdkEventWindowState* event, void* data)
{
    auto* self = static_cast<GtkNativeWindow*>(data);
    if (event->changed_mask & GDK_WINDOW_STATE_FOCUSED) {
        self->activated((event->new_window_state & GDK_WINDOW_STATE_FOCUSED) != 0);
    }
    if (!(event->changed_mask & GDK_WINDOW_STATE_ICONIFIED)) return FALSE;
    const bool iconified = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    self->m_iconifiedSeen = iconified;
    if (iconified) self->m_backend.wake(); // the next flush hides what is left of it
    else self->m_backend.notePointer();
    if (iconified == self->m_iconified) return FALSE; // what we asked for
    // The window manager (its taskbar, the user) minimised or restored the
    // window: the window system decides, through the system command.
    self->m_iconified = iconified;
    self->m_backend.systemCommand(self->m_handle, iconified ? SC_MINIMIZE : SC_RESTORE);
    return FALSE;
}

int GtkNativeWindow::onMinimiseUnanswered(void* data)
{
    auto* self = static_cast<GtkNativeWindow*>(data);
    self->m_minimiseCheck = 0;
    if (self->m_iconified && !self->m_iconifiedSeen && self->m_mapped) {
        // The window manager kept the window on the screen: to the window
        // system it is restored, as if the window manager had restored it.
        // Should the answer come late after all, it minimises the window
        // again (onWindowState).
        self->m_iconified = false;
        self->m_backend.systemCommand(self->m_handle, SC_RESTORE);
    }
    return G_SOURCE_REMOVE;
}

int GtkNativeWindow::onMoveUnanswered(void* data)
{
    auto* self = static_cast<GtkNativeWindow*>(data);
    self->m_moveCheck = 0;
    if (!self->m_mapped || self->m_iconified) return G_SOURCE_REMOVE;
    const std::optional<POINT> placed = self->m_backend.desktop().placement(self->m_window);
    if (!placed || (placed->x == self->m_rect.left && placed->y == self->m_rect.top)) return G_SOURCE_REMOVE;
    // The window manager has left the window elsewhere than the window
    // system last asked, and said nothing: the window system follows, or
    // the pointer (taken in screen coordinates here) would miss every
    // control of the window from now on. No earlier request is waiting to
    // be carried out any more; a late report of one is the window
    // manager's own move, and is followed too.
    self->m_asked.clear();
    const LONG width = self->m_rect.right - self->m_rect.left;
    const LONG height = self->m_rect.bottom - self->m_rect.top;
    self->m_rect = RECT{placed->x, placed->y, placed->x + width, placed->y + height};
    self->m_backend.placedByWindowManager(self->m_handle, *placed, false);
    return G_SOURCE_REMOVE;
}

int GtkNativeWindow::onDelete(GtkWidget*, GdkEventAny*, void* data)
{
    auto* self = static_cast<GtkNativeWindow*>(data);
    // Which of the windows shown here the request is for is the window
    // system's to say (the active one of the group).
    self->m_backend.closeRequested(self->m_handle);
    return TRUE; // the window system destroys the window, if it wants to
}

int GtkNativeWindow::onMap(GtkWidget*, GdkEventAny*, void* data)
{
    auto* self = static_cast<GtkNativeWindow*>(data);
    self->m_mapped = true;
    self->m_backend.notePointer();
    self->m_answerMap = self->m_backend.desktop().showsStateWithNextFrame();
    // A compositor that places windows itself does so as the window maps:
    // before the map (weston), so that it is where the window is now, or
    // with the first configure after it.
    self->m_placementPending = !self->readPlacement(true);
    if (self->m_focusWanted) self->focus();
    return FALSE;
}

int GtkNativeWindow::onUnmap(GtkWidget*, GdkEventAny*, void* data)
{
    auto* self = static_cast<GtkNativeWindow*>(data);
    self->m_mapped = false;
    return FALSE;
}

} // namespace quarrow

namespace quarrow {

int GtkNativeWindow::onFocus(GtkWidget*, GdkEventFocus* event, void* data)
{
    auto* self = static_cast<GtkNativeWindow*>(data);
    // The window system's active window stays its own (it moves with the
    // program's windows and clicks); what the desktop's focus tells it is
    // only whether the keyboard has come to the window yet.
    self->m_hasFocus = event->in != 0;
    // Compositors tell activation by the xdg-shell state, by the keyboard,
    // or both.
    self->activated(self->m_hasFocus);
    // Each time the window comes back to the front, the page may take the
    // keyboard again (GtkBackend::giveViewsTheKeyboard). A window
    // manager's key binding only borrows the keyboard: with Alt+F4 the
    // keyboard comes back to the window, and to the window system's focus
    // (the artwork the user clicked, say), not to the page.
    if (!event->in && !self->m_focusBorrowed) self->m_viewFocused = false;
    if (!event->in) self->m_focusBorrowed = false;
    return FALSE;
}

void GtkNativeWindow::onRealize(GtkWidget*, void* data)
{
    auto* self = static_cast<GtkNativeWindow*>(data);
    self->m_backend.m_desktop->watchFocus(self->m_window, [self](bool borrowed) {
        self->m_focusBorrowed = borrowed;
        // Gone for good (another window has it, even while the window
        // manager still holds the keyboard for Alt+Tab): the page takes the
        // keyboard when it comes back.
        if (!borrowed) self->m_viewFocused = false;
    });
}

int GtkNativeWindow::onConfigure(GtkWidget*, GdkEventConfigure*, void* data)
{
    auto* self = static_cast<GtkNativeWindow*>(data);
    // Only a place the window manager chose comes back: as the window maps
    // (a compositor that places windows itself), for a move it ran for the
    // user, or one it was asked for by someone else. A report of a place
    // the window system asked for may be of a move before its latest, and
    // following it would undo the latest.
    const bool placement = self->m_placementPending;
    self->m_placementPending = false;
    self->readPlacement(placement);
    return FALSE;
}

bool GtkNativeWindow::readPlacement(bool asItMapped)
{
    if (!m_geometryApplied || !m_mapped) return false;
    const std::optional<POINT> placed = m_backend.desktop().placement(m_window);
    if (!placed) return false;
    const POINT at = *placed;
    if (at.x == m_rect.left && at.y == m_rect.top) return false;
    const auto asked =
        std::find_if(m_asked.begin(), m_asked.end(), [&](const POINT& p) { return p.x == at.x && p.y == at.y; });
    if (asked != m_asked.end()) return false;
    // The window is there already: nothing to ask of the window manager
    // when the window system follows.
    const LONG width = m_rect.right - m_rect.left;
    const LONG height = m_rect.bottom - m_rect.top;
    m_rect = RECT{at.x, at.y, at.x + width, at.y + height};
    m_backend.placedByWindowManager(m_handle, at, asItMapped);
    return true;
}

} // namespace quarrow
