// The retry when the network comes back, in the real program: two
// launchers, each in a network namespace of its own with only loopback up,
// so that GLib's network monitor (netlink) sees no network, and each with
// the test portal of its own namespace down. Both show the launcher's page
// and retry at growing intervals. Once the next wait is longer than 30 s,
// both portals come back, and one namespace gets an interface with an
// address and a default route, as a machine whose network returns: its
// launcher must show the page at once, while the other one, whose network
// did not change, waits for its scheduled retry.
//
// The clock is real, so the back-off takes the time it takes (2 + 4 + 8 +
// 16 s before the wait of 32 s); the two launchers run side by side to
// take it once. Their windows lie on each other, so the page's return is
// read from its portal (the start page's script reports), not from the
// screen. The time from the route to the page is printed as a figure.
//
// Needs root (network namespaces) and iproute2; skips and says so without.
#include "RealLauncher.h"

#include "support/Files.h"

#include <gmock/gmock.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace quarrow::test {

namespace {

using Clock = std::chrono::steady_clock;

// What the launcher writes once for each load that failed.
constexpr const char* kFailedLoad = "could not be loaded";
// The failed loads after which the next wait is longer than 30 s: the first
// load's, then the retries after 2, 4, 8 and 16 s; the next wait is 32 s.
constexpr int kFailuresBeforeALongWait = 5;
constexpr auto kLongWait = std::chrono::seconds(32);

int occurrences(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

long long millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

} // namespace

class NetworkReturn : public RealLauncher {
protected:
    // One launcher in a network namespace of its own, with its portal.
    struct Side {
        std::string name;      // the namespace's
        std::string folder;    // its portal's log and the launcher's log
        std::string log;       // the launcher's
        std::unique_ptr<PortalServer> portal;
        Clock::time_point longWaitSeen; // when its last failure before the long wait showed in its log
    };

    void SetUp() override
    {
        RealLauncher::SetUp();
        if (HasFatalFailure()) return;
        // The portal of the test's own loopback is not the launchers'.
        portal->stop();
    }

    void TearDown() override
    {
        m_second.stop();
        for (Side* side : {&returning, &steady}) {
            if (side->portal) side->portal->stop();
        }
        for (const std::string& name : m_namespaces) ip({"netns", "del", name});
        RealLauncher::TearDown();
    }

