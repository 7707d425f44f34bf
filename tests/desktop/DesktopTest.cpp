// The real program on real desktops: the X11 window managers and the
// Wayland compositors that players run, each as its own case. On each, one
// run of the launcher goes through what a player does with the window pair
// (it shows, a click on the artwork, a drag, minimise and restore, typing
// at once, the desktop's close request and the close box), a second run
// hands a login off to the loader, and a third is closed by the desktop
// after a click on the artwork. Input goes through the desktop's own X server (XTest), which on a
// Wayland compositor is its Xwayland; window state is read back from X
// (EWMH properties, geometry, stacking) and, where the X server holds the
// screen's pixels (the X11 desktops), from the screen.
//
// What a desktop is known not to get right yet stands in one table,
// kKnownFailures, each entry with its reason: such a check still runs and
// says what it saw, but does not fail the case; a known failure that now
// holds says so, so that its entry can go.
#include "DesktopSession.h"
#include "Picture.h"
#include "PortalServer.h"
#include "RunMarker.h"
#include "ScopedEnvironment.h"
#include "ScreenProbe.h"
#include "SessionBus.h"
#include "support/LoaderRecord.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace quarrow::test {
namespace {

namespace fs = std::filesystem;

enum class Check {
    Shows,
    ClickOnArtwork,
    Drag,
    MinimiseRestore,
    TypingAtStart,
    BackFromAnotherWindow,
    CloseConfirmed,
    HandOff,
    TabAndNames,
    NoXConnection,
    DesktopCloseAsks,
    DesktopCloseAfterArtwork,
    CloseAsksAfterDrag,
    FirstClickOnClose
};

const char* describe(Check c)
{
    switch (c) {
    case Check::Shows: return "the pair shows: undecorated, translucent, centred, overlay on its background";
    case Check::ClickOnArtwork: return "after a click on the artwork the overlay stays above its background";
    case Check::Drag: return "a drag on the artwork moves both windows";
    case Check::MinimiseRestore:
        return "minimise leaves nothing on screen; restore brings both back, overlay on top, the page with the keyboard";
    case Check::TypingAtStart: return "typing right after start reaches the page";
    case Check::BackFromAnotherWindow:
        return "after another program's window had the keyboard, activating the pair (as Alt+Tab does) gives the page "
               "the keyboard again";
    case Check::CloseConfirmed: return "the close button asks, and OK ends the program";
    case Check::HandOff: return "a login typed into the page starts the loader and ends the launcher";
    case Check::TabAndNames:
        return "a screen reader sees the six buttons by name, and Tab alone reaches the close button";
    case Check::NoXConnection: return "no process of the launcher's has an X connection";
    case Check::DesktopCloseAsks:
        return "the desktop's close (Alt+F4) with the page focused asks, and Cancel keeps the program";
    case Check::DesktopCloseAfterArtwork:
        return "the desktop's close (Alt+F4) after a click on the artwork ends the program without asking";
    case Check::CloseAsksAfterDrag:
        return "after a drag, carried out by the desktop or not, the close button where the pair shows asks";
    case Check::FirstClickOnClose:
        return "a player's first click on the close button (aimed, held a moment) asks, also when the compositor's "
               "focus for the click comes after the press; OK ends the program";
    }
    return "?";
}

// What does not hold yet, desktop by desktop, and why. A check listed here
// runs and reports, but does not fail its case.
struct KnownFailure {
    const char* desktop;
    Check check;
    const char* why;
};
const KnownFailure kKnownFailures[] = {
    // weston places X11 windows itself, each in a frame window with its
    // theme's margin around it, never minimises one, and (headless here)
    // gives no X window the keyboard. The program follows its placement;
    // a minimise weston never confirms counts as undone a second later, so
    // the pair goes on taking clicks.
    {"weston", Check::Shows, "weston places and frames X11 windows itself"},
    {"weston", Check::TypingAtStart, "weston gives no X window the keyboard at start (X input focus PointerRoot)"},
    {"weston", Check::MinimiseRestore, "weston does not minimise X11 windows: the pair stays on the screen"},
    // On a compositor that places windows itself a window move is handed
    // to the compositor and follows the compositor's own seat, which the
    // tests' XTest input into Xwayland does not reach.
    {"weston", Check::Drag, "the compositor's move follows its own seat, which XTest into Xwayland does not drive"},
    // Under Xwayland every move goes to the compositor (a move the program
    // runs itself ends off the pointer, which Xwayland reports from where
    // the compositor last showed the moving window), mutter's too. That
    // this one fails is acceptable only because mutter_xwayland_seat drives
    // the same desktop through mutter's own seat, as a player does, and
    // its drag must hold.
    {"mutter_wayland", Check::Drag, "the compositor's move follows its own seat, which XTest into Xwayland does not drive"},
    // sway maps an X window where it asks to be, but ignores the places a
    // mapped one asks for; the window system runs the move itself (plain
    // moves), and follows the window back to where it stayed
    // (CloseAsksAfterDrag).
    {"sway", Check::Drag, "sway keeps an X window where it placed it and ignores the moves it asks for"},
    {"weston", Check::BackFromAnotherWindow, "weston gives no X window the keyboard (X input focus PointerRoot)"},
    // sway answers a request to activate a window by marking it urgent
    // (its focus_on_window_activation default); only the user's own keys
    // and clicks on its seat move the focus.
    {"sway", Check::BackFromAnotherWindow, "sway marks a window asking to be activated urgent instead of focusing it"},
    // sway, a tiling compositor, has no minimised state.
    {"sway", Check::MinimiseRestore, "sway has no minimised state: the window stays on its workspace"},
    // Natively, too: sway ignores xdg_toplevel.set_minimized (the pair stays
    // on the screen and active, and stays usable: the check says so).
    {"sway_native", Check::MinimiseRestore, "sway has no minimised state: the window stays on its workspace"},
    // The close request of these compositors comes only from their own key
    // bindings and task lists, which follow their own seat (that XTest into
    // Xwayland does not drive); their X window managers take no
    // _NET_CLOSE_WINDOW from a pager.
    {"weston", Check::DesktopCloseAsks, "weston's X window manager takes no _NET_CLOSE_WINDOW; its keys follow its seat"},
    {"weston", Check::DesktopCloseAfterArtwork, "weston's X window manager takes no _NET_CLOSE_WINDOW; its keys follow its seat"},
    {"sway", Check::DesktopCloseAsks, "sway's X window manager takes no _NET_CLOSE_WINDOW; its keys follow its seat"},
    {"sway", Check::DesktopCloseAfterArtwork, "sway's X window manager takes no _NET_CLOSE_WINDOW; its keys follow its seat"},
};

const KnownFailure* known(const std::string& desktop, Check check)
{
    for (const KnownFailure& k : kKnownFailures) {
        if (desktop == k.desktop && check == k.check) return &k;
    }
    return nullptr;
}

struct Shown {
    XWindow id = 0;
    RECT rect{};
    std::string title;
};

int ignoreErrors(Display*, XErrorEvent*) { return 0; }

bool same(const RECT& a, const RECT& b, int slack = 0)
{
    return std::abs(a.left - b.left) <= slack && std::abs(a.top - b.top) <= slack &&
           std::abs(a.right - b.right) <= slack && std::abs(a.bottom - b.bottom) <= slack;
}

std::string str(const RECT& r)
{
    std::ostringstream s;
    s << "(" << r.left << ", " << r.top << ") " << (r.right - r.left) << " x " << (r.bottom - r.top);
    return s.str();
}

class OnDesktop : public ::testing::TestWithParam<DesktopKind> {
protected:
    static constexpr RECT kPanel{353, 209, 353 + 650, 209 + 360};
    static constexpr Rgba kPageColour{240, 236, 220, 255};
    static constexpr POINT kAccountField{160, 54};
    static constexpr POINT kPasswordField{160, 94};
    // An opaque pixel of the artwork away from the buttons and the panel:
    // the overlay is see-through there, so a press reaches the background.
    static constexpr POINT kGrip{100, 300};
    // A transparent pixel of the artwork: the desktop shows through.
    static constexpr POINT kClear{2, 2};
    static constexpr POINT kMinimise{950 + 16, 22 + 16};
    static constexpr POINT kClose{990 + 16, 22 + 16};

