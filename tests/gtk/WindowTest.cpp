// What the GTK backend shows on a real X server, beyond what the behaviour
// suite (tests/backends) checks on every backend: X windows at their exact
// rectangles, drawing after a window is up, the first frame, translucency
// under a compositing manager, geometry and visibility following the window
// system, taskbar entries, input shapes.
#include "GtkFixture.h"

#include "CompositingManager.h"
#include "host/gtk/GtkFirstFrame.h"
#include "win32/linux/IconImage.h"

#include <chrono>
#include <cstring>
#include <gdk/gdk.h>
#include <thread>

namespace quarrow::test {
namespace {

using GtkWindowTest = GtkTest;

TEST_F(GtkWindowTest, PerPixelWindowIsAnXWindowOfItsExactRectangle)
{
    // What it shows there, holes included, the behaviour suite checks.
    const RECT r{100, 120, 164, 152};
    const HWND w = popup(r, WS_EX_LAYERED);
    const DWORD bands[4] = {0xFFFF0000, 0xFF102030, 0x00000000, 0x80400000};
    showLayered(w, 64, 32, [&](int x, int) { return bands[x / 16]; });
    ASSERT_TRUE(waitPresented(w));

    const std::optional<RECT> g = probe->geometry(xid(w));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->left, 100);
    EXPECT_EQ(g->top, 120);
    EXPECT_EQ(g->right, 164);
    EXPECT_EQ(g->bottom, 152);
}

TEST_F(GtkWindowTest, InputShapeLeavesOutTheTransparentPixelsOnceTheWindowIsUp)
{
    // GTK sets a window's input shape to none whenever it realizes a widget
    // without a window of its own inside it: the container of native views
    // as the window first maps, its accessible layer after that. The window
    // gets its own back (GtkWorkarounds::keepInputShape). Here the bounding
    // shape hid the loss; on Wayland, which has none, the window took the
    // pointer over every hole.
    const HWND w = popup({100, 120, 164, 152}, WS_EX_LAYERED);
    showLayered(w, 64, 32, [](int x, int) { return x < 32 ? 0xFF00A000u : 0x00000000u; });
    ASSERT_TRUE(waitPresented(w));
    const auto takes = [&](LONG x, LONG y) {
        for (const RECT& r : probe->inputShape(xid(w))) {
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
        }
        return false;
    };
    EXPECT_TRUE(runUntil([&] { return takes(10, 10) && takes(31, 31) && !takes(32, 0) && !takes(63, 31); }));
}

TEST_F(GtkWindowTest, DrawingAfterTheWindowIsOnTheScreenShowsToo)
{
    // The backend converts a window's pixels again only when something may
    // have drawn on them: drawing through a DC kept across loop turns, and
    // layered content replaced by a picture nothing has drawn on, are such
    // changes.
    const COLORREF key = RGB(255, 0, 255);
    const HWND keyed = popup({300, 300, 340, 320}, WS_EX_LAYERED);
    ASSERT_TRUE(SetLayeredWindowAttributes(keyed, key, 0, LWA_COLORKEY));
    fill(keyed, {0, 0, 40, 20}, RGB(0, 0, 200));
    ASSERT_EQ(waitForPixel(300, 300, RGB(0, 0, 200)), RGB(0, 0, 200));
    ASSERT_TRUE(waitPresented(keyed));
    HDC dc = GetDC(keyed);
    HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
    const RECT left{0, 0, 20, 20};
    FillRect(dc, &left, green);
    EXPECT_EQ(waitForPixel(300, 300, RGB(0, 160, 0)), RGB(0, 160, 0));
    HBRUSH hole = CreateSolidBrush(key);
    FillRect(dc, &left, hole);
    EXPECT_EQ(waitForPixel(300, 300, kDesktop), kDesktop);
    EXPECT_EQ(probe->pixel(339, 319), RGB(0, 0, 200));
    DeleteObject(green);
    DeleteObject(hole);
    ReleaseDC(keyed, dc);

    const HWND perPixel = popup({400, 300, 432, 316}, WS_EX_LAYERED);
    showLayered(perPixel, 32, 16, [](int, int) { return DWORD(0xFF204060); });
    ASSERT_EQ(waitForPixel(400, 300, RGB(0x20, 0x40, 0x60)), RGB(0x20, 0x40, 0x60));
    ASSERT_TRUE(waitPresented(perPixel));
    // A fresh DIB section is all zero without being written: fully
    // transparent content of the same size.
    BITMAPINFO bmi{};
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 32, 16, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP blank = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, nullptr, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, blank);
    POINT src{0, 0};
    SIZE size{32, 16};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    EXPECT_TRUE(UpdateLayeredWindow(perPixel, nullptr, nullptr, &size, mem, &src, 0, &blend, ULW_ALPHA));
    SelectObject(mem, old);
    DeleteObject(blank);
    DeleteDC(mem);
    EXPECT_EQ(waitForPixel(400, 300, kDesktop), kDesktop);
    EXPECT_EQ(probe->pixel(431, 315), kDesktop);
}

