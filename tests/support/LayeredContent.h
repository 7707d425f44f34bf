// Content for windows in the tests, made the way the program makes it:
// per-pixel content of a layered window through a bottom-up DIB section and
// UpdateLayeredWindow, and plain colour through a window DC.
#pragma once

#include "win32/Windows.h"

#include <gtest/gtest.h>

#include <functional>

namespace quarrow::test {

// Gives a layered window per-pixel content from a function of (x, y) to
// premultiplied 0xAARRGGBB, at the window's place, with `constant` as the
// blend's constant alpha.
inline void showLayered(HWND hwnd, int width, int height, const std::function<DWORD(int, int)>& pixel,
                        BYTE constant = 255)
{
    BITMAPINFO bmi{};
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* px = static_cast<DWORD*>(bits);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) px[(height - 1 - y) * width + x] = pixel(x, y);
    }
    HGDIOBJ old = SelectObject(mem, dib);
    RECT r;
    GetWindowRect(hwnd, &r);
    POINT dest{r.left, r.top}, src{0, 0};
    SIZE size{width, height};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, constant, AC_SRC_ALPHA};
    HDC screenDc = GetDC(nullptr);
    EXPECT_TRUE(UpdateLayeredWindow(hwnd, screenDc, &dest, &size, mem, &src, 0, &blend, ULW_ALPHA));
    ReleaseDC(nullptr, screenDc);
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
}

// Fills part of a window's client area through a window DC, outside
// WM_PAINT. The window's pending paints must have run first, or their
// background erase would cover this.
inline void fillWindow(HWND hwnd, RECT r, COLORREF colour)
{
    HDC dc = GetDC(hwnd);
    HBRUSH b = CreateSolidBrush(colour);
    FillRect(dc, &r, b);
    DeleteObject(b);
    ReleaseDC(hwnd, dc);
}

} // namespace quarrow::test
