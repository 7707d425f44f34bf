// Whether the machine has a network, as a page supervisor learns it
// (host/browser/PageSupervisor.h): on WebKitGTK from GLib's network
// monitor (host/browser/webkit/GLibNetworkState.h), in tests from the test.
#pragma once

#include <functional>

namespace quarrow {

class NetworkState {
public:
    virtual ~NetworkState() = default;

    // From now on calls `changed`, on the GUI thread, each time the
    // network may have changed, with whether it is available now; an
    // empty function stops the calls. One watcher at a time.
    virtual void watch(std::function<void(bool available)> changed) = 0;
};

} // namespace quarrow
