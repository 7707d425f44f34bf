#include "DesktopSession.h"

#include "ScopedEnvironment.h"
#include "ScreenProbe.h"
#include "XServer.h"

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace quarrow::test {

namespace fs = std::filesystem;

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// Whether a window manager has announced itself on the screen (the
// supporting window of the EWMH, which every manager here sets once it
// manages windows) and, where one is wanted, a compositing manager owns
// the screen's compositing selection.
bool managed(bool compositing)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XErrorHandler old = XSetErrorHandler(ignoreErrors);
    bool ok = false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False),
                           0, 1, False, AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data && count == 1 && format == 32) {
        const ::Window check = *reinterpret_cast<unsigned long*>(data);
        XWindowAttributes a{};
        ok = XGetWindowAttributes(display, check, &a) != 0;
    }
    if (data) XFree(data);
    if (ok && compositing) ok = XGetSelectionOwner(display, XInternAtom(display, "_NET_WM_CM_S0", False)) != None;
    XSync(display, False);
    XSetErrorHandler(old);
    XCloseDisplay(display);
    return ok;
}

} // namespace

const std::vector<DesktopKind>& Desktops()
{
    static const std::vector<DesktopKind> desktops{
        {"openbox_picom", false, true}, {"xfwm4", false, true},           {"kwin_x11", false, true},
        {"mutter_x11", false, true},    {"mutter_wayland", true, true}, {"weston", true, true},
        {"sway", true, true},
    };
    return desktops;
}

const std::vector<DesktopKind>& NestedDesktops()
{
    static const std::vector<DesktopKind> desktops{
        {"weston_native", true, true, true},
        {"sway_native", true, true, true},
        {"mutter_native", true, true, true},
        {"kwin_native", true, true, true},
    };
    return desktops;
}

DesktopKind ScaledNestedDesktop() { return {"weston_native_scale2", true, true, true, 2}; }

const std::vector<DesktopKind>& XwaylandSeatDesktops()
{
    static const std::vector<DesktopKind> desktops{
        {"mutter_xwayland_seat", true, true, true},
    };
    return desktops;
}

DesktopSession::DesktopSession(DesktopKind kind, std::string folder)
    : m_kind(kind), m_folder(std::move(folder)),
      m_marker("desktop-" + std::to_string(getpid()) + "-" + kind.name)
{
}

DesktopSession::~DesktopSession() { stop(); }

std::string DesktopSession::log() const
{
    std::string all;
    for (const auto& entry : fs::directory_iterator(m_folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("desktop-", 0) == 0 && entry.path().extension() == ".log") {
            all += "--- " + name + "\n" + readFile(entry.path().string());
        }
    }
    return all;
}

bool DesktopSession::startProcess(const std::vector<std::string>& argv, const std::string& logName,
                                  std::string& error)
{
    auto process = std::make_unique<ChildProcess>();
    ScopedEnvironment environment;
    environment.set(RunMarker::kVariable, m_marker.token());
    if (!process->start(argv, m_folder + "/desktop-" + logName + ".log", -1, error)) {
        error = m_kind.name + std::string(": ") + error + " (scripts/setup installs the desktops)";
        return false;
    }
    m_processes.push_back(std::move(process));
    return true;
}

bool DesktopSession::waitForWindowManager(std::string& error)
{
    // A Wayland compositor composes the screen itself; its Xwayland has no
    // compositing manager of its own.
    const bool selection = m_kind.compositing && !m_kind.wayland;
    if (waitFor([&] { return !running() || managed(selection); }, 60000) && running()) return true;
    error = std::string(m_kind.name) + (running() ? " did not manage the screen within 60 s"
                                                  : " ended while starting: " + m_processes.front()->ending()) +
            ":\n" + log();
    return false;
}

bool DesktopSession::start(std::string& error)
{
    if (m_kind.nested) return startNested(error);
    return m_kind.wayland ? startWayland(error) : startX11(error);
}

bool DesktopSession::startOwnXServer(std::string& error)
{
    XServer& server = XServer::instance();
    const int scale = m_kind.outputScale;
    if (!server.start(scale == 1 ? XServer::kWidth : 1280 * scale, scale == 1 ? XServer::kHeight : 720 * scale)) {
        error = server.error();
        return false;
    }
    m_ownXServer = true;
    return true;
}

bool DesktopSession::startX11(std::string& error)
{
    if (!startOwnXServer(error)) return false;
    const std::string name = m_kind.name;
    bool ok = false;
    if (name == "openbox_picom") {
        // openbox composes nothing itself; picom is the compositing manager
        // that openbox users run beside it.
        ok = startProcess({"openbox", "--sm-disable"}, "openbox", error) &&
             startProcess({"picom", "--backend", "xrender", "--no-fading-openclose"}, "picom", error);
    } else if (name == "xfwm4") {
        ok = startProcess({"xfwm4", "--compositor=on", "--sm-client-disable"}, "xfwm4", error);
    } else if (name == "kwin_x11") {
        // KWin's key bindings (Alt+F4 among them) are kept by the global
        // shortcut service of a Plasma session, which KWin registers them
        // with; without it KWin binds no key.
        ok = startProcess({"kglobalaccel5"}, "kglobalaccel", error) && startProcess({"kwin_x11"}, "kwin_x11", error);
    } else if (name == "mutter_x11") {
        ok = startProcess({"mutter", "--x11", "--sm-disable"}, "mutter", error);
    } else {
        error = "no such X11 desktop: " + name;
    }
    return ok && waitForWindowManager(error);
}

