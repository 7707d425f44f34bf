// What a top-level window shows, in the form the X server and cairo take
// it: the window system's pixels (host/Host.h's ShownWindow) converted row
// by row into cairo's ARGB32, and the region of those pixels that is not
// fully transparent, which becomes the window's X shapes. Used by the GTK
// backend's windows (host/gtk/GtkTopLevel.h) and by its first frame
// (host/gtk/GtkFirstFrame.h); it holds no state.
#pragma once

#include "host/Host.h"

#include <cstdint>
#include <vector>

typedef struct _cairo_region cairo_region_t;

namespace quarrow {

class GtkPixels {
public:
    // Row `y` of what `shown` shows, `width` pixels of cairo's ARGB32
    // (native-endian 0xAARRGGBB words, premultiplied): per-pixel content as
    // it is, other windows opaque but for their colour key (transparent)
    // and their constant alpha. Pixels beyond the content are transparent.
    static void convertRow(const ShownWindow& shown, int y, int width, uint32_t* out);

    // One window's pixels at its place in a native window that shows
    // several (the window's rectangle less the native window's origin).
    struct Layer {
        const ShownWindow* shown = nullptr;
        int x = 0, y = 0;
        bool operator==(const Layer&) const = default;
    };

    // Row `y` of the layers (bottom to top) composed over transparency,
    // `width` pixels as convertRow gives them; each layer is clipped to the
    // row. `scratch` is room for one layer's row, kept between calls.
    static void composeRow(const std::vector<Layer>& layers, int y, int width, uint32_t* out,
                           std::vector<uint32_t>& scratch);

    // The region of the ARGB32 pixels that are not fully transparent, built
    // from runs of such pixels; runs repeated on consecutive rows become
    // one rectangle. Null when every pixel is visible (no shape needed).
    static cairo_region_t* visibleRegion(const unsigned char* data, int stride, int width, int height);
};

} // namespace quarrow
