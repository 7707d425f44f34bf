// The window system's first frame on an X screen, shown with plain X
// windows before GTK has made its own. The pixels of the program's first
// windows are ready well before GTK can show them: GTK's first window
// parses the whole GTK theme, and every GTK window takes several round
// trips to the X server before it maps and draws. The first frame puts
// those pixels on the screen at once and gives way to GTK's windows once
// they are presented.
//
// Each window of the frame is an override-redirect X window (no window
// manager places, decorates or lists it) at the window system's rectangle,
// with the 32-bit visual GTK's windows have and the same bounding and
// input shapes (host/gtk/GtkPixels.h). Its pixels are its background
// pixmap, so the X server paints it by itself whenever it is exposed; where
// MIT-SHM allows, that pixmap is memory shared with the X server and no
// pixel goes through the connection. It selects no input and lets none
// through to the root window: a press on the frame is dropped.
//
// The GTK backend (host/gtk/GtkBackend.h) owns it: it makes the frame at
// its first flush with pixels to show, keeps it above its own windows
// while they map and draw, and destroys it once they are all presented, as
// soon as the window system's windows are no longer those the frame shows
// where it shows them, or after two seconds whatever happens. The frame shows the pixels the windows had
// when it was made; drawing after that shows once GTK's windows are up.
#pragma once

#include "host/Host.h"

#include <memory>
#include <vector>

typedef struct _GdkDisplay GdkDisplay;

namespace quarrow {

class GtkFirstFrame {
public:
    // How the pixels reach the X server: in memory shared with it where it
    // allows that (it does not for a display on another machine), or
    // through the connection.
    enum class Transfer { SharedMemoryWherePossible, Connection };

    explicit GtkFirstFrame(GdkDisplay* display, Transfer transfer = Transfer::SharedMemoryWherePossible);
    // Takes the frame's windows off the screen.
    ~GtkFirstFrame();
    GtkFirstFrame(const GtkFirstFrame&) = delete;
    GtkFirstFrame& operator=(const GtkFirstFrame&) = delete;

    // Makes a window of the frame for what `shown` shows at its rectangle,
    // above the frame's earlier windows. False (and nothing made) for a
    // window without pixels or size, or on a screen without a 32-bit
    // visual.
    bool add(const ShownWindow& shown);
    // Maps the windows made so far, all in one go.
    void show();

    // Whether the windows with pixels among `shown` (bottom to top) are
    // exactly the frame's, at the same rectangles.
    bool matches(const std::vector<ShownWindow>& shown) const;

    // Puts the frame's windows back above every other window of the
    // display, in their order.
    void raise();

    bool empty() const { return m_windows.empty(); }
    // The frame's X windows, bottom to top.
    std::vector<unsigned long> windows() const;

private:
    struct Part;

    GdkDisplay* m_display;
    unsigned long m_colormap = 0;
    bool m_sharedPixmaps = false;
    std::vector<std::unique_ptr<Part>> m_windows;
};

} // namespace quarrow