    // Runs ip with `arguments`; whether it succeeded.
    bool ip(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> command{"ip"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return runInSession(command).has_value();
    }

    // Makes the side's namespace, with only loopback up; false (and the
    // test skipped) where no namespace can be made.
    bool makeNamespace(Side& side, const std::string& label)
    {
        side.name = "quarrow-" + std::to_string(getpid()) + "-" + label;
        side.folder = folder + "/" + label;
        side.log = side.folder + "/launcher.log";
        std::filesystem::create_directories(side.folder);
        if (!ip({"netns", "add", side.name})) return false;
        m_namespaces.push_back(side.name);
        return ip({"-n", side.name, "link", "set", "lo", "up"});
    }

    // What runs a program in the side's namespace.
    static std::vector<std::string> inside(const Side& side) { return {"ip", "netns", "exec", side.name}; }

    void servePortal(Side& side)
    {
        side.portal = std::make_unique<PortalServer>(side.folder);
        side.portal->setWrapper(inside(side));
        std::string error;
        ASSERT_TRUE(side.portal->start(QUARROW_E2E_PORTAL_ROOT, QUARROW_E2E_PORT, error)) << error;
    }

    // An interface with an address (one end of a pair whose other end is
    // in the namespace too, as no other link type is certain to be there),
    // which is no network yet: no default route.
    bool interfaceUp(const Side& side)
    {
        return ip({"-n", side.name, "link", "add", "quarrow0", "type", "veth", "peer", "name", "quarrow1"}) &&
               ip({"-n", side.name, "addr", "add", "10.213.0.1/24", "dev", "quarrow0"}) &&
               ip({"-n", side.name, "link", "set", "quarrow1", "up"}) &&
               ip({"-n", side.name, "link", "set", "quarrow0", "up"});
    }
    // The network returns.
    bool defaultRoute(const Side& side)
    {
        return ip({"-n", side.name, "route", "add", "default", "via", "10.213.0.2", "dev", "quarrow0"});
    }

    static bool pageBack(const Side& side) { return side.portal && !side.portal->reports("xxyyzz").empty(); }
    static int failures(const Side& side) { return occurrences(ReadFile(side.log), kFailedLoad); }

    Side returning; // whose network comes back (the launcher of the fixture)
    Side steady;    // whose network does not change
    ChildProcess m_second;

private:
    std::vector<std::string> m_namespaces;
};

TEST_F(NetworkReturn, ThePageIsBackAtOnceWhenTheNetworkReturnsAndWithoutItOnlyAtTheScheduledRetry)
{
    if (!makeNamespace(returning, "returning") || !makeNamespace(steady, "steady")) {
        GTEST_SKIP() << "no network namespace can be made here (needs root and iproute2's ip)";
    }
    Start inSteady;
    inSteady.wrapper = inside(steady);
    ASSERT_TRUE(startAnotherLauncher(m_second, steady.log, inSteady));
    Start inReturning;
    inReturning.wrapper = inside(returning);
    ASSERT_TRUE(startLauncherOnly(inReturning));
    // The fixture's launcher writes to the fixture's own log.
    returning.log = folder + "/launcher.log";

    // The back-off grows past 30 s on both.
    bool seenReturning = false, seenSteady = false;
    ASSERT_TRUE(waitUntil([&] {
        for (auto [side, seen] : {std::pair{&returning, &seenReturning}, std::pair{&steady, &seenSteady}}) {
            if (!*seen && failures(*side) >= kFailuresBeforeALongWait) {
                *seen = true;
                side->longWaitSeen = Clock::now();
            }
        }
        return (seenReturning && seenSteady) || !launcherRunning() || !m_second.running();
    }, 90000)) << "the launchers failed " << failures(returning) << " and " << failures(steady)
               << " times:\n" << launcherLog() << ReadFile(steady.log);
    ASSERT_TRUE(launcherRunning() && m_second.running()) << launcherLog() << ReadFile(steady.log);
    ASSERT_EQ(kFailuresBeforeALongWait, failures(returning)) << launcherLog();
    ASSERT_EQ(kFailuresBeforeALongWait, failures(steady)) << ReadFile(steady.log);

    // Both portals come back; then one network does.
    servePortal(returning);
    servePortal(steady);
    ASSERT_TRUE(interfaceUp(returning));
    const auto routeUp = Clock::now();
    ASSERT_TRUE(defaultRoute(returning));
    ASSERT_TRUE(waitUntil([&] { return pageBack(returning); }, 20000)) << "no page after the network returned:\n"
                                                                         << launcherLog();
    const auto back = Clock::now();
    std::printf("[ figure ] the page was back %lld ms after the default route was asked for\n",
                millisecondsBetween(routeUp, back));
    EXPECT_LT(millisecondsBetween(routeUp, back), 2000) << launcherLog();
    EXPECT_EQ("Wibble", returning.portal->reports("xxyyzz").back());

    // The other launcher waits for its retry, which was 32 s away when its
    // last failure showed.
    EXPECT_THAT(steady.portal->requests(), ::testing::IsEmpty()) << "a retry without the network returning";
    const auto steadyPortalUp = Clock::now();
    ASSERT_TRUE(waitUntil([&] { return pageBack(steady); }, 60000)) << ReadFile(steady.log);
    const auto steadyBack = Clock::now();
    std::printf("[ figure ] without the network's return the page was back %lld ms after its portal, "
                "%lld ms after its last failure\n",
                millisecondsBetween(steadyPortalUp, steadyBack), millisecondsBetween(steady.longWaitSeen, steadyBack));
    // A timer never fires early; 2 s allow for the log line's lag.
    EXPECT_GE(millisecondsBetween(steady.longWaitSeen, steadyBack),
              std::chrono::duration_cast<std::chrono::milliseconds>(kLongWait).count() - 2000)
        << ReadFile(steady.log);
    EXPECT_EQ(kFailuresBeforeALongWait, failures(steady)) << ReadFile(steady.log);
}

} // namespace quarrow::test
