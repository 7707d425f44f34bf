// A player's session survives what goes wrong on players' machines, in the
// real program: the page comes back after its web process is killed (and a
// login still hands off), the launcher's own page shows an outage and the
// portal's page comes back once the portal does, a remembered login
// survives a restart and is shared with a second launcher, and no page can
// trap the player or reach outside the panel.
//
// The time the page takes to come back is printed as a figure, never
// asserted.
#include "RealLauncher.h"

#include "host/SystemMetrics.h"

#include "support/Files.h"
#include "support/LoaderRecord.h"

#include <X11/keysym.h>
#include <gmock/gmock.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace quarrow::test {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kCaption = "Quarrow 微端";
// The launcher's own pages (and the loading sign before a first page) fill
// the panel with this colour.
constexpr COLORREF kOwnPageColour = RGB(0x1d, 0x1f, 0x24);
// Somewhere in the panel that no text or button of any page covers.
constexpr POINT kQuietSpot{640, 350};
constexpr POINT kCloseButton{1006, 38};

long long millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

class SessionLauncher : public RealLauncher {
protected:
    // Serves a copy of the test portal whose start page also runs `script`.
    void servePortalWith(const std::string& script)
    {
        serveStartPageWith("</head>", "<script>\n" + script + "\n</script>\n");
    }

    // The live processes of this run whose program is `name`.
    std::vector<pid_t> processesNamed(const std::string& name)
    {
        std::vector<pid_t> pids;
        for (const MarkedProcess& p : marker->processes()) {
            if (endsWith(p.exe, "/" + name)) pids.push_back(p.pid);
        }
        return pids;
    }
    bool noWebKitProcessLeft()
    {
        return processesNamed("WebKitWebProcess").empty() && processesNamed("WebKitNetworkProcess").empty();
    }

    COLORREF panelPixel() { return probe->pixel(origin.x + kPanel.left + kQuietSpot.x, origin.y + kPanel.top + kQuietSpot.y); }
    bool panelShows(COLORREF colour) { return panelPixel() == colour; }
    bool showsStartPage() { return panelShows(RGB(kPageColour.r, kPageColour.g, kPageColour.b)); }

    // Waits until the start page has loaded once more than `loads` times
    // (its script reports the external object) and shows.
    bool waitForStartPageLoad(size_t loads, int timeoutMs = 30000)
    {
        return waitUntil([&] { return portal->reports("xxyyzz").size() > loads && showsStartPage(); }, timeoutMs);
    }

    // The close button, then OK in its confirmation.
    bool closeConfirmed()
    {
        click(kCloseButton.x, kCloseButton.y);
        std::optional<ScreenWindow> box;
        if (!waitUntil([&] { return (box = launcherWindow(kCaption)).has_value(); })) return false;
        // OK and Cancel (75 x 23, 8 apart) sit at the bottom right, 12 in.
        const int frame = SystemMetrics::kDialogFrame;
        probe->click(box->rect.right - frame - 12 - (2 * 75 + 8) + 37, box->rect.bottom - frame - 12 - 12);
        probe->sync();
        return true;
    }

    int countLines(const std::string& text)
    {
        const std::string log = launcherLog();
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }
};

TEST_F(SessionLauncher, AKilledWebProcessBringsThePageBackAndTheLoginStillHandsOff)
{
    ASSERT_TRUE(startLauncher());
    const std::vector<pid_t> web = processesNamed("WebKitWebProcess");
    ASSERT_FALSE(web.empty()) << "no web process of the launcher's";
    const size_t loads = portal->reports("xxyyzz").size();
    const auto killed = Clock::now();
    for (pid_t pid : web) kill(pid, SIGKILL);
    ASSERT_TRUE(waitForStartPageLoad(loads)) << "the page did not come back:\n" << launcherLog();
    std::printf("[ figure ] the page came back %lld ms after its web process was killed\n", millisecondsSince(killed));
    // The new web process's extension reaches the launcher again.
    EXPECT_EQ("Wibble", portal->reports("xxyyzz").back());

    ASSERT_TRUE(logIn("revived"));
    ASSERT_TRUE(WaitForLoaderRecord(loaderRecord, std::chrono::seconds(20))) << launcherLog();
    ASSERT_TRUE(waitForLauncherEnd());
    const LoaderRecord record = ReadLoaderRecord(loaderRecord);
    ASSERT_EQ(record.arguments.size(), 2u);
    EXPECT_THAT(record.arguments[1], ::testing::StartsWith("ID=revived,Key=userid-revived&time-"));
}

