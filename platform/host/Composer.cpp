/*
 * Builds the rows of a native window from the shown windows' pixel buffers, each pixel being a
 * premultiplied native-endian 0xAARRGGBB word. windowRow converts one source row and applies the
 * colour key and constant alpha for any layer that is not per-pixel. composeRow clears the row to
 * transparent and then lays the layers on it in list order, so later layers lie above earlier
 * ones. One scratch buffer is reused across all the layers.
 */
#include "host/Composer.h"

#include "host/Raster.h"
#include "win32/WinGdi.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace quarrow {

void Composer::windowRow(const ShownWindow& shown, int y, int width, uint32_t* out)
{
    const PixelBuffer& source = *shown.pixels;
    // Rows above or below the content, and columns past its width, give no content pixels.
    const int inside = y >= 0 && y < source.height() ? std::min(width, source.width()) : 0;
    // Pixels outside the content are transparent.
    std::fill(out + std::max(inside, 0), out + width, 0u);
    if (inside <= 0) return;
    // A native-endian 0xAARRGGBB word holding premultiplied colour is the
    // layered content's own form.
    const BYTE* row = source.row(y);
    if (source.bitsPerPixel() == 32) {
        if constexpr (std::endian::native == std::endian::little) {
            // On a little-endian machine, the blue, green, red and alpha bytes read directly as
            // the word 0xAARRGGBB.
            std::memcpy(out, row, static_cast<size_t>(inside) * 4); // blue, green, red, alpha bytes
        } else {
            for (int x = 0; x < inside; ++x) {
                const BYTE* p = row + x * 4;
                out[x] = uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            }
        }
    } else {
        for (int x = 0; x < inside; ++x) {
            const BYTE* p = row + x * 3;
            // 24-bit rows have no alpha, so every pixel is made opaque.
            out[x] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
    }
    // Per-pixel content is taken as it is, already premultiplied.
    if (shown.layer == Window::Layer::PerPixel) return;
    // Not per-pixel: opaque, but for the colour key and the constant alpha.
    const uint32_t key = uint32_t(GetRValue(shown.key)) << 16 | uint32_t(GetGValue(shown.key)) << 8 | GetBValue(shown.key);
    const BYTE constant = shown.constantAlpha;
    for (int x = 0; x < inside; ++x) {
        const uint32_t rgb = out[x] & 0xFFFFFFu;
        // A keyed pixel becomes fully transparent whatever the constant alpha is.
        if (shown.colourKeyed && rgb == key) {
            out[x] = 0;
        } else if (constant == 255) {
            out[x] = 0xFF000000u | rgb;
        } else {
            // Each channel is scaled by the constant alpha, so the pixel is premultiplied like
            // per-pixel content.
            out[x] = uint32_t(constant) << 24 | uint32_t(Raster::mul255(BYTE(rgb >> 16), constant)) << 16 |
                     uint32_t(Raster::mul255(BYTE(rgb >> 8), constant)) << 8 | Raster::mul255(BYTE(rgb), constant);
        }
    }
}

void Composer::composeRow(const std::vector<NativeWindow::Layer>& layers, int y, int width, uint32_t* out,
                          std::vector<uint32_t>& scratch)
{
    // One window that fills the native window (the usual case) is its own
    // row.
    if (layers.size() == 1 && layers[0].x == 0 && layers[0].y == 0 &&
        layers[0].shown.rect.right - layers[0].shown.rect.left >= width) {
        windowRow(layers[0].shown, y, width, out);
        return;
    }
    std::fill(out, out + width, 0u);
    for (const NativeWindow::Layer& layer : layers) {
        const int layerWidth = static_cast<int>(layer.shown.rect.right - layer.shown.rect.left);
        const int layerHeight = static_cast<int>(layer.shown.rect.bottom - layer.shown.rect.top);
        // The native row y is translated into the layer's own row.
        const int row = y - layer.y;
        if (row < 0 || row >= layerHeight || layerWidth <= 0) continue;
        // This clips the layer to the row. With layer.x = -10, a layer 50 wide and a width of 30,
        // from is 0 and to is 30, and pixel x reads scratch[x + 10].
        const int from = std::max(0, layer.x);
        const int to = std::min(width, layer.x + layerWidth);
        if (from >= to) continue;
        // The whole layer row is converted even when only part of it shows.
        scratch.resize(static_cast<size_t>(layerWidth));
        windowRow(layer.shown, row, layerWidth, scratch.data());
        for (int x = from; x < to; ++x) {
            const uint32_t above = scratch[static_cast<size_t>(x - layer.x)];
            // Opaque replaces, nothing at all leaves what lies beneath.
            if ((above >> 24) == 255) {
                out[x] = above;
            } else if (above != 0) {
                // Partly transparent pixels are blended onto what lies beneath through over.
                out[x] = over(above, out[x]);
            }
        }
    }
}

} // namespace quarrow
