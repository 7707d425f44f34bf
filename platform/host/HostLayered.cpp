// The window system, layered windows: UpdateLayeredWindow contents and
// position, the colour-key and alpha attributes, and whether mouse input
// passes through a transparent point of a layered window.
#include "host/Host.h"

#include "win32/ErrHandlingApi.h"

#include <algorithm>
#include <cstring>

namespace quarrow {

// ---------------------------------------------------------------------------
// Layered windows

bool Host::updateLayeredWindow(Window& w, const POINT* position, const SIZE* size, HDC source,
                               const POINT* sourcePoint, COLORREF key, const BLENDFUNCTION* blend, DWORD flags)
{
    // Content is accepted only for a WS_EX_LAYERED window that is not in
    // SetLayeredWindowAttributes mode, with no flags beyond the four listed. Anything else fails
    // with ERROR_INVALID_PARAMETER.
    if (!(w.exStyle & WS_EX_LAYERED) || w.layer == Window::Layer::Attributes ||
        (flags & ~(ULW_COLORKEY | ULW_ALPHA | ULW_OPAQUE | ULW_EX_NORESIZE))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // Without a size the window's current size is used. A source needs a non-empty size, while a
    // call with no source only moves or resizes.
    const SIZE target = size ? *size : SIZE{w.width(), w.height()};
    if (target.cx < 0 || target.cy < 0 || (source && (target.cx == 0 || target.cy == 0))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (source) {
        POINT origin{0, 0};
        // sourcePixels gives the pixels behind the device context and an origin that is added to
        // every source coordinate.
        const PixelBuffer* pixels = m_gdi->sourcePixels(source, origin);
        if (!pixels) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        const POINT from = sourcePoint ? *sourcePoint : POINT{0, 0};
        if ((flags & ULW_ALPHA) && (!blend || blend->BlendOp != AC_SRC_OVER)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        // Per-pixel alpha is honoured only for ULW_ALPHA with AC_SRC_ALPHA; otherwise every pixel
        // is made opaque. Constant alpha counts only under ULW_ALPHA and is 255 otherwise.
        const bool perPixel = (flags & ULW_ALPHA) && blend->AlphaFormat == AC_SRC_ALPHA;
        const BYTE constant = (flags & ULW_ALPHA) ? blend->SourceConstantAlpha : 255;
        PixelBuffer content(target.cx, target.cy);
        // Premultiplied pixels taken as they are (the usual call) are copied
        // row by row; anything else is worked out pixel by pixel.
        const bool asTheyAre = perPixel && !(flags & ULW_COLORKEY) && constant == 255 && pixels->bitsPerPixel() == 32;
        const int left = from.x + origin.x;
        // Columns are clipped to the source width. With target width 50 and source width 100, left
        // -3 gives first 3 and last 50, while left 60 gives first 0 and last 40. Columns outside
        // that span keep the transparent content they started with.
        const int first = std::max(0, -left);
        const int last = std::min<int>(target.cx, pixels->width() - left); // one past
        for (int y = 0; y < target.cy && first < last; ++y) {
            const int sy = from.y + y + origin.y;
            if (sy < 0 || sy >= pixels->height()) continue; // outside the source: transparent
            if (asTheyAre) {
                std::memcpy(content.row(y) + first * 4, pixels->row(sy) + (left + first) * 4, size_t(last - first) * 4);
                continue;
            }
            for (int x = first; x < last; ++x) {
                Bgra p = pixels->get(left + x, sy);
                if (!perPixel) p.a = 255;
                // The key is compared on RGB only, with its top byte masked off, and matching
                // pixels become fully transparent before constant alpha is applied.
                if ((flags & ULW_COLORKEY) && RGB(p.r, p.g, p.b) == (key & 0x00FFFFFF)) p = Bgra{0, 0, 0, 0};
                if (constant != 255) {
                    // Constant alpha scales all four channels alike, so the pixels stay
                    // premultiplied.
                    p = Bgra{Raster::mul255(p.b, constant), Raster::mul255(p.g, constant),
                             Raster::mul255(p.r, constant), Raster::mul255(p.a, constant)};
                }
                content.set(x, y, p);
            }
        }
        // The new content replaces any earlier content and puts the window in per-pixel mode,
        // which passesInput reads.
        w.layerPixels = std::move(content);
        w.layer = Window::Layer::PerPixel;
    }
    // setWindowPos runs only when the position or size actually differs, and its flags keep the
    // z-order and activation and leave alone whichever part is unchanged.
    const bool move = position && (position->x != w.rect.left || position->y != w.rect.top);
    const bool resize = size && (size->cx != w.width() || size->cy != w.height());
    if (move || resize) {
        setWindowPos(w, nullptr, position ? position->x : 0, position ? position->y : 0, target.cx, target.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE | (move ? 0 : SWP_NOMOVE) | (resize ? 0 : SWP_NOSIZE));
    }
    return true;
}

bool Host::setLayeredAttributes(Window& w, COLORREF key, BYTE alpha, DWORD flags)
{
    if (!(w.exStyle & WS_EX_LAYERED) || (flags & ~(LWA_COLORKEY | LWA_ALPHA))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // Switching to attribute mode drops per-pixel content, and updateLayeredWindow refuses this
    // window from then on. The whole window and its children are invalidated so they repaint with
    // the new key and alpha.
    w.layer = Window::Layer::Attributes;
    w.layerPixels = PixelBuffer();
    w.layerKey = key & 0x00FFFFFF;
    w.layerAlpha = alpha;
    w.layerFlags = flags;
    invalidate(w, nullptr, true, true);
    return true;
}

bool Host::passesInput(const Window& top, POINT screen) const
{
    // Input passes through a layered window with WS_EX_TRANSPARENT, or one that has no layered
    // content yet. In per-pixel mode it passes outside the content or at zero alpha; in attribute
    // mode it passes only at colour-keyed points of the painted surface.
    if (!(top.exStyle & WS_EX_LAYERED)) return false;
    if (top.exStyle & WS_EX_TRANSPARENT) return true;
    const int x = screen.x - top.rect.left;
    const int y = screen.y - top.rect.top;
    switch (top.layer) {
    case Window::Layer::None:
        return true;
    case Window::Layer::PerPixel:
        return !top.layerPixels.contains(x, y) || top.layerPixels.get(x, y).a == 0;
    case Window::Layer::Attributes:
        if ((top.layerFlags & LWA_COLORKEY) && top.surface.contains(x, y)) {
            const Bgra p = top.surface.get(x, y);
            return RGB(p.r, p.g, p.b) == top.layerKey;
        }
        return false;
    }
    return false;
}

} // namespace quarrow
