// What a native window shows, composed: the top-level windows of one native
// window (host/NativeWindowPlan.h) blended bottom to top over transparency,
// row by row, as native-endian 0xAARRGGBB words holding premultiplied colour
// (cairo's ARGB32, so the GTK backend draws the rows as they are). The
// memory screen composes the screen from these rows and the GTK backend its
// windows' pixels, so both show one blend: Raster::over, the window system's
// premultiplied "source over destination". It holds no state.
#pragma once

#include "host/NativeWindowPlan.h"
#include "host/Raster.h"

#include <cstdint>
#include <vector>

namespace quarrow {

class Composer {
public:
    // Row `y` of what `shown` shows, `width` words: per-pixel content as it
    // is, other windows opaque but for their colour key (transparent) and
    // their constant alpha. Pixels beyond the content are transparent.
    static void windowRow(const ShownWindow& shown, int y, int width, uint32_t* out);

    // Row `y` of a native window `width` pixels wide: its layers (bottom to
    // top) composed over transparency, each clipped to the row. `scratch`
    // is room for one layer's row, kept between calls.
    static void composeRow(const std::vector<NativeWindow::Layer>& layers, int y, int width, uint32_t* out,
                           std::vector<uint32_t>& scratch);

    // `above` laid over `beneath` (Raster::over on the words).
    static uint32_t over(uint32_t above, uint32_t beneath)
    {
        const Bgra result = Raster::over(bgraOf(above), bgraOf(beneath), 255);
        return uint32_t(result.a) << 24 | uint32_t(result.r) << 16 | uint32_t(result.g) << 8 | result.b;
    }
    static Bgra bgraOf(uint32_t word)
    {
        return Bgra{BYTE(word), BYTE(word >> 8), BYTE(word >> 16), BYTE(word >> 24)};
    }
};

} // namespace quarrow
