// What an engine whose page is a native GTK widget of its own (WebKitGTK's
// web view) asks of the screen that shows the window system's windows: to
// keep the view over a child window's client area, and to hand it a key the
// window system has routed to that window. The GTK backend implements it
// (host/gtk/); an engine's tests may fake it. An engine
// reaches the screen only through this, never through a backend's type, so
// that neither the engine nor the engine module's boundary
// (host/browser/webkit/WebKitModule.h) depends on one backend.
//
// Ownership: whoever implements it outlives every engine that uses it; a
// view attached to a window stays the engine's (the host holds a reference
// on it until detachView).
#pragma once

#include "win32/WinDef.h"

typedef struct _GtkWidget GtkWidget;

namespace quarrow {

class NativeViewHost {
public:
    // Keeps `view` over the client area of `window` (a child window) from
    // now on: moved, sized, shown and hidden with the window, wherever the
    // window's top-level window is shown. A window has one view at most; a
    // second replaces the first.
    virtual void attachView(HWND window, GtkWidget* view) = 0;
    // Lets go of the view of `window`, if any.
    virtual void detachView(HWND window) = 0;
    // Brings every attached view in line with its window now.
    virtual void placeViews() = 0;
    // Hands `view` the native key event that `nativeKey` names (a key
    // message's GetMessageExtraInfo), with the keyboard focus; false when
    // the token names no key event the host still has (0, a key no native
    // event made, or one long gone), and then the view gets nothing.
    virtual bool deliverKey(GtkWidget* view, LPARAM nativeKey) = 0;

protected:
    ~NativeViewHost() = default;
};

} // namespace quarrow
