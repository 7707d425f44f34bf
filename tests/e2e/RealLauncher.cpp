/*
 * Implements the end-to-end fixture. SetUp builds a fresh folder for the test, a recorder script
 * that stands as the browser, the X server, the screen probe, the compositor, a short runtime
 * folder, the session bus and the portal, in that order. TearDown stops the launcher and the
 * buses, waits for the run's marked processes to end, and then takes down the portal, the runtime
 * folder, the compositor, the probe and the X server. Launchers start through startProcess inside
 * a scoped environment that carries the session variables and the record paths. Every wait polls a
 * condition every 20 ms until a deadline.
 */
#include "RealLauncher.h"

#include "ScopedEnvironment.h"
#include "XServer.h"

#include "host/SystemMetrics.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/Files.h"

namespace quarrow::test {

namespace fs = std::filesystem;

namespace {

// A window that is gone by now must not end the test program.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

} // namespace

void RealLauncher::SetUp()
{
    // The folder is named after the current test so that each test's records, logs and screenshots
    // stay apart. It is emptied first so that files from an earlier run cannot pass for this
    // run's.
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    folder = std::string(QUARROW_TEST_OUTPUT_DIR) + "/" + name;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder + "/home");
    downloads = folder + "/home/Downloads";
    fs::create_directories(downloads);
    // xdg-open splits $BROWSER at ':' and would read a '%' as a format.
    ASSERT_EQ(std::string::npos, folder.find_first_of(":%")) << "the build folder's path must not contain ':' or '%'";
    loaderRecord = folder + "/loader-record";
    loaderHold = folder + "/loader-release";
    browserRecord = folder + "/browser-record";
    // The token joins the test program's pid with the test name. Passed into the session
    // environment, it marks this run's processes for TearDown to find.
    marker = std::make_unique<RunMarker>(std::to_string(getpid()) + "-" + name);

    // The user's browser, as xdg-open finds it in $BROWSER.
    const std::string browser = folder + "/browser";
    // The script appends its first argument as a line to browserRecord, so each address the
    // launcher opens becomes one line.
    std::ofstream(browser) << "#!/bin/sh\n"
                              "# Stands for the user's browser: records the address it is asked to open.\n"
                              "printf '%s\\n' \"$1\" >> '"
                           << browserRecord << "'\n";
    // owner_all includes the execute bit, without which xdg-open could not run the script.
    fs::permissions(browser, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);

    XServer& server = XServer::instance();
    ASSERT_TRUE(server.start()) << server.error();
    probe = std::make_unique<ScreenProbe>();
    ASSERT_TRUE(probe->connected()) << "cannot connect to " << server.display();
    probe->setDesktopColour(kDesktop);
    m_compositor = std::make_unique<CompositingManager>(*probe);
    std::string error;
    ASSERT_TRUE(m_compositor->start(error)) << error;
    // A runtime folder as short as a desktop's (/run/user/<uid>): the
    // sockets that WebKit's sandbox makes in it must fit a socket's path.
    std::string runtimeTemplate = "/tmp/quarrow-e2e-XXXXXX";
    // mkdtemp fills in the XXXXXX in place, so runtimeTemplate then holds the name of the folder
    // it created.
    ASSERT_NE(nullptr, mkdtemp(runtimeTemplate.data()));
    runtime = runtimeTemplate;
    {
        // The bus starts inside this scope so that it inherits the session variables. m_bus is
        // still null here, so no bus address is set yet.
        ScopedEnvironment environment;
        setSessionEnvironment(environment);
        m_bus = std::make_unique<SessionBus>();
        ASSERT_TRUE(m_bus->start(folder, error)) << error;
    }
    portal = std::make_unique<PortalServer>(folder);
    ASSERT_TRUE(portal->start(QUARROW_E2E_PORTAL_ROOT, QUARROW_E2E_PORT, error)) << error;
    // The pointer rests away from where the launcher will be.
    probe->moveTo(5, 5);
    probe->sync();
}

void RealLauncher::setSessionEnvironment(ScopedEnvironment& environment)
{
    // m_bus.get() is null until SetUp has created the bus.
    SetSessionEnvironment(environment, folder, runtime, marker->token(), m_bus.get());
}