TEST_F(GtkWindowTest, FirstFrameShowsThePixelsAtOnceThenGivesWayToGtksWindows)
{
    probe->createForeign({90, 110, 220, 180}, RGB(128, 128, 128));
    backend->showFirstFrame();
    // A per-pixel window (opaque red, a transparent band, a translucent
    // band) and, above it, a colour-keyed window whose hole shows it.
    const HWND layered = popup({100, 120, 164, 152}, WS_EX_LAYERED);
    const DWORD bands[4] = {0xFFFF0000, 0xFF102030, 0x00000000, 0x80400000};
    showLayered(layered, 64, 32, [&](int x, int) { return bands[x / 16]; });
    const COLORREF key = RGB(255, 0, 255);
    const HWND keyed = popup({140, 125, 200, 165}, WS_EX_LAYERED);
    ASSERT_TRUE(SetLayeredWindowAttributes(keyed, key, 0, LWA_COLORKEY));
    fill(keyed, {0, 0, 60, 40}, key);
    fill(keyed, {0, 0, 10, 40}, RGB(0, 0, 200));

    backend->flush();
    ASSERT_NE(backend->firstFrame(), nullptr);
    const std::vector<unsigned long> frame = backend->firstFrame()->windows();
    ASSERT_EQ(frame.size(), 2u);
    EXPECT_FALSE(backend->presented(layered)) << "GTK has not drawn yet: what shows is the frame";
    // Everything sent so far is done on the server, and GTK's loop has not
    // run.
    gdk_display_sync(backend->display());
    EXPECT_EQ(probe->pixel(100, 120), RGB(255, 0, 0));
    EXPECT_EQ(probe->pixel(116, 150), RGB(0x10, 0x20, 0x30));
    EXPECT_EQ(probe->pixel(133, 121), RGB(128, 128, 128)) << "a transparent pixel is a hole";
    EXPECT_EQ(probe->pixel(145, 140), RGB(0, 0, 200)) << "the keyed window is above";
    EXPECT_EQ(probe->pixel(160, 140), RGB(0x40, 0, 0)) << "the key is a hole onto the window beneath";
    EXPECT_EQ(probe->pixel(180, 140), RGB(128, 128, 128));
    // GTK's windows take over once they are presented; the screen shows
    // the same, and the frame's windows are gone.
    ASSERT_TRUE(runUntil([&] { return backend->presented(layered) && backend->presented(keyed); }));
    runUntil([&] { return backend->firstFrame() == nullptr; });
    EXPECT_EQ(backend->firstFrame(), nullptr);
    gdk_display_sync(backend->display());
    for (unsigned long window : frame) EXPECT_EQ(probe->mapState(window), -1);
    EXPECT_EQ(probe->pixel(100, 120), RGB(255, 0, 0));
    EXPECT_EQ(probe->pixel(145, 140), RGB(0, 0, 200));
    EXPECT_EQ(probe->pixel(160, 140), RGB(0x40, 0, 0));
}

