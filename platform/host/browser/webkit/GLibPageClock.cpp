#include "host/browser/webkit/GLibPageClock.h"

#include <glib.h>

namespace quarrow {

namespace {

// What a GLib source carries: the clock and the timer it stands for, so
// that a source that fires finds its timer by name.
struct Source {
    GLibPageClock* clock;
    PageClock::Timer timer;
};

} // namespace

GLibPageClock::~GLibPageClock()
{
    for (const auto& [timer, pending] : m_pending) g_source_remove(pending.source);
}

std::chrono::milliseconds GLibPageClock::now() const
{
    return std::chrono::milliseconds(g_get_monotonic_time() / 1000);
}

PageClock::Timer GLibPageClock::start(std::chrono::milliseconds after, std::function<void()> due)
{
    const Timer timer = ++m_last == 0 ? ++m_last : m_last;
    auto* source = new Source{this, timer};
    const auto destroy = [](gpointer data) { delete static_cast<Source*>(data); };
    const unsigned id =
        after.count() == 0
            ? g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, reinterpret_cast<GSourceFunc>(onDue), source, destroy)
            : g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(after.count()),
                                 reinterpret_cast<GSourceFunc>(onDue), source, destroy);
    m_pending[timer] = Pending{id, std::move(due)};
    return timer;
}

void GLibPageClock::cancel(Timer timer)
{
    const auto it = m_pending.find(timer);
    if (it == m_pending.end()) return;
    g_source_remove(it->second.source);
    m_pending.erase(it);
}

int GLibPageClock::onDue(void* data)
{
    const auto* source = static_cast<Source*>(data);
    source->clock->fire(source->timer);
    return G_SOURCE_REMOVE;
}

void GLibPageClock::fire(Timer timer)
{
    const auto it = m_pending.find(timer);
    if (it == m_pending.end()) return;
    // The timer is over before it runs: what it calls may start another.
    const std::function<void()> due = std::move(it->second.due);
    m_pending.erase(it);
    due();
}

} // namespace quarrow
