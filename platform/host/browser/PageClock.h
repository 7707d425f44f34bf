// The clock and the timers a page supervisor runs on
// (host/browser/PageSupervisor.h). An engine gives it the main loop's own
// (on WebKitGTK GLib's monotonic clock and sources,
// host/browser/webkit/GLibPageClock.h); a test gives it one that it moves
// by hand, so that a minute of back-off takes no time. Timers fire on the
// GUI thread, from the main loop, never from inside the call that started
// them.
#pragma once

#include <chrono>
#include <functional>

namespace quarrow {

class PageClock {
public:
    // 0 names no timer.
    using Timer = unsigned;

    virtual ~PageClock() = default;

    // Monotonic time; only the difference between two readings means
    // anything.
    virtual std::chrono::milliseconds now() const = 0;
    // Calls `due` once, `after` from now. A wait of 0 calls it once the
    // main loop has finished the event it is handling and has nothing more
    // urgent to do.
    virtual Timer start(std::chrono::milliseconds after, std::function<void()> due) = 0;
    // Cancels a timer that has not fired yet; 0, or a timer that has
    // fired, is ignored.
    virtual void cancel(Timer timer) = 0;
};

} // namespace quarrow