    void SetUp() override
    {
        m_name = GetParam().name;
        folder = std::string(QUARROW_TEST_OUTPUT_DIR) + "/" + m_name;
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        fs::create_directories(folder + "/home/Downloads");
        // A runtime folder as short as a desktop's (/run/user/<uid>): the
        // compositor's sockets and those of WebKit's sandbox must fit a
        // socket's path.
        std::string runtimeTemplate = "/tmp/quarrow-desktop-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(runtimeTemplate.data()));
        runtime = runtimeTemplate;
        loaderRecord = folder + "/loader-record";
        loaderHold = folder + "/loader-release";
        marker = std::make_unique<RunMarker>(std::to_string(getpid()) + "-" + m_name);

        // Every desktop has its session bus before its window manager: some
        // managers (mutter, KWin) will not run without one.
        std::string error;
        {
            ScopedEnvironment environment;
            sessionEnvironment(environment);
            environment.unset("DISPLAY");
            m_bus = std::make_unique<SessionBus>();
            ASSERT_TRUE(m_bus->start(folder, error)) << error;
        }
        {
            ScopedEnvironment environment;
            sessionEnvironment(environment);
            m_desktop = std::make_unique<DesktopSession>(GetParam(), folder);
            ASSERT_TRUE(m_desktop->start(error)) << error;
        }
        probe = std::make_unique<ScreenProbe>();
        ASSERT_TRUE(probe->connected()) << "cannot connect to the desktop's X server";
        probe->setDesktopColour(RGB(58, 110, 165));
        portal = std::make_unique<PortalServer>(folder);
        ASSERT_TRUE(portal->start(QUARROW_E2E_PORTAL_ROOT, QUARROW_E2E_PORT, error)) << error;
        probe->moveTo(5, 5);
        probe->sync();
    }

    void TearDown() override
    {
        stopLauncher();
        if (portal) portal->stop();
        probe.reset();
        m_desktop.reset();
        // The session's buses go last (a window manager may use them to the
        // end); whatever of the run is left after them outlived it.
        m_bus.reset();
        if (marker) {
            std::ofstream(loaderHold).put('\n');
            std::vector<MarkedProcess> left;
            waitUntil([&] { return (left = marker->processes()).empty(); }, 10000);
            for (const MarkedProcess& p : left) {
                ADD_FAILURE() << "process " << p.pid << " (" << p.exe << ": " << p.command << ") outlived the run";
                kill(p.pid, SIGKILL);
            }
        }
        if (!runtime.empty()) {
            std::error_code ignored;
            fs::remove_all(runtime, ignored);
        }
    }

    void sessionEnvironment(ScopedEnvironment& environment)
    {
        SetSessionEnvironment(environment, folder, runtime, marker->token(), m_bus.get());
    }

    bool waitUntil(const std::function<bool()>& done, int timeoutMs = 20000)
    {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs * m_patiencePercent / 100);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    static void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

    // -- the launcher ---------------------------------------------------------

    bool startLauncher(std::string& error)
    {
        stopLauncher();
        m_reportsBefore = portal->reports("xxyyzz").size();
        {
            ScopedEnvironment environment;
            sessionEnvironment(environment);
            environment.set("QUARROW_RECORD_FILE", loaderRecord);
            environment.set("QUARROW_RECORD_HOLD", loaderHold);
            environment.set("BROWSER", "/bin/true");
            launcherEnvironment(environment);
            if (!m_launcher.start({QUARROW_E2E_LAUNCHER}, folder + "/launcher.log", -1, error)) return false;
        }
        // Up once the page has loaded and the program has a window on the
        // screen; whether both windows of the pair show is for the checks
        // to say.
        const bool up = waitUntil([&] {
            if (!m_launcher.running()) return true;
            return !launcherWindows().empty() && portal->reports("xxyyzz").size() > m_reportsBefore;
        }, 60000);
        if (!m_launcher.running()) {
            error = "the launcher " + m_launcher.ending() + " while starting:\n" + ReadLog(folder + "/launcher.log");
            return false;
        }
        if (!up) {
            error = "the launcher's windows and start page did not show within 60 s (windows:" + windowsNow() +
                    "; the page " + (portal->reports("xxyyzz").size() > m_reportsBefore ? "loaded" : "did not load") +
                    ")";
            return false;
        }
        waitUntil([&] { return background().has_value(); }, 5000);
        return true;
    }

    void stopLauncher() { m_launcher.stop(); }

    static std::string ReadLog(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Runs `visit` on each of the launcher's client windows, wherever the
    // window manager has put them (a reparenting manager puts them in
    // frames of its own).
    void forEachLauncherWindow(const std::function<void(XWindow)>& visit)
    {
        const pid_t pid = m_launcher.pid();
        if (pid <= 0 || !probe) return;
        Display* display = probe->display();
        XErrorHandler old = XSetErrorHandler(ignoreErrors);
        std::function<void(::Window, int)> walk = [&](::Window w, int depth) {
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(display, w, &root, &parent, &children, &count)) return;
            for (unsigned i = 0; i < count; ++i) {
                const std::vector<long> owner = probe->longProperty(children[i], "_NET_WM_PID");
                if (owner.size() == 1 && owner[0] == pid) {
                    visit(children[i]);
                } else if (depth < 3) {
                    walk(children[i], depth + 1);
                }
            }
            if (children) XFree(children);
        };
        walk(probe->root(), 0);
        XSync(display, False);
        XSetErrorHandler(old);
    }

    // What the launcher's environment has beside the session's.
    virtual void launcherEnvironment(ScopedEnvironment&) {}

    // The launcher's viewable client windows.
    virtual std::vector<Shown> launcherWindows()
    {
        std::vector<Shown> found;
        forEachLauncherWindow([&](XWindow w) {
            // A manager that keeps minimised windows mapped (mutter) marks
            // them hidden.
            if (probe->mapState(w) != IsViewable || hidden(w)) return;
            if (const auto rect = probe->geometry(w)) {
                found.push_back(Shown{w, *rect, probe->textProperty(w, "_NET_WM_NAME")});
            }
        });
        return found;
    }

    bool hidden(XWindow w)
    {
        const unsigned long atom = probe->atom("_NET_WM_STATE_HIDDEN");
        for (long state : probe->longProperty(w, "_NET_WM_STATE")) {
            if (static_cast<unsigned long>(state) == atom) return true;
        }
        return false;
    }
    std::optional<Shown> launcherWindow(const std::string& title)
    {
        for (const Shown& w : launcherWindows()) {
            if (w.title == title) return w;
        }
        return std::nullopt;
    }
    std::optional<Shown> background() { return launcherWindow("Quarrow"); }
    // The overlay's window: one of its own, or the background's where the
    // backend shows the pair as one native window.
    std::optional<Shown> overlay()
    {
        if (auto own = launcherWindow("")) return own;
        return background();
    }

    // The top-level window that holds a client: its frame under a
    // reparenting manager, the client itself otherwise.
    XWindow topLevel(XWindow w)
    {
        Display* display = probe->display();
        XErrorHandler old = XSetErrorHandler(ignoreErrors);
        for (;;) {
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(display, w, &root, &parent, &children, &count)) break;
            if (children) XFree(children);
            if (parent == root || parent == 0) break;
            w = parent;
        }
        XSetErrorHandler(old);
        return w;
    }

    // Whether the overlay lies above its background: by the manager's own
    // stacking list where it keeps one, by the X server's order of the
    // top-level windows otherwise.
    std::optional<bool> overlayAbove(XWindow back, XWindow fore, std::string& how)
    {
        if (back == fore) {
            how = "one native window shows both";
            return true;
        }
        const std::vector<long> stacking = probe->longProperty(probe->root(), "_NET_CLIENT_LIST_STACKING");
        int b = -1, f = -1;
        for (size_t i = 0; i < stacking.size(); ++i) {
            if (static_cast<XWindow>(stacking[i]) == back) b = static_cast<int>(i);
            if (static_cast<XWindow>(stacking[i]) == fore) f = static_cast<int>(i);
        }
        if (b >= 0 && f >= 0) {
            how = "_NET_CLIENT_LIST_STACKING";
            return f > b;
        }
        const XWindow tb = topLevel(back), tf = topLevel(fore);
        Display* display = probe->display();
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        std::optional<bool> above;
        if (XQueryTree(display, probe->root(), &root, &parent, &children, &count)) {
            b = f = -1;
            for (unsigned i = 0; i < count; ++i) {
                if (children[i] == tb) b = static_cast<int>(i);
                if (children[i] == tf) f = static_cast<int>(i);
            }
            if (children) XFree(children);
            if (b >= 0 && f >= 0) above = f > b;
        }
        how = "the X server's stacking order";
        return above;
    }

