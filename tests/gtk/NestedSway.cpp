#include "NestedSway.h"

#include "ChildProcess.h"
#include "DesktopSession.h"

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <unistd.h>

namespace quarrow::test {

namespace fs = std::filesystem;

NestedSway& NestedSway::instance()
{
    static NestedSway sway;
    return sway;
}

const std::string& NestedSway::waylandDisplay() const
{
    static const std::string none;
    return m_session ? m_session->waylandDisplay() : none;
}

bool NestedSway::start()
{
    if (m_session) return true;
    m_folder = TestProgramFolder() + "/wayland-suite-" + std::to_string(getpid());
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
    fs::create_directories(m_folder);
    auto session = std::make_unique<DesktopSession>(DesktopKind{"sway_native", true, true, true}, m_folder);
    std::string error;
    if (!session->start(error)) {
        m_error = "sway cannot run nested here: " + error;
        return false;
    }
    // The test program is the compositor's only Wayland client; its
    // socket's name is looked up in the runtime folder.
    setenv("XDG_RUNTIME_DIR", session->waylandRuntime().c_str(), 1);
    setenv("WAYLAND_DISPLAY", session->waylandDisplay().c_str(), 1);
    for (const auto& entry : fs::directory_iterator(session->waylandRuntime())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("sway-ipc.", 0) == 0) m_ipcPath = entry.path().string();
    }
    SwayIpc ipc;
    if (m_ipcPath.empty() || !ipc.connect(m_ipcPath, error)) {
        m_error = "sway runs but its IPC socket cannot be reached: " + (m_ipcPath.empty() ? "none found" : error);
        return false;
    }
    // The windows float where they are put, as a program that places its
    // own windows needs; a criterion of the shell matches every window
    // whatever its title and app_id. (Over IPC a comma ends a command, so
    // each rule is a line of its own.)
    const std::string configuration[] = {
        "default_floating_border none",
        "floating_minimum_size 1 x 1",
        "floating_maximum_size -1 x -1",
        "focus_follows_mouse no",
        "mouse_warping none",
        "for_window [shell=\"xdg_shell\"] floating enable",
        "for_window [shell=\"xdg_shell\"] border none",
        "no_focus [title=\"^" + std::string(kForeignTitle) + "\"]",
    };
    for (const std::string& line : configuration) {
        std::string answer;
        if (!ipc.command(line, &answer)) {
            m_error = "sway refused \"" + line + "\": " + answer;
            return false;
        }
    }
    // What sway lets a client do changes between its versions.
    constexpr unsigned kGetVersion = 7;
    const std::string answer = ipc.query(kGetVersion);
    std::smatch major, minor;
    if (std::regex_search(answer, major, std::regex(R"("major"\s*:\s*(\d+))")) &&
        std::regex_search(answer, minor, std::regex(R"("minor"\s*:\s*(\d+))"))) {
        m_major = std::stoi(major[1]);
        m_minor = std::stoi(minor[1]);
        m_version = major[1].str() + "." + minor[1].str();
    }
    m_session = std::move(session);
    return true;
}

void NestedSway::stop()
{
    m_session.reset();
    std::error_code ignored;
    if (!m_folder.empty() && m_error.empty()) fs::remove_all(m_folder, ignored);
}

bool NestedSway::connect(SwayIpc& ipc, std::string& error) const
{
    if (!m_session) {
        error = m_error;
        return false;
    }
    return ipc.connect(m_ipcPath, error);
}

void NestedSwayEnvironment::SetUp()
{
    // GTK's accessibility bridge would look for a session bus that a test
    // machine does not have, and wait for it.
    setenv("NO_AT_BRIDGE", "1", 1);
    NestedSway::instance().start();
}

void NestedSwayEnvironment::TearDown() { NestedSway::instance().stop(); }

} // namespace quarrow::test
