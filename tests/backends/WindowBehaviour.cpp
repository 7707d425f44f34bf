// Windows through a backend: layered windows show their pixels at their
// rectangle with holes where they are transparent, the screen stacks
// windows in the window system's Z order with owned windows above their
// owner, minimising takes a window and what it owns off the screen and
// restoring brings them back, and a caption drag moves a window (and the
// window that follows it) on the screen.
#include "BackendSuite.h"

#include <map>

namespace quarrow::test {
namespace {

// Has each window's background erased with its colour, so that whatever
// repaints it (showing it again, restoring it) paints the same.
void eraseWith(Recorder& recorder, const std::map<HWND, COLORREF>& colours)
{
    recorder.handler = [&colours](HWND hwnd, UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
        auto it = colours.find(hwnd);
        if (message != WM_ERASEBKGND || it == colours.end()) return false;
        RECT r;
        GetClientRect(hwnd, &r);
        HBRUSH b = CreateSolidBrush(it->second);
        FillRect(reinterpret_cast<HDC>(wParam), &r, b);
        DeleteObject(b);
        result = 1;
        return true;
    };
}

TEST_P(BackendBehaviour, LayeredWindowsShowTheirPixelsAtTheirRectangleWithHolesWhereTransparent)
{
    const COLORREF desktop = driver->desktopColour();
    // Four bands of 16 columns: opaque red, opaque (0x10, 0x20, 0x30),
    // fully transparent, half transparent dark red (premultiplied).
    const HWND perPixel = popup({100, 120, 164, 152}, WS_EX_LAYERED);
    const DWORD bands[4] = {0xFFFF0000, 0xFF102030, 0x00000000, 0x80400000};
    showLayered(perPixel, 64, 32, [&](int x, int) { return bands[x / 16]; });

    EXPECT_EQ(waitForPixel(100, 120, RGB(255, 0, 0)), RGB(255, 0, 0));
    EXPECT_EQ(driver->pixel(115, 151), RGB(255, 0, 0));
    EXPECT_EQ(driver->pixel(116, 130), RGB(0x10, 0x20, 0x30));
    EXPECT_EQ(driver->pixel(131, 151), RGB(0x10, 0x20, 0x30));
    // Transparent pixels are not part of the window: the desktop shows.
    EXPECT_EQ(driver->pixel(132, 130), desktop);
    EXPECT_EQ(driver->pixel(147, 140), desktop);
    // A partly transparent pixel blends with the desktop where the backend
    // says it can show per-pixel alpha, and shows the window's own
    // (premultiplied) colour where it cannot: 0x80400000 over (58, 110,
    // 165) is red 64 + 58 * 127 / 255 = 93, green 110 * 127 / 255 = 55,
    // blue 165 * 127 / 255 = 82.
    const COLORREF translucent = driver->backend().capabilities().perPixelAlpha ? RGB(93, 55, 82) : RGB(0x40, 0, 0);
    EXPECT_EQ(driver->pixel(150, 130), translucent);
    // Nothing outside the rectangle.
    EXPECT_EQ(driver->pixel(99, 120), desktop);
    EXPECT_EQ(driver->pixel(100, 119), desktop);
    EXPECT_EQ(driver->pixel(100, 152), desktop);
    EXPECT_EQ(driver->pixel(164, 151), desktop);

    // A colour-keyed window, drawn through a window DC outside WM_PAINT:
    // its key pixels are holes, a colour one step from the key is not.
    const COLORREF key = RGB(255, 0, 255);
    const HWND keyed = popup({300, 200, 360, 240}, WS_EX_LAYERED);
    ASSERT_TRUE(SetLayeredWindowAttributes(keyed, key, 0, LWA_COLORKEY));
    fill(keyed, {0, 0, 60, 40}, key);
    fill(keyed, {0, 0, 20, 40}, RGB(0, 0, 200));
    fill(keyed, {40, 0, 60, 40}, RGB(254, 0, 255));

    EXPECT_EQ(waitForPixel(300, 200, RGB(0, 0, 200)), RGB(0, 0, 200));
    EXPECT_EQ(driver->pixel(319, 239), RGB(0, 0, 200));
    EXPECT_EQ(driver->pixel(320, 200), desktop);
    EXPECT_EQ(driver->pixel(339, 239), desktop);
    EXPECT_EQ(driver->pixel(340, 220), RGB(254, 0, 255));
    EXPECT_EQ(driver->pixel(359, 239), RGB(254, 0, 255));
}

TEST_P(BackendBehaviour, StackingFollowsTheZOrderWithOwnedWindowsAboveTheirOwner)
{
    if (const std::string why = driver->lacks(Need::Restack); !why.empty()) GTEST_SKIP() << why;
    std::map<HWND, COLORREF> colours;
    eraseWith(recorder, colours);
    const HWND first = popup({100, 100, 200, 200});
    const HWND second = popup({150, 150, 250, 250});
    colours[first] = RGB(200, 0, 0);
    colours[second] = RGB(0, 200, 0);
    InvalidateRect(first, nullptr, TRUE);
    InvalidateRect(second, nullptr, TRUE);
    // The later window is on top where they overlap.
    EXPECT_EQ(waitForPixel(175, 175, RGB(0, 200, 0)), RGB(0, 200, 0));
    SetWindowPos(first, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(waitForPixel(175, 175, RGB(200, 0, 0)), RGB(200, 0, 0));

    // An owned window stays above its owner when the owner comes up.
    const HWND owned = popup({160, 160, 190, 190}, 0, second);
    colours[owned] = RGB(0, 0, 200);
    InvalidateRect(owned, nullptr, TRUE);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), second);
    EXPECT_EQ(GetParent(owned), second);
    EXPECT_EQ(waitForPixel(175, 175, RGB(0, 0, 200)), RGB(0, 0, 200));
    SetWindowPos(second, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetTopWindow(nullptr), owned);
    EXPECT_EQ(GetWindow(owned, GW_HWNDNEXT), second);
    EXPECT_EQ(GetWindow(second, GW_HWNDNEXT), first);
    EXPECT_EQ(waitForPixel(195, 195, RGB(0, 200, 0)), RGB(0, 200, 0));
    EXPECT_EQ(driver->pixel(175, 175), RGB(0, 0, 200));
    // Putting the owner at the top never puts it above its popup, and
    // placing another window right after the owner cannot split the pair.
    SetWindowPos(second, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(GetTopWindow(nullptr), owned);
    SetWindowPos(first, second, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(GetWindow(owned, GW_HWNDNEXT), second);
    settle();
    EXPECT_EQ(waitForPixel(175, 175, RGB(0, 0, 200)), RGB(0, 0, 200));
    EXPECT_EQ(driver->pixel(195, 195), RGB(0, 200, 0));

    // The owned window dies with its owner; what was beneath shows.
    ASSERT_TRUE(DestroyWindow(second));
    EXPECT_FALSE(IsWindow(owned));
    EXPECT_TRUE(IsWindow(first));
    EXPECT_EQ(waitForPixel(175, 175, RGB(200, 0, 0)), RGB(200, 0, 0));
    EXPECT_EQ(waitForPixel(240, 240, driver->desktopColour()), driver->desktopColour());
}

TEST_P(BackendBehaviour, MinimiseHidesTheWindowAndItsOwnedPopupsAndRestoreBringsThemBack)
{
    if (const std::string why = driver->lacks(Need::Minimise); !why.empty()) GTEST_SKIP() << why;
    std::map<HWND, COLORREF> colours;
    eraseWith(recorder, colours);
    const HWND owner = popup({100, 100, 400, 300});
    const HWND owned = popup({110, 110, 200, 200}, 0, owner);
    colours[owner] = RGB(0, 90, 0);
    colours[owned] = RGB(0, 0, 200);
    InvalidateRect(owner, nullptr, TRUE);
    InvalidateRect(owned, nullptr, TRUE);
    ASSERT_EQ(waitForPixel(300, 250, RGB(0, 90, 0)), RGB(0, 90, 0));
    ASSERT_EQ(waitForPixel(150, 150, RGB(0, 0, 200)), RGB(0, 0, 200));

    recorder.log.clear();
    ASSERT_TRUE(CloseWindow(owner));
    EXPECT_TRUE(IsIconic(owner));
    EXPECT_FALSE(IsWindowVisible(owned));
    const long minimised = recorder.indexOf(owner, WM_SIZE);
    ASSERT_GE(minimised, 0);
    EXPECT_EQ(recorder.log[static_cast<size_t>(minimised)].wParam, WPARAM(SIZE_MINIMIZED));
    EXPECT_EQ(recorder.count(owner, WM_MOVE), 1);
    EXPECT_EQ(waitForPixel(300, 250, driver->desktopColour()), driver->desktopColour());
    EXPECT_EQ(waitForPixel(150, 150, driver->desktopColour()), driver->desktopColour());

    recorder.log.clear();
    ShowWindow(owner, SW_RESTORE);
    EXPECT_FALSE(IsIconic(owner));
    EXPECT_TRUE(IsWindowVisible(owned));
    const long restored = recorder.indexOf(owner, WM_SIZE);
    ASSERT_GE(restored, 0);
    EXPECT_EQ(recorder.log[static_cast<size_t>(restored)].wParam, WPARAM(SIZE_RESTORED));
    EXPECT_EQ(recorder.log[static_cast<size_t>(restored)].lParam, MAKELPARAM(300, 200));
    RECT r;
    GetWindowRect(owner, &r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 100);
    EXPECT_EQ(r.right, 400);
    EXPECT_EQ(r.bottom, 300);
    EXPECT_EQ(waitForPixel(300, 250, RGB(0, 90, 0)), RGB(0, 90, 0));
    EXPECT_EQ(waitForPixel(399, 299, RGB(0, 90, 0)), RGB(0, 90, 0));
    EXPECT_EQ(waitForPixel(150, 150, RGB(0, 0, 200)), RGB(0, 0, 200));
}

TEST_P(BackendBehaviour, CaptionDragMovesTheWindowAndTheWindowThatFollowsIt)
{
    if (const std::string why = driver->lacks(Need::FollowMove); !why.empty()) GTEST_SKIP() << why;
    const HWND background = popup({200, 200, 400, 300});
    const HWND overlay = popup({220, 220, 270, 270}, WS_EX_LAYERED, background);
    showLayered(overlay, 50, 50, [](int, int) { return 0xFF0000C0u; });
    // Press on the artwork and drag by (100, 50) in five steps; each step
    // is taken once the window has followed the one before (a backend may
    // merge pointer motion that arrives at once), then release.
    bool dragging = false;
    int step = 0;
    std::vector<POINT> moves;
    recorder.handler = [&](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT& result) {
        if (hwnd == background && message == WM_NCHITTEST) {
            // The whole window acts as a caption.
            result = HTCAPTION;
            return true;
        }
        if (hwnd == background && message == WM_MOVE) {
            // The overlay keeps its place on the background, as the
            // launcher's does.
            RECT r;
            GetWindowRect(background, &r);
            SetWindowPos(overlay, nullptr, r.left + 20, r.top + 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            if (dragging) {
                moves.push_back(POINT{r.left, r.top});
                const bool followed = r.left == 200 + 20 * step && r.top == 200 + 10 * step;
                if (followed && step < 5) {
                    ++step;
                    driver->moveTo(300 + 20 * step, 280 + 10 * step);
                } else {
                    // At the end, or off the path: released either way, so
                    // that the move loop ends and the checks below speak.
                    dragging = false;
                    driver->button(InputEvent::Left, false);
                }
            }
        }
        return false;
    };
    fill(background, {0, 0, 200, 100}, RGB(200, 100, 0));
    ASSERT_EQ(waitForPixel(390, 290, RGB(200, 100, 0)), RGB(200, 100, 0));
    ASSERT_EQ(waitForPixel(240, 240, RGB(0, 0, 0xC0)), RGB(0, 0, 0xC0));

    recorder.log.clear();
    dragging = true;
    driver->moveTo(300, 280);
    driver->button(InputEvent::Left, true);
    step = 1;
    driver->moveTo(320, 290);

    ASSERT_TRUE(driver->runUntil([&] {
        RECT r;
        GetWindowRect(background, &r);
        return r.left == 300 && r.top == 250 && GetCapture() == nullptr;
    }));
    RECT o;
    GetWindowRect(overlay, &o);
    EXPECT_EQ(o.left, 320);
    EXPECT_EQ(o.top, 270);
    EXPECT_EQ(waitForPixel(490, 340, RGB(200, 100, 0)), RGB(200, 100, 0));
    EXPECT_EQ(waitForPixel(340, 290, RGB(0, 0, 0xC0)), RGB(0, 0, 0xC0));
    EXPECT_EQ(waitForPixel(210, 210, driver->desktopColour()), driver->desktopColour());
    EXPECT_EQ(recorder.count(background, WM_ENTERSIZEMOVE), 1);
    EXPECT_EQ(recorder.count(background, WM_EXITSIZEMOVE), 1);
    // The window followed the pointer on its way, step by step.
    const std::vector<POINT> path = {{220, 210}, {240, 220}, {260, 230}, {280, 240}, {300, 250}};
    ASSERT_EQ(moves.size(), path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        EXPECT_EQ(moves[i].x, path[i].x) << "step " << i + 1;
        EXPECT_EQ(moves[i].y, path[i].y) << "step " << i + 1;
    }
}

TEST_P(BackendBehaviour, SysCommandMoveFromAButtonPressRunsTheSameLoop)
{
    if (const std::string why = driver->lacks(Need::FollowMove); !why.empty()) GTEST_SKIP() << why;
    const HWND w = popup({100, 100, 300, 200});
    recorder.handler = [&](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT& result) {
        if (hwnd != w || message != WM_LBUTTONDOWN) return false;
        SendMessageW(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
        result = 0;
        return true;
    };
    fill(w, {0, 0, 200, 100}, RGB(200, 100, 0));
    ASSERT_EQ(waitForPixel(299, 199, RGB(200, 100, 0)), RGB(200, 100, 0));
    driver->moveTo(110, 110);
    driver->button(InputEvent::Left, true);
    driver->moveTo(85, 135);
    driver->moveTo(60, 160);
    driver->button(InputEvent::Left, false);
    ASSERT_TRUE(driver->runUntil([&] {
        RECT r;
        GetWindowRect(w, &r);
        return r.left == 50 && r.top == 150 && GetCapture() == nullptr;
    }));
    EXPECT_EQ(waitForPixel(249, 249, RGB(200, 100, 0)), RGB(200, 100, 0));
    // Without a held button the command has nothing to follow.
    SendMessageW(w, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 50);
}

} // namespace
} // namespace quarrow::test
