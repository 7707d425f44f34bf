// The fixture of the end-to-end tests: the real program (the launcher built
// for the test portal's loopback host, quarrow-launcher-e2e) on an X server
// of the test's own. Each test gets a fresh Xvfb (tests/gtk XServer), a
// compositing manager (xcompmgr) so that translucency shows as on a
// desktop, the test portal (tests/e2e/portal) on the launcher's port, and a
// folder of its own in the build tree for the launcher's home, the
// loader's and the browser's records, logs and screenshots. The launcher
// gets what a desktop session gives a program, a session bus and an
// accessibility bus of the test's own (SessionBus), and an isolated
// environment: its own HOME and XDG folders, $BROWSER set
// to a recorder script (xdg-open honours it), and the recording loader
// beside it as quilbyLoader.exe. TearDown ends whatever is still running,
// the buses included, and fails the test for any process of the run
// (RunMarker: the launcher, what it started, and the buses with what they
// started) that outlives it.
//
// Waiting is always for a condition with a deadline; input is real X input
// through the XTest extension (what xdotool sends too).
#pragma once

#include "ChildProcess.h"
#include "CompositingManager.h"
#include "Picture.h"
#include "PortalServer.h"
#include "RunMarker.h"
#include "ScreenProbe.h"
#include "SessionBus.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::test {

class ScopedEnvironment;

// A window on the screen as X sees it.
struct ScreenWindow {
    XWindow id = 0;
    RECT rect{};
    std::string title;
};

// What stands beside a copy of the program as its web-process extension.
enum class ExtensionFile { Present, Missing, Unloadable };

class RealLauncher : public ::testing::Test {
protected:
    static constexpr COLORREF kDesktop = RGB(58, 110, 165);
    // The test portal's start page is this colour wherever it shows no field.
    static constexpr Rgba kPageColour{240, 236, 220, 255};
    static constexpr RECT kPanel{353, 209, 353 + 650, 209 + 360};
    // Where the start page's account field lies in the page.
    static constexpr POINT kAccountField{160, 54};

    void SetUp() override;
    void TearDown() override;

    // How the launcher is started: which copy of the program, from which
    // working directory (empty: the test's), with standard input closed.
    struct Start {
        std::string program;
        std::string directory;
        bool closedInput = false;
        std::vector<std::pair<std::string, std::string>> variables; // set in its environment
        // A command that the program is run through (the program's path is
        // appended as its last argument); it must end by running the
        // program in its own place (exec), so that the process is the
        // program's.
        std::vector<std::string> wrapper;
    };
    // Starts the launcher and waits until both of its windows are on the
    // screen with the start page loaded (its script has reported) and drawn;
    // false (with the test failed) when that does not happen in time.
    bool startLauncher();
    bool startLauncher(const Start& how);
    // Starts the launcher and returns at once.
    bool startLauncherOnly(const Start& how);
    // Starts another launcher beside the first, in the same environment,
    // as `process`, logging to `log`, started as `how` says; returns at once.
    bool startAnotherLauncher(ChildProcess& process, const std::string& log);
    bool startAnotherLauncher(ChildProcess& process, const std::string& log, const Start& how);
    // A copy of the program in a folder of the test's own (<folder>/<name>/),
    // with its web engine module and the web-process extension beside it (or
    // a file of that name that no web process can load), and without the
    // loader; its path.
    std::string programCopy(const std::string& name, ExtensionFile extension);

    // Serves a copy of the test portal whose start page has `markup` put
    // before the first `place` in it ("</head>", "</body>"); a second call
    // changes the same copy.
    void serveStartPageWith(const std::string& place, const std::string& markup);
    // Serves the portal from `root` from now on.
    void restartPortal(const std::string& root = QUARROW_E2E_PORTAL_ROOT);

    // Waits for a message box of the launcher's with this caption and
    // clicks its rightmost button (OK of an MB_OK box) until it has gone.
    bool answerMessageBox(const std::string& caption);

    // Runs a command in the launcher's session (its buses, its home) and
    // returns what it wrote on its standard output once it has ended;
    // nothing when it failed or did not end within `timeoutMs`.
    std::optional<std::string> runInSession(const std::vector<std::string>& command, int timeoutMs = 30000);
    // The launcher's process id (0 when it does not run).
    pid_t launcherPid() const { return m_launcher.pid(); }

    bool waitUntil(const std::function<bool()>& done, int timeoutMs = 20000);
    bool launcherRunning() { return m_launcher.running(); }
    // "exited with status 0" and the like, once it has ended.
    std::string launcherEnding() const { return m_launcher.ending(); }
    bool waitForLauncherEnd(int timeoutMs = 20000);
    std::string launcherLog() const;

    // The launcher's mapped top-level windows, by title: "Quarrow" is the
    // background window, the overlay has no title, a message box has its
    // caption.
    std::vector<ScreenWindow> launcherWindows();
    std::optional<ScreenWindow> launcherWindow(const std::string& title);
    // The background window and the overlay; nothing unless both are there.
    // The overlay lies on the background's native window when the backend
    // shows the pair as one window, and has a window of its own otherwise.
    std::optional<ScreenWindow> background() { return launcherWindow("Quarrow"); }
    std::optional<ScreenWindow> overlay()
    {
        const std::optional<ScreenWindow> own = launcherWindow("");
        return own ? own : background();
    }
    // Every mapped override-redirect window on the screen (menus, tooltips).
    std::vector<XWindow> overrideRedirectWindows();

    // Real input at a point of the background window (window coordinates).
    void click(int x, int y, int button = 1);
    // Clicks into the start page's account field and waits until the page
    // says the field has the focus.
    bool focusAccountField();
    void typeText(const std::string& ascii);
    // Logs in through the start page as a user does: a click into the
    // account field, the name typed, then Return.
    bool logIn(const std::string& name);
    // A click at a point of the page, in the panel's coordinates.
    void clickPage(POINT p) { click(kPanel.left + p.x, kPanel.top + p.y); }

    // The launcher's rectangle as the screen shows it now, saved as
    // <name>.png in the test's folder.
    Picture screenshot(const std::string& name);

    // The program's artwork (res/images/<file>).
    Picture artwork(const std::string& file);

    std::string folder;        // the test's own, in the build tree
    std::string loaderRecord;  // where the recording loader writes
    std::string loaderHold;    // the loader waits until this file exists
    std::string browserRecord; // one address a line, written by $BROWSER
    std::string downloads;     // $XDG_DOWNLOAD_DIR, in the launcher's home
    std::string runtime;       // $XDG_RUNTIME_DIR, a short folder of the test's own in /tmp
    std::unique_ptr<ScreenProbe> probe;
    std::unique_ptr<PortalServer> portal;
    std::unique_ptr<RunMarker> marker;
    POINT origin{}; // the background window's top-left corner on screen

private:
    bool waitForStartPage();
    // What the launcher and the session's buses have in common: the run's
    // marker, the launcher's own home and XDG folders, no desktop's
    // variables, and the session bus (once there is one).
    void setSessionEnvironment(ScopedEnvironment& environment);
    bool startProcess(ChildProcess& process, const Start& how, const std::string& log);

    std::unique_ptr<CompositingManager> m_compositor;
    std::unique_ptr<SessionBus> m_bus;
    ChildProcess m_launcher;
};

} // namespace quarrow::test
