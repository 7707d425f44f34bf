// A real desktop for a test of the real program: an X server with a window
// manager from the distribution on it, or a Wayland compositor running
// headless with its Xwayland. The program is an X11 client, so on a Wayland
// compositor it runs under Xwayland, and the test's input (XTest) goes into
// Xwayland, which reaches X clients only: that is all the launcher is.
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
    // program's environment, so that the program started next finds it. False with `error` set when it does not come up.
    bool start(std::string& error);
    void stop();

    const DesktopKind& kind() const { return m_kind; }
    // The desktop's main process ("exited with status 1" once it has ended).
    bool running() { return m_processes.empty() || m_processes.front()->running(); }
    std::string log() const;

private:
    bool startX11(std::string& error);
    bool startWayland(std::string& error);
    bool startProcess(const std::vector<std::string>& argv, const std::string& logName, std::string& error);
    bool waitForWindowManager(std::string& error);

    DesktopKind m_kind;
    std::string m_folder;
    RunMarker m_marker;
    std::vector<std::unique_ptr<ChildProcess>> m_processes;
    bool m_ownXServer = false;
    bool m_setAuthority = false;
    std::string m_userRuntime; // a compositor's runtime folder of its own, when it runs as another user
};

// Tests print a desktop by its name.
inline void PrintTo(const DesktopKind& kind, std::ostream* out) { *out << kind.name; }

// The desktops of the stage, in the order they run.
const std::vector<DesktopKind>& Desktops();

} // namespace quarrow::test
