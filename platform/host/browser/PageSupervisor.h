// What the platform does around a browser engine's page so that a player's
// session survives what the player did not cause, once for every engine:
//   - when the page's process ends (a crash, a kill, over its memory
//     limit) the page is loaded again at once in a new one; a process that
//     ends kMaxDeaths times within kDeathWindow leaves the launcher's own
//     page for it instead (PageProblem::Crashed), which tries again only
//     when the player asks;
//   - a top-frame load that fails shows the launcher's own page for its
//     problem, which stands for the address that failed (the engine's
//     location stays that address) until a page of the portal's is
//     committed; the address is tried again after kFirstRetry, each wait
//     twice the one before up to kLongestRetry, at once when the network
//     comes back, and when the player asks (F5, the page's retry button);
//   - a page that has shown nothing for kLoadingSignDelay gets a quiet
//     loading sign, with the panel to itself before any page of the
//     portal's has shown, and animated in kLoadingSignPhase steps;
//   - it writes one line to standard error for each failed load and each
//     end of the page's process, saying what happens next.
//
// The engine reports what happened (loads starting, committed, finished
// and failed with their problem, the process's end, the player's retry)
// and obeys what the supervisor tells it (SupervisedPage): load an
// address, show one of the launcher's pages, draw the loading sign. The
// supervisor runs on the clock and the network state it is given
// (PageClock, NetworkState), so that its tests drive both; it holds no type
// of any engine, toolkit or main loop.
//
// Ownership: the engine owns the supervisor and what it runs on, and drops
// the supervisor first; the supervisor's timers and its watch of the
// network end with it.
#pragma once

#include "host/browser/NetworkState.h"
#include "host/browser/PageClock.h"
#include "host/browser/PageProblem.h"
#include "host/browser/SupervisedPage.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace quarrow {

class PageSupervisor {
public:
    // A process that ends this many times within this long is not brought
    // back again: its page keeps ending it.
    static constexpr int kMaxDeaths = 3;
    static constexpr std::chrono::milliseconds kDeathWindow{60000};
    // The first automatic retry after a failed load, and the longest wait
    // between two (each wait doubles the one before).
    static constexpr std::chrono::milliseconds kFirstRetry{2000};
    static constexpr std::chrono::milliseconds kLongestRetry{60000};
    // How long a page may show nothing before the loading sign shows, how
    // often the sign is drawn again while it shows, and how long each of
    // its three steps lasts.
    static constexpr std::chrono::milliseconds kLoadingSignDelay{600};
    static constexpr std::chrono::milliseconds kLoadingSignTick{150};
    static constexpr std::chrono::milliseconds kLoadingSignStep{300};

    // Why the page's process ended.
    enum class ProcessEnd { Crashed, OverMemoryLimit };

    // The loading sign as it shows now.
    struct LoadingSign {
        int step = 0;           // which of its three dots is bright
        bool ownsPanel = false; // nothing else shows: it fills the panel
    };

    PageSupervisor(SupervisedPage& page, PageClock& clock, NetworkState& network);
    ~PageSupervisor();
    PageSupervisor(const PageSupervisor&) = delete;
    PageSupervisor& operator=(const PageSupervisor&) = delete;

    // ---- what happened to the page's top frame; `panel` says that the
    // page concerned is one of the launcher's own.
    void loadStarted(bool panel);
    void loadCommitted(bool panel);
    // Whether the finished load is a document of the portal's that has
    // completed (not a failed load's end, nor the launcher's page), so
    // that its document-complete is due.
    bool loadFinished(bool panel);
    // A load of `address` failed for `problem` (nothing for a load that
    // was only stopped, by a newer one, say), told in the log as `reason`.
    // Whether the launcher's page takes its place; when not, the engine
    // does what it does with a failure of its own.
    bool loadFailed(const std::string& address, bool panel, std::optional<PageProblem> problem,
                    const std::string& reason);
    // The page's process ended while it showed `address` (empty when the
    // engine no longer knows it), which may be one of the launcher's
    // pages. Not for an end the engine caused itself.
    void processEnded(ProcessEnd why, const std::string& address, bool panel);
    // The player asks to try again (F5, the launcher's page's button).
    // Whether a failed address was there to try; when not, the request
    // means nothing here (F5 goes to the page).
    bool retryAsked();

    // ---- what the engine asks
    // The address that the launcher's page stands for; empty while the
    // portal's page shows.
    const std::string& standsFor() const { return m_standsFor; }
    // The loading sign, when it shows now.
    std::optional<LoadingSign> loadingSign() const;

private:
    void showPanel(PageProblem problem, const std::string& failed, bool panel);
    bool retryNow();
    void scheduleRetry();
    void networkChanged(bool available);
    void recover();
    void setLoadPending(bool pending);
    void loadingTick();

    SupervisedPage& m_page;
    PageClock& m_clock;
    NetworkState& m_network;

    // Which of the launcher's pages shows, and what for.
    std::string m_standsFor;
    bool m_retriesItself = false; // its problem may mend itself
    // The back-off.
    PageClock::Timer m_retryTimer = 0;
    std::chrono::milliseconds m_retryWait{0}; // the last automatic retry's wait
    // Recovery: when the process ended lately, and what it showed.
    std::vector<std::chrono::milliseconds> m_deaths;
    PageClock::Timer m_recoverTimer = 0;
    std::string m_recoverAddress;
    bool m_failedLoadEnding = false; // a failed load's finish is still to come
    // The loading sign.
    bool m_loadPending = false;   // a load has started and shows nothing yet
    bool m_shownAnything = false; // a page of the portal's has been committed
    std::chrono::milliseconds m_loadStartedAt{0};
    PageClock::Timer m_loadingTimer = 0;
};

} // namespace quarrow
