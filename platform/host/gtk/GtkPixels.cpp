#include "host/gtk/GtkPixels.h"

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quarrow {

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