void RealLauncher::TearDown()
{
    // The launcher is stopped before the buses, so the launcher no longer runs when its buses end.
    m_launcher.stop();
    // The buses are the session's, not the program's: the harness ends
    // them, and whatever they started must go with them.
    m_bus.reset();
    if (marker) {
        // WebKit's processes end once the launcher has gone, the loader and
        // the browser once they have recorded; a loader that is held waits
        // for its release.
        std::ofstream(loaderHold).put('\n');
        std::vector<MarkedProcess> left;
        // Waits up to 10 s for every marked process to end; any survivor fails the test and is
        // killed so that it cannot reach the next test.
        waitUntil([&] {
            left = marker->processes();
            return left.empty();
        }, 10000);
        for (const MarkedProcess& p : left) {
            ADD_FAILURE() << "process " << p.pid << " (" << p.exe << ": " << p.command << ") outlived the run";
            kill(p.pid, SIGKILL);
        }
    }
    // SetUp may have stopped at an assertion before the portal or the runtime folder existed,
    // hence the checks.
    if (portal) portal->stop();
    if (!runtime.empty()) {
        std::error_code ignored;
        fs::remove_all(runtime, ignored);
    }
    m_compositor.reset();
    probe.reset();
    // The X server stops last, after the compositor and the probe that use its display.
    XServer::instance().stop();
}

bool RealLauncher::waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    // done is tested before the deadline, so a condition that already holds returns true even with
    // a zero timeout.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string RealLauncher::programCopy(const std::string& name, ExtensionFile extension)
{
    const fs::path program(QUARROW_E2E_LAUNCHER);
    const fs::path dir = fs::path(folder) / name;
    fs::create_directories(dir);
    // The launcher is copied into <folder>/<name>/, and a repeat call overwrites the earlier copy.
    fs::copy_file(program, dir / program.filename(), fs::copy_options::overwrite_existing);
    // The web engine module the program loads once its windows show.
    const fs::path engine = program.parent_path() / "quarrow-webkit.so";
    // The engine module is copied only when it sits beside the built program.
    if (fs::exists(engine)) fs::copy_file(engine, dir / engine.filename(), fs::copy_options::overwrite_existing);
    const fs::path webext = program.parent_path() / "web-extension" / "quarrow-webext.so";
    fs::create_directories(dir / "web-extension");
    switch (extension) {
    case ExtensionFile::Present:
        fs::copy_file(webext, dir / "web-extension" / "quarrow-webext.so", fs::copy_options::overwrite_existing);
        break;
    // Missing leaves the web-extension folder empty.
    case ExtensionFile::Missing:
        break;
    case ExtensionFile::Unloadable:
        // A text file under the library's name makes loading the extension fail.
        std::ofstream(dir / "web-extension" / "quarrow-webext.so") << "not a shared object\n";
        break;
    }
    return (dir / program.filename()).string();
}

bool RealLauncher::answerMessageBox(const std::string& caption)
{
    std::optional<ScreenWindow> box;
    // Waits up to 30 s for the box to appear at all.
    if (!waitUntil([&] { return (box = launcherWindow(caption)).has_value(); }, 30000)) return false;
    // The desktop's own message dialog takes the keyboard once it is on the
    // screen; Return presses its default button. The key is pressed again
    // until the box has gone, in case it came before the dialog had the
    // keyboard.
    for (int attempt = 0; attempt < 10; ++attempt) {
        // A box that has already gone counts as answered.
        if (!(box = launcherWindow(caption))) return true;
        // Return is tapped even if the box has not taken the focus within 2 s; a later attempt
        // covers a lost key. Ten attempts of up to about 4 s each bound the whole loop.
        waitUntil([&] { return probe->inputFocus() == box->id; }, 2000);
        probe->tap(XK_Return);
        probe->sync();
        if (waitUntil([&] { return !launcherWindow(caption).has_value(); }, 2000)) return true;
    }
    return false;
}

bool RealLauncher::startLauncher() { return startLauncher(Start{}); }

bool RealLauncher::startLauncher(const Start& how)
{
    if (!startLauncherOnly(how)) return false;
    return waitForStartPage();
}

bool RealLauncher::startLauncherOnly(const Start& how) { return startProcess(m_launcher, how, folder + "/launcher.log"); }

bool RealLauncher::startAnotherLauncher(ChildProcess& process, const std::string& log)
{
    return startProcess(process, Start{}, log);
}

