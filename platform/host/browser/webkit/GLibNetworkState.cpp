#include "host/browser/webkit/GLibNetworkState.h"

#include <gio/gio.h>

namespace quarrow {

GLibNetworkState::~GLibNetworkState() { watch(nullptr); }

void GLibNetworkState::watch(std::function<void(bool available)> changed)
{
    m_changed = std::move(changed);
    if (m_changed && !m_handler) {
        m_handler = g_signal_connect(g_network_monitor_get_default(), "network-changed", G_CALLBACK(onChanged), this);
    } else if (!m_changed && m_handler) {
        g_signal_handler_disconnect(g_network_monitor_get_default(), m_handler);
        m_handler = 0;
    }
}

void GLibNetworkState::onChanged(void* monitor, int available, void* data)
{
    auto* self = static_cast<GLibNetworkState*>(data);
    // The signal's argument and the monitor's property both say so once a
    // default route is there.
    const bool now = available && g_network_monitor_get_network_available(G_NETWORK_MONITOR(monitor));
    // A copy: the watcher may stop watching from inside the call.
    const std::function<void(bool)> changed = self->m_changed;
    if (changed) changed(now);
}

} // namespace quarrow
