// What the behaviour suite needs from a backend under test, and nothing
// more: a window system over the backend, a way to run it until something
// holds, what the screen shows, input as a user makes it, and a window that
// does not belong to the window system (to stand for whatever lies beneath
// a window of ours). Each backend's test program has one driver (the memory
// screen's in tests/host, the GTK screen's in tests/gtk) and instantiates
// the suite with it; the suite's tests never name a backend.
#pragma once

#include "host/Host.h"
#include "host/InputEvent.h"
#include "win32/Windows.h"

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace quarrow::test {

// One key as a user types it: the key, whether shift is held, and the
// character it types (0: none). A backend with a real keyboard types the
// key and leaves the character to its keyboard layout; the suite checks
// that the character arrives.
struct KeyStroke {
    UINT virtualKey = 0;
    bool shift = false;
    char16_t character = 0;
};

class BackendDriver {
public:
    // A window of no one's (not of the window system under test) that
    // records the presses it gets.
    using Foreign = unsigned long;

    virtual ~BackendDriver() = default;

    // Why the backend cannot run on this machine at all (a display server
    // or a tool it needs cannot start here), in a line; empty when it can.
    // The suite skips every test then, saying why.
    virtual std::string missing() { return {}; }

    // What a test needs of the desktop beyond showing windows where they
    // are put and handing on input. Where a desktop does not let a program
    // have it, that is no fault of the backend's: the driver says in a
    // line what is missing, and the suite skips the tests that need it,
    // saying so (empty: nothing is missing).
    enum class Need {
        // The program stacks its top-level windows (SetWindowPos).
        Restack,
        // The desktop takes a minimised window off the screen.
        Minimise,
        // The window system follows, step by step, a move that the desktop
        // runs for the user (a caption drag handed to it).
        FollowMove,
        // A press on a hole in a window's input shape reaches the window
        // beneath it.
        PressThroughHole,
    };
    virtual std::string lacks(Need) { return {}; }

    // Opens the backend and makes a window system over it, the active one;
    // false with `error` set when the backend cannot run here.
    virtual bool open(std::string& error) = 0;
    virtual Host& host() = 0;
    virtual Backend& backend() = 0;

    // Runs the window system's message loop until `done` holds or the
    // deadline passes; whether it holds. A backend whose input is all
    // queued by the test may look once, after everything is dispatched.
    virtual bool runUntil(const std::function<bool()>& done, int timeoutMs = 5000) = 0;
    // Makes everything the backend has been given so far reach the window
    // system and its windows, so that what has not arrived will not.
    virtual void settle() = 0;

    // What the screen shows at a point, and where nothing covers it.
    virtual COLORREF pixel(int x, int y) = 0;
    virtual COLORREF desktopColour() const = 0;

    // Input as a user's mouse and keyboard make it.
    virtual void moveTo(int x, int y) = 0;
    virtual void button(int button, bool down) = 0; // InputEvent::Left, Right or Middle, at the pointer
    virtual void type(const KeyStroke& key) = 0;
    // Whether the keyboard's input goes to this top-level window of ours.
    virtual bool hasKeyboard(HWND topLevel) = 0;

    // A foreign window at `r`, filled with `colour`, on top of what is there
    // now; it never takes the activation.
    virtual Foreign createForeign(RECT r, COLORREF colour) = 0;
    // The next press it got, in its own coordinates, if one has arrived.
    virtual std::optional<POINT> takeForeignPress(Foreign window) = 0;
    // Its handle in the window system, where it is a window of the window
    // system at all (WindowFromPoint finds it), else null.
    virtual HWND handleOf(Foreign window) = 0;

    void click(int x, int y, int which = InputEvent::Left)
    {
        moveTo(x, y);
        button(which, true);
        button(which, false);
    }
};

// The suite's parameter: a backend's name and how to make its driver.
struct BackendUnderTest {
    const char* name;
    std::unique_ptr<BackendDriver> (*make)();
};

inline std::ostream& operator<<(std::ostream& out, const BackendUnderTest& b) { return out << b.name; }

} // namespace quarrow::test
