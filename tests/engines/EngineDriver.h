// What the engine suite needs from a browser engine under test, and nothing
// more: a window system with a control's window to put the engine's page
// in, the suite's pages at addresses of the engine's web, a way to run the
// window system until something holds, and what page script and a user do
// on a page (read window.external, right-click) and what the page then
// shows. Each engine's test program has one driver (the scripted engine's in
// tests/browserhost, WebKitGTK's in tests/webkit) and instantiates the suite
// with it; the suite's tests never name an engine.
#pragma once

#include "host/browser/BrowserEngine.h"
#include "win32/Windows.h"

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace quarrow::test {

class EngineDriver {
public:
    // The pages every engine's web has.
    enum class Page {
        // Scripts, a frame named "side" showing Plain, and more content
        // than the view shows.
        Framed,
        // A page with nothing in it.
        Plain,
        // An address whose server cannot be reached.
        Unreachable,
    };

    virtual ~EngineDriver() = default;

    // Makes the screen, a window system over it (the active one), a shown
    // top-level window with a child window for the control, and the pages;
    // false with `error` set when the engine cannot run here.
    virtual bool open(std::string& error) = 0;
    // The control's window: a child window whose client area is the page.
    virtual HWND controlWindow() = 0;
    // A new engine of the control, over `host` (whose window() is
    // controlWindow()).
    virtual std::unique_ptr<BrowserEngine> makeEngine(BrowserEngineHost& host) = 0;
    virtual std::u16string address(Page page) = 0;
    // Whether the engine can stop a navigation its host cancels.
    virtual bool cancels() const = 0;

    // Runs the window system's message loop until `done` holds or the
    // deadline passes; whether it holds.
    virtual bool runUntil(const std::function<bool()>& done, int timeoutMs = 20000) = 0;

    // ---- the page the engine (the last one made) shows now
    // What page script reads as window.external[name] in the top frame:
    // the string, or nothing when script sees no string (undefined).
    virtual std::optional<std::u16string> readExternal(const std::u16string& name) = 0;
    // A user's right click at a point of the control's client area.
    virtual void rightClick(POINT client) = 0;
    // Whether the engine's own context menu shows, once the click has been
    // handled; an open menu is closed.
    virtual bool menuShown() = 0;
    // Whether the page shows a vertical scroll bar, and the browser's 3-D
    // border (around the page, or around its frame: where the engine draws
    // one), once its document has completed.
    virtual bool scrollBarShown() = 0;
    virtual bool borderShown() = 0;
    // Whether the engine shows its own page for a load that failed.
    virtual bool showsFailure() = 0;
    // Ends the process that runs the page, as a crash would.
    virtual void endPageProcess() = 0;
};

// The suite's parameter: an engine's name and how to make its driver.
struct EngineUnderTest {
    const char* name;
    std::unique_ptr<EngineDriver> (*make)();
};

inline std::ostream& operator<<(std::ostream& out, const EngineUnderTest& e) { return out << e.name; }

} // namespace quarrow::test
