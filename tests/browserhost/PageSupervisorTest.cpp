// The page supervisor's policy, on a clock and a network the test drives:
// the back-off's waits, the retry when the network comes back, F5 and the
// retry button during a back-off, a process that keeps dying, recovery,
// and the loading sign's timing. What the supervisor tells the engine is
// recorded as text, one line a call.
#include "host/browser/PageSupervisor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace quarrow::test {
namespace {

using std::chrono::milliseconds;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kPortal = "http://portal.example/games/vadmo/dlq/";

// A clock that moves only when the test moves it; timers due at the same
// time fire in the order they were started.
class TestClock final : public PageClock {
public:
    milliseconds now() const override { return m_now; }
    Timer start(milliseconds after, std::function<void()> due) override
    {
        m_timers[++m_last] = Pending{m_now + after, std::move(due)};
        return m_last;
    }
    void cancel(Timer timer) override { m_timers.erase(timer); }

    // Moves the clock on by `by`, firing every timer that falls due on the
    // way at its own time.
    void advance(milliseconds by)
    {
        const milliseconds end = m_now + by;
        for (;;) {
            auto next = m_timers.end();
            for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
                if (it->second.at <= end && (next == m_timers.end() || it->second.at < next->second.at)) next = it;
            }
            if (next == m_timers.end()) break;
            m_now = next->second.at;
            const std::function<void()> due = std::move(next->second.due);
            m_timers.erase(next);
            due();
        }
        m_now = end;
    }
    // What the main loop does once the event it handles is over.
    void idle() { advance(milliseconds(0)); }
    size_t pending() const { return m_timers.size(); }

private:
    struct Pending {
        milliseconds at;
        std::function<void()> due;
    };
    milliseconds m_now{1000000};
    Timer m_last = 0;
    std::map<Timer, Pending> m_timers;
};

class TestNetwork final : public NetworkState {
public:
    void watch(std::function<void(bool)> changed) override { m_changed = std::move(changed); }
    void change(bool available)
    {
        if (m_changed) m_changed(available);
    }
    bool watched() const { return static_cast<bool>(m_changed); }

private:
    std::function<void(bool)> m_changed;
};

class RecordingPage final : public SupervisedPage {
public:
    void loadAddress(const std::string& address) override { said.push_back("load " + address); }
    void reloadPage() override { said.push_back("reload"); }
    void showPanelPage(PageProblem problem) override
    {
        said.push_back(problem == PageProblem::Crashed ? "panel crashed" : "panel " + std::to_string(int(problem)));
    }
    void redrawLoadingSign() override { ++redraws; }

    // What was said since the last call.
    std::vector<std::string> take() { return std::exchange(said, {}); }

    std::vector<std::string> said;
    int redraws = 0;
};

class PageSupervisorTest : public ::testing::Test {
protected:
    // The portal's page loads as an engine reports it.
    void portalLoads()
    {
        supervisor.loadStarted(false);
        supervisor.loadCommitted(false);
        EXPECT_TRUE(supervisor.loadFinished(false));
    }
    // A load of the portal's address fails, and the launcher's page shows.
    void portalFails(PageProblem problem = PageProblem::Refused)
    {
        supervisor.loadStarted(false);
        EXPECT_TRUE(supervisor.loadFailed(kPortal, false, problem, "refused"));
        EXPECT_FALSE(supervisor.loadFinished(false)) << "a failed load completed a document";
        showsPanel();
    }
    // The launcher's page the supervisor asked for loads.
    void showsPanel()
    {
        supervisor.loadStarted(true);
        supervisor.loadCommitted(true);
        EXPECT_FALSE(supervisor.loadFinished(true)) << "the launcher's page completed a document";
    }
    // The time until the supervisor next loads the portal's address by
    // itself, when it does within `limit`.
    std::optional<milliseconds> nextRetry(milliseconds limit = milliseconds(120000))
    {
        const milliseconds from = clock.now();
        for (milliseconds step(0); step <= limit; step += milliseconds(1)) {
            clock.advance(milliseconds(step.count() == 0 ? 0 : 1));
            if (!page.said.empty()) {
                EXPECT_THAT(page.take(), ElementsAre(std::string("load ") + kPortal));
                return clock.now() - from;
            }
        }
        return std::nullopt;
    }

    TestClock clock;
    TestNetwork network;
    RecordingPage page;
    PageSupervisor supervisor{page, clock, network};
};

TEST_F(PageSupervisorTest, AFailedLoadShowsTheProblemsPageAndRetriesAfterWaitsThatDoubleUpToAMinute)
{
    portalFails(PageProblem::TimedOut);
    EXPECT_THAT(page.take(), ElementsAre("panel 3"));
    EXPECT_EQ(kPortal, supervisor.standsFor());
    std::vector<long long> waits;
    for (int retry = 0; retry < 8; ++retry) {
        const std::optional<milliseconds> wait = nextRetry();
        ASSERT_TRUE(wait) << "no retry after " << retry << " retries";
        waits.push_back(wait->count());
        portalFails();
        page.take();
    }
    EXPECT_THAT(waits, ElementsAre(2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000));

    // The portal's page ends the launcher's, and the back-off starts again.
    ASSERT_TRUE(nextRetry());
    portalLoads();
    EXPECT_EQ("", supervisor.standsFor());
    EXPECT_EQ(std::nullopt, nextRetry(milliseconds(70000))) << "a retry while the portal's page shows";
    portalFails();
    page.take();
    EXPECT_EQ(milliseconds(2000), nextRetry());
}