    void click(POINT at, int button = 1)
    {
        probe->click(at.x, at.y, button);
        probe->sync();
    }
    // Where a point of the pair's own (in its logical pixels) shows on the
    // screen.
    POINT onWindow(const Shown& w, POINT p) const
    {
        return POINT{w.rect.left + p.x * scale(), w.rect.top + p.y * scale()};
    }
    // Clicks a field of the start page (`at`, in the panel) where it shows;
    // whether the page says the field `id` took the focus.
    bool clickPageField(const Shown& pair, POINT at, const std::string& id, int timeoutMs = 10000)
    {
        const size_t focusBefore = portal->reports("focus").size();
        click(onWindow(pair, POINT{kPanel.left + at.x, kPanel.top + at.y}));
        return waitUntil([&] {
            const auto f = portal->reports("focus");
            return f.size() > focusBefore && f.back() == id;
        }, timeoutMs);
    }
    // The screen's pixels per logical pixel of the pair (a compositor's
    // output scale).
    int scale() const { return GetParam().outputScale; }

    // All of the test's screen, as it shows now.
    Picture wholeScreen(std::string& error) const
    {
        Display* display = probe->display();
        return Picture::fromScreen(display, 0, 0, DisplayWidth(display, DefaultScreen(display)),
                                   DisplayHeight(display, DefaultScreen(display)), error);
    }

    // Whether the X server holds what the screen shows (on a Wayland
    // compositor the screen is the compositor's, and Xwayland's root window
    // holds no picture of it).
    virtual bool screenReadable() const { return !GetParam().wayland; }

    void screenshot(const std::string& name)
    {
        if (!screenReadable()) return;
        std::string error;
        Picture shot = wholeScreen(error);
        if (!shot.empty()) shot.savePng(folder + "/" + name + ".png", error);
    }

    // Every window of the launcher's, shown or not, with its map state and
    // whether the manager marked it hidden.
    std::string allWindows()
    {
        std::ostringstream s;
        forEachLauncherWindow([&](XWindow w) {
            const auto rect = probe->geometry(w);
            s << " [0x" << hex(w) << " '" << probe->textProperty(w, "_NET_WM_NAME") << "' map state "
              << probe->mapState(w) << (hidden(w) ? " hidden" : "") << (rect ? " " + str(*rect) : std::string()) << "]";
        });
        return s.str();
    }

    std::string windowsNow()
    {
        std::ostringstream s;
        for (const Shown& w : launcherWindows()) {
            s << " [" << (w.title.empty() ? "overlay" : w.title) << " 0x" << std::hex << w.id << std::dec << " "
              << str(w.rect) << "]";
        }
        const std::string all = s.str();
        return all.empty() ? " none" : all;
    }

    // -- the checks ----------------------------------------------------------
    // Each returns an empty string when it holds, otherwise what it saw.

    virtual std::string checkShows()
    {
        const auto back = background();
        const auto fore = overlay();
        if (!back) return "the background is not on the screen:" + windowsNow() + "; all its windows:" + allWindows();
        std::string problems;
        if (back->rect.right - back->rect.left != 1044 || back->rect.bottom - back->rect.top != 616) {
            problems += " the background is " + str(back->rect) + ";";
        }
        // The overlay is a window of its own on the background's rectangle,
        // or it shows inside the background's native window: then the page
        // in the panel says it is there (on a Wayland compositor, whose
        // screen X cannot read, the typing and the hand-off say it).
        std::vector<Shown> shown{*back};
        if (fore) {
            shown.push_back(*fore);
            if (!same(back->rect, fore->rect)) {
                problems += " the overlay is at " + str(fore->rect) + ", the background at " + str(back->rect) + ";";
            }
        }
        // Undecorated: the manager's frame, if any, is the window itself.
        for (const Shown& w : shown) {
            const auto frame = probe->geometry(topLevel(w.id));
            const std::vector<long> extents = probe->longProperty(w.id, "_NET_FRAME_EXTENTS");
            bool framed = frame && !same(*frame, w.rect);
            for (long e : extents) framed = framed || e != 0;
            if (framed) problems += " a frame around 0x" + hex(w.id) + " (" + str(*frame) + ");";
        }
        XWindowAttributes a{};
        if (XGetWindowAttributes(probe->display(), back->id, &a) && a.depth != 32) {
            problems += " the background has no alpha channel (depth " + std::to_string(a.depth) + ");";
        }
        if (screenReadable() && m_desktopAtClear != CLR_INVALID) {
            const COLORREF seen = probe->pixel(back->rect.left + kClear.x, back->rect.top + kClear.y);
            if (seen != m_desktopAtClear) problems += " the desktop does not show through the artwork's clear corner;";
        }
        const int cx = (back->rect.left + back->rect.right) / 2, cy = (back->rect.top + back->rect.bottom) / 2;
        if (std::abs(cx - 960) > 8 || std::abs(cy - 540) > 8) {
            problems += " not centred (centre at " + std::to_string(cx) + ", " + std::to_string(cy) + ");";
        }
        std::string how;
        const auto above = fore ? overlayAbove(back->id, fore->id, how) : std::nullopt;
        if (above && !*above) problems += " the overlay is below its background (" + how + ");";
        if (screenReadable() && !pageShows(*back)) problems += " the panel does not show the page;";
        return problems;
    }

    bool pageShows(const Shown& back)
    {
        const COLORREF c = probe->pixel(back.rect.left + kPanel.right - 10, back.rect.top + kPanel.bottom - 10);
        return c == RGB(kPageColour.r, kPageColour.g, kPageColour.b);
    }

    std::string checkStacking()
    {
        const auto back = background();
        if (!back) return "no background window:" + windowsNow();
        click(onWindow(*back, kGrip));
        pause(700);
        const auto b = background();
        const auto f = overlay();
        if (!b) return "after the click:" + windowsNow();
        std::string problems;
        if (f) {
            std::string how;
            const auto above = overlayAbove(b->id, f->id, how);
            if (!above) problems += " the stacking order cannot be read;";
            else if (!*above) problems += " the overlay went below its background (" + how + ");";
        }
        if (screenReadable() && !pageShows(*b)) problems += " the panel no longer shows the page;";
        return problems;
    }

    std::string checkDrag()
    {
        const auto back = background();
        if (!back) return "no background window:" + windowsNow();
        const RECT start = back->rect;
        const int dx = -130, dy = 90;
        const POINT grip = onWindow(*back, kGrip);
        probe->moveTo(grip.x, grip.y);
        probe->button(1, true);
        probe->sync();
        // As a hand holds the button a moment before it moves: a move
        // handed to the compositor starts where the pointer is when the
        // compositor takes it over.
        pause(150);
        for (int step = 1; step <= 10; ++step) {
            probe->moveTo(grip.x + dx * step / 10, grip.y + dy * step / 10);
            probe->sync();
            pause(30);
        }
        probe->button(1, false);
        probe->sync();
        const RECT moved{start.left + dx, start.top + dy, start.right + dx, start.bottom + dy};
        std::optional<Shown> b, f;
        if (waitUntil([&] {
                b = background();
                f = overlay();
                return b && same(b->rect, moved, 2) && (!f || same(f->rect, moved, 2));
            }, 10000)) {
            return {};
        }
        return "expected both at " + str(moved) + ", found" + windowsNow();
    }

    // Brings a minimised window back as the desktop's user does.
    virtual void restoreThroughDesktop(XWindow minimised) { activate(minimised); }

