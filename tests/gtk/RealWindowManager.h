// A real window manager from the desktop (openbox) on the tests' X server,
// for the tests of what the GTK backend's windows do where a window manager
// decorates, places, stacks, focuses and minimises them. The object owns
// the process and ends it; it runs on openbox's own defaults, with no
// session manager and no configuration of the user's.
#pragma once

#include "ChildProcess.h"

#include <string>

namespace quarrow::test {

class ScreenProbe;

class RealWindowManager {
public:
    explicit RealWindowManager(ScreenProbe& probe) : m_probe(probe) {}
    ~RealWindowManager() { stop(); }
    RealWindowManager(const RealWindowManager&) = delete;
    RealWindowManager& operator=(const RealWindowManager&) = delete;

    // Whether the window manager is installed at all.
    static bool available();
    // Starts it and waits until it manages the screen (owns WM_S0 and
    // names itself on the root window); false with `error` set otherwise.
    bool start(std::string& error);
    void stop();

    // Asks the window manager to move a window's frame as a pager or the
    // user's keyboard would (_NET_MOVERESIZE_WINDOW), without the program
    // knowing.
    void moveFrame(unsigned long window, int x, int y);

private:
    bool managing();

    ScreenProbe& m_probe;
    ChildProcess m_process;
    std::string m_home;
};

} // namespace quarrow::test
