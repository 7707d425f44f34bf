#include "host/gtk/GtkPixels.h"

#include "host/Raster.h"

#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace quarrow {

void GtkPixels::convertRow(const ShownWindow& shown, int y, int width, uint32_t* out)
{
    const PixelBuffer& source = *shown.pixels;
    const int inside = y < source.height() ? std::min(width, source.width()) : 0;
    // Pixels outside the content are transparent.
    std::fill(out + std::max(inside, 0), out + width, 0u);
    if (inside <= 0) return;
    // Cairo's ARGB32 is a native-endian 0xAARRGGBB word holding
    // premultiplied colour, the layered content's own form.
    const BYTE* row = source.row(y);
    if (source.bitsPerPixel() == 32) {
        if constexpr (std::endian::native == std::endian::little) {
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
            out[x] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
    }
    if (shown.layer == Window::Layer::PerPixel) return;
    // Not per-pixel: opaque, but for the colour key and the constant alpha.
    const uint32_t key = uint32_t(GetRValue(shown.key)) << 16 | uint32_t(GetGValue(shown.key)) << 8 | GetBValue(shown.key);
    const BYTE constant = shown.constantAlpha;
    for (int x = 0; x < inside; ++x) {
        const uint32_t rgb = out[x] & 0xFFFFFFu;
        if (shown.colourKeyed && rgb == key) {
            out[x] = 0;
        } else if (constant == 255) {
            out[x] = 0xFF000000u | rgb;
        } else {
            out[x] = uint32_t(constant) << 24 | uint32_t(Raster::mul255(BYTE(rgb >> 16), constant)) << 16 |
                     uint32_t(Raster::mul255(BYTE(rgb >> 8), constant)) << 8 | Raster::mul255(BYTE(rgb), constant);
        }
    }
}

void GtkPixels::composeRow(const std::vector<Layer>& layers, int y, int width, uint32_t* out,
                           std::vector<uint32_t>& scratch)
{
    // One window that fills the native window (the usual case) is its own
    // row.
    if (layers.size() == 1 && layers[0].x == 0 && layers[0].y == 0 &&
        layers[0].shown->rect.right - layers[0].shown->rect.left >= width) {
        convertRow(*layers[0].shown, y, width, out);
        return;
    }
    std::fill(out, out + width, 0u);
    for (const Layer& layer : layers) {
        const int layerWidth = static_cast<int>(layer.shown->rect.right - layer.shown->rect.left);
        const int layerHeight = static_cast<int>(layer.shown->rect.bottom - layer.shown->rect.top);
        const int row = y - layer.y;
        if (row < 0 || row >= layerHeight || layerWidth <= 0) continue;
        const int from = std::max(0, layer.x);
        const int to = std::min(width, layer.x + layerWidth);
        if (from >= to) continue;
        scratch.resize(static_cast<size_t>(layerWidth));
        convertRow(*layer.shown, row, layerWidth, scratch.data());
        // Premultiplied "over": what lies above, plus what lies beneath as
        // much as the pixel above lets through.
        for (int x = from; x < to; ++x) {
            const uint32_t above = scratch[static_cast<size_t>(x - layer.x)];
            const uint32_t a = above >> 24;
            if (a == 255) {
                out[x] = above;
            } else if (a != 0 || (above & 0xFFFFFFu) != 0) {
                const uint32_t beneath = out[x];
                const BYTE through = static_cast<BYTE>(255 - a);
                uint32_t result = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    const uint32_t c = ((above >> shift) & 0xFF) + Raster::mul255(BYTE(beneath >> shift), through);
                    result |= std::min<uint32_t>(c, 255) << shift;
                }
                out[x] = result;
            }
        }
    }
}

cairo_region_t* GtkPixels::visibleRegion(const unsigned char* data, int stride, int width, int height)
{
    std::vector<cairo_rectangle_int_t> done;
    std::vector<cairo_rectangle_int_t> open; // the previous row's runs, still growing
    std::vector<cairo_rectangle_int_t> row;
    bool everything = true;
    for (int y = 0; y < height; ++y) {
        const auto* px = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        row.clear();
        for (int x = 0; x < width;) {
            if ((px[x] >> 24) == 0) {
                everything = false;
                ++x;
                continue;
            }
            const int start = x;
            while (x < width && (px[x] >> 24) != 0) ++x;
            row.push_back(cairo_rectangle_int_t{start, y, x - start, 1});
        }
        bool same = row.size() == open.size();
        for (size_t i = 0; same && i < row.size(); ++i) {
            same = row[i].x == open[i].x && row[i].width == open[i].width;
        }
        if (same) {
            for (auto& r : open) ++r.height;
        } else {
            done.insert(done.end(), open.begin(), open.end());
            open = row;
        }
    }
    if (everything) return nullptr;
    done.insert(done.end(), open.begin(), open.end());
    return cairo_region_create_rectangles(done.data(), static_cast<int>(done.size()));
}

} // namespace quarrow
