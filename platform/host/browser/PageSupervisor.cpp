#include "host/browser/PageSupervisor.h"

#include <algorithm>
#include <cstdio>

namespace quarrow {

PageSupervisor::PageSupervisor(SupervisedPage& page, PageClock& clock, NetworkState& network)
    : m_page(page), m_clock(clock), m_network(network)
{
    m_network.watch([this](bool available) { networkChanged(available); });
}

PageSupervisor::~PageSupervisor()
{
    m_network.watch(nullptr);
    for (PageClock::Timer timer : {m_retryTimer, m_recoverTimer, m_loadingTimer}) m_clock.cancel(timer);
}

// ---------------------------------------------------------------------------
// Loads

void PageSupervisor::loadStarted(bool panel)
{
    setLoadPending(!panel);
    if (!panel) m_failedLoadEnding = false;
}

void PageSupervisor::loadCommitted(bool panel)
{
    setLoadPending(false);
    if (panel) return;
    // The portal answered: its page replaces the launcher's, and the next
    // failure starts the back-off from the beginning.
    m_shownAnything = true;
    m_standsFor.clear();
    m_clock.cancel(m_retryTimer);
    m_retryTimer = 0;
    m_retryWait = std::chrono::milliseconds(0);
}

bool PageSupervisor::loadFinished(bool panel)
{
    setLoadPending(false);
    // A load that failed finishes too; the launcher's page took its place.
    if (m_failedLoadEnding) {
        m_failedLoadEnding = false;
        return false;
    }
    return !panel;
}

bool PageSupervisor::loadFailed(const std::string& address, bool panel, std::optional<PageProblem> problem,
                                const std::string& reason)
{
    setLoadPending(false);
    if (!problem || panel) return false;
    std::fprintf(stderr, "quarrow: %s could not be loaded: %s\n", address.empty() ? "(no address)" : address.c_str(),
                 reason.c_str());
    std::fflush(stderr);
    m_failedLoadEnding = true;
    showPanel(*problem, address, false);
    return true;
}

// ---------------------------------------------------------------------------
// The launcher's own page and the retries

void PageSupervisor::showPanel(PageProblem problem, const std::string& failed, bool panel)
{
    // A page that was only brought back stands for the address it showed.
    if (!failed.empty() && !panel) m_standsFor = failed;
    if (m_standsFor.empty()) return;
    m_retriesItself = problem != PageProblem::Crashed;
    m_page.showPanelPage(problem);
    if (m_retriesItself) scheduleRetry();
}

void PageSupervisor::scheduleRetry()
{
    m_clock.cancel(m_retryTimer);
    m_retryWait = m_retryWait.count() == 0 ? kFirstRetry : std::min(m_retryWait * 2, kLongestRetry);
    m_retryTimer = m_clock.start(m_retryWait, [this] {
        m_retryTimer = 0;
        retryNow();
    });
}

bool PageSupervisor::retryNow()
{
    if (m_standsFor.empty()) return false;
    m_clock.cancel(m_retryTimer);
    m_retryTimer = 0;
    // A failure again shows the launcher's page again and waits longer; the
    // portal's page, once committed, ends it.
    m_page.loadAddress(m_standsFor);
    return true;
}

bool PageSupervisor::retryAsked() { return retryNow(); }

void PageSupervisor::networkChanged(bool available)
{
    // A crash loop does not mend with the network.
    if (!available || m_standsFor.empty() || !m_retriesItself) return;
    retryNow();
}

// ---------------------------------------------------------------------------
// The page's process

void PageSupervisor::processEnded(ProcessEnd why, const std::string& address, bool panel)
{
    const std::chrono::milliseconds now = m_clock.now();
    m_deaths.erase(std::remove_if(m_deaths.begin(), m_deaths.end(),
                                  [&](std::chrono::milliseconds t) { return now - t > kDeathWindow; }),
                   m_deaths.end());
    m_deaths.push_back(now);
    const char* what = why == ProcessEnd::OverMemoryLimit ? "went over its memory limit" : "crashed";
    setLoadPending(false);
    if (static_cast<int>(m_deaths.size()) >= kMaxDeaths) {
        std::fprintf(stderr, "quarrow: the page's web process %s %d times within %lld s; it is not shown again\n",
                     what, kMaxDeaths, static_cast<long long>(kDeathWindow.count() / 1000));
        std::fflush(stderr);
        m_deaths.clear();
        showPanel(PageProblem::Crashed, address, panel);
        return;
    }
    std::fprintf(stderr, "quarrow: the page's web process %s; the page is loaded again\n", what);
    std::fflush(stderr);
    // The page it showed, or the launcher's own page, which then goes on
    // standing for the address that failed.
    if (!address.empty()) m_recoverAddress = address;
    // From the main loop, once the engine has finished telling of the end.
    if (!m_recoverTimer) m_recoverTimer = m_clock.start(std::chrono::milliseconds(0), [this] { recover(); });
}

void PageSupervisor::recover()
{
    m_recoverTimer = 0;
    if (!m_recoverAddress.empty()) {
        m_page.loadAddress(m_recoverAddress);
    } else {
        m_page.reloadPage();
    }
}

// ---------------------------------------------------------------------------
// The loading sign

void PageSupervisor::setLoadPending(bool pending)
{
    if (pending == m_loadPending) return;
    m_loadPending = pending;
    if (pending) {
        m_loadStartedAt = m_clock.now();
        if (!m_loadingTimer) m_loadingTimer = m_clock.start(kLoadingSignTick, [this] { loadingTick(); });
        return;
    }
    m_clock.cancel(m_loadingTimer);
    m_loadingTimer = 0;
    m_page.redrawLoadingSign();
}

void PageSupervisor::loadingTick()
{
    m_loadingTimer = m_clock.start(kLoadingSignTick, [this] { loadingTick(); });
    if (m_clock.now() - m_loadStartedAt >= kLoadingSignDelay) m_page.redrawLoadingSign();
}

std::optional<PageSupervisor::LoadingSign> PageSupervisor::loadingSign() const
{
    const std::chrono::milliseconds waited = m_clock.now() - m_loadStartedAt;
    if (!m_loadPending || waited < kLoadingSignDelay) return std::nullopt;
    LoadingSign sign;
    sign.step = static_cast<int>(waited / kLoadingSignStep) % 3;
    // Before any page of the portal's has shown, the sign has the panel to
    // itself; later it only sits on the page that is being left.
    sign.ownsPanel = !m_shownAnything && m_standsFor.empty();
    return sign;
}

} // namespace quarrow
