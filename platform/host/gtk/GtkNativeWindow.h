// One native window of the GTK backend: a native window of the window
// system's plan (host/NativeWindowPlan.h), that is one or more top-level
// windows (its root and the captionless owned popups that lie on it),
// shown as one borderless GtkWindow of the root's exact rectangle with an
// RGBA visual. The pixels it shows (those windows composed in the window
// system's Z order) are in a cairo image surface (ARGB32, premultiplied;
// the only copy of the window system's pixels it keeps), and the input
// and bounding shapes are taken from the transparent pixels. The backend
// (host/gtk/GtkBackend.h) owns these objects, one per native window of the
// plan that has been shown, and tells each what the plan says; the object
// owns its GtkWindow and turns the window's GTK events into calls back to
// the backend.
//
// A GtkFixed fills the window; native views that live inside the window
// (browser views) go into it, above the window system's pixels. Their
// areas (position in the container, size request) always belong to the
// window's shapes, so they show and take input even where the window's own
// pixels are transparent.
#pragma once

#include "host/NativeWindowPlan.h"
#include "win32/WinDef.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;
typedef struct _GdkEventButton GdkEventButton;
typedef struct _GdkEventMotion GdkEventMotion;
typedef struct _GdkEventKey GdkEventKey;
typedef struct _GdkEventAny GdkEventAny;
typedef struct _GdkEventWindowState GdkEventWindowState;
typedef struct _GdkEventFocus GdkEventFocus;
typedef struct _GdkEventConfigure GdkEventConfigure;
typedef struct _GdkWindow GdkWindow;
typedef struct _GdkEventScroll GdkEventScroll;

namespace quarrow {

class GtkBackend;

class GtkNativeWindow {
public:
    // What the window system wants shown for the window: its native
    // window in the window system's plan (host/NativeWindowPlan.h).
    struct State {
        bool visible = false;  // WS_VISIBLE
        bool iconic = false;   // WS_MINIMIZE
        RECT rect{0, 0, 0, 0}; // screen coordinates
        // The pixels to show, bottom to top: the window's own (when it
        // has any) and those of the popups that lie on it, each at its
        // place in the window; empty when it shows nothing.
        std::vector<NativeWindow::Layer> layers;
        std::u16string title;
        HICON icon = nullptr;
        bool taskbarEntry = false;
        GtkNativeWindow* owner = nullptr;
        bool topmost = false;
        bool acceptsFocus = true;
    };

    GtkNativeWindow(GtkBackend& backend, HWND handle);
    ~GtkNativeWindow();
    GtkNativeWindow(const GtkNativeWindow&) = delete;
    GtkNativeWindow& operator=(const GtkNativeWindow&) = delete;

    HWND handle() const { return m_handle; }
    GtkWidget* widget() const { return m_window; }
    GtkWidget* container() const { return m_fixed; }

    // Brings the GTK window in line with `state`; what has not changed
    // since the last call (pixels compared byte for byte) costs nothing.
    void apply(const State& state);

    // The X server has mapped the window (it may still wait for its first
    // drawing).
    bool mapped() const { return m_mapped; }
    // Mapped, and the latest content has been drawn into it and, where the
    // desktop tells (GtkDesktop::framePresented), put on the screen.
    bool presented() const;
    bool shownOnScreen() const { return m_shown && !m_iconified; }

    // Gives the window the keyboard focus (and raises it) once it is mapped.
    void focus();
    // The desktop has given the window the keyboard focus.
    bool hasFocus() const { return m_hasFocus; }
    // Whether a native view in the window has been offered the window
    // system's focus since the window last got the desktop's.
    bool viewFocused() const { return m_viewFocused; }
    void setViewFocused() { m_viewFocused = true; }
    // Where the window is on the screen as the window system knows it.
    POINT origin() const { return POINT{m_rect.left, m_rect.top}; }
    void raise();
    // The owner's GTK window is gone (GTK drops the transient link itself).
    void forgetOwner(const GtkNativeWindow* owner)
    {
        if (m_owner == owner) m_owner = nullptr;
    }

private:
    // A native view's place in the container: its position there and its
    // size request (its natural size when it has none).
    struct Area {
        int x = 0, y = 0, width = 0, height = 0;
        bool operator==(const Area&) const = default;
    };

    void create();
    std::vector<Area> nativeAreas() const;
    void applyGeometry(const RECT& rect);
    void applyContent(const std::vector<NativeWindow::Layer>& layers, int width, int height);
    // A pointer position of an event on `window` (the window's own or a
    // native view's) in the window system's screen coordinates.
    POINT pointOf(GdkWindow* window, double x, double y, double rootX, double rootY) const;
    void applyShape();
    void applyTaskbar(const State& state);
    void applyIcon(HICON icon);
    void applyVisibility(const State& state);
    // A place the window manager has put the window in, unasked, goes back
    // to the window system; true if there was one.
    bool readPlacement(bool asItMapped);