TEST_F(PageSupervisorTest, ALoadOnlyStoppedOrOfTheLaunchersOwnPageIsNoFailure)
{
    supervisor.loadStarted(false);
    EXPECT_FALSE(supervisor.loadFailed(kPortal, false, std::nullopt, "cancelled"));
    EXPECT_FALSE(supervisor.loadFailed("quarrow-panel:refused", true, PageProblem::Other, "broken"));
    EXPECT_THAT(page.said, IsEmpty());
    EXPECT_EQ("", supervisor.standsFor());
    EXPECT_EQ(0u, clock.pending());
}

// What happens during a back-off whose next retry is 8 s away.
struct DuringBackOff {
    const char* name;
    std::function<void(PageSupervisor&, TestNetwork&)> event;
    bool retriesAtOnce;
};
void PrintTo(const DuringBackOff& event, std::ostream* out) { *out << event.name; }

class PageSupervisorBackOffTest : public PageSupervisorTest, public ::testing::WithParamInterface<DuringBackOff> {};

TEST_P(PageSupervisorBackOffTest, RetriesAtOnceOnlyWhenAskedOrWhenTheNetworkComesBackAndKeepsTheBackOffsGrowth)
{
    portalFails();
    page.take();
    for (int retry = 0; retry < 2; ++retry) {
        ASSERT_TRUE(nextRetry());
        portalFails();
        page.take();
    }
    clock.advance(milliseconds(3000));
    GetParam().event(supervisor, network);
    if (!GetParam().retriesAtOnce) {
        EXPECT_THAT(page.said, IsEmpty());
        EXPECT_EQ(milliseconds(5000), nextRetry()) << "the scheduled retry moved";
        return;
    }
    EXPECT_THAT(page.take(), ElementsAre(std::string("load ") + kPortal));
    // The scheduled retry is gone; the next failure waits longer still.
    portalFails();
    page.take();
    EXPECT_EQ(milliseconds(16000), nextRetry());
}

INSTANTIATE_TEST_SUITE_P(
    Events, PageSupervisorBackOffTest,
    ::testing::Values(
        DuringBackOff{"F5", [](PageSupervisor& s, TestNetwork&) { EXPECT_TRUE(s.retryAsked()); }, true},
        DuringBackOff{"NetworkBack", [](PageSupervisor&, TestNetwork& n) { n.change(true); }, true},
        DuringBackOff{"NetworkGone", [](PageSupervisor&, TestNetwork& n) { n.change(false); }, false}),
    [](const ::testing::TestParamInfo<DuringBackOff>& info) { return std::string(info.param.name); });

TEST_F(PageSupervisorTest, F5AndTheNetworkMeanNothingWhileThePortalsPageShows)
{
    portalLoads();
    EXPECT_FALSE(supervisor.retryAsked()) << "F5 must go to the portal's page";
    network.change(true);
    EXPECT_THAT(page.said, IsEmpty());
}

// Deaths of the page's process at these times (seconds from the first).
struct Deaths {
    const char* name;
    std::vector<int> at;
    bool crashPage; // the last one leaves the launcher's crash page
};
void PrintTo(const Deaths& deaths, std::ostream* out) { *out << deaths.name; }

class PageSupervisorDeathTest : public PageSupervisorTest, public ::testing::WithParamInterface<Deaths> {};

TEST_P(PageSupervisorDeathTest, AProcessThatEndsThreeTimesWithinAMinuteLeavesTheCrashPageUntilTheRetry)
{
    portalLoads();
    const milliseconds first = clock.now();
    for (size_t i = 0; i < GetParam().at.size(); ++i) {
        clock.advance(first + std::chrono::seconds(GetParam().at[i]) - clock.now());
        supervisor.processEnded(PageSupervisor::ProcessEnd::Crashed, kPortal, false);
        const bool last = i + 1 == GetParam().at.size();
        if (last && GetParam().crashPage) break;
        // Brought back from the main loop, not from inside the report.
        EXPECT_THAT(page.said, IsEmpty());
        clock.idle();
        EXPECT_THAT(page.take(), ElementsAre(std::string("load ") + kPortal)) << "death " << i;
        portalLoads();
    }
    if (!GetParam().crashPage) return;
    EXPECT_THAT(page.take(), ElementsAre("panel crashed"));
    EXPECT_EQ(kPortal, supervisor.standsFor());
    // Only the player brings it back: no retry, not even with the network.
    network.change(true);
    EXPECT_EQ(std::nullopt, nextRetry(milliseconds(120000)));
    EXPECT_TRUE(supervisor.retryAsked());
    EXPECT_THAT(page.take(), ElementsAre(std::string("load ") + kPortal));
    portalLoads();
    // The count started again with the crash page.
    supervisor.processEnded(PageSupervisor::ProcessEnd::OverMemoryLimit, kPortal, false);
    clock.idle();
    EXPECT_THAT(page.take(), ElementsAre(std::string("load ") + kPortal));
}

