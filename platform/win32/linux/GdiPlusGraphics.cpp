// The GDI+ drawing functions over the drawing layer's device contexts.
#include "win32/GdiPlusGraphics.h"

#include "host/Gdi.h"
#include "host/Host.h"
#include "host/Raster.h"
#include "win32/linux/GpImageData.h"

#include <algorithm>

namespace Gdiplus {

// Holds the device context handle and the smoothing mode; the smoothing mode is only stored and
// read back, and nothing here releases the context.
class GpGraphics {
public:
    explicit GpGraphics(HDC d) : dc(d) {}
    HDC dc;
    SmoothingMode smoothing = SmoothingModeDefault;
};

namespace DllExports {

// When the handle is not a context the drawing layer knows, fails with the out pointer left null;
// otherwise allocates a graphics object that the caller frees with GdipDeleteGraphics.
GpStatus WINGDIPAPI GdipCreateFromHDC(HDC dc, GpGraphics** graphics)
{
    if (!graphics) return InvalidParameter;
    *graphics = nullptr;
    if (!quarrow::Host::current().gdi().dc(dc)) return InvalidParameter;
    *graphics = new GpGraphics(dc);
    return Ok;
}

GpStatus WINGDIPAPI GdipDeleteGraphics(GpGraphics* graphics)
{
    if (!graphics) return InvalidParameter;
    delete graphics;
    return Ok;
}

GpStatus WINGDIPAPI GdipSetSmoothingMode(GpGraphics* graphics, SmoothingMode mode)
{
    // Rejects modes outside SmoothingModeDefault through SmoothingModeAntiAlias8x8 before storing
    // anything, so a failed call keeps the earlier mode.
    if (!graphics || mode < SmoothingModeDefault || mode > SmoothingModeAntiAlias8x8) return InvalidParameter;
    // Drawing images is not affected by it; it is kept to be read back.
    graphics->smoothing = mode;
    return Ok;
}

GpStatus WINGDIPAPI GdipGetSmoothingMode(GpGraphics* graphics, SmoothingMode* mode)
{
    if (!graphics || !mode) return InvalidParameter;
    *mode = graphics->smoothing;
    return Ok;
}

GpStatus WINGDIPAPI GdipDrawImageRectI(GpGraphics* graphics, GpImage* image, INT x, INT y, INT width, INT height)
{
    if (!graphics || !image || width < 0 || height < 0) return InvalidParameter;
    const quarrow::DecodedImage& picture = image->pixels;
    // An empty picture or a zero-sized destination draws nothing but still reports success.
    if (picture.width <= 0 || picture.height <= 0 || width == 0 || height == 0) return Ok;
    quarrow::Host& host = quarrow::Host::current();
    quarrow::RasterTarget target;
    // The context is checked again at draw time, so one the drawing layer no longer knows fails
    // instead of being drawn to.
    if (!host.gdi().dc(graphics->dc)) return InvalidParameter;
    if (!host.gdi().target(graphics->dc, target)) return Ok; // a context without pixels
    // Scales blue, green and red by alpha over 255; for example a channel of 200 with alpha 128
    // becomes about 100.
    auto premultiply = [](const BYTE* p) {
        const BYTE a = p[3];
        return quarrow::Bgra{quarrow::Raster::mul255(p[0], a), quarrow::Raster::mul255(p[1], a),
                             quarrow::Raster::mul255(p[2], a), a};
    };
    // Only an exact size match takes this path; the area is moved into buffer coordinates by the
    // target origin, then cut to the clip rectangle.
    if (width == picture.width && height == picture.height) {
        // At its own size (how a skin is drawn), pixel for pixel straight
        // from the picture: premultiplied, then source over destination.
        RECT area{x + target.origin.x, y + target.origin.y, x + target.origin.x + width,
                  y + target.origin.y + height};
        area.left = std::max(area.left, target.clip.left);
        area.top = std::max(area.top, target.clip.top);
        area.right = std::min(area.right, target.clip.right);
        area.bottom = std::min(area.bottom, target.clip.bottom);
        quarrow::PixelBuffer& out = *target.buffer;
        const int bytesPerPixel = out.bitsPerPixel() / 8;
        for (int by = area.top; by < area.bottom; ++by) {
            // The source column is how far clipping moved the left edge: with x plus origin at 10
            // and a clip left of 15, reading starts at picture column 5.
            const BYTE* p = picture.pixel(area.left - (x + target.origin.x), by - (y + target.origin.y));
            BYTE* d = out.row(by) + area.left * bytesPerPixel;
            for (int bx = area.left; bx < area.right; ++bx, p += 4, d += bytesPerPixel) {
                // Opaque pixels replace, transparent ones leave the
                // destination: most of a skin is one or the other.
                if (p[3] == 0) continue;
                quarrow::Bgra result;
                if (p[3] == 255) {
                    result = quarrow::Bgra{p[0], p[1], p[2], 255};
                } else {
                    // A destination without an alpha byte (fewer than four bytes per pixel) counts
                    // as opaque, and no alpha is written back to it.
                    const quarrow::Bgra under{d[0], d[1], d[2], bytesPerPixel == 4 ? d[3] : BYTE(255)};
                    result = quarrow::Raster::over(premultiply(p), under, 255);
                }
                d[0] = result.b;
                d[1] = result.g;
                d[2] = result.r;
                if (bytesPerPixel == 4) d[3] = result.a;
            }
        }
        return Ok;
    }
    // Stretched: the image as premultiplied pixels, then source over
    // destination.
    quarrow::PixelBuffer premultiplied(picture.width, picture.height);
    for (int py = 0; py < picture.height; ++py) {
        for (int px = 0; px < picture.width; ++px) {
            premultiplied.set(px, py, premultiply(picture.pixel(px, py)));
        }
    }
    quarrow::Raster::alphaBlend(target, x, y, width, height, premultiplied, 0, 0, picture.width, picture.height, 255,
                                true);
    return Ok;
}

GpStatus WINGDIPAPI GdipDrawImageI(GpGraphics* graphics, GpImage* image, INT x, INT y)
{
    if (!image) return InvalidParameter;
    // Draws at the picture's own size, so a non-empty picture takes the pixel-for-pixel path; a
    // null graphics object is rejected by the call.
    return GdipDrawImageRectI(graphics, image, x, y, image->pixels.width, image->pixels.height);
}

} // namespace DllExports

} // namespace Gdiplus