bool DesktopSession::startWayland(std::string& error)
{
    // A compositor tells its clients its X display in their environment
    // only: this helper, started by the compositor once it runs, writes it
    // down for the test and then waits to be ended.
    //
    // sway refuses to run as root; where the tests run as root it runs as
    // the unprivileged user nobody, in a runtime folder of that user's, and
    // its Xwayland admits the tests' user once the helper has let it in.
    const std::string name = m_kind.name;
    const bool asNobody = name == "sway" && geteuid() == 0;
    std::string folder = m_folder;
    if (asNobody) {
        std::string runtime = "/tmp/quarrow-sway-XXXXXX";
        if (!mkdtemp(runtime.data()) || chown(runtime.c_str(), 65534, 65534) != 0) {
            error = "cannot make a runtime folder for sway";
            return false;
        }
        m_userRuntime = folder = runtime;
    }
    const std::string announced = folder + "/desktop-display";
    const std::string announcer = writeAnnouncer(announced, asNobody);

    bool ok = false;
    if (name == "mutter_wayland") {
        ok = startProcess({"mutter", "--wayland", "--headless", "--virtual-monitor", "1920x1080", "--sm-disable",
                           "--", announcer},
                          "mutter", error);
    } else if (name == "weston") {
        const std::string ini = m_folder + "/desktop-weston.ini";
        std::ofstream(ini) << "[core]\nidle-time=0\n[autolaunch]\npath=" << announcer << "\n";
        ok = startProcess({"weston", "--backend=headless-backend.so", "--use-pixman", "--xwayland", "--width=1920",
                           "--height=1080", "--idle-time=0", "--config=" + ini},
                          "weston", error);
    } else if (name == "sway") {
        const std::string config = m_folder + "/desktop-sway.config";
        std::ofstream(config) << "output HEADLESS-1 resolution 1920x1080 position 0 0\n"
                                 "xwayland enable\n"
                                 "exec "
                              << announcer << "\n";
        ScopedEnvironment environment;
        environment.set("WLR_BACKENDS", "headless");
        environment.set("WLR_LIBINPUT_NO_DEVICES", "1");
        environment.set("WLR_RENDERER", "pixman");
        std::vector<std::string> command{"sway", "--config", config};
        if (asNobody) {
            environment.set("XDG_RUNTIME_DIR", folder);
            environment.set("HOME", folder);
            command.insert(command.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        }
        ok = startProcess(command, "sway", error);
    } else {
        error = "no such Wayland desktop: " + name;
    }
    if (!ok) return false;
    std::string display, authority, wayland;
    if (!readAnnouncement(announced, display, authority, wayland, error)) return false;
    setenv("DISPLAY", display.c_str(), 1);
    if (!authority.empty()) {
        setenv("XAUTHORITY", authority.c_str(), 1);
        m_setAuthority = true;
    }
    return waitForWindowManager(error);
}

std::string DesktopSession::writeAnnouncer(const std::string& announced, bool asNobody)
{
    const std::string announcer = m_folder + "/desktop-announce";
    fs::remove(announced);
    std::ofstream script(announcer);
    script << "#!/bin/sh\n";
    if (asNobody) script << "'" << QUARROW_DESKTOP_GRANT_X_ACCESS << "' root || exit 1\n";
    script << "printf '%s\\n%s\\n%s\\n' \"$DISPLAY\" \"$XAUTHORITY\" \"$WAYLAND_DISPLAY\" > '" << announced
           << ".part' && mv '" << announced << ".part' '" << announced << "'\nexec sleep 100000\n";
    script.close();
    fs::permissions(announcer, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
    return announcer;
}

bool DesktopSession::readAnnouncement(const std::string& announced, std::string& display, std::string& authority,
                                      std::string& wayland, std::string& error)
{
    const std::string name = m_kind.name;
    if (!waitFor([&] { return !running() || fs::exists(announced); }, 60000) || !running()) {
        error = name + (running() ? " did not start its Xwayland within 60 s" : " ended while starting") + ":\n" +
                log();
        return false;
    }
    // The display, then the X authority file where the compositor gives
    // its Xwayland one (mutter does), then the Wayland display.
    std::istringstream lines(readFile(announced));
    std::getline(lines, display);
    std::getline(lines, authority);
    std::getline(lines, wayland);
    if (display.empty()) {
        error = name + " gave its clients no X display (no Xwayland):\n" + log();
        return false;
    }
    return true;
}

bool DesktopSession::startNested(std::string& error)
{
    if (!startOwnXServer(error)) return false;
    const std::string outer = XServer::instance().display();
    // The compositor's sockets go in a runtime folder of its own, short
    // enough for a socket's path; sway runs as nobody where the tests run
    // as root (it refuses root), and owns the folder then.
    const std::string name = m_kind.name;
    const bool asNobody = name == "sway_native" && geteuid() == 0;
    std::string runtime = "/tmp/quarrow-nested-XXXXXX";
    if (!mkdtemp(runtime.data()) || (asNobody && chown(runtime.c_str(), 65534, 65534) != 0)) {
        error = "cannot make a runtime folder for " + name;
        return false;
    }
    m_userRuntime = runtime;
    const std::string announced = runtime + "/desktop-display";
    const std::string announcer = writeAnnouncer(announced, asNobody);
    const std::string socket = "wayland-quarrow";

    ScopedEnvironment environment;
    environment.set("DISPLAY", outer);
    environment.set("XDG_RUNTIME_DIR", runtime);
    environment.unset("WAYLAND_DISPLAY");
    bool ok = false;
    const int scale = m_kind.outputScale;
    if (scale != 1 && name != "weston_native_scale2") {
        error = name + " runs at scale 1 only";
        return false;
    }
    if (name == "weston_native" || name == "weston_native_scale2") {
        const std::string ini = m_folder + "/desktop-weston.ini";
        std::ofstream(ini) << "[core]\nidle-time=0\n[shell]\nbackground-color=0xff3a6ea5\npanel-position=none\n"
                              "[autolaunch]\npath="
                           << announcer << "\n";
        // weston's X11 backend takes the output's size in logical pixels.
        ok = startProcess({"weston", "--backend=x11-backend.so", "--use-pixman", "--xwayland",
                           "--width=" + std::to_string(scale == 1 ? 1920 : 1280),
                           "--height=" + std::to_string(scale == 1 ? 1080 : 720), "--scale=" + std::to_string(scale),
                           "--idle-time=0", "--socket=" + socket, "--config=" + ini},
                          "weston", error);
    } else if (name == "sway_native") {
        const std::string config = m_folder + "/desktop-sway.config";
        std::ofstream(config) << "output X11-1 mode 1920x1080 position 0 0 bg #3a6ea5 solid_color\n"
                                 "xwayland enable\n"
                                 "exec "
                              << announcer << "\n";
        environment.set("WLR_BACKENDS", "x11");
        environment.set("WLR_X11_OUTPUTS", "1");
        environment.set("WLR_RENDERER", "pixman");
        environment.set("WAYLAND_DISPLAY", socket); // where sway's socket goes
        std::vector<std::string> command{"sway", "--config", config};
        if (asNobody) {
            environment.set("HOME", runtime);
            command.insert(command.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        }
        ok = startProcess(command, "sway", error);
    } else if (name == "mutter_native" || name == "mutter_xwayland_seat") {
        environment.set("MUTTER_DEBUG_DUMMY_MODE_SPECS", "1920x1080");
        ok = startProcess({"mutter", "--nested", "--wayland", "--sm-disable", "--wayland-display=" + socket, "--",
                           announcer},
                          "mutter", error);
    } else if (name == "kwin_native") {
        ok = startProcess({"kwin_wayland", "--x11-display", outer, "--xwayland", "--socket", socket, "--width", "1920",
                           "--height", "1080", announcer},
                          "kwin", error);
    } else {
        error = "no such nested desktop: " + name;
    }
    if (!ok) return false;
    std::string display, authority, wayland;
    if (!readAnnouncement(announced, display, authority, wayland, error)) return false;
    m_xwaylandDisplay = display;
    m_waylandDisplay = wayland;
    if (m_waylandDisplay.empty()) {
        error = name + " gave its clients no Wayland display:\n" + log();
        return false;
    }
    if (!authority.empty()) {
        setenv("XAUTHORITY", authority.c_str(), 1);
        m_setAuthority = true;
    }
    return true;
}

void DesktopSession::stop()
{
    for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it) (*it)->stop();
    m_processes.clear();
    // What the desktop started itself (Xwayland, the announcing helper, a
    // compositor's own helpers) and has not ended with it: this session's
    // processes, ended by their ids at once (the announcing helper sleeps
    // until it is told, and waiting for it would only cost time).
    std::vector<MarkedProcess> left = m_marker.processes();
    for (const MarkedProcess& p : left) kill(p.pid, SIGTERM);
    if (!left.empty() && !waitFor([&] { return (left = m_marker.processes()).empty(); }, 3000)) {
        for (const MarkedProcess& p : left) kill(p.pid, SIGKILL);
    }
    if (m_setAuthority) {
        unsetenv("XAUTHORITY");
        m_setAuthority = false;
    }
    if (!m_userRuntime.empty()) {
        std::error_code ignored;
        fs::remove_all(m_userRuntime, ignored);
        m_userRuntime.clear();
    }
    if (m_ownXServer) {
        XServer::instance().stop();
        m_ownXServer = false;
    }
}

} // namespace quarrow::test
