#include "RealWindowManager.h"

#include "ScreenProbe.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace quarrow::test {

bool RealWindowManager::available()
{
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/"}) {
        if (::access((std::string(dir) + "openbox").c_str(), X_OK) == 0) return true;
    }
    return false;
}

bool RealWindowManager::managing()
{
    Display* d = m_probe.display();
    if (XGetSelectionOwner(d, m_probe.atom("WM_S0")) == None) return false;
    return !m_probe.longProperty(m_probe.root(), "_NET_SUPPORTING_WM_CHECK").empty();
}

bool RealWindowManager::start(std::string& error)
{
    const std::string base = std::string(QUARROW_TEST_OUTPUT_DIR) + "/openbox-" + std::to_string(getpid());
    // A home of its own, so that no configuration of the user's counts.
    m_home = base + "-home";
    std::filesystem::create_directories(m_home);
    ::setenv("XDG_CONFIG_HOME", m_home.c_str(), 1);
    const std::string ready = m_home + "/ready";
    std::filesystem::remove(ready);
    const bool started =
        m_process.start({"openbox", "--sm-disable", "--startup", "touch " + ready}, base + ".log", -1, error);
    ::unsetenv("XDG_CONFIG_HOME");
    if (!started) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!managing()) {
        if (!m_process.running()) {
            error = "openbox " + m_process.ending();
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            error = "openbox did not manage the screen in time";
            m_process.stop();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // It names itself before it is ready to handle requests; the command
    // it runs once it has started tells when it is.
    while (!std::filesystem::exists(ready)) {
        if (!m_process.running() || std::chrono::steady_clock::now() > deadline) {
            error = "openbox did not finish starting in time";
            m_process.stop();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void RealWindowManager::stop()
{
    if (m_process.pid() <= 0) return;
    m_process.stop();
    // The next test must see a screen without a window manager.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (XGetSelectionOwner(m_probe.display(), m_probe.atom("WM_S0")) != None &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    XDeleteProperty(m_probe.display(), m_probe.root(), m_probe.atom("_NET_SUPPORTING_WM_CHECK"));
    XSync(m_probe.display(), False);
    std::error_code ignored;
    if (!m_home.empty()) std::filesystem::remove_all(m_home, ignored);
}

void RealWindowManager::moveFrame(unsigned long window, int x, int y)
{
    Display* d = m_probe.display();
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = m_probe.atom("_NET_MOVERESIZE_WINDOW");
    e.xclient.format = 32;
    // Gravity static (10: the position is the window's own, not its
    // frame's), x and y given, source a pager (2).
    e.xclient.data.l[0] = 10 | (1 << 8) | (1 << 9) | (2 << 12);
    e.xclient.data.l[1] = x;
    e.xclient.data.l[2] = y;
    XSendEvent(d, m_probe.root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(d);
}

} // namespace quarrow::test
