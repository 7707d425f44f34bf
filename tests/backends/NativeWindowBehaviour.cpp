// The window system's native-window plan on the screen: a popup that lies
// on its owner is composed into its owner's native window before anything
// beneath shows through, one that sticks out is a window of its own, and a
// window the plan keeps out of sight (an owned window of a minimised owner)
// never shows. The plan's rules themselves are tested on window trees in
// tests/host (NativeWindowPlanTest.cpp).
#include "BackendSuite.h"

namespace quarrow::test {
namespace {

// Half transparent dark red, and a more opaque green, premultiplied.
constexpr DWORD kOwnerPixel = 0x80400000;
constexpr DWORD kPopupPixel = 0xA0004000;

TEST_P(BackendBehaviour, PopupOnItsOwnerIsComposedWithItBeforeWhatLiesBeneathShowsThrough)
{
    const HWND owner = popup({100, 100, 300, 200}, WS_EX_LAYERED);
    showLayered(owner, 200, 100, [](int, int) { return kOwnerPixel; });
    // On the owner: one native window with it. Sticking out of it: a
    // window of its own.
    const HWND on = popup({120, 120, 180, 160}, WS_EX_LAYERED, owner);
    showLayered(on, 60, 40, [](int, int) { return kPopupPixel; });
    const HWND out = popup({250, 120, 350, 160}, WS_EX_LAYERED, owner);
    showLayered(out, 100, 40, [](int, int) { return kPopupPixel; });

    // Over the desktop (58, 110, 165), premultiplied "over" rounded per
    // step. The popup composed over its owner first is (24, 64, 0, 208),
    // which over the desktop is (35, 84, 30); laid over the owner already
    // over the desktop, (93, 55, 82), it would be (35, 84, 31). Without
    // per-pixel alpha a native window shows its own premultiplied colour.
    const bool alpha = driver->backend().capabilities().perPixelAlpha;
    const COLORREF ownerAlone = alpha ? RGB(93, 55, 82) : RGB(64, 0, 0);
    const COLORREF composed = alpha ? RGB(35, 84, 30) : RGB(24, 64, 0);
    const COLORREF separate = alpha ? RGB(35, 84, 31) : RGB(0, 64, 0);
    EXPECT_EQ(waitForPixel(110, 110, ownerAlone), ownerAlone);
    EXPECT_EQ(waitForPixel(150, 140, composed), composed);
    EXPECT_EQ(waitForPixel(270, 140, separate), separate);
}

TEST_P(BackendBehaviour, OwnedWindowOfAMinimisedOwnerNeverShowsUntilTheOwnerIsBack)
{
    const HWND owner = popup({100, 100, 300, 200});
    const HWND owned = popup({400, 100, 500, 200}, 0, owner);
    // Each erases with its colour, so that whatever repaints it (showing
    // it again, restoring its owner) paints the same.
    recorder.handler = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
        if (message != WM_ERASEBKGND || (hwnd != owner && hwnd != owned)) return false;
        RECT r;
        GetClientRect(hwnd, &r);
        HBRUSH b = CreateSolidBrush(hwnd == owner ? RGB(0, 90, 0) : RGB(0, 0, 200));
        FillRect(reinterpret_cast<HDC>(wParam), &r, b);
        DeleteObject(b);
        result = 1;
        return true;
    };
    InvalidateRect(owner, nullptr, TRUE);
    InvalidateRect(owned, nullptr, TRUE);
    ASSERT_EQ(waitForPixel(450, 150, RGB(0, 0, 200)), RGB(0, 0, 200));

    ASSERT_TRUE(CloseWindow(owner));
    EXPECT_EQ(waitForPixel(450, 150, driver->desktopColour()), driver->desktopColour());
    // Shown again while its owner is minimised, it stays off the screen.
    ShowWindow(owned, SW_SHOWNA);
    EXPECT_TRUE(IsWindowVisible(owned));
    settle();
    EXPECT_EQ(driver->pixel(450, 150), driver->desktopColour());

    ShowWindow(owner, SW_RESTORE);
    EXPECT_EQ(waitForPixel(450, 150, RGB(0, 0, 200)), RGB(0, 0, 200));
}

} // namespace
} // namespace quarrow::test