INSTANTIATE_TEST_SUITE_P(Times, PageSupervisorDeathTest,
                         ::testing::Values(Deaths{"ThreeInOneSecond", {0, 0, 1}, true},
                                           Deaths{"ThreeInAMinute", {0, 30, 60}, true},
                                           Deaths{"ThreeInMoreThanAMinute", {0, 30, 61}, false},
                                           Deaths{"TwoThenThreeMoreAfterAMinute", {0, 1, 62, 63, 64}, true},
                                           Deaths{"Two", {0, 1}, false}),
                         [](const ::testing::TestParamInfo<Deaths>& info) { return std::string(info.param.name); });

TEST_F(PageSupervisorTest, ARecoveredPageIsTheOneItShowedOrTheLaunchersPageWhichGoesOnStandingForTheFailedAddress)
{
    // The launcher's page shows: it is brought back, and still stands for
    // the portal's address, whose retries go on.
    portalFails();
    page.take();
    supervisor.processEnded(PageSupervisor::ProcessEnd::Crashed, "quarrow-panel:refused", true);
    clock.idle();
    EXPECT_THAT(page.take(), ElementsAre("load quarrow-panel:refused"));
    EXPECT_EQ(kPortal, supervisor.standsFor());
    EXPECT_TRUE(nextRetry());

    // A process that ends before the page knew its address: reloaded.
    TestClock otherClock;
    TestNetwork otherNetwork;
    RecordingPage other;
    PageSupervisor fresh(other, otherClock, otherNetwork);
    fresh.processEnded(PageSupervisor::ProcessEnd::Crashed, "", false);
    otherClock.idle();
    EXPECT_THAT(other.take(), ElementsAre("reload"));
}

TEST_F(PageSupervisorTest, TheLoadingSignShowsAfterAPauseFillsThePanelOnlyBeforeTheFirstPageAndGoesWithTheLoad)
{
    supervisor.loadStarted(false);
    clock.advance(PageSupervisor::kLoadingSignDelay - milliseconds(1));
    EXPECT_EQ(std::nullopt, supervisor.loadingSign());
    EXPECT_EQ(0, page.redraws) << "the page redrawn before the sign shows";
    clock.advance(milliseconds(1));
    ASSERT_TRUE(supervisor.loadingSign());
    EXPECT_TRUE(supervisor.loadingSign()->ownsPanel);
    EXPECT_GE(page.redraws, 1);
    // Its dots step every 300 ms, one at a time, while it is drawn again
    // and again.
    std::vector<int> steps;
    for (int i = 0; i < 4; ++i) {
        steps.push_back(supervisor.loadingSign()->step);
        clock.advance(PageSupervisor::kLoadingSignStep);
    }
    EXPECT_THAT(steps, ElementsAre(2, 0, 1, 2));
    EXPECT_GE(page.redraws, 8);
    supervisor.loadCommitted(false);
    EXPECT_EQ(std::nullopt, supervisor.loadingSign());
    const int redraws = page.redraws;
    clock.advance(milliseconds(5000));
    EXPECT_EQ(redraws, page.redraws) << "drawn again after the load showed";
    supervisor.loadFinished(false);

    // Once the portal's page has shown, the sign sits on the page being left.
    supervisor.loadStarted(false);
    clock.advance(PageSupervisor::kLoadingSignDelay);
    ASSERT_TRUE(supervisor.loadingSign());
    EXPECT_FALSE(supervisor.loadingSign()->ownsPanel);
    // A failure ends it; the launcher's own page never has one.
    EXPECT_TRUE(supervisor.loadFailed(kPortal, false, PageProblem::Refused, "refused"));
    EXPECT_EQ(std::nullopt, supervisor.loadingSign());
    supervisor.loadStarted(true);
    clock.advance(milliseconds(5000));
    EXPECT_EQ(std::nullopt, supervisor.loadingSign());
}

TEST_F(PageSupervisorTest, NothingIsLeftRunningOnceTheSupervisorHasGone)
{
    TestClock ownClock;
    TestNetwork ownNetwork;
    auto own = std::make_unique<PageSupervisor>(page, ownClock, ownNetwork);
    EXPECT_TRUE(ownNetwork.watched());
    own->loadStarted(false);
    own->loadFailed(kPortal, false, PageProblem::Refused, "refused");
    own->processEnded(PageSupervisor::ProcessEnd::Crashed, kPortal, false);
    own->loadStarted(false);
    EXPECT_EQ(3u, ownClock.pending()); // the retry, the recovery, the loading sign
    own.reset();
    EXPECT_FALSE(ownNetwork.watched());
    EXPECT_EQ(0u, ownClock.pending());
}

} // namespace
} // namespace quarrow::test
