// The region of a native window's pixels (cairo's ARGB32, as the window
// system composes them: host/Composer.h) that is not fully transparent,
// which becomes the window's X shapes. Used by the GTK backend's windows
// (host/gtk/GtkNativeWindow.h) and by its first frame (host/gtk/GtkFirstFrame.h);
// it holds no state.
#pragma once

typedef struct _cairo_region cairo_region_t;

namespace quarrow {

class GtkPixels {
public:
    // The region of the ARGB32 pixels that are not fully transparent, built
    // from runs of such pixels; runs repeated on consecutive rows become
    // one rectangle. Null when every pixel is visible (no shape needed).
    static cairo_region_t* visibleRegion(const unsigned char* data, int stride, int width, int height);
};

} // namespace quarrow