    // The desktop has restored the window of its own accord: the window
    // system decides, through the system command.
    void restoredByDesktop();
    // The desktop has given the window activation (its xdg-shell state, or
    // the keyboard), or taken it away.
    void activated(bool active);
    // A press or a key has come to the window.
    void inputArrives();

    static int onDraw(GtkWidget* widget, cairo_t* cr, void* self);
    static int onButton(GtkWidget* widget, GdkEventButton* event, void* self);
    static int onMotion(GtkWidget* widget, GdkEventMotion* event, void* self);
    static int onKey(GtkWidget* widget, GdkEventKey* event, void* self);
    static int onScroll(GtkWidget* widget, GdkEventScroll* event, void* self);
    static int onWindowState(GtkWidget* widget, GdkEventWindowState* event, void* self);
    static int onDelete(GtkWidget* widget, GdkEventAny* event, void* self);
    static int onMap(GtkWidget* widget, GdkEventAny* event, void* self);
    static int onUnmap(GtkWidget* widget, GdkEventAny* event, void* self);
    static int onFocus(GtkWidget* widget, GdkEventFocus* event, void* self);
    static void onRealize(GtkWidget* widget, void* self);
    static int onConfigure(GtkWidget* widget, GdkEventConfigure* event, void* self);
    static int onMinimiseUnanswered(void* self);
    static int onMoveUnanswered(void* self);

    GtkBackend& m_backend;
    HWND m_handle;
    GtkWidget* m_window = nullptr;
    GtkWidget* m_fixed = nullptr;

    // What was last applied, so that unchanged state costs nothing.
    RECT m_rect{0, 0, 0, 0};
    bool m_geometryApplied = false;
    cairo_surface_t* m_image = nullptr;
    std::vector<uint32_t> m_row;     // one composed row, compared with the image's
    std::vector<uint32_t> m_scratch; // one layer's row while composing
    // How the pixels last composed were to be shown: with their buffers
    // unchanged since (PixelBuffer::changedSinceSeen), nothing is composed.
    std::vector<NativeWindow::Layer> m_converted;
    bool m_hasContent = false;
    int m_contentWidth = -1;
    int m_contentHeight = -1;
    bool m_shapeStale = true;
    bool m_shapeEmptied = false; // minimised: no shapes at all
    bool m_iconifiedSeen = false; // the window manager says it is minimised
    // The GLib source that gives up on a minimise the window manager has
    // not confirmed (0: none pending).
    unsigned m_minimiseCheck = 0;
    // The GLib source that reads back where the window is once the window
    // manager has had time to carry out the last move (0: none pending).
    unsigned m_moveCheck = 0;
    std::vector<Area> m_areas;
    uint64_t m_contentSerial = 0;
    uint64_t m_drawnSerial = 0;
    // The frame of the window's frame clock that drew the latest content (-1:
    // none, the window has nothing to draw).
    int64_t m_drawnFrame = -1;
    // Mapped where the desktop shows the state it gives a window only with
    // the window's next frame (GtkDesktop::showsStateWithNextFrame): the
    // first frame is followed by one more before the window is presented.
    bool m_answerMap = false;

    std::u16string m_title;
    bool m_titleApplied = false;
    HICON m_icon = nullptr;
    int m_taskbar = -1; // -1: not applied yet
    GtkNativeWindow* m_owner = nullptr;
    int m_topmost = -1;
    int m_acceptsFocus = -1;

    // m_shown: the GTK window is shown (mapped, or iconified by the window
    // manager); m_hiddenAsIconic: minimised with no window manager to
    // iconify it to, so it is unmapped instead.
    bool m_shown = false;
    bool m_hiddenAsIconic = false;
    // The iconified state last asked of (or reported by) the window manager.
    bool m_iconified = false;
    // The desktop has taken activation from the window since it was last
    // asked to minimise it (GtkDesktop::reportsActivation).
    bool m_deactivatedSinceMinimise = false;
    bool m_mapped = false;
    bool m_focusWanted = false;
    bool m_hasFocus = false;
    bool m_viewFocused = false;
    // The focus GTK reports lost next is only borrowed by a key binding of
    // the desktop's (GtkDesktop::watchFocus).
    bool m_focusBorrowed = false;
    // The window has just mapped: where the window manager puts it now is
    // its own placement.
    bool m_placementPending = false;
    // The places last asked of the window manager (the last few: it
    // answers soon).
    std::deque<POINT> m_asked;
};

} // namespace quarrow