    // Asks the window manager to activate a window, as a task bar does.
    void activate(XWindow w)
    {
        Display* display = probe->display();
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = probe->atom("_NET_ACTIVE_WINDOW");
        e.xclient.format = 32;
        e.xclient.data.l[0] = 2; // from a pager or task bar
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, probe->root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XFlush(display);
    }

    std::string checkMinimiseRestore()
    {
        const auto back = background();
        if (!back) return "no background window:" + windowsNow();
        const RECT before = back->rect;
        const XWindow id = back->id;
        click(onWindow(*back, kMinimise));
        std::string problems;
        if (!waitUntil([&] { return launcherWindows().empty(); }, 10000)) {
            problems += " after minimise still on screen:" + windowsNow() + ";";
            screenshot("minimised");
        } else if (screenReadable()) {
            // Nothing of the page anywhere on the screen: its colour marks
            // any piece of the overlay left behind.
            pause(500);
            screenshot("minimised");
            const Picture now = wholeScreen(m_error);
            int left = 0;
            for (int y = 0; y < now.height(); y += 4) {
                for (int x = 0; x < now.width(); x += 4) {
                    const Rgba p = now.at(x, y);
                    if (p.r == kPageColour.r && p.g == kPageColour.g && p.b == kPageColour.b) ++left;
                }
            }
            if (left > 0) {
                problems += " after minimise " + std::to_string(left) + " sampled pixels of the page are still on the screen;";
            }
        }
        restoreThroughDesktop(id);
        std::optional<Shown> b, f;
        const bool back_again = waitUntil([&] { return background().has_value(); }, 10000);
        pause(500);
        b = background();
        f = overlay();
        if (!back_again || !b) return problems + " after restore:" + windowsNow();
        if (!same(b->rect, before, 2) || (f && !same(f->rect, before, 2))) {
            problems += " after restore expected both at " + str(before) + ", found" + windowsNow() + ";";
        }
        std::string how;
        const auto above = f ? overlayAbove(b->id, f->id, how) : std::nullopt;
        if (above && !*above) problems += " after restore the overlay is below its background (" + how + ");";
        if (screenReadable() && !pageShows(*b)) problems += " after restore the panel does not show the page;";
        screenshot("restored");
        if (!keysReachPage("r5")) problems += " after restore typing does not reach the page;";
        return problems;
    }

    // Types `typed` on the desktop's keyboard; whether all of it reached
    // the page. The page reports every key so far each time, and the
    // reports can arrive in any order.
    bool keysReachPage(const std::string& typed)
    {
        std::string expected;
        for (char c : typed) {
            probe->tap(static_cast<unsigned char>(c));
            expected += expected.empty() ? std::string(1, c) : std::string(" ") + c;
        }
        probe->sync();
        return waitUntil([&] {
            const auto keys = portal->reports("keys");
            return std::any_of(keys.begin(), keys.end(), [&](const std::string& k) {
                return k.size() >= expected.size() && k.compare(k.size() - expected.size(), expected.size(), expected) == 0;
            });
        }, 5000);
    }

    std::string checkTypingAtStart()
    {
        if (keysReachPage("qk7")) return {};
        const XWindow focus = probe->inputFocus();
        const std::vector<long> active = probe->longProperty(probe->root(), "_NET_ACTIVE_WINDOW");
        return "no key reached the page (X input focus 0x" + hex(focus) + ", active window 0x" +
               (active.empty() ? std::string("none") : hex(static_cast<XWindow>(active[0]))) + "," + windowsNow() +
               ")";
    }

    // Another program's window takes the keyboard, then the desktop
    // activates the pair again, as Alt+Tab or a click on its taskbar entry
    // does: what is typed goes into the page's field once more.
    std::string checkBackFromAnotherWindow()
    {
        const auto back = background();
        if (!back) return "no background window:" + windowsNow();
        Display* display = probe->display();
        const XWindow other = XCreateSimpleWindow(display, probe->root(), 0, 0, 300, 200, 0, 0, 0x405060);
        XStoreName(display, other, "Another program");
        XWMHints hints{};
        hints.flags = InputHint;
        hints.input = True;
        XSetWMHints(display, other, &hints);
        // In the screen's corner, away from the pair, where the user put it
        // (window managers keep a place the user chose).
        XSizeHints place{};
        place.flags = USPosition | USSize;
        place.width = 300;
        place.height = 200;
        XSetWMNormalHints(display, other, &place);
        XMapWindow(display, other);
        XSync(display, False);
        struct Gone {
            Display* display;
            XWindow window;
            ~Gone()
            {
                XDestroyWindow(display, window);
                XSync(display, False);
            }
        } gone{display, other};
        const auto othersFocus = [&] { return probe->inputFocus() == other; };
        activate(other);
        if (!waitUntil(othersFocus, 5000)) {
            // Some window managers focus a new window only when asked by a
            // click on it.
            click(POINT{150, 100});
            if (!waitUntil(othersFocus, 5000)) {
                return "the other window did not get the keyboard (X input focus 0x" + hex(probe->inputFocus()) + ")";
            }
        }
        activate(back->id);
        // Typed once the other window has lost the keyboard, as a user
        // types once the launcher is back in front.
        waitUntil([&] { return !othersFocus(); }, 5000);
        if (keysReachPage("z9")) return {};
        return "no key reached the page (X input focus 0x" + hex(probe->inputFocus()) + "," + windowsNow() + ")";
    }

    // `clickClose` clicks the close button at the point given; a plain click
    // where none is given.
    std::string checkCloseConfirmed(const std::function<void(POINT)>& clickClose = {})
    {
        const auto back = background();
        if (!back) return "no background window:" + windowsNow();
        beforeConfirmation(*back);
        const POINT close = onWindow(*back, kClose);
        if (clickClose) {
            clickClose(close);
        } else {
            click(close);
        }
        if (!waitUntil([&] { return confirmationShows(); }, 10000)) {
            return "no confirmation box within 10 s:" + windowsNow();
        }
        pause(300);
        screenshot("confirmation");
        // OK is the box's default button: Return answers it wherever the
        // box draws it, as long as the box has the keyboard.
        probe->tap(XK_Return);
        probe->sync();
        if (waitUntil([&] { return !m_launcher.running(); }, 10000)) {
            if (m_launcher.ending() != "exited with status 0") return "the launcher " + m_launcher.ending();
            return {};
        }
        return "Return did not answer the box (X input focus 0x" + hex(probe->inputFocus()) + ")";
    }

    // Whether the close button's confirmation box shows; what the screen
    // showed before the close button was pressed, for a desktop that tells
    // by the screen.
    virtual void beforeConfirmation(const Shown&) {}
    virtual bool confirmationShows() { return launcherWindow("Quarrow 微端").has_value(); }

    // The desktop's close request for the pair: Alt+F4 where the window
    // manager's key bindings read the X keyboard; on a Wayland compositor,
    // whose bindings follow its own seat (which XTest into Xwayland does
    // not drive), the task list's close (_NET_CLOSE_WINDOW) instead, which
    // the compositor turns into the same request.
    void desktopClose(XWindow window)
    {
        if (!GetParam().wayland) {
            probe->key(XK_Alt_L, true);
            probe->tap(XK_F4);
            probe->key(XK_Alt_L, false);
            probe->sync();
            return;
        }
        Display* display = probe->display();
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = probe->atom("_NET_CLOSE_WINDOW");
        e.xclient.format = 32;
        e.xclient.data.l[0] = CurrentTime;
        e.xclient.data.l[1] = 2; // from a pager or task bar
        XSendEvent(display, probe->root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XFlush(display);
    }

    // Right after the start the page has the keyboard, so the overlay is
    // the active window: the close request reaches it, and it asks. A
    // window manager's close acts on the window it has made active, which
    // it records a little after the keyboard has reached the window: Alt+F4
    // before that closes nothing, for a player as for the test.
    std::string checkDesktopCloseAsks()
    {
        const auto back = background();
        if (!back) return "no background window:" + windowsNow();
        if (!GetParam().wayland) waitUntil([&] { return activeWindow() == back->id; }, 5000);
        desktopClose(back->id);
        const std::string found = asksAndCancels();
        if (found.empty()) return found;
        return found + " (active window 0x" + hex(activeWindow()) + ")";
    }

    // Whether the X input focus is `window` or lies inside it (GDK gives
    // the focus to a small window of its own inside the top-level one).
    bool focusWithin(XWindow window)
    {
        XWindow w = probe->inputFocus();
        // The focus window may be gone by the time it is asked about.
        XErrorHandler old = XSetErrorHandler(ignoreErrors);
        bool within = false;
        for (int depth = 0; depth < 4 && w > PointerRoot && w != probe->root() && !within; ++depth) {
            within = w == window;
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(probe->display(), w, &root, &parent, &children, &count)) break;
            if (children) XFree(children);
            w = parent;
        }
        XSync(probe->display(), False);
        XSetErrorHandler(old);
        return within;
    }

