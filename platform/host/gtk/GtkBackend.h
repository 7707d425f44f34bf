// The real screen: a backend that shows the window system's top-level
// windows on a Wayland or an X11 display through GTK 3 and feeds the
// display's pointer and keyboard back to it. The backend object owns its
// GDK display connection, the desktop object that answers what the
// display's desktop does with windows (host/gtk/GtkDesktop.h: X11 or
// Wayland; nothing else here asks which it is) and one GtkNativeWindow
// (host/gtk/GtkNativeWindow.h) per native window it shows; the window
// system (host/Host.h) owns every window and every rule, and this backend
// only shows the window system's native-window plan.
//
// Implements:
//   - each native window of the window system's plan (host/NativeWindowPlan.h:
//     which top-level windows it shows, whether it is shown, its taskbar
//     entry, the window it is transient for), taken at every flush, as a
//     borderless GTK window of its exact rectangle with an RGBA visual,
//     stacked in the window system's Z order (WS_EX_TOPMOST windows kept
//     above), its windows composed as the plan's layers (host/Composer.h);
//     a minimised native window the window manager keeps mapped has no
//     shapes;
//   - per-pixel alpha windows (UpdateLayeredWindow) with their premultiplied
//     pixels, painted with CAIRO_OPERATOR_SOURCE; colour-keyed windows
//     (LWA_COLORKEY) with their key pixels transparent; constant alpha
//     (LWA_ALPHA) folded into the pixels; translucent where a compositing
//     manager runs;
//   - input and bounding shapes taken from the transparent pixels, so that a
//     press on a transparent pixel reaches what lies beneath, and holes show
//     what lies beneath even with no compositing manager;
//   - native views (browser views) in a container over each window's pixels
//     (container()); their areas always belong to the window's shapes;
//   - native views that stand for a child window (NativeViewHost, in
//     host/browser/NativeViewHost.h: attachView): kept over
//     the window's client area, in its top-level window's container, shown
//     only while the window is really visible, at every flush and whenever
//     asked (placeViews);
//   - keys for a native view: the window system routes every key, and the
//     view gets the real key event only when it is handed over
//     (deliverKey, by the token each key's input carries, which is its
//     messages' GetMessageExtraInfo); an event the view gives back to GTK
//     unhandled is
//     dropped, never made input again;
//   - the screen in step with the window system at every flush (before each
//     wait): each window's state and pixels are compared with what it shows
//     (pixels byte for byte), so drawing the window system does not announce
//     (through a window DC outside WM_PAINT) still shows;
//   - real pointer motion, button and key events as the window system's raw
//     input: in root coordinates where the window system places its windows,
//     in the native window's own coordinates against the window system's
//     rectangle where the window manager places them itself (always on
//     Wayland, where the window system's rectangles stay its own); a
//     motion report where the pointer has not moved (Xwayland's, as a
//     window comes onto the screen under a pointer at rest) is none; the
//     latest key events keep their GDK event, under the token their input
//     carries, for a native view that needs it (keyEvent);
//   - window movement through gtk_window_move; the caption move loop is the
//     window system's, fed by motion events, except where the window
//     manager places windows itself: there the move is handed to it
//     (beginMove: _NET_WM_MOVERESIZE, xdg_toplevel.move on Wayland);
//   - the window manager's own placements (as a window maps, its moves)
//     read back into the window system; reports of places the window
//     system asked for are not, so a late one never undoes a later move;
//   - the keyboard in the page at once: each time a native window gets the
//     desktop's focus (first shown, restored, back from another program),
//     a native view in it gets the window system's focus, unless the user
//     has moved the focus to another of its controls with the keyboard, or
//     has clicked the window since it last had the focus; a window
//     manager's key binding (Alt+F4) that only borrows the keyboard does
//     not count as the focus leaving (GtkDesktop::watchFocus);
//   - minimise and restore through the window manager (gtk_window_iconify /
//     deiconify); a window the window manager minimises or restores comes
//     back as WM_SYSCOMMAND SC_MINIMIZE / SC_RESTORE; its close request
//     (close button, Alt+F4) comes as input (InputEvent::Close) and the
//     window system sends SC_CLOSE to the active window of the group;
//     with no window manager running a minimised window is unmapped; a
//     window manager that keeps a window on the screen
//     instead of minimising it (weston, sway), and so never says it has
//     minimised it, has it restored again a second later (SC_RESTORE), so
//     that it goes on taking clicks. On Wayland, where no compositor says
//     it has minimised a window, a window asked to minimise counts as
//     minimised until the compositor activates it again, or until a press
//     or a key reaches it (a compositor with no minimised state, sway);
//   - taskbar entries, titles and icons as the plan gives them; a native
//     window without an entry skips the taskbar and is transient for the
//     plan's window;
//   - keyboard focus follows the window system's active window;
//   - message boxes as GTK's own message dialogs, transient for their
//     owner's window (host/gtk/GtkMessageBox.h);
//   - the windows' roles, names, states and press actions for assistive
//     technologies, through ATK (host/gtk/GtkAccessible.h);
//   - waiting for input in the GLib main loop: wait() runs one blocking
//     g_main_context_iteration, so any GLib source (GDK events, timeouts,
//     browser callbacks) wakes a blocked GetMessage; a message posted from
//     such a callback is found as soon as the iteration returns. Nothing
//     polls;
//   - work that waits for the screen (whenPresented): run from a wait once
//     every window on screen has been mapped and drawn and the drawing has
//     been sent to the X server; on Wayland once the compositor has
//     presented the frame that answers the window's first configure (sway
//     shows a new window only with that frame);
//   - a first frame on X11, when asked for (showFirstFrame): the first
//     flush with pixels puts them on the screen with plain X windows at once
//     (host/gtk/GtkFirstFrame.h), until GTK's windows are presented, for
//     two seconds at most.
// Does not implement yet:
//   - mouse wheel input (the window system has no raw wheel input yet),
//     double-click timing, cursor shapes;
//   - activation by the desktop flowing back into the window system (its
//     active window moves with the program's windows and clicks only, so
//     no WM_ACTIVATE tells the program it lost or regained the desktop's
//     focus; where the keyboard goes then is the backend's, as above);
//   - SetCapture outside a held button (no explicit pointer grab);
//   - output scaling on X11: the display is used at scale 1, one pixel per
//     pixel (on Wayland the compositor scales the window's logical size);
//   - with no window manager, taskbar state changes after a window first
//     maps (the skip-taskbar state is written at map time; later changes
//     go to the window manager).
#pragma once