bool RealLauncher::startAnotherLauncher(ChildProcess& process, const std::string& log, const Start& how)
{
    return startProcess(process, how, log);
}

bool RealLauncher::startProcess(ChildProcess& process, const Start& how, const std::string& log)
{
    {
        ScopedEnvironment environment;
        setSessionEnvironment(environment);
        environment.set("XDG_DOWNLOAD_DIR", downloads);
        environment.set("BROWSER", folder + "/browser");
        environment.set("QUARROW_RECORD_FILE", loaderRecord);
        environment.set("QUARROW_RECORD_HOLD", loaderHold);
        // Variables from `how` are set after the fixed ones, so they can override them.
        for (const auto& [name, value] : how.variables) environment.set(name.c_str(), value);
        std::string error;
        process.setDirectory(how.directory);
        process.setStandardInputClosed(how.closedInput);
        const std::string program = how.program.empty() ? std::string(QUARROW_E2E_LAUNCHER) : how.program;
        // The wrapper's words come first and the program's path last, matching what Start::wrapper
        // expects.
        std::vector<std::string> command = how.wrapper;
        command.push_back(program);
        if (!process.start(command, log, -1, error)) {
            ADD_FAILURE() << error;
            return false;
        }
    }
    return true;
}

std::optional<std::string> RealLauncher::runInSession(const std::vector<std::string>& command, int timeoutMs)
{
    // The counter is static, so it is shared by every test in the program and gives each call's
    // output file a distinct name.
    static int runs = 0;
    const std::string output = folder + "/session-command-" + std::to_string(++runs) + ".out";
    return RunInSession(command, output, [&](ScopedEnvironment& environment) { setSessionEnvironment(environment); },
                        timeoutMs);
}

bool RealLauncher::waitForStartPage()
{
    const bool up = waitUntil([&] {
        // A launcher that has ended stops the wait at once; the check below tells that case apart
        // from success.
        if (!m_launcher.running()) return true;
        const auto back = background();
        // Ready needs both windows plus at least one report under that name from the start page.
        if (!back || !overlay() || portal->reports("xxyyzz").empty()) return false;
        // origin follows the background window on each poll, so later clicks and screenshots use
        // its final position.
        origin = POINT{back->rect.left, back->rect.top};
        // Drawn: the page's colour in the panel.
        const COLORREF c = probe->pixel(origin.x + kPanel.right - 10, origin.y + kPanel.bottom - 10);
        return c == RGB(kPageColour.r, kPageColour.g, kPageColour.b);
    }, 60000);
    // This is checked before `up` because an ended launcher also makes the wait return true.
    if (!m_launcher.running()) {
        ADD_FAILURE() << "the launcher " << m_launcher.ending() << " while starting:\n" << launcherLog();
        return false;
    }
    if (!up) {
        ADD_FAILURE() << "the launcher did not show its windows with the start page within 60 s (windows: "
                      << launcherWindows().size() << ", page reports: " << portal->reports("xxyyzz").size()
                      << "):\n"
                      << launcherLog();
        return false;
    }
    return true;
}

bool RealLauncher::waitForLauncherEnd(int timeoutMs)
{
    return waitUntil([&] { return !m_launcher.running(); }, timeoutMs);
}

std::string RealLauncher::launcherLog() const { return ReadFile(folder + "/launcher.log"); }

std::vector<ScreenWindow> RealLauncher::launcherWindows()
{
    std::vector<ScreenWindow> windows;
    // A pid of 0 or less means no launcher is running, so there are no windows.
    const pid_t pid = m_launcher.pid();
    if (pid <= 0) return windows;
    Display* display = probe->display();
    // A window can vanish between XQueryTree and the property reads. The XSync before the old
    // handler returns makes errors from those requests reach the ignoring handler.
    XErrorHandler old = XSetErrorHandler(ignoreErrors);
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, probe->root(), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            const std::vector<long> owner = probe->longProperty(children[i], "_NET_WM_PID");
            // Keeps top-level windows whose _NET_WM_PID holds exactly one value equal to the
            // launcher's pid and that are viewable.
            if (owner.size() != 1 || owner[0] != pid || probe->mapState(children[i]) != IsViewable) continue;
            const auto rect = probe->geometry(children[i]);
            if (!rect) continue;
            windows.push_back(ScreenWindow{children[i], *rect, probe->textProperty(children[i], "_NET_WM_NAME")});
        }
        if (children) XFree(children);
    }
    XSync(display, False);
    XSetErrorHandler(old);
    return windows;
}