TEST_F(GtkWindowTest, FirstFrameGoesAfterItsLongestTimeEvenIfGtksWindowsAreNotUpYet)
{
    backend->showFirstFrame(std::chrono::milliseconds(0));
    const HWND w = popup({300, 200, 360, 240}, WS_EX_LAYERED);
    showLayered(w, 60, 40, [](int, int) { return 0xFF00C000; });
    backend->flush();
    ASSERT_NE(backend->firstFrame(), nullptr);
    // The GLib loop alone, not the backend's wait, which also looks at
    // whether GTK's windows are presented.
    for (int i = 0; i < 100 && backend->firstFrame(); ++i) {
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(backend->firstFrame(), nullptr);
}

TEST_F(GtkWindowTest, FirstFrameThroughTheConnectionShowsTheSamePixels)
{
    // As on a display of another machine, where no memory is shared. No
    // GTK window is made here, so the frame is all there is above a window
    // of the test's own.
    const XWindow beneath = probe->createForeign({290, 190, 380, 250}, RGB(128, 128, 128));
    const HWND w = popup({300, 200, 364, 232}, WS_EX_LAYERED);
    const DWORD bands[4] = {0xFFFF0000, 0xFF102030, 0x00000000, 0x80400000};
    showLayered(w, 64, 32, [&](int x, int) { return bands[x / 16]; });
    const std::vector<ShownWindow> shown = host->shownWindows();
    ASSERT_EQ(shown.size(), 1u);
    auto frame = std::make_unique<GtkFirstFrame>(backend->display(), GtkFirstFrame::Transfer::Connection);
    ASSERT_TRUE(frame->add(shown[0]));
    frame->show();
    gdk_display_sync(backend->display());
    EXPECT_EQ(probe->pixel(300, 200), RGB(255, 0, 0));
    EXPECT_EQ(probe->pixel(316, 231), RGB(0x10, 0x20, 0x30));
    EXPECT_EQ(probe->pixel(332, 210), RGB(128, 128, 128));
    EXPECT_EQ(probe->pixel(350, 210), RGB(0x40, 0, 0));
    // A press on the frame is dropped; one on a hole reaches what lies
    // beneath.
    probe->click(310, 210);
    probe->click(335, 220);
    probe->sync();
    const std::optional<ForeignPress> press = probe->takePress(beneath);
    ASSERT_TRUE(press);
    EXPECT_EQ(press->x, 335 - 290);
    EXPECT_EQ(press->y, 220 - 190);
    EXPECT_FALSE(probe->takePress(beneath));
    const unsigned long window = frame->windows().at(0);
    frame.reset();
    gdk_display_sync(backend->display());
    EXPECT_EQ(probe->mapState(window), -1);
    EXPECT_EQ(probe->pixel(300, 200), RGB(128, 128, 128));
}

TEST_F(GtkWindowTest, FirstFrameGoesAtOnceWhenTheWindowsAreNoLongerWhereItShowsThem)
{
    backend->showFirstFrame();
    const HWND w = popup({300, 200, 360, 240}, WS_EX_LAYERED);
    showLayered(w, 60, 40, [](int, int) { return 0xFF00C000; });
    backend->flush();
    ASSERT_NE(backend->firstFrame(), nullptr);
    const unsigned long window = backend->firstFrame()->windows().at(0);
    // Moved before GTK's window is up: the frame would show it at its old
    // place.
    SetWindowPos(w, nullptr, 400, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    host->pump();
    backend->flush();
    EXPECT_EQ(backend->firstFrame(), nullptr);
    gdk_display_sync(backend->display());
    EXPECT_EQ(probe->mapState(window), -1);
    EXPECT_EQ(waitForPixel(400, 200, RGB(0, 0xC0, 0)), RGB(0, 0xC0, 0));
    EXPECT_EQ(probe->pixel(300, 200), kDesktop);

    // Asked for once GTK has its windows, there is no first frame.
    backend->showFirstFrame();
    const HWND later = popup({100, 100, 120, 120}, WS_EX_LAYERED);
    showLayered(later, 20, 20, [](int, int) { return 0xFF0000C0; });
    backend->flush();
    EXPECT_EQ(backend->firstFrame(), nullptr);
}

TEST_F(GtkWindowTest, TranslucentPixelsBlendWithTheDesktopUnderACompositingManager)
{
    CompositingManager compositor(*probe);
    std::string error;
    ASSERT_TRUE(compositor.start(error)) << error;
    ASSERT_TRUE(runUntil([&] { return backend->capabilities().perPixelAlpha; }))
        << "GTK does not see the compositing manager";

    const HWND perPixel = popup({100, 100, 140, 110}, WS_EX_LAYERED);
    const DWORD bands[4] = {0xFFFF0000, 0x80400000, 0x40000040, 0x00000000};
    showLayered(perPixel, 40, 10, [&](int x, int) { return bands[x / 10]; });
    // Constant alpha of a plain layered window: blue at 128.
    const HWND constant = popup({200, 100, 220, 110}, WS_EX_LAYERED);
    ASSERT_TRUE(SetLayeredWindowAttributes(constant, 0, 128, LWA_ALPHA));
    fill(constant, {0, 0, 20, 10}, RGB(0, 0, 255));

    // Premultiplied source over the desktop (58, 110, 165):
    // 0x80400000: red 64 + 58 * 127 / 255 = 93, green 110 * 127 / 255 = 55,
    // blue 165 * 127 / 255 = 82.
    EXPECT_EQ(waitForPixel(115, 105, RGB(93, 55, 82)), RGB(93, 55, 82));
    // 0x40000040: red 58 * 191 / 255 = 43, green 110 * 191 / 255 = 82,
    // blue 64 + 165 * 191 / 255 = 188.
    EXPECT_EQ(waitForPixel(125, 105, RGB(43, 82, 188)), RGB(43, 82, 188));
    EXPECT_EQ(probe->pixel(105, 105), RGB(255, 0, 0));
    EXPECT_EQ(probe->pixel(135, 105), kDesktop);
    // Blue 255 at 128 over the desktop: red 58 * 127 / 255 = 29, green 55,
    // blue 128 + 82 = 210.
    EXPECT_EQ(waitForPixel(210, 105, RGB(29, 55, 210)), RGB(29, 55, 210));
}

TEST_F(GtkWindowTest, GeometryAndVisibilityFollowTheWindowSystem)
{
    const HWND w = popup({50, 60, 150, 110});
    fill(w, {0, 0, 300, 300}, RGB(10, 200, 10));
    ASSERT_TRUE(waitPresented(w));
    const XWindow x = xid(w);
    ASSERT_NE(x, 0u);

    struct Step {
        RECT rect;
    };
    const Step steps[] = {
        {{400, 300, 520, 380}}, // moved and grown
        {{0, 0, 10, 10}},       // to the corner, small
        {{1800, 1000, 1900, 1060}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "to " << s.rect.left << "," << s.rect.top);
        ASSERT_TRUE(SetWindowPos(w, nullptr, s.rect.left, s.rect.top, s.rect.right - s.rect.left,
                                 s.rect.bottom - s.rect.top, SWP_NOZORDER | SWP_NOACTIVATE));
        fill(w, {0, 0, 300, 300}, RGB(10, 200, 10));
        std::optional<RECT> g;
        EXPECT_TRUE(runUntil([&] {
            g = probe->geometry(x);
            return g && std::memcmp(&*g, &s.rect, sizeof(RECT)) == 0;
        }));
        EXPECT_EQ(waitForPixel(s.rect.right - 1, s.rect.bottom - 1, RGB(10, 200, 10)), RGB(10, 200, 10));
    }

    ShowWindow(w, SW_HIDE);
    EXPECT_TRUE(runUntil([&] { return probe->mapState(x) == 0; }));
    EXPECT_EQ(waitForPixel(1850, 1030, kDesktop), kDesktop);
    ShowWindow(w, SW_SHOWNA);
    EXPECT_TRUE(runUntil([&] { return probe->mapState(x) == 2; }));
    // Shown again, it is painted afresh: the class background.
    EXPECT_EQ(waitForPixel(1850, 1030, GetSysColor(COLOR_WINDOW)), GetSysColor(COLOR_WINDOW));

    DestroyWindow(w);
    EXPECT_TRUE(runUntil([&] { return probe->mapState(x) == -1; }));
}

TEST_F(GtkWindowTest, UnownedWindowsHaveATaskbarEntryWithTitleAndIconOwnedOnesDoNot)
{
    // A 48 x 48 icon picture, opaque orange, made into the 32 x 32 large
    // icon that LoadIconW would give.
    DecodedImage picture;
    picture.width = picture.height = 48;
    picture.hasAlpha = true;
    picture.bgra.resize(48 * 48 * 4);
    for (size_t i = 0; i < picture.bgra.size(); i += 4) {
        picture.bgra[i] = 0x10;     // blue
        picture.bgra[i + 1] = 0x80; // green
        picture.bgra[i + 2] = 0xF0; // red
        picture.bgra[i + 3] = 0xFF;
    }
    IconImage icon(picture, IconImage::kLargeIconSize);

    const HWND main = popup({100, 100, 300, 200}, 0, nullptr, WS_VISIBLE, _T("Quarrow \u542f\u52a8"));
    SendMessageW(main, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon.handle()));
    // A captionless popup that lies on its owner is part of the owner's
    // native window: no entry, no window of its own for a window manager
    // to place or stack apart. One with a caption (a message box) is a
    // window of its own.
    const HWND overlay = popup({120, 120, 220, 180}, 0, main, WS_VISIBLE, _T("overlay"));
    const HWND owned = popup({130, 130, 230, 190}, 0, main, WS_VISIBLE | WS_CAPTION, _T("box"));
    const HWND app = popup({400, 100, 450, 150}, WS_EX_APPWINDOW, main, WS_VISIBLE, _T("owned app window"));
    const HWND tool = popup({500, 100, 550, 150}, WS_EX_TOOLWINDOW, nullptr, WS_VISIBLE, _T("tool"));
    for (HWND w : {main, overlay, owned, app, tool}) ASSERT_TRUE(waitPresented(w));
    EXPECT_EQ(xid(overlay), xid(main));
    ASSERT_NE(backend->plan().showing(overlay), nullptr);
    EXPECT_EQ(backend->plan().showing(overlay)->root, main);

    EXPECT_EQ(probe->textProperty(xid(main), "_NET_WM_NAME"), "Quarrow \xe5\x90\xaf\xe5\x8a\xa8");
    EXPECT_EQ(probe->textProperty(xid(owned), "_NET_WM_NAME"), "box");

    // _NET_WM_ICON: width, height, then ARGB words, for each size given.
    const std::vector<long> icons = probe->longProperty(xid(main), "_NET_WM_ICON");
    ASSERT_GE(icons.size(), 2u + 32 * 32);
    bool found32 = false;
    for (size_t i = 0; i + 2 <= icons.size();) {
        const long w = icons[i], h = icons[i + 1];
        if (w == 32 && h == 32) {
            found32 = true;
            EXPECT_EQ(static_cast<unsigned long>(icons[i + 2]) & 0xFFFFFFFFu, 0xFFF08010u);
        }
        i += 2 + static_cast<size_t>(w * h);
    }
    EXPECT_TRUE(found32);

    auto skipsTaskbar = [&](HWND w) {
        const unsigned long skip = probe->atom("_NET_WM_STATE_SKIP_TASKBAR");
        for (long a : probe->longProperty(xid(w), "_NET_WM_STATE")) {
            if (static_cast<unsigned long>(a) == skip) return true;
        }
        return false;
    };
    EXPECT_FALSE(skipsTaskbar(main));
    EXPECT_TRUE(skipsTaskbar(owned));
    EXPECT_FALSE(skipsTaskbar(app));
    EXPECT_TRUE(skipsTaskbar(tool));

    // An owned window is transient for its owner.
    const std::vector<long> transient = probe->longProperty(xid(owned), "WM_TRANSIENT_FOR");
    ASSERT_EQ(transient.size(), 1u);
    EXPECT_EQ(static_cast<XWindow>(transient[0]), xid(main));
    EXPECT_TRUE(probe->longProperty(xid(main), "WM_TRANSIENT_FOR").empty());
}

} // namespace
} // namespace quarrow::test