#include "host/Backend.h"
#include "host/NativeWindowPlan.h"
#include "host/browser/NativeViewHost.h"
#include "host/gtk/GtkWorkarounds.h"
#include "win32/WinDef.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

typedef struct _GdkDisplay GdkDisplay;
typedef struct _GtkWidget GtkWidget;
typedef union _GdkEvent GdkEvent;

namespace quarrow {

class GtkAccessible;
class GtkDesktop;
class GtkFirstFrame;
struct ShownWindow;
struct Window;
class GtkNativeWindow;

class GtkBackend : public Backend, public NativeViewHost {
public:
    // Opens the display `displayName` through GTK: an X display where the
    // name has a colon (":0"), a Wayland display otherwise ("wayland-0").
    // When empty, the session's: WAYLAND_DISPLAY's unless GDK_BACKEND asks
    // for x11 only, DISPLAY's otherwise. Null with `error` set to one line a
    // user can read when there is no display to open.
    static std::unique_ptr<GtkBackend> open(const std::string& displayName, std::string& error);
    ~GtkBackend() override;
    GtkBackend(const GtkBackend&) = delete;
    GtkBackend& operator=(const GtkBackend&) = delete;

    GdkDisplay* display() const { return m_display; }

    // Shows the window system's current state on the display now (waiting
    // does this by itself before it blocks) and sends it to the X server.
    void flush();
    // Wakes a wait that blocks in the GLib main loop.
    void wake();