TEST_F(SessionLauncher, ARunawayPageIsStoppedAtItsMemoryLimitAndComesBack)
{
    // A click makes the page take memory without end, touching every page.
    servePortalWith(R"js(
var hoard = [];
document.addEventListener("click", function () {
    report("runaway=1");
    setInterval(function () { hoard.push(new Uint8Array(64 << 20).fill(1)); }, 50);
});
)js");
    ASSERT_TRUE(startLauncher());
    const size_t loads = portal->reports("xxyyzz").size();
    clickPage(kQuietSpot);
    ASSERT_TRUE(waitUntil([&] { return countLines("went over its memory limit; the page is loaded again") == 1; },
                          60000))
        << launcherLog();
    ASSERT_TRUE(waitForStartPageLoad(loads)) << launcherLog();
    EXPECT_EQ("Wibble", portal->reports("xxyyzz").back());
}

TEST_F(SessionLauncher, AWebProcessThatKeepsDyingLeavesTheLaunchersPageUntilF5)
{
    ASSERT_TRUE(startLauncher());
    for (int death = 0; death < 3; ++death) {
        std::vector<pid_t> web;
        ASSERT_TRUE(waitUntil([&] { return !(web = processesNamed("WebKitWebProcess")).empty(); }));
        const size_t loads = portal->reports("xxyyzz").size();
        for (pid_t pid : web) kill(pid, SIGKILL);
        if (death < 2) {
            ASSERT_TRUE(waitForStartPageLoad(loads)) << "death " << death << ":\n" << launcherLog();
        }
    }
    ASSERT_TRUE(waitUntil([&] { return panelShows(kOwnPageColour); })) << launcherLog();
    screenshot("crashed");
    EXPECT_EQ(1, countLines("times within 60 s; it is not shown again")) << launcherLog();

    // F5 in the panel tries the page again.
    const size_t loads = portal->reports("xxyyzz").size();
    clickPage(kQuietSpot);
    probe->tap(XK_F5);
    probe->sync();
    ASSERT_TRUE(waitForStartPageLoad(loads)) << launcherLog();
    EXPECT_TRUE(launcherRunning());
}

TEST_F(SessionLauncher, ASilentThenDownPortalShowsTheLoadingSignThenTheLaunchersPageAndThePageOnceItIsBack)
{
    // A portal that takes the connection and never answers.
    portal->stop();
    const int silent = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(silent, 0);
    const int yes = 1;
    setsockopt(silent, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(QUARROW_E2E_PORT);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address));
    ASSERT_EQ(0, listen(silent, 8));

    ASSERT_TRUE(startLauncherOnly(Start{}));
    ASSERT_TRUE(waitUntil([&] {
        if (const auto back = background()) origin = POINT{back->rect.left, back->rect.top};
        return background() && overlay() && panelShows(kOwnPageColour);
    })) << "no loading sign:\n"
        << launcherLog();
    screenshot("loading");
    EXPECT_EQ(0, countLines("could not be loaded")) << launcherLog();

    // The portal goes down: the launcher's page says so.
    close(silent);
    ASSERT_TRUE(waitUntil([&] { return countLines("could not be loaded") > 0; })) << launcherLog();
    ASSERT_TRUE(waitUntil([&] { return panelShows(kOwnPageColour); })) << launcherLog();
    screenshot("outage");

    // And comes back: the page follows by itself.
    restartPortal();
    const auto up = Clock::now();
    ASSERT_TRUE(waitForStartPageLoad(0, 90000)) << launcherLog();
    std::printf("[ figure ] the page came back %lld ms after the portal did\n", millisecondsSince(up));
    EXPECT_EQ("Wibble", portal->reports("xxyyzz").back());
    // The launcher's own page made no request of the portal's.
    for (const std::string& request : portal->requests()) {
        EXPECT_THAT(request, ::testing::Not(::testing::HasSubstr("quarrow-panel")));
    }
}