    // The window the window manager has made active (_NET_ACTIVE_WINDOW),
    // or 0.
    XWindow activeWindow()
    {
        const std::vector<long> active = probe->longProperty(probe->root(), "_NET_ACTIVE_WINDOW");
        return active.empty() ? 0 : static_cast<XWindow>(active[0]);
    }

    // The close button where the pair shows now, whatever the window system
    // thinks after a drag the desktop did not carry out.
    std::string checkCloseAsksAfterDrag()
    {
        const auto back = background();
        if (!back) return "no background window:" + windowsNow();
        click(onWindow(*back, kClose));
        return asksAndCancels();
    }

    // The confirmation box shows, and Cancel (Escape) keeps the program.
    std::string asksAndCancels()
    {
        std::optional<Shown> box;
        if (!waitUntil([&] { return !m_launcher.running() || (box = launcherWindow("Quarrow 微端")).has_value(); },
                       10000)) {
            return "no confirmation box within 10 s:" + windowsNow();
        }
        if (!box) return "the launcher ended without asking (it " + m_launcher.ending() + ")";
        // Escape is the box's Cancel, pressed once the box has the keyboard,
        // as a player presses it once the box shows: a window manager gives
        // a new window the keyboard a moment after it maps (sway's in
        // Xwayland at times after the test's first look).
        waitUntil([&] { return focusWithin(box->id); }, 5000);
        probe->tap(XK_Escape);
        probe->sync();
        if (!waitUntil([&] { return !launcherWindow("Quarrow 微端"); }, 10000)) {
            return "Escape did not answer the box (X input focus 0x" + hex(probe->inputFocus()) + ")";
        }
        pause(500);
        if (!m_launcher.running()) return "the launcher " + m_launcher.ending() + " after Cancel";
        return {};
    }

    // After a click on the artwork the background is the active window:
    // the close request ends the program at once, as the original does.
    std::string checkDesktopCloseAfterArtwork()
    {
        const auto back = background();
        if (!back) return "no background window:" + windowsNow();
        click(onWindow(*back, kGrip));
        pause(700);
        desktopClose(back->id);
        bool asked = false;
        if (!waitUntil([&] {
                asked = asked || launcherWindow("Quarrow 微端").has_value();
                return !m_launcher.running() || asked;
            }, 10000)) {
            return "the launcher did not end within 10 s:" + windowsNow();
        }
        if (asked) {
            probe->tap(XK_Return);
            probe->sync();
            return "the launcher asked";
        }
        if (m_launcher.ending() != "exited with status 0") return "the launcher " + m_launcher.ending();
        return {};
    }

    std::string checkHandOff()
    {
        const auto back = background();
        if (!back) return "no background window:" + windowsNow();
        if (!clickPageField(*back, kAccountField, "userid", 5000)) return "a click on the account field did not focus it";
        for (char c : std::string("desk 7")) probe->tap(static_cast<unsigned char>(c));
        probe->tap(XK_Return);
        probe->sync();
        if (!waitUntil([&] { return fs::exists(loaderRecord); }, 15000)) return "no loader was started";
        if (!waitUntil([&] { return !m_launcher.running(); }, 15000)) return "the launcher did not end after the login";
        if (m_launcher.ending() != "exited with status 0") return "the launcher " + m_launcher.ending();
        const LoaderRecord record = ReadLoaderRecord(loaderRecord);
        if (record.arguments.size() != 2 || record.arguments[1].rfind("ID=desk 7,Key=userid-desk%207&", 0) != 0) {
            return "the loader was not given the account typed";
        }
        return {};
    }

    static std::string lastLines(const std::string& text, size_t count)
    {
        size_t start = text.size();
        for (size_t n = 0; n <= count && start > 0;) {
            if (text[--start] == '\n') ++n;
        }
        return text.substr(start);
    }

    static std::string hex(XWindow w)
    {
        std::ostringstream s;
        s << std::hex << w;
        return s.str();
    }

    // Runs a check, records what it found and reports it; a failure that is
    // not known fails the case. Returns whether it held.
    bool run(Check check, const std::function<std::string()>& body)
    {
        const KnownFailure* k = known(m_name, check);
        // A check known to fail waits a third as long: it only looks
        // whether it has started to hold, and what holds does so well
        // within that on every desktop here. Waiting out the known failures
        // in full was most of the weston and sway cases' time.
        m_patiencePercent = k ? 30 : 100;
        const std::string found = body();
        m_patiencePercent = 100;
        if (found.empty()) {
            if (k) {
                std::cout << "[" << m_name << "] NOW HOLDS, take it out of kKnownFailures: " << describe(check)
                          << std::endl;
            } else {
                std::cout << "[" << m_name << "] holds: " << describe(check) << std::endl;
            }
            return true;
        }
        screenshot(std::string("failed-") + std::to_string(static_cast<int>(check)));
        if (k) {
            std::cout << "[" << m_name << "] KNOWN TO FAIL (" << k->why << "): " << describe(check) << ":" << found
                      << std::endl;
        } else {
            // What the launcher said up to the failure: the restart that
            // follows replaces its log.
            ADD_FAILURE() << "[" << m_name << "] " << describe(check) << ":" << found << "\nthe launcher's log ends:\n"
                          << lastLines(ReadLog(folder + "/launcher.log"), 20);
        }
        return false;
    }

    // A check that failed may leave the launcher in any state: the next one
    // starts from a fresh launcher.
    void restartIfBroken(bool held)
    {
        if (held) return;
        std::string error;
        ASSERT_TRUE(startLauncher(error)) << error;
    }

    std::string folder, loaderRecord, loaderHold, runtime;
    std::unique_ptr<RunMarker> marker;
    std::unique_ptr<ScreenProbe> probe;
    std::unique_ptr<PortalServer> portal;
    COLORREF m_desktopAtClear = CLR_INVALID;
    std::string m_error;

    void noteBareDesktop()
    {
        if (!screenReadable()) return;
        // Where the centred pair will lie, before it does.
        const int left = (1920 - 1044) / 2, top = (1080 - 616) / 2;
        m_desktopAtClear = probe->pixel(left + kClear.x, top + kClear.y);
    }

    std::string m_name;
    // How long waitUntil waits, in percent of what it is asked for.
    int m_patiencePercent = 100;
    std::unique_ptr<SessionBus> m_bus;
    std::unique_ptr<DesktopSession> m_desktop;
    ChildProcess m_launcher;
    size_t m_reportsBefore = 0;
};

TEST_P(OnDesktop, TheWindowPairBehavesAsOneWindow)
{
    noteBareDesktop();
    std::string error;
    ASSERT_TRUE(startLauncher(error)) << error;
    // Typing first: nothing else may have given the page the keyboard.
    restartIfBroken(run(Check::TypingAtStart, [&] { return checkTypingAtStart(); }));
    // Right after the start, with the page focused, as a player closes it
    // at once and thinks better of it: the minimise, restore and typing
    // below come after a box that was cancelled.
    pause(300);
    restartIfBroken(run(Check::DesktopCloseAsks, [&] { return checkDesktopCloseAsks(); }));
    pause(300);
    restartIfBroken(run(Check::Shows, [&] { return checkShows(); }));
    screenshot("shows");
    restartIfBroken(run(Check::ClickOnArtwork, [&] { return checkStacking(); }));
    // Whether the desktop carried the drag out or not, the pair goes on
    // taking clicks where it shows.
    run(Check::Drag, [&] { return checkDrag(); });
    pause(500);
    restartIfBroken(run(Check::CloseAsksAfterDrag, [&] { return checkCloseAsksAfterDrag(); }));
    restartIfBroken(run(Check::MinimiseRestore, [&] { return checkMinimiseRestore(); }));
    // Last of the checks that read the screen: the other program's window
    // may take a moment to leave it.
    restartIfBroken(run(Check::BackFromAnotherWindow, [&] { return checkBackFromAnotherWindow(); }));
    run(Check::CloseConfirmed, [&] { return checkCloseConfirmed(); });

    ASSERT_TRUE(startLauncher(error)) << error;
    run(Check::HandOff, [&] { return checkHandOff(); });

    ASSERT_TRUE(startLauncher(error)) << error;
    run(Check::DesktopCloseAfterArtwork, [&] { return checkDesktopCloseAfterArtwork(); });
}

