// What a desktop session gives each program in it, for a test of the real
// program: a session bus of its own (dbus-daemon) and, registered on it, the
// accessibility bus (at-spi2-core's bus launcher, which runs a second
// dbus-daemon for the accessibility tree, where screen readers find the
// program's windows and controls).
//
// Without a session bus, GTK and WebKit start one themselves through X11
// autolaunch (dbus-launch, where dbus-x11 is installed), and that bus, the
// accessibility bus and its registry outlive the program. With one, nothing
// is autolaunched, and the harness ends the buses itself.
//
// The object owns the daemon and the bus launcher; stop() ends them, and
// whatever they started goes with them. The buses run with the environment
// of the caller at start() (the caller sets the run's marker there, so that
// a test can tell whether anything of the buses outlived it).
#pragma once

#include "ChildProcess.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::test {

class ScopedEnvironment;

// What a desktop session's environment gives a program of the tests: a
// home and XDG folders under `folder` and the runtime folder given, the
// run's marker, the session's own bus (`bus`, when it runs) and nothing of
// the test machine's session. No desktop environment is named, so that
// xdg-open takes the generic way, which honours $BROWSER; GTK's
// accessibility bridge finds the accessibility bus through the session bus
// (or the X display's property, which names the same bus).
void SetSessionEnvironment(ScopedEnvironment& environment, const std::string& folder, const std::string& runtime,
                           const std::string& runMarker, const class SessionBus* bus);

class ScopedEnvironment;

// Runs `command` in the session's environment (`sessionEnvironment` sets
// it) with its standard output and error going to `outputPath`, and waits
// up to `timeoutMs` for it to end; what it wrote, once it has exited with
// status 0, nothing otherwise.
std::optional<std::string> RunInSession(const std::vector<std::string>& command, const std::string& outputPath,
                                        const std::function<void(ScopedEnvironment&)>& sessionEnvironment,
                                        int timeoutMs);

class SessionBus {
public:
    SessionBus() = default;
    ~SessionBus() { stop(); }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // Starts the session bus and the accessibility bus and waits until the
    // accessibility bus is registered on the session bus; their logs go to <logFolder>/session-bus.log and
    // <logFolder>/accessibility-bus.log. The accessibility bus writes the
    // X display's AT_SPI_BUS property when DISPLAY is set. False with
    // `error` set when either does not come up in time.
    bool start(const std::string& logFolder, std::string& error);
    // Ends the accessibility bus, then the session bus.
    void stop();

    // For DBUS_SESSION_BUS_ADDRESS.
    const std::string& address() const { return m_address; }

private:
    ChildProcess m_daemon;
    ChildProcess m_accessibility;
    std::string m_address;
};

} // namespace quarrow::test