    // The window system's native-window plan as of the last flush: what
    // the screen shows (which top-level windows each native window shows).
    const NativeWindowPlan& plan() const { return m_plan; }

    // ---- the GTK side of a top-level window: of the native window that
    // shows it (null or 0 when there is none)
    GtkWidget* windowWidget(HWND topLevel) const;
    // The container (a GtkFixed filling the window) for native views that
    // live inside the window, above its pixels.
    GtkWidget* container(HWND topLevel) const;
    unsigned long xid(HWND topLevel) const;
    // Mapped with its latest content drawn (and, on Wayland, presented by
    // the compositor).
    bool presented(HWND topLevel) const;

    // The real key event whose input carried `token` (InputEvent's
    // extraInfo, a key message's GetMessageExtraInfo), for a native view
    // that takes the key after the window system has routed it; null for
    // 0, or once kKeptKeyEvents newer key events have come.
    const GdkEvent* keyEvent(LPARAM token) const;
    static constexpr size_t kKeptKeyEvents = 128;

    // Keeps `view` over the client area of `window` (a child window) from
    // now on: in the container of the window's top-level window, moved,
    // sized, shown and hidden with the window, and moved to another
    // container when the window changes top-level windows. The backend
    // holds a reference on the view until detachView(); a top-level window
    // that goes away lets go of the view instead of destroying it.
    void attachView(HWND window, GtkWidget* view) override;
    void detachView(HWND window) override;
    // Brings every attached view in line with its window now (a flush does
    // this too).
    void placeViews() override;
    // Hands the real key event that `token` names (keyEvent) to an attached
    // view, with the GTK focus of its window; false when there is no such
    // event. A view that gives the event back to GTK unhandled (WebKit
    // does, for its window's key bindings) has it dropped here.
    bool deliverKey(GtkWidget* view, LPARAM token) override;

    // Runs `action` once, from a wait (outside every GTK signal and window
    // message), as soon as every top-level window on screen (shown and not
    // minimised) has been mapped and has drawn its latest content, with
    // that drawing sent to the X server; at the next wait when no window is
    // on screen. What is still pending when the backend goes never runs.
    void whenPresented(std::function<void()> action);

    // From now on, the next flush with pixels to show (before any GTK
    // window exists) shows them at once with plain X windows, which stay
    // above the GTK windows until those are all presented, or for
    // `longest` at most (a window manager that never maps them must not
    // leave a picture of the program on the screen). For the program's
    // start: its first windows show before GTK has made its own.
    void showFirstFrame(std::chrono::milliseconds longest = std::chrono::seconds(2))
    {
        m_firstFrameWanted = true;
        m_firstFrameLongest = longest;
    }
    // The first frame while it is on the screen; null otherwise.
    const GtkFirstFrame* firstFrame() const { return m_firstFrame.get(); }

    // How many times waiting has blocked in the GLib main loop.
    uint64_t waits() const { return m_waits; }

    // What the desktop does with windows (host/gtk/GtkDesktop.h): whether
    // a window manager runs, places and moves windows, confirms a minimise.
    // Its answers hold as of the last flush.
    const GtkDesktop& desktop() const { return *m_desktop; }

    // The GTK dialogs of the message boxes open now, innermost last
    // (host/gtk/GtkMessageBox.h).
    const std::vector<GtkWidget*>& messageBoxes() const { return m_messageBoxes; }

protected:
    Capabilities capabilitiesImpl() const override;
    SIZE screenSizeImpl() const override;
    RECT workAreaImpl() const override;
    void windowDestroyedImpl(HWND window) override;
    bool waitImpl() override;
    bool beginMoveImpl(HWND window) override;
    std::unique_ptr<NativeMessageBox> showMessageBoxImpl(const MessageBoxInfo& box,
                                                         std::function<void(int)> answered) override;

private:
    friend class GtkNativeWindow;
    friend class GtkMessageBox;