TEST_F(SessionLauncher, ARememberedLoginSurvivesARestartAndASecondLauncherSharesIt)
{
    servePortalWith(R"js(
window.addEventListener("load", function () {
    report("cookie=" + encodeURIComponent(document.cookie) +
           "&stored=" + encodeURIComponent(localStorage.getItem("remember") || ""));
    document.cookie = "remember=yes; max-age=31536000; path=/";
    localStorage.setItem("remember", "yes");
});
)js");
    ASSERT_TRUE(startLauncher());
    ASSERT_TRUE(waitUntil([&] { return portal->reports("cookie").size() == 1; }));
    EXPECT_EQ("", portal->reports("cookie")[0]);

    // The player hands a login off and the launcher ends; a new run still
    // knows the player, by cookie and by local storage.
    ASSERT_TRUE(logIn("remembered"));
    ASSERT_TRUE(waitForLauncherEnd());
    ASSERT_TRUE(waitUntil([&] { return noWebKitProcessLeft(); }));
    ASSERT_TRUE(startLauncherOnly(Start{}));
    ASSERT_TRUE(waitUntil([&] { return portal->reports("cookie").size() == 2; })) << launcherLog();
    EXPECT_EQ("remember=yes", portal->reports("cookie")[1]);
    EXPECT_EQ("yes", portal->reports("stored")[1]);
    EXPECT_TRUE(fs::exists(folder + "/home/.local/share/quarrow/cookies.sqlite"));
    EXPECT_TRUE(fs::is_directory(folder + "/home/.cache/quarrow"));

    // A second launcher beside it shares the cookie store. (Local storage is
    // kept by each launcher's own network process, which writes it a moment
    // later, so two launchers at once are not asked to agree on it.)
    ChildProcess second;
    ASSERT_TRUE(startAnotherLauncher(second, folder + "/second.log"));
    ASSERT_TRUE(waitUntil([&] { return portal->reports("cookie").size() == 3; })) << ReadFile(folder + "/second.log");
    EXPECT_EQ("remember=yes", portal->reports("cookie")[2]);
    second.stop();
    EXPECT_EQ(0, countLines("quarrow:")) << launcherLog();
}

TEST_F(SessionLauncher, ThePagesSessionCookieOutlivesTheNetworkProcess)
{
    servePortalWith(R"js(
window.addEventListener("load", function () { document.cookie = "session=abc; path=/"; });
document.addEventListener("keydown", function () { report("cookie=" + encodeURIComponent(document.cookie)); });
)js");
    ASSERT_TRUE(startLauncher());
    std::vector<pid_t> network;
    ASSERT_TRUE(waitUntil([&] { return !(network = processesNamed("WebKitNetworkProcess")).empty(); }));
    // The launcher has seen the cookie once the page has reported its load.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    for (pid_t pid : network) kill(pid, SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return countLines("its session cookies were given back") == 1; })) << launcherLog();
    // A new network process has the cookie: the page reads it at the next key.
    ASSERT_TRUE(focusAccountField());
    typeText("k");
    ASSERT_TRUE(waitUntil([&] { return !portal->reports("cookie").empty(); })) << launcherLog();
    EXPECT_EQ("session=abc", portal->reports("cookie").back());
}

TEST_F(SessionLauncher, AStoreThatCannotBeWrittenFallsBackToMemoryWithOneLine)
{
    // A file where the data folder should be.
    fs::create_directories(folder + "/home/.local/share");
    std::ofstream(folder + "/home/.local/share/quarrow") << "not a folder\n";
    ASSERT_TRUE(startLauncher());
    EXPECT_EQ(1, countLines("quarrow: the browser's data is kept in memory only: cannot make")) << launcherLog();
    ASSERT_TRUE(logIn("forgetful"));
    ASSERT_TRUE(WaitForLoaderRecord(loaderRecord, std::chrono::seconds(20))) << launcherLog();
}