INSTANTIATE_TEST_SUITE_P(Desktops, OnDesktop, ::testing::ValuesIn(Desktops()),
                         [](const ::testing::TestParamInfo<DesktopKind>& info) { return std::string(info.param.name); });

// Listens on an X server for the keys anyone types, as any X client of the
// session could: raw key events from the X input extension (the keyboard's
// own, whichever window has the focus) and the keyboard's state polled
// every few milliseconds. What it has seen until it is destroyed is kept.
class KeyListener {
public:
    explicit KeyListener(const std::string& displayName) : m_display(XOpenDisplay(displayName.c_str()))
    {
        if (!m_display) return;
        int opcode = 0, event = 0, error = 0, major = 2, minor = 0;
        if (XQueryExtension(m_display, "XInputExtension", &opcode, &event, &error) &&
            XIQueryVersion(m_display, &major, &minor) == Success) {
            m_opcode = opcode;
            unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
            XISetMask(bits, XI_RawKeyPress);
            XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
            XISelectEvents(m_display, DefaultRootWindow(m_display), &mask, 1);
        }
        XSync(m_display, False);
        m_thread = std::thread([this] { listen(); });
    }
    ~KeyListener()
    {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_display) XCloseDisplay(m_display);
    }
    KeyListener(const KeyListener&) = delete;
    KeyListener& operator=(const KeyListener&) = delete;

    bool connected() const { return m_display != nullptr; }
    bool rawEventsSelected() const { return m_opcode >= 0; }
    // Key presses seen as raw events, and polls that found a key down.
    int rawPresses() const { return m_raw; }
    int keysDownSeen() const { return m_down; }

