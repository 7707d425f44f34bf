// The page supervisor's clock on the GUI thread's GLib main loop
// (host/browser/PageClock.h): GLib's monotonic time, timeout sources, and
// an idle source for a wait of 0. Its timers are sources of the default
// main context that it removes when it goes.
#pragma once

#include "host/browser/PageClock.h"

#include <map>

namespace quarrow {

class GLibPageClock final : public PageClock {
public:
    GLibPageClock() = default;
    ~GLibPageClock() override;
    GLibPageClock(const GLibPageClock&) = delete;
    GLibPageClock& operator=(const GLibPageClock&) = delete;

    std::chrono::milliseconds now() const override;
    Timer start(std::chrono::milliseconds after, std::function<void()> due) override;
    void cancel(Timer timer) override;

private:
    struct Pending {
        unsigned source = 0; // the GLib source's id
        std::function<void()> due;
    };
    static int onDue(void* data);
    void fire(Timer timer);

    Timer m_last = 0;
    std::map<Timer, Pending> m_pending;
};

} // namespace quarrow