TEST_F(SessionLauncher, APageCannotOpenManyWindowsLockThePointerGoFullscreenOrGetPermissions)
{
    servePortalWith(R"js(
function outcome(name, promise) {
    promise.then(function (v) { report(name + "=" + (v === "denied" ? "refused" : "granted")); },
                 function () { report(name + "=refused"); });
}
function refused() { return Promise.reject(new Error("missing")); }
document.addEventListener("pointerlockerror", function () { report("lock=refused"); });
document.addEventListener("pointerlockchange", function () {
    report("lock=" + (document.pointerLockElement ? "granted" : "released"));
});
document.addEventListener("click", function () {
    for (var i = 0; i < 100; ++i) window.open("/games/vadmo/raid/?window=" + i, "_blank");
    document.body.requestPointerLock();
    outcome("full", document.documentElement.requestFullscreen ? document.documentElement.requestFullscreen() : refused());
    outcome("notify", window.Notification ? Notification.requestPermission() : refused());
    outcome("where", new Promise(function (yes, no) { navigator.geolocation.getCurrentPosition(yes, no); }));
    outcome("media", navigator.mediaDevices ? navigator.mediaDevices.getUserMedia({ video: true, audio: true }) : refused());
    outcome("clip", navigator.clipboard && navigator.clipboard.readText ? navigator.clipboard.readText() : refused());
});
)js");
    ASSERT_TRUE(startLauncher());
    const RECT before = background()->rect;
    clickPage(kQuietSpot);
    for (const char* what : {"lock", "full", "notify", "where", "media", "clip"}) {
        ASSERT_TRUE(waitUntil([&] { return !portal->reports(what).empty(); })) << what << ":\n" << launcherLog();
        EXPECT_EQ("refused", portal->reports(what).back()) << what;
    }
    // One click, one window in the user's browser.
    ASSERT_TRUE(waitUntil([&] { return !ReadFile(browserRecord).empty(); }));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::string host = "127.0.0.1:" + std::to_string(QUARROW_E2E_PORT);
    EXPECT_EQ("http://" + host + "/games/vadmo/raid/?window=0\n", ReadFile(browserRecord));
    // The launcher stays where it was, whole.
    ASSERT_TRUE(background() && overlay());
    EXPECT_EQ(before.left, background()->rect.left);
    EXPECT_EQ(before.top, background()->rect.top);
    EXPECT_TRUE(overrideRedirectWindows().empty());
}

struct HostilePage {
    const char* name;
    const char* script; // runs on the first click into the page
};

class HostileLauncher : public SessionLauncher, public ::testing::WithParamInterface<HostilePage> {};

TEST_P(HostileLauncher, TheCloseButtonEndsTheLauncherAndItsWebProcesses)
{
    servePortalWith(std::string("document.addEventListener('click', function () {\n") + GetParam().script + "\n});");
    ASSERT_TRUE(startLauncher());
    clickPage(kQuietSpot);
    // Long enough for the page to be at it.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_TRUE(closeConfirmed()) << "no confirmation:\n" << launcherLog();
    ASSERT_TRUE(waitForLauncherEnd()) << "OK did not end the launcher";
    EXPECT_EQ("exited with status 0", launcherEnding()) << launcherLog();
    // Its web processes end with it, whatever their page is doing.
    EXPECT_TRUE(waitUntil([&] { return noWebKitProcessLeft(); }, 5000));
}

INSTANTIATE_TEST_SUITE_P(
    Pages, HostileLauncher,
    ::testing::Values(HostilePage{"PrintLoop", "setInterval(function () { window.print(); }, 20); window.print();"},
                      HostilePage{"BusyLoop", "report('busy=1'); for (;;) {}"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace quarrow::test
