// The Wayland compositor that the behaviour suite runs on natively: sway,
// nested in the test program's Xvfb through its X11 backend (the desktop
// stage's nested sway, tests/desktop/DesktopSession.h), started once for
// the whole test program and ended after it. XTest input on the Xvfb
// drives sway's own seat, and the Xvfb's screen shows sway's output at its
// origin, one pixel for one, so the screen the tests click and read is the
// compositor's.
//
// It is configured as a player's desktop could be, for a program that
// places its own windows: every window floats, without a border, and the
// pointer alone does not move the keyboard (sway's default moves it with
// the pointer); a window whose title starts with kForeignTitle never takes
// the keyboard as it maps. The object owns the session; the tests talk to
// sway over its IPC (SwayIpc.h).
#pragma once

#include "SwayIpc.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace quarrow::test {

class DesktopSession;

class NestedSway {
public:
    static constexpr const char* kForeignTitle = "quarrow-foreign";

    // Starts sway and configures it; false with error() saying why when it
    // cannot run here.
    bool start();
    void stop();
    bool running() const { return m_session != nullptr; }
    const std::string& error() const { return m_error; }
    // Its Wayland display, a socket's name in XDG_RUNTIME_DIR (which start
    // sets in the test program's environment).
    const std::string& waylandDisplay() const;
    // sway's version, as it tells it ("1.7"), and whether it is older than
    // major.minor.
    const std::string& version() const { return m_version; }
    bool olderThan(int major, int minor) const
    {
        return m_major < major || (m_major == major && m_minor < minor);
    }
    // A connection of the caller's own to its IPC.
    bool connect(SwayIpc& ipc, std::string& error) const;

    // The compositor of this test program (started by NestedSwayEnvironment).
    static NestedSway& instance();

private:
    std::unique_ptr<DesktopSession> m_session;
    std::string m_folder;
    std::string m_ipcPath;
    std::string m_error;
    std::string m_version;
    int m_major = 0, m_minor = 0;
};

// Starts sway before the first test and ends it after the last.
class NestedSwayEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
};

} // namespace quarrow::test
