// A real desktop for a test of the real program: an X server with a window
// manager from the distribution on it, or a Wayland compositor running
// headless with its Xwayland, where the program runs as an X11 client and
// the test's input (XTest) goes into Xwayland, which reaches X clients
// only. A nested desktop is a Wayland compositor running in a window of the
// test's own Xvfb through its X11 backend, with its Xwayland: the program
// runs on it as a Wayland client, and XTest input on the outer Xvfb drives
// the compositor's own seat, as a user's mouse and keyboard do; the outer
// screen shows what the compositor composes.
//
// The object owns every process of the desktop: they carry a marker of
// their own in their environment (RunMarker), and stop() ends the window
// manager or compositor and then, by process id, whatever of the desktop
// is left (Xwayland, the helper that reports the compositor's X display).
#pragma once

#include "ChildProcess.h"
#include "RunMarker.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace quarrow::test {

struct DesktopKind {
    // The test's name for it (a ctest case each): letters, digits and '_'.
    const char* name;
    // X11 window managers run on an Xvfb of the test's own; a Wayland
    // compositor runs headless and starts Xwayland itself.
    bool wayland;
    // Whether a compositing manager runs, so that translucency shows.
    bool compositing;
    // Runs nested in the test's Xvfb (see above); the program is a Wayland
    // client of it.
    bool nested = false;
    // A nested compositor's output scale: hardware pixels per logical one.
    // Its one output fills the outer screen, 1920 x 1080 at scale 1; at
    // scale 2 the outer screen is 2560 x 1440 (1280 x 720 logical), so that
    // the launcher's 1044 x 616 still fits.
    int outputScale = 1;
};

class DesktopSession {
public:
    // `folder` holds the desktop's logs and files; `environment` is what
    // every process of the desktop gets beside the test's own (the session
    // bus, XDG_RUNTIME_DIR and the like).
    DesktopSession(DesktopKind kind, std::string folder);
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // Starts the desktop and waits until it manages windows; sets DISPLAY
    // (and XAUTHORITY where a compositor's Xwayland wants one) in the test
    // program's environment, so that the program started next finds it;
    // for a nested desktop DISPLAY stays the outer Xvfb's, and the
    // compositor's displays are below. False with `error` set when it does
    // not come up.
    bool start(std::string& error);
    // A nested desktop's Wayland display (its socket's name, as a session
    // gives it in WAYLAND_DISPLAY), the runtime folder it lies in (the
    // session's XDG_RUNTIME_DIR: WebKit finds the socket for its sandbox
    // only there), and its Xwayland's X display.
    const std::string& waylandDisplay() const { return m_waylandDisplay; }
    const std::string& waylandRuntime() const { return m_userRuntime; }
    const std::string& xwaylandDisplay() const { return m_xwaylandDisplay; }
    void stop();

    const DesktopKind& kind() const { return m_kind; }
    // The desktop's main process ("exited with status 1" once it has ended).
    bool running() { return m_processes.empty() || m_processes.front()->running(); }
    std::string log() const;

private:
    // The test's Xvfb (XServer), which the desktop runs on.
    bool startOwnXServer(std::string& error);
    bool startX11(std::string& error);
    bool startWayland(std::string& error);
    bool startNested(std::string& error);
    // Writes the helper a compositor starts once it runs, which tells the
    // test its displays (X, X authority, Wayland) in the file `announced`;
    // its path.
    std::string writeAnnouncer(const std::string& announced, bool asNobody);
    // Waits for the announcement; the X display, X authority and Wayland
    // display it gives.
    bool readAnnouncement(const std::string& announced, std::string& display, std::string& authority,
                          std::string& wayland, std::string& error);
    bool startProcess(const std::vector<std::string>& argv, const std::string& logName, std::string& error);
    bool waitForWindowManager(std::string& error);

    DesktopKind m_kind;
    std::string m_folder;
    RunMarker m_marker;
    std::vector<std::unique_ptr<ChildProcess>> m_processes;
    bool m_ownXServer = false;
    bool m_setAuthority = false;
    std::string m_userRuntime; // a compositor's runtime folder of its own, when it runs as another user
    std::string m_waylandDisplay;
    std::string m_xwaylandDisplay;
};

// Tests print a desktop by its name.
inline void PrintTo(const DesktopKind& kind, std::ostream* out) { *out << kind.name; }

// The desktops of the stage, in the order they run: those the program runs
// on as an X11 client, and the nested ones it runs on natively (at scale 1;
// ScaledNestedDesktop is the one at scale 2).
const std::vector<DesktopKind>& Desktops();
const std::vector<DesktopKind>& NestedDesktops();
DesktopKind ScaledNestedDesktop();
// Nested desktops where the program runs as an X11 client of the
// compositor's Xwayland (GDK_BACKEND=x11), as a player's X11-only build
// does on a Wayland session, with the test's input through the
// compositor's own seat.
const std::vector<DesktopKind>& XwaylandSeatDesktops();

} // namespace quarrow::test
