#include "SessionBus.h"

#include "RunMarker.h"
#include "ScopedEnvironment.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace quarrow::test {

std::optional<std::string> RunInSession(const std::vector<std::string>& command, const std::string& outputPath,
                                        const std::function<void(ScopedEnvironment&)>& sessionEnvironment,
                                        int timeoutMs)
{
    ChildProcess process;
    {
        ScopedEnvironment environment;
        sessionEnvironment(environment);
        std::string error;
        if (!process.start(command, outputPath, -1, error)) return std::nullopt;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (process.running()) {
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (process.ending() != "exited with status 0") return std::nullopt;
    std::ifstream in(outputPath);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void SetSessionEnvironment(ScopedEnvironment& environment, const std::string& folder, const std::string& runtime,
                           const std::string& runMarker, const SessionBus* bus)
{
    environment.set(RunMarker::kVariable, runMarker);
    environment.set("HOME", folder + "/home");
    environment.set("XDG_CONFIG_HOME", folder + "/home/.config");
    environment.set("XDG_DATA_HOME", folder + "/home/.local/share");
    environment.set("XDG_CACHE_HOME", folder + "/home/.cache");
    environment.set("XDG_RUNTIME_DIR", runtime);
    for (const char* name : {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                             "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "WAYLAND_DISPLAY",
                             "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "NO_AT_BRIDGE"}) {
        environment.unset(name);
    }
    if (bus && !bus->address().empty()) environment.set("DBUS_SESSION_BUS_ADDRESS", bus->address());
}

namespace {

// at-spi2-core's bus launcher: not on PATH, in the distribution's folder
// for helper programs.
constexpr const char* kBusLauncher = "/usr/libexec/at-spi-bus-launcher";

// Reads one line from `fd` within `timeoutMs`; empty when none came (the
// writer went away or took too long).
std::string readLine(int fd, int timeoutMs)
{
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        const int r = poll(&p, 1, 100);
        if (r < 0 && errno == EINTR) continue;
        if (r == 0) continue;
        char c;
        const ssize_t n = read(fd, &c, 1);
        if (n <= 0) return {};
        if (c == '\n') return line;
        line += c;
    }
    return {};
}

// Whether the accessibility bus's launcher has registered on the session
// bus. The question goes through dbus-send, in a process of its own, so that
// the test program keeps no bus connection (and no thread of GLib's bus
// worker) of its own.
bool accessibilityBusRegistered(const std::string& logFolder, std::string& error)
{
    const std::string log = logFolder + "/session-bus-question.log";
    ChildProcess question;
    if (!question.start({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
                         "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"},
                        log, -1, error)) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (question.running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    question.stop();
    std::ifstream in(log);
    std::stringstream answer;
    answer << in.rdbuf();
    std::remove(log.c_str());
    if (answer.str().find("boolean true") != std::string::npos) return true;
    error = "dbus-send " + question.ending() + ": " + answer.str();
    return false;
}

} // namespace

bool SessionBus::start(const std::string& logFolder, std::string& error)
{
    // The daemon writes its address to this pipe once it accepts
    // connections.
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    const bool started = m_daemon.start({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                         "--print-address=" + std::to_string(ready[1])},
                                        logFolder + "/session-bus.log", ready[1], error);
    ::close(ready[1]);
    if (!started) {
        ::close(ready[0]);
        error = "the session bus cannot start: " + error + " (is the dbus-daemon package installed?)";
        return false;
    }
    m_address = readLine(ready[0], 20000);
    ::close(ready[0]);
    if (m_address.empty()) {
        error = "the session bus gave no address within 20 s (dbus-daemon " +
                std::string(m_daemon.running() ? "still runs" : m_daemon.ending()) + ")";
        stop();
        return false;
    }

    // The accessibility bus's launcher registers on the session bus; with
    // --launch-immediately it starts the accessibility bus at once rather
    // than at the first question, so that it is there before the program.
    bool launcher = false;
    {
        ScopedEnvironment environment;
        environment.set("DBUS_SESSION_BUS_ADDRESS", m_address);
        launcher = m_accessibility.start({kBusLauncher, "--launch-immediately"}, logFolder + "/accessibility-bus.log",
                                         -1, error);
    }
    if (!launcher) {
        error = "the accessibility bus cannot start: " + error + " (is the at-spi2-core package installed?)";
        stop();
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string why;
    for (;;) {
        {
            ScopedEnvironment environment;
            environment.set("DBUS_SESSION_BUS_ADDRESS", m_address);
            if (accessibilityBusRegistered(logFolder, why)) break;
        }
        if (!m_accessibility.running() || std::chrono::steady_clock::now() > deadline) {
            error = "the accessibility bus did not come up within 20 s (" + why + "; its launcher " +
                    (m_accessibility.running() ? "still runs" : m_accessibility.ending()) + ")";
            stop();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void SessionBus::stop()
{
    // The launcher ends the accessibility bus it started when it ends; the
    // registry leaves with that bus.
    m_accessibility.stop();
    m_daemon.stop();
    m_address.clear();
}

} // namespace quarrow::test
