// The window system's windows for assistive technologies on the GTK
// backend: ATK objects (which GTK's accessibility bridge serves to AT-SPI)
// for what host/Accessibility.h decides, mapped to ATK's roles, names,
// states, extents and actions. Each native window gets an empty widget of
// no size in its container whose accessible object holds, as children,
// the window system's windows that the native window shows: the child
// windows of its top-level window, then each other top-level window that
// lies on it (the overlay, with its buttons). The page's own accessible
// tree comes from its view, beside it in the same container.
//
// The backend owns one object of this class and brings it in line at
// every flush (update); the ATK objects are made only when an assistive
// technology asks for them, and each stands for one window for as long as
// that window exists. Press actions reach the window system posted, so
// that what they start runs in its loop, never inside the bridge's call.
#pragma once

#include "win32/WinDef.h"

#include <map>

typedef struct _AtkObject AtkObject;
typedef struct _GtkWidget GtkWidget;

namespace quarrow {

class GtkBackend;

class GtkAccessible {
public:
    explicit GtkAccessible(GtkBackend& backend) : m_backend(backend) {}
    ~GtkAccessible();
    GtkAccessible(const GtkAccessible&) = delete;
    GtkAccessible& operator=(const GtkAccessible&) = delete;

    // Gives every native window its accessible layer, lets go of the
    // objects of windows that are gone, and tells assistive technologies
    // where the keyboard focus went.
    void update();

    // ---- for the ATK objects
    GtkBackend& backend() const { return m_backend; }
    // The ATK object of a window (made at the first call), or null when the
    // window is gone. `parent` becomes its accessible parent.
    AtkObject* object(HWND window, AtkObject* parent);

private:
    GtkBackend& m_backend;
    std::map<HWND, GtkWidget*> m_layers;  // by native window; each referenced
    std::map<HWND, AtkObject*> m_objects; // each referenced
    HWND m_focused = nullptr;
};

} // namespace quarrow
