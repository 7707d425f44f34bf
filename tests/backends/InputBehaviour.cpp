// Input through a backend: pointer input reaches the window under it with
// client coordinates, each button as its messages; a press on a transparent
// pixel of a layered window reaches whatever lies beneath and one on an
// opaque pixel reaches the window; keys reach the window that has the
// keyboard with their characters, and clicking a window gives it the
// keyboard.
#include "BackendSuite.h"

namespace quarrow::test {
namespace {

bool received(const Recorder& recorder, HWND hwnd, UINT message, WPARAM wParam)
{
    for (const Received& m : recorder.log) {
        if (m.hwnd == hwnd && m.message == message && m.wParam == wParam) return true;
    }
    return false;
}

TEST_P(BackendBehaviour, PointerInputReachesTheWindowUnderItWithClientCoordinates)
{
    const HWND below = popup({100, 100, 500, 400});
    const HWND above = popup({200, 150, 400, 250});
    const HWND kid = child(above, {150, 60, 170, 80}, 3);
    fill(below, {0, 0, 400, 300}, RGB(0, 90, 0));
    fill(above, {0, 0, 200, 100}, RGB(90, 0, 0));
    ASSERT_EQ(waitForPixel(399, 249, RGB(90, 0, 0)), RGB(90, 0, 0));

    struct Case {
        int button;
        UINT down, up;
        WPARAM held;
        POINT at;
    };
    const Case cases[] = {
        {InputEvent::Left, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, {0, 0}},
        {InputEvent::Right, WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON, {199, 99}},
        {InputEvent::Middle, WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON, {57, 31}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "button " << c.button);
        recorder.log.clear();
        driver->click(200 + c.at.x, 150 + c.at.y, c.button);
        ASSERT_TRUE(driver->runUntil([&] { return recorder.count(above, c.up) == 1; }));
        const long down = recorder.indexOf(above, c.down);
        ASSERT_GE(down, 0);
        EXPECT_LT(down, recorder.indexOf(above, c.up));
        EXPECT_EQ(recorder.log[static_cast<size_t>(down)].lParam, MAKELPARAM(c.at.x, c.at.y));
        EXPECT_EQ(recorder.log[static_cast<size_t>(down)].wParam, c.held);
    }
    // Moving the pointer over the window is WM_MOUSEMOVE at the point.
    recorder.log.clear();
    driver->moveTo(210, 160);
    ASSERT_TRUE(driver->runUntil([&] {
        for (const Received& m : recorder.log) {
            if (m.hwnd == above && m.message == WM_MOUSEMOVE && m.lParam == MAKELPARAM(10, 10)) return true;
        }
        return false;
    }));

    // The deepest child under the point gets it, in its own coordinates;
    // clicking a window activates it.
    recorder.log.clear();
    driver->click(355, 215);
    driver->click(300, 200);
    driver->click(150, 350);
    ASSERT_TRUE(driver->runUntil([&] { return recorder.count(below, WM_LBUTTONUP) == 1; }));
    EXPECT_EQ(recorder.count(kid, WM_LBUTTONDOWN), 1);
    EXPECT_EQ(recorder.count(above, WM_LBUTTONDOWN), 1);
    EXPECT_EQ(recorder.count(below, WM_LBUTTONDOWN), 1);
    const long down = recorder.indexOf(kid, WM_LBUTTONDOWN);
    ASSERT_GE(down, 0);
    EXPECT_EQ(recorder.log[static_cast<size_t>(down)].lParam, MAKELPARAM(5, 5));
    EXPECT_EQ(GetActiveWindow(), below);
}

TEST_P(BackendBehaviour, PressOnAnOpaquePixelReachesTheWindowOnATransparentPixelWhatLiesBeneath)
{
    if (const std::string why = driver->lacks(Need::PressThroughHole); !why.empty()) GTEST_SKIP() << why;
    enum class Transparency { PerPixel, ColourKey };
    struct Case {
        const char* what;
        Transparency kind;
        RECT at;
    };
    const Case cases[] = {
        {"per-pixel alpha", Transparency::PerPixel, {300, 300, 500, 400}},
        {"colour key", Transparency::ColourKey, {600, 300, 800, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // From left to right the window is opaque green, transparent, and
        // all but transparent (alpha 1, or one step from the key); a
        // foreign grey window lies beneath all of it.
        const BackendDriver::Foreign beneath = driver->createForeign(c.at, RGB(128, 128, 128));
        const HWND w = popup(c.at, WS_EX_LAYERED);
        if (c.kind == Transparency::PerPixel) {
            showLayered(w, 200, 100, [](int x, int) {
                return x < 100 ? 0xFF00A000u : x < 150 ? 0x00000000u : 0x01000000u;
            });
        } else {
            const COLORREF key = RGB(255, 0, 255);
            ASSERT_TRUE(SetLayeredWindowAttributes(w, key, 0, LWA_COLORKEY));
            fill(w, {0, 0, 100, 100}, RGB(0, 160, 0));
            fill(w, {100, 0, 150, 100}, key);
            fill(w, {150, 0, 200, 100}, RGB(254, 0, 255));
        }
        const LONG left = c.at.left, top = c.at.top;
        ASSERT_EQ(waitForPixel(left + 10, top + 10, RGB(0, 160, 0)), RGB(0, 160, 0));
        ASSERT_EQ(driver->pixel(left + 120, top + 10), RGB(128, 128, 128));

        struct Press {
            POINT at; // in the window
            bool reachesWindow;
        };
        for (const Press& p : {Press{{20, 40}, true}, Press{{120, 40}, false}, Press{{180, 70}, true}}) {
            SCOPED_TRACE(testing::Message() << "press at " << p.at.x << ", " << p.at.y);
            const POINT screen{left + p.at.x, top + p.at.y};
            recorder.log.clear();
            driver->click(screen.x, screen.y);
            if (p.reachesWindow) {
                ASSERT_TRUE(driver->runUntil([&] { return recorder.count(w, WM_LBUTTONUP) == 1; }));
                const long down = recorder.indexOf(w, WM_LBUTTONDOWN);
                ASSERT_GE(down, 0);
                EXPECT_EQ(recorder.log[static_cast<size_t>(down)].lParam, MAKELPARAM(p.at.x, p.at.y));
                settle();
                EXPECT_FALSE(driver->takeForeignPress(beneath));
                EXPECT_EQ(WindowFromPoint(screen), w);
            } else {
                std::optional<POINT> press;
                ASSERT_TRUE(driver->runUntil([&] { return (press = driver->takeForeignPress(beneath)).has_value(); }));
                EXPECT_EQ(press->x, p.at.x);
                EXPECT_EQ(press->y, p.at.y);
                // Whatever the backend has received by now has reached the
                // window system: the window had no press.
                settle();
                EXPECT_EQ(recorder.count(w, WM_LBUTTONDOWN), 0);
                EXPECT_EQ(WindowFromPoint(screen), driver->handleOf(beneath));
            }
        }
    }
}

TEST_P(BackendBehaviour, KeysReachTheWindowWithTheKeyboardWithTheirCharacters)
{
    const HWND w = popup({100, 100, 300, 200});
    ASSERT_EQ(GetFocus(), w);
    ASSERT_TRUE(driver->runUntil([&] { return driver->hasKeyboard(w); }));

    const KeyStroke cases[] = {
        {'A', false, _T('a')},
        {'A', true, _T('A')},
        {'7', false, _T('7')},
        {VK_RETURN, false, _T('\r')},
        {VK_ESCAPE, false, 0x1B},
        {VK_TAB, false, _T('\t')},
        {VK_SPACE, false, _T(' ')},
        {0xBA, false, _T(';')}, // the semicolon key (VK_OEM_1)
        {VK_F5, false, 0},
        {VK_LEFT, false, 0},
        {VK_DELETE, false, 0},
    };
    for (const KeyStroke& c : cases) {
        SCOPED_TRACE(testing::Message() << "virtual key 0x" << std::hex << c.virtualKey
                                        << (c.shift ? " with shift" : ""));
        recorder.log.clear();
        driver->type(c);
        const UINT last = c.shift ? VK_SHIFT : c.virtualKey;
        ASSERT_TRUE(driver->runUntil([&] { return received(recorder, w, WM_KEYUP, last); }));
        std::vector<WPARAM> downs, chars;
        for (const Received& m : recorder.log) {
            if (m.hwnd != w) continue;
            if (m.message == WM_KEYDOWN) downs.push_back(m.wParam);
            if (m.message == WM_CHAR) chars.push_back(m.wParam);
        }
        const std::vector<WPARAM> expectedDowns =
            c.shift ? std::vector<WPARAM>{VK_SHIFT, c.virtualKey} : std::vector<WPARAM>{c.virtualKey};
        EXPECT_EQ(downs, expectedDowns);
        const std::vector<WPARAM> expectedChars =
            c.character ? std::vector<WPARAM>{c.character} : std::vector<WPARAM>{};
        EXPECT_EQ(chars, expectedChars);
    }
}

TEST_P(BackendBehaviour, ClickingAWindowGivesItTheKeyboard)
{
    const HWND first = popup({100, 100, 300, 200});
    const HWND second = popup({400, 100, 600, 200});
    fill(first, {0, 0, 200, 100}, RGB(0, 90, 0));
    fill(second, {0, 0, 200, 100}, RGB(90, 0, 0));
    ASSERT_EQ(waitForPixel(599, 199, RGB(90, 0, 0)), RGB(90, 0, 0));
    ASSERT_EQ(GetActiveWindow(), second);
    ASSERT_TRUE(driver->runUntil([&] { return driver->hasKeyboard(second); }));

    struct Step {
        HWND click, other;
    };
    for (const Step& s : {Step{first, second}, Step{second, first}}) {
        RECT r;
        GetWindowRect(s.click, &r);
        recorder.log.clear();
        driver->click(r.left + 50, r.top + 50);
        ASSERT_TRUE(driver->runUntil([&] { return recorder.count(s.click, WM_LBUTTONUP) == 1; }));
        EXPECT_EQ(GetActiveWindow(), s.click);
        EXPECT_EQ(GetFocus(), s.click);
        EXPECT_TRUE(driver->runUntil([&] { return driver->hasKeyboard(s.click); }));
        driver->type({'A', false, _T('a')});
        ASSERT_TRUE(driver->runUntil([&] { return received(recorder, s.click, WM_KEYUP, 'A'); }));
        EXPECT_TRUE(received(recorder, s.click, WM_CHAR, _T('a')));
        EXPECT_EQ(recorder.count(s.other, WM_KEYDOWN), 0);
    }
}

} // namespace
} // namespace quarrow::test