private:
    void listen()
    {
        char before[32] = {};
        while (!m_stop) {
            while (XPending(m_display)) {
                XEvent e;
                XNextEvent(m_display, &e);
                if (e.type == GenericEvent && e.xcookie.extension == m_opcode && XGetEventData(m_display, &e.xcookie)) {
                    if (e.xcookie.evtype == XI_RawKeyPress) ++m_raw;
                    XFreeEventData(m_display, &e.xcookie);
                }
            }
            char keys[32];
            XQueryKeymap(m_display, keys);
            for (int i = 0; i < 32; ++i) {
                if (keys[i] & ~before[i]) ++m_down;
                before[i] = keys[i];
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    }

    Display* m_display;
    int m_opcode = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_raw{0};
    std::atomic<int> m_down{0};
};

// The program as a Wayland client, natively, on a compositor nested in the
// test's Xvfb (DesktopSession): XTest input on the outer Xvfb drives the
// compositor's own seat, and the outer screen shows what the compositor
// composes. No X window of the program's exists to ask where the pair is:
// it is where the screen shows the page's panel (the start page is one
// plain colour, filling the panel).
class OnNestedDesktop : public OnDesktop {
protected:
    void launcherEnvironment(ScopedEnvironment& environment) override
    {
        // As a Wayland session gives its programs: both displays, the
        // Wayland one as a socket's name in the session's runtime folder.
        environment.set("XDG_RUNTIME_DIR", m_desktop->waylandRuntime());
        environment.set("WAYLAND_DISPLAY", m_desktop->waylandDisplay());
        environment.set("DISPLAY", m_desktop->xwaylandDisplay());
        if (m_asX11Client) environment.set("GDK_BACKEND", "x11");
    }

    bool screenReadable() const override { return true; }

    std::vector<Shown> launcherWindows() override
    {
        std::string error;
        const Picture screen = wholeScreen(error);
        int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
        for (int y = 0; y < screen.height(); ++y) {
            for (int x = 0; x < screen.width(); ++x) {
                const Rgba p = screen.at(x, y);
                if (p.r != kPageColour.r || p.g != kPageColour.g || p.b != kPageColour.b) continue;
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
        }
        const int s = scale();
        const int width = (kPanel.right - kPanel.left) * s, height = (kPanel.bottom - kPanel.top) * s;
        if (std::abs(right - left - width) > 2 * s || std::abs(bottom - top - height) > 2 * s) return {};
        const RECT pair{left - kPanel.left * s, top - kPanel.top * s, left - kPanel.left * s + 1044 * s,
                        top - kPanel.top * s + 616 * s};
        return {Shown{0, pair, "Quarrow"}};
    }

    std::string checkShows() override
    {
        const auto back = background();
        if (!back) return "the page's panel is not on the screen";
        std::string problems;
        // Undecorated: just above the window and beside it, the desktop as
        // it was before the program started (no title bar, no border).
        int decorated = 0;
        std::string first;
        for (int x = back->rect.left; x < back->rect.right; x += 8) {
            for (int y : {back->rect.top - 3, back->rect.top - 12}) {
                const Rgba was = m_bare.at(x, y), now = probeRgba(x, y);
                if (y < 0 || (was.r == now.r && was.g == now.g && was.b == now.b)) continue;
                if (++decorated == 1) {
                    first = " (first at " + std::to_string(x) + ", " + std::to_string(y) + ": " + std::to_string(now.r) +
                            "," + std::to_string(now.g) + "," + std::to_string(now.b) + " where the desktop was " +
                            std::to_string(was.r) + "," + std::to_string(was.g) + "," + std::to_string(was.b) + ")";
                }
            }
        }
        if (decorated > 0) {
            problems += " something is drawn just above the window at " + str(back->rect) + ", " +
                        std::to_string(decorated) + " samples" + first + ";";
        }
        // Translucent, with its shape: the desktop shows through the
        // artwork's clear corner.
        const POINT clear = onWindow(*back, kClear);
        const Rgba bare = m_bare.at(clear.x, clear.y);
        const Rgba seen = probeRgba(clear.x, clear.y);
        if (bare.r != seen.r || bare.g != seen.g || bare.b != seen.b) {
            problems += " the desktop does not show through the artwork's clear corner;";
        }
        return problems;
    }

    static bool sameScreen(const Picture& a, const Picture& b)
    {
        for (int y = 0; y < a.height(); y += 4) {
            for (int x = 0; x < a.width(); x += 4) {
                const Rgba p = a.at(x, y), q = b.at(x, y);
                if (p.r != q.r || p.g != q.g || p.b != q.b) return false;
            }
        }
        return a.width() == b.width() && a.height() == b.height();
    }

    Rgba probeRgba(int x, int y)
    {
        const COLORREF c = probe->pixel(x, y);
        return Rgba{GetRValue(c), GetGValue(c), GetBValue(c), 255};
    }

    void restoreThroughDesktop(XWindow) override
    {
        // As the compositor's user does: its window switcher (weston's is
        // Super+Tab, mutter's Alt+Tab).
        const unsigned long modifier = m_name == "weston_native" ? XK_Super_L : XK_Alt_L;
        probe->key(modifier, true);
        probe->sync();
        pause(100);
        probe->tap(XK_Tab);
        probe->sync();
        pause(200);
        probe->key(modifier, false);
        probe->sync();
    }

    std::string checkMinimiseRestoreOrStaysUsable()
    {
        const std::string found = checkMinimiseRestore();
        if (found.find("after minimise still on screen") == std::string::npos) return found;
        // A compositor that ignores the minimise leaves the pair on the
        // screen and active: it must go on taking keys.
        if (!keysReachPage("u7")) {
            ADD_FAILURE() << "[" << m_name << "] the pair stayed on the screen after minimise and no longer takes keys";
        }
        return found;
    }

    void beforeConfirmation(const Shown&) override
    {
        std::string error;
        m_beforeBox = wholeScreen(error);
    }
    bool confirmationShows() override
    {
        // The box is a window of its own, wherever the compositor puts it:
        // enough of the screen changes (the close button's own change, as
        // it is pressed, is small).
        std::string error;
        const Picture now = wholeScreen(error);
        int changed = 0;
        for (int y = 0; y < now.height(); y += 8) {
            for (int x = 0; x < now.width(); x += 8) {
                const Rgba a = now.at(x, y), b = m_beforeBox.at(x, y);
                if (a.r != b.r || a.g != b.g || a.b != b.b) ++changed;
            }
        }
        return changed > 150;
    }

    std::optional<std::string> runInSession(const std::vector<std::string>& command)
    {
        static int runs = 0;
        const std::string output = folder + "/session-command-" + std::to_string(++runs) + ".out";
        return RunInSession(command, output, [&](ScopedEnvironment& environment) { sessionEnvironment(environment); },
                            30000);
    }

    // The buttons a screen reader sees, and the one with the keyboard.
    std::vector<std::string> accessibleButtons(std::string& focused)
    {
        std::vector<std::string> names;
        const auto listing = runInSession({QUARROW_DESKTOP_SYSTEM_PYTHON, QUARROW_DESKTOP_ACCESSIBLE_BUTTONS,
                                           std::to_string(m_launcher.pid()), "20"});
        std::istringstream in(listing ? *listing : std::string());
        std::string line;
        focused.clear();
        while (std::getline(in, line)) {
            const size_t tab = line.find('\t');
            if (tab == std::string::npos) continue;
            names.push_back(line.substr(0, tab));
            if (line.size() >= 7 && line.compare(line.size() - 7, 7, "focused") == 0) focused = names.back();
        }
        return names;
    }

    std::string checkTabAndNames()
    {
        std::string focused;
        std::vector<std::string> names;
        if (!waitUntil([&] { return (names = accessibleButtons(focused)).size() >= 6; }, 60000)) {
            return "the accessibility bus shows " + std::to_string(names.size()) + " buttons";
        }
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected = {"官网首页", "攻略秘籍", "官方客服", "游戏论坛", "最小化", "关闭"};
        std::sort(expected.begin(), expected.end());
        if (names != expected) return "the buttons are named " + ::testing::PrintToString(names);
        for (int tab = 0; tab < 25; ++tab) {
            probe->tap(XK_Tab);
            probe->sync();
            if (waitUntil([&] {
                    accessibleButtons(focused);
                    return focused == "关闭";
                }, 1500)) {
                return {};
            }
        }
        return "25 presses of Tab never reached the close button (last focused: '" + focused + "')";
    }

    // The X11 sockets of the X servers of the machine (their listening
    // addresses, abstract or not), from `ss`.
    std::string checkNoXConnection()
    {
        const std::string listing = folder + "/sockets.txt";
        ChildProcess ss;
        std::string error;
        if (!ss.start({"ss", "-x", "-p", "-n"}, listing, -1, error)) return "cannot run ss: " + error;
        waitUntil([&] { return !ss.running(); }, 10000);
        // Each line: kind, state, queues, local address, local inode, peer
        // address, peer inode, processes.
        std::map<std::string, std::string> addressOfInode;
        std::vector<std::pair<std::string, std::string>> peersOfProcess; // (process line, peer inode)
        std::set<std::string> ours;
        for (const MarkedProcess& p : marker->processes()) ours.insert("pid=" + std::to_string(p.pid) + ",");
        std::istringstream in(ReadLog(listing));
        std::string line;
        size_t sockets = 0;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string kind, state, recvQ, sendQ, local, inode, peer, peerInode;
            if (!(fields >> kind >> state >> recvQ >> sendQ >> local >> inode >> peer >> peerInode)) continue;
            addressOfInode[inode] = local;
            for (const std::string& pid : ours) {
                if (line.find(pid) != std::string::npos) {
                    peersOfProcess.emplace_back(line, peerInode);
                    ++sockets;
                }
            }
        }
        if (ours.empty() || sockets == 0) return "no socket of the launcher's processes found";
        std::string problems;
        for (const auto& [line, peer] : peersOfProcess) {
            const std::string& address = addressOfInode[peer];
            if (address.find(".X11-unix") != std::string::npos) problems += " " + line + " -> " + address + ";";
        }
        return problems;
    }

    // Keeps the desktop as it shows before the program starts, once the
    // compositor has finished drawing it (weston fades it in); whether it
    // settled within 20 s.
    bool recordBareDesktop(std::string& error)
    {
        return waitUntil([&] {
            Picture last = std::move(m_bare);
            m_bare = wholeScreen(error);
            pause(300);
            return !last.empty() && sameScreen(last, m_bare);
        }, 20000);
    }

    bool m_asX11Client = false;
    Picture m_bare;
    Picture m_beforeBox;
};

TEST_P(OnNestedDesktop, TheLauncherRunsNativelyAsOneWaylandWindow)
{
    std::string error;
    ASSERT_TRUE(recordBareDesktop(error)) << "the desktop does not settle " << error;
    ASSERT_TRUE(startLauncher(error)) << error;
    restartIfBroken(run(Check::TypingAtStart, [&] { return checkTypingAtStart(); }));
    restartIfBroken(run(Check::NoXConnection, [&] { return checkNoXConnection(); }));
    restartIfBroken(run(Check::Shows, [&] { return checkShows(); }));
    screenshot("shows");
    restartIfBroken(run(Check::ClickOnArtwork, [&] { return checkStacking(); }));
    restartIfBroken(run(Check::Drag, [&] { return checkDrag(); }));
    restartIfBroken(run(Check::MinimiseRestore, [&] { return checkMinimiseRestoreOrStaysUsable(); }));
    restartIfBroken(run(Check::TabAndNames, [&] { return checkTabAndNames(); }));
    ASSERT_TRUE(startLauncher(error)) << error;
    run(Check::CloseConfirmed, [&] { return checkCloseConfirmed(); });

    ASSERT_TRUE(startLauncher(error)) << error;
    run(Check::HandOff, [&] { return checkHandOff(); });
}

// What the player types into the page's password field reaches no other
// client of the session's X server while the launcher runs natively; the
// same listener sees it when the launcher runs as an X client there
// (GDK_BACKEND=x11), which shows that it would.
TEST_P(OnNestedDesktop, KeysTypedIntoThePageReachNoX11ClientOfTheSession)
{
    struct Run {
        bool asX11Client;
        bool listenerSees;
    };
    for (const Run r : {Run{false, false}, Run{true, true}}) {
        SCOPED_TRACE(r.asX11Client ? "GDK_BACKEND=x11" : "native");
        m_asX11Client = r.asX11Client;
        std::string error;
        ASSERT_TRUE(startLauncher(error)) << error;
        std::optional<Shown> pair;
        ASSERT_TRUE(waitUntil([&] { return (pair = background()).has_value(); }, 10000)) << "the pair is not on the screen";
        ASSERT_TRUE(clickPageField(*pair, kPasswordField, "password")) << "a click on the password field did not focus it";
        KeyListener listener(m_desktop->xwaylandDisplay());
        ASSERT_TRUE(listener.connected()) << "cannot connect to " << m_desktop->xwaylandDisplay();
        EXPECT_TRUE(listener.rawEventsSelected());
        EXPECT_TRUE(keysReachPage("s3cr7t"));
        pause(300);
        const bool sees = listener.rawPresses() > 0 || listener.keysDownSeen() > 0;
        EXPECT_EQ(r.listenerSees, sees) << "raw key presses " << listener.rawPresses() << ", keys seen down by polling "
                                        << listener.keysDownSeen();
        stopLauncher();
    }
}

INSTANTIATE_TEST_SUITE_P(Nested, OnNestedDesktop, ::testing::ValuesIn(NestedDesktops()),
                         [](const ::testing::TestParamInfo<DesktopKind>& info) { return std::string(info.param.name); });

// The program as an X11 client (GDK_BACKEND=x11) of the Xwayland of a
// compositor nested in the test's Xvfb, as a session runs a program that is
// not a Wayland client: every click and key goes through the compositor's
// own seat (XTest on the outer Xvfb), then through Xwayland to the program,
// and the outer screen shows what the compositor composes. XTest straight
// into Xwayland (the mutter_wayland case) skips the seat, and with it what
// the compositor does with a player's input: it focuses the window a click
// lands in, and it shows a window under a pointer at rest.
class OnXwaylandThroughSeat : public OnNestedDesktop {
protected:
    void SetUp() override
    {
        m_asX11Client = true;
        OnNestedDesktop::SetUp();
    }

    // A player's click: the pointer comes to rest on the point, and the
    // button is down a tenth of a second, as a hand holds it. mutter answers
    // a click on an X window with two messages to Xwayland, the press (over
    // Wayland) and the focus for the window clicked (XSetInputFocus on the
    // client's window, over X11), and which of them Xwayland takes first is
    // a race: both orders show in the X events the program gets, and a
    // player's first click met the focus after the press. Once the press
    // has reached Xwayland this click asks for that same focus, so that it
    // comes after the press for certain.
    void clickAsAPlayerWhoseFocusComesLate(POINT at)
    {
        Display* display = XOpenDisplay(m_desktop->xwaylandDisplay().c_str());
        if (!display) {
            ADD_FAILURE() << "cannot connect to " << m_desktop->xwaylandDisplay();
            return;
        }
        int opcode = 0, event = 0, error = 0;
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawButtonPress);
        XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
        if (XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) {
            XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
        }
        XSync(display, False);
        probe->moveTo(at.x, at.y);
        probe->sync();
        pause(300);
        probe->button(1, true);
        probe->sync();
        const auto start = std::chrono::steady_clock::now();
        waitUntil([&] {
            while (XPending(display)) {
                XEvent e;
                XNextEvent(display, &e);
                if (e.type == GenericEvent && e.xcookie.extension == opcode && e.xcookie.evtype == XI_RawButtonPress) {
                    return true;
                }
            }
            return false;
        }, 2000);
        focusClickedWindowAsTheCompositorDoes(display);
        XCloseDisplay(display);
        pause(static_cast<int>(std::max<long>(
            0, 100 - std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                         .count())));
        probe->button(1, false);
        probe->sync();
    }

    // The window with Xwayland's keyboard is GDK's focus window inside the
    // launcher's window; mutter focuses the launcher's window itself.
    static void focusClickedWindowAsTheCompositorDoes(Display* display)
    {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        while (focus > PointerRoot && XQueryTree(display, focus, &root, &parent, &children, &count)) {
            if (children) XFree(children);
            if (parent == root) break;
            focus = parent;
        }
        if (focus > PointerRoot) XSetInputFocus(display, focus, RevertToParent, CurrentTime);
        XSync(display, False);
    }
};

