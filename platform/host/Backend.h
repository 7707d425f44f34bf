// The interface between the window system and what shows its windows and
// feeds it input. The window system keeps every rule; a backend only shows
// its native-window plan (host/NativeWindowPlan.h) and delivers raw input. Public
// operations are non-virtual and apply the rules; the *Impl virtuals only
// show or deliver.
//
// A backend declares what it can do (Capabilities); the window system falls
// back where a backend cannot (for example, a backend without per-pixel
// alpha would be shown the layered content composed over black).
#pragma once

#include "host/InputEvent.h"
#include "host/MessageBoxes.h"
#include "win32/WinDef.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quarrow {

// A request to open an address or file with the desktop's default program
// (ShellExecuteW).
struct ShellRequest {
    std::u16string verb;       // "open"
    std::u16string file;
    std::u16string parameters;
    std::u16string directory;
    int show = 0;              // SW_* value
};

class Host;

// A message box the backend shows in the desktop's own way; destroying the
// object takes the box down.
class NativeMessageBox {
public:
    virtual ~NativeMessageBox() = default;
};

class Backend {
public:
    struct Capabilities {
        bool perPixelAlpha = false;    // shows UpdateLayeredWindow content with its alpha
        bool colourKey = false;        // shows colour-keyed windows with holes
        bool inputPassThrough = false; // lets input through transparent pixels by itself
        bool syntheticInput = false;   // tests can queue input
    };

    virtual ~Backend() = default;

    Capabilities capabilities() const { return capabilitiesImpl(); }
    SIZE screenSize() const { return screenSizeImpl(); }
    // The work area: the screen less what the backend's desktop reserves.
    RECT workArea() const { return workAreaImpl(); }

    // Called by the window system as a top-level window goes, so that the
    // backend lets go of what showed it. What the screen shows otherwise is
    // the window system's native-window plan (Host::nativeWindowPlan,
    // host/NativeWindowPlan.h), which a backend takes whenever it shows the
    // screen and shows as it is, with no rule of its own.
    void windowDestroyed(HWND window) { windowDestroyedImpl(window); }

    // The next raw input, if any is waiting; never blocks.
    std::optional<InputEvent> nextInput()
    {
        if (m_input.empty()) return std::nullopt;
        InputEvent e = m_input.front();
        m_input.pop_front();
        return e;
    }
    size_t pendingInput() const { return m_input.size(); }
    // Waits until input may be waiting. False when none will ever come
    // (a scripted backend that has run out of script).
    bool wait() { return waitImpl(); }

    // Hands the caption move of a top-level window, whose caption the left
    // button has just grabbed, to whoever places windows on the screen.
    // True when it has taken the move: the window system's move loop has
    // nothing to do, the button is no longer the program's, and where the
    // window ends up comes back as the window's new place. False (the
    // default) when the window system runs the loop itself.
    bool beginMove(HWND window) { return beginMoveImpl(window); }

    // Opens a shell request; returns ERROR_SUCCESS or the system's error
    // (ERROR_FILE_NOT_FOUND when the desktop's opener is missing).
    DWORD shellOpen(const ShellRequest& request) { return shellOpenImpl(request); }

    // Shows `box` (its owner, texts, type, buttons and default button) as
    // the desktop's own message box and returns at once; `answered` runs
    // once, from a wait, with the id of the button chosen. Null when the
    // backend has no box of its own: the window system draws one.
    std::unique_ptr<NativeMessageBox> showMessageBox(const MessageBoxInfo& box, std::function<void(int)> answered)
    {
        return showMessageBoxImpl(box, std::move(answered));
    }

    Host* host() const { return m_host; }

protected:
    virtual Capabilities capabilitiesImpl() const = 0;
    virtual SIZE screenSizeImpl() const = 0;
    virtual RECT workAreaImpl() const
    {
        const SIZE s = screenSizeImpl();
        return RECT{0, 0, s.cx, s.cy};
    }
    virtual void windowDestroyedImpl(HWND) {}
    virtual bool waitImpl() = 0;
    virtual bool beginMoveImpl(HWND) { return false; }
    // The desktop's way: "xdg-open" (found only through the absolute
    // entries of PATH, never beside the executable or in the current
    // directory) with the file as its one argument,
    // detached (a session of its own, no descriptor beyond 0-2, no zombie)
    // and never through a shell. Parameters and directory have no meaning
    // for an address and are not passed.
    virtual DWORD shellOpenImpl(const ShellRequest& request);
    virtual std::unique_ptr<NativeMessageBox> showMessageBoxImpl(const MessageBoxInfo&, std::function<void(int)>)
    {
        return nullptr;
    }

    // Queues raw input for the window system, which takes it in order
    // (nextInput) when it next looks for messages.
    void post(const InputEvent& event) { m_input.push_back(event); }

private:
    friend class Host;
    Host* m_host = nullptr;
    std::deque<InputEvent> m_input;
};

} // namespace quarrow
