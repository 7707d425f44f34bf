// A window manager small enough to read, for the tests of what the GTK
// backend does with one: it maps and configures windows as asked, owns the
// ICCCM WM_S0 selection (so the backend knows a window manager runs),
// iconifies a window that asks for it (WM_CHANGE_STATE) by unmapping it,
// and acts as the taskbar would: minimise, restore and close a window on
// the user's behalf. It can also behave as compositors that place windows
// their own way do (weston): put each new window in a place of its own
// before mapping it, never minimise one, and never move one. It works on a connection of its own, serviced from the
// GLib main loop the window system waits in, so the test needs no thread.
#pragma once

#include <string>

typedef struct _XDisplay Display;

namespace quarrow::test {

class MiniWindowManager {
public:
    MiniWindowManager() = default;
    ~MiniWindowManager();
    MiniWindowManager(const MiniWindowManager&) = delete;
    MiniWindowManager& operator=(const MiniWindowManager&) = delete;

    // False with `error` set when another window manager runs or the
    // server cannot be reached.
    bool start(std::string& error);

    // Each new window is moved to (x, y) before it is mapped.
    void placeNewWindowsAt(int x, int y)
    {
        m_placeNew = true;
        m_placeX = x;
        m_placeY = y;
    }
    // A window that asks to be minimised stays as it is, and is told
    // nothing.
    void neverMinimise() { m_minimises = false; }
    // From now on a window that asks to be moved stays where it is, and is
    // told nothing (as sway does with X windows).
    void neverMove() { m_moves = false; }

    // What a taskbar does for the user.
    void minimise(unsigned long window);
    void restore(unsigned long window);
    void close(unsigned long window);

    // Handles every request that has arrived.
    void service();

private:
    void setState(unsigned long window, long state);

    Display* m_display = nullptr;
    unsigned long m_selectionWindow = 0;
    unsigned m_source = 0;
    bool m_placeNew = false;
    int m_placeX = 0;
    int m_placeY = 0;
    bool m_minimises = true;
    bool m_moves = true;
};

} // namespace quarrow::test