TEST_P(OnXwaylandThroughSeat, TheLauncherAsAnX11ClientTakesThePlayersInput)
{
    std::string error;
    ASSERT_TRUE(recordBareDesktop(error)) << "the desktop does not settle " << error;
    // The first click of a fresh session goes to the close button.
    ASSERT_TRUE(startLauncher(error)) << error;
    run(Check::FirstClickOnClose,
        [&] { return checkCloseConfirmed([&](POINT close) { clickAsAPlayerWhoseFocusComesLate(close); }); });

    // The pointer rests where the close button of the next run shows: the
    // window comes onto the screen under it.
    ASSERT_TRUE(startLauncher(error)) << error;
    restartIfBroken(run(Check::TypingAtStart, [&] { return checkTypingAtStart(); }));
    restartIfBroken(run(Check::Shows, [&] { return checkShows(); }));
    screenshot("shows");
    restartIfBroken(run(Check::ClickOnArtwork, [&] { return checkStacking(); }));
    // Whether or not the drag held, the pair is where the window system
    // put it, and goes on taking clicks where it shows.
    run(Check::Drag, [&] { return checkDrag(); });
    // Restored as a player does, with Alt+Tab on the compositor's seat
    // (plain mutter's own switcher activates the next window, a minimised
    // one too), with the pointer still resting on the minimise button; then
    // typed into.
    run(Check::MinimiseRestore, [&] { return checkMinimiseRestore(); });

    // The page's fields as a fresh start has them: a click on the account
    // field focuses it.
    ASSERT_TRUE(startLauncher(error)) << error;
    run(Check::HandOff, [&] { return checkHandOff(); });
}

INSTANTIATE_TEST_SUITE_P(Nested, OnXwaylandThroughSeat, ::testing::ValuesIn(XwaylandSeatDesktops()),
                         [](const ::testing::TestParamInfo<DesktopKind>& info) { return std::string(info.param.name); });

// WAYLAND_DISPLAY may name the compositor's socket by an absolute path, as
// Wayland clients accept: inside the session's runtime folder, or anywhere
// else. WebKit gives its sandbox only the runtime folder's entry of that
// name, and a web process that cannot reach the compositor aborts the
// whole program; the launcher must start as with a socket's name, its web
// process still in the sandbox.
class OnNestedDesktopByPath : public OnNestedDesktop {
protected:
    void launcherEnvironment(ScopedEnvironment& environment) override
    {
        OnNestedDesktop::launcherEnvironment(environment);
        environment.set("WAYLAND_DISPLAY", m_desktop->waylandRuntime() + "/" + m_desktop->waylandDisplay());
        // The session's runtime folder, without the compositor's socket.
        if (m_elsewhere) environment.set("XDG_RUNTIME_DIR", runtime);
    }

    bool m_elsewhere = false;
};

TEST_P(OnNestedDesktopByPath, TheLauncherStartsSandboxedWhereTheDisplayIsAnAbsolutePath)
{
    for (const bool elsewhere : {false, true}) {
        SCOPED_TRACE(elsewhere ? "the socket outside the runtime folder" : "the socket in the runtime folder");
        m_elsewhere = elsewhere;
        std::string error;
        ASSERT_TRUE(startLauncher(error)) << error;
        EXPECT_TRUE(keysReachPage("p4")) << "typing does not reach the page";
        bool sandboxed = false;
        for (const MarkedProcess& p : marker->processes()) sandboxed = sandboxed || fs::path(p.exe).filename() == "bwrap";
        const std::string log = ReadLog(folder + "/launcher.log");
        EXPECT_TRUE(sandboxed) << "no web process runs in WebKit's sandbox; the launcher said:\n" << log;
        EXPECT_EQ(std::string::npos, log.find("without a sandbox")) << log;
        stopLauncher();
    }
}

// One compositor is enough: what is tested is what the launcher hands WebKit.
INSTANTIATE_TEST_SUITE_P(Nested, OnNestedDesktopByPath, ::testing::Values(NestedDesktops().front()),
                         [](const ::testing::TestParamInfo<DesktopKind>& info) { return std::string(info.param.name); });

// At an output scale of 2 the window keeps its logical size, 1044 x 616:
// the compositor shows it at twice that in the screen's pixels, and the
// artwork, the page and the buttons take input where they show.
class OnScaledNestedDesktop : public OnNestedDesktop {};

TEST_P(OnScaledNestedDesktop, TheWindowKeepsItsLogicalSizeAndTakesInputWhereItShows)
{
    std::string error;
    ASSERT_TRUE(recordBareDesktop(error)) << "the desktop does not settle " << error;
    ASSERT_TRUE(startLauncher(error)) << error;
    // launcherWindows() finds the page's panel at twice its logical size.
    run(Check::Shows, [&] { return checkShows(); });
    screenshot("shows");
    const auto pair = background();
    ASSERT_TRUE(pair.has_value()) << "the page's panel is not on the screen at twice its size";
    EXPECT_EQ(1044 * 2, pair->rect.right - pair->rect.left);
    EXPECT_TRUE(clickPageField(*pair, kPasswordField, "password")) << "a click on the password field where it shows did not focus it";
    EXPECT_TRUE(keysReachPage("s2")) << "typing does not reach the page";
    run(Check::CloseConfirmed, [&] { return checkCloseConfirmed(); });
}

INSTANTIATE_TEST_SUITE_P(Nested, OnScaledNestedDesktop, ::testing::Values(ScaledNestedDesktop()),
                         [](const ::testing::TestParamInfo<DesktopKind>& info) { return std::string(info.param.name); });

} // namespace
} // namespace quarrow::test