std::optional<ScreenWindow> RealLauncher::launcherWindow(const std::string& title)
{
    for (const ScreenWindow& w : launcherWindows()) {
        // Returns the first exact title match; "" finds the untitled overlay.
        if (w.title == title) return w;
    }
    return std::nullopt;
}

std::vector<XWindow> RealLauncher::overrideRedirectWindows()
{
    std::vector<XWindow> windows;
    Display* display = probe->display();
    XErrorHandler old = XSetErrorHandler(ignoreErrors);
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, probe->root(), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a{};
            // Keeps the viewable override-redirect children of the root, whoever owns them.
            if (XGetWindowAttributes(display, children[i], &a) && a.override_redirect && a.map_state == IsViewable) {
                windows.push_back(children[i]);
            }
        }
        if (children) XFree(children);
    }
    XSync(display, False);
    XSetErrorHandler(old);
    return windows;
}

void RealLauncher::click(int x, int y, int button)
{
    // Coordinates are relative to origin, which only waitForStartPage sets; before it runs, origin
    // is (0, 0).
    probe->click(origin.x + x, origin.y + y, button);
    probe->sync();
}

void RealLauncher::serveStartPageWith(const std::string& place, const std::string& markup)
{
    const std::string root = folder + "/portal";
    // The portal is copied only on the first call, so later calls edit the same copy.
    if (!fs::exists(root)) fs::copy(QUARROW_E2E_PORTAL_ROOT, root, fs::copy_options::recursive);
    const std::string index = root + "/games/vadmo/dlq/index.html";
    std::string page = ReadFile(index);
    page.insert(page.find(place), markup);
    std::ofstream(index, std::ios::trunc) << page;
    restartPortal(root);
}

void RealLauncher::restartPortal(const std::string& root)
{
    portal->stop();
    // The server writes its port file once it listens again.
    fs::remove(folder + "/portal.port");
    std::string error;
    ASSERT_TRUE(portal->start(root, QUARROW_E2E_PORT, error)) << error;
}

bool RealLauncher::focusAccountField()
{
    click(kPanel.left + kAccountField.x, kPanel.top + kAccountField.y);
    const auto focused = [&] {
        const std::vector<std::string> fields = portal->reports("focus");
        // The field counts as focused only when the latest focus report is "userid", so an earlier
        // report does not satisfy the wait.
        return !fields.empty() && fields.back() == "userid";
    };
    if (waitUntil(focused)) return true;
    ADD_FAILURE() << "the account field did not take the focus";
    return false;
}

bool RealLauncher::logIn(const std::string& name)
{
    if (!focusAccountField()) return false;
    typeText(name);
    probe->tap(XK_Return);
    probe->sync();
    return true;
}

void RealLauncher::typeText(const std::string& ascii)
{
    // Printable ASCII keysyms are the characters' own codes; the tests type
    // lower-case letters, digits and spaces, which need no shift.
    for (char c : ascii) probe->tap(static_cast<unsigned char>(c));
    // The sync flushes the taps to the X server before returning.
    probe->sync();
}

Picture RealLauncher::screenshot(const std::string& name)
{
    std::string error;
    // Captures a 1044 x 616 rectangle starting at the background window's origin.
    Picture shot = Picture::fromScreen(probe->display(), origin.x, origin.y, 1044, 616, error);
    EXPECT_FALSE(shot.empty()) << error;
    if (!shot.empty()) {
        // The picture is returned even when empty, so the caller's comparison fails as well as the
        // expectation.
        EXPECT_TRUE(shot.savePng(folder + "/" + name + ".png", error)) << error;
    }
    return shot;
}

Picture RealLauncher::artwork(const std::string& file)
{
    std::string error;
    // A failed load is reported through EXPECT and the empty picture is still returned.
    Picture picture = Picture::fromPng(std::string(QUARROW_E2E_IMAGES) + "/" + file, error);
    EXPECT_FALSE(picture.empty()) << error;
    return picture;
}

} // namespace quarrow::test