    GtkBackend(GdkDisplay* display, bool ownsDisplay, std::unique_ptr<GtkDesktop> desktop);

    // The native window that shows a top-level window, as the last flush's
    // plan says (a window that has come since is its own); null when there
    // is none on the screen.
    GtkNativeWindow* nativeWindow(HWND topLevel) const;
    // The window system's native-window plan (host/NativeWindowPlan.h) as
    // of the last flush: what the screen shows.
    NativeWindowPlan m_plan;
    void forget(HWND handle);
    void giveViewsTheKeyboard();
    void restack(const std::vector<GtkNativeWindow*>& bottomToTop);

    // Called from GtkNativeWindow's event handlers.
    void queueInput(const InputEvent& event) { post(event); }
    void keyEvent(const GdkEvent* event, UINT virtualKey, bool down, char16_t character);
    // Whether a key event is one that a native view gave back
    // (GtkWorkarounds::KeyEchoes).
    bool takeEcho(const GdkEvent* event) { return m_echoes.take(event); }
    void systemCommand(HWND window, WPARAM command);
    // The desktop asks to close the native window of `root` (its close
    // button, Alt+F4): input for the window system, which picks the window.
    void closeRequested(HWND root);
    // The window manager has put a native window at `at` of its own accord
    // (`asItMapped`: as the window mapped); the window system follows.
    void placedByWindowManager(HWND root, POINT at, bool asItMapped);
    void pressed(HWND root, unsigned button, double rootX, double rootY, uint32_t time);
    // Whether the pointer is at another whole pixel of the screen than when
    // the display last told where it was (a motion, a press or release, or
    // notePointer); remembers where it is now.
    bool pointerMovedTo(double rootX, double rootY);
    // Remembers where the pointer is now, as a native window comes onto the
    // screen under it (mapped, restored).
    void notePointer();

    GdkDisplay* m_display = nullptr;
    bool m_ownsDisplay = false;
    std::unique_ptr<GtkDesktop> m_desktop;
    std::map<HWND, std::unique_ptr<GtkNativeWindow>> m_windows;
    // Native windows of windows that now show in the window they lie on,
    // kept until that window is presented.
    std::vector<std::unique_ptr<GtkNativeWindow>> m_retiring;
    std::vector<GtkNativeWindow*> m_stack;
    HWND m_focused = nullptr;
    // The last button press on a native window, for a move handed to the
    // window manager.
    struct Press {
        HWND root = nullptr;
        unsigned button = 0;
        double rootX = 0, rootY = 0;
        uint32_t time = 0;
    };
    Press m_press;
    // Where the pointer last was, in root coordinates (nothing: not known).
    std::optional<POINT> m_pointer;
    // The latest key events, oldest first, under their tokens: a key's
    // messages may wait in the queue behind a burst of others.
    std::deque<std::pair<LPARAM, GdkEvent*>> m_keyEvents;
    LPARAM m_lastKeyToken = 0;
    // Attached views by the window they stand for (each holds a reference).
    std::map<HWND, GtkWidget*> m_views;
    void placeView(HWND window, GtkWidget* view);
    void releaseViewsIn(GtkWidget* container);
    // Key events handed to views, which may come back.
    GtkWorkarounds::KeyEchoes m_echoes;
    bool everythingPresented() const;
    // The first frame: made once, at the first flush that has pixels for it.
    void updateFirstFrame(const std::vector<ShownWindow>& shown);
    void takeDownFirstFrame();
    bool m_firstFrameWanted = false;
    std::chrono::milliseconds m_firstFrameLongest{0};
    std::unique_ptr<GtkFirstFrame> m_firstFrame;
    unsigned m_firstFrameTimeout = 0; // the GLib source that ends it at the latest
    std::vector<std::function<void()>> m_whenPresented;
    uint64_t m_waits = 0;
    std::vector<GtkWidget*> m_messageBoxes;
    // What assistive technologies see of the windows (host/gtk/GtkAccessible.h).
    std::unique_ptr<GtkAccessible> m_accessible;
};

} // namespace quarrow
