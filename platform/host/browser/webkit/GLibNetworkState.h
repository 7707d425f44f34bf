// Whether the machine has a network, for the page supervisor
// (host/browser/NetworkState.h), from GLib's default network monitor (on
// Linux it follows the kernel's routes through netlink, or
// NetworkManager's view where it runs): the network is available once
// there is a default route.
#pragma once

#include "host/browser/NetworkState.h"

namespace quarrow {

class GLibNetworkState final : public NetworkState {
public:
    GLibNetworkState() = default;
    ~GLibNetworkState() override;
    GLibNetworkState(const GLibNetworkState&) = delete;
    GLibNetworkState& operator=(const GLibNetworkState&) = delete;

    void watch(std::function<void(bool available)> changed) override;

private:
    static void onChanged(void* monitor, int available, void* self);

    std::function<void(bool)> m_changed;
    unsigned long m_handler = 0;
};

} // namespace quarrow
