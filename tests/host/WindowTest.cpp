// Windows, messages, geometry, focus, capture and painting on the memory
// screen. What every backend must show the same (input routing and
// pass-through, stacking, minimising, moves) is in the behaviour suite
// (tests/backends), which runs on this screen too.
#include "HostFixture.h"

#include "host/Raster.h"

#include <algorithm>

namespace quarrow::test {
namespace {

using WindowTest = HostTest;

TEST_F(WindowTest, CreationAndDestructionSendTheirMessagesInOrder)
{
    // The window's rectangle is 100,100 to 300,200, which makes it 200 by 100 on the screen.
    const HWND parent = popup({100, 100, 300, 200});
    // The child lies at 10,10 to 50,30 inside the parent, so it is 40 by 20, and its id is 7.
    const HWND kid = child(parent, {10, 10, 50, 30}, 7);
    ASSERT_TRUE(parent && kid);

    const std::vector<UINT> created = recorder.messagesOf(kid);
    const std::vector<UINT> expectedStart = {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE};
    ASSERT_GE(created.size(), expectedStart.size());
    // Only the first five messages are compared, because further messages may follow them during
    // creation.
    EXPECT_EQ(std::vector<UINT>(created.begin(), created.begin() + 5), expectedStart);
    // WM_SIZE and WM_MOVE of creation carry the client size and the position in the parent.
    const long size = recorder.indexOf(kid, WM_SIZE);
    // 50 - 10 = 40 wide and 30 - 10 = 20 high; this expects the child's client area to fill its
    // whole window rectangle.
    EXPECT_EQ(recorder.log[size].lParam, MAKELPARAM(40, 20));
    const long move = recorder.indexOf(kid, WM_MOVE);
    // WM_MOVE gives the position in the parent's client area (10,10), not the screen position
    // 110,110.
    EXPECT_EQ(recorder.log[move].lParam, MAKELPARAM(10, 10));
    // A visible window is shown after its creation messages, not before.
    EXPECT_GT(recorder.indexOf(parent, WM_SHOWWINDOW), recorder.indexOf(parent, WM_CREATE));

    // The log is cleared so that indexOf finds only the messages of the destruction.
    recorder.log.clear();
    ASSERT_TRUE(DestroyWindow(parent));
    const long parentDestroy = recorder.indexOf(parent, WM_DESTROY);
    const long childDestroy = recorder.indexOf(kid, WM_DESTROY);
    const long childNcDestroy = recorder.indexOf(kid, WM_NCDESTROY);
    const long parentNcDestroy = recorder.indexOf(parent, WM_NCDESTROY);
    ASSERT_TRUE(parentDestroy >= 0 && childDestroy >= 0 && childNcDestroy >= 0 && parentNcDestroy >= 0);
    // WM_DESTROY goes from the parent down to the child, but WM_NCDESTROY goes from the child back
    // up, so the parent's WM_NCDESTROY comes last.
    EXPECT_LT(parentDestroy, childDestroy);
    EXPECT_LT(childDestroy, childNcDestroy);
    EXPECT_LT(childNcDestroy, parentNcDestroy);
    EXPECT_EQ(recorder.log.back().message, UINT(WM_NCDESTROY));
    EXPECT_FALSE(IsWindow(parent));
    EXPECT_FALSE(IsWindow(kid));
    // Destroying the handle a second time fails, and the error code says the handle is no longer a
    // window.
    EXPECT_FALSE(DestroyWindow(parent));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(WindowTest, CreateFailsCleanlyWhenTheProcedureRefuses)
{
    // Answering WM_CREATE with -1 refuses the creation; every other message returns false and is
    // processed as usual.
    recorder.handler = [](HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
        if (message != WM_CREATE) return false;
        result = -1;
        return true;
    };
    const HWND w = popup({0, 0, 10, 10});
    EXPECT_EQ(w, nullptr);
    ASSERT_FALSE(recorder.log.empty());
    // Even a refused creation ends with WM_NCDESTROY, so the procedure still sees its final
    // message.
    EXPECT_EQ(recorder.log.back().message, UINT(WM_NCDESTROY));
    // An unknown class fails before any message is sent, and the failure is reported through
    // GetLastError.
    EXPECT_EQ(CreateWindowExW(0, _T("NoSuchClass"), _T(""), WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_DOES_NOT_EXIST));
}

// One SetWindowPos call: its arguments, which of WM_MOVE and WM_SIZE it should send, and the
// screen rectangle that should result from it.
struct PlacementCase {
    const char* name;
    int x, y, cx, cy;
    UINT flags;
    bool expectMove;
    bool expectSize;
    RECT expectRect;
};

class PlacementTest : public HostTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(PlacementTest, SetWindowPosSendsMoveAndSizeOnlyForWhatChanged)
{
    const PlacementCase& c = GetParam();
    const HWND w = popup({100, 100, 300, 250});
    recorder.log.clear();
    // SWP_NOZORDER and SWP_NOACTIVATE are always added, so that only the position and the size
    // vary between the cases.
    ASSERT_TRUE(SetWindowPos(w, nullptr, c.x, c.y, c.cx, c.cy, c.flags | SWP_NOZORDER | SWP_NOACTIVATE));
    EXPECT_EQ(recorder.count(w, WM_MOVE), c.expectMove ? 1 : 0);
    EXPECT_EQ(recorder.count(w, WM_SIZE), c.expectSize ? 1 : 0);
    // Both WINDOWPOS messages come once even when nothing changes, as in the "same place" case.
    EXPECT_EQ(recorder.count(w, WM_WINDOWPOSCHANGING), 1);
    EXPECT_EQ(recorder.count(w, WM_WINDOWPOSCHANGED), 1);
    const RECT r = windowRect(w);
    EXPECT_EQ(r.left, c.expectRect.left);
    EXPECT_EQ(r.top, c.expectRect.top);
    EXPECT_EQ(r.right, c.expectRect.right);
    EXPECT_EQ(r.bottom, c.expectRect.bottom);
    if (c.expectMove) {
        const long at = recorder.indexOf(w, WM_MOVE);
        // The lParam of WM_MOVE carries the new top-left corner, which for a popup is the screen
        // position.
        EXPECT_EQ(recorder.log[at].lParam, MAKELPARAM(c.expectRect.left, c.expectRect.top));
    }
}

// Start 100,100,300,250 (200 by 150). "move" to 10,20 keeps 200x150, giving 10,20,210,170. "size"
// 50x60 stays at 100,100, giving 150,160. "both" gives 5,6,12,14. "same place" repeats the start
// and sends neither message.
INSTANTIATE_TEST_SUITE_P(Cases, PlacementTest,
                         ::testing::Values(PlacementCase{"move", 10, 20, 0, 0, SWP_NOSIZE, true, false, {10, 20, 210, 170}},
                                           PlacementCase{"size", 0, 0, 50, 60, SWP_NOMOVE, false, true, {100, 100, 150, 160}},
                                           PlacementCase{"both", 5, 6, 7, 8, 0, true, true, {5, 6, 12, 14}},
                                           PlacementCase{"same place", 100, 100, 200, 150, 0, false, false, {100, 100, 300, 250}}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             // gtest names may hold only letters, digits and underscores, so "same
                             // place" becomes "same_place".
                             std::replace(n.begin(), n.end(), ' ', '_');
                             return n;
                         });

TEST_F(WindowTest, MoveWindowMovesAChildWithinItsParent)
{
    const HWND parent = popup({100, 100, 300, 200});
    const HWND kid = child(parent, {10, 10, 50, 30}, 1);
    recorder.log.clear();
    // The new size of 40x20 equals the old one (50-10 by 30-10), so only the move should be
    // reported.
    ASSERT_TRUE(MoveWindow(kid, 20, 30, 40, 20, TRUE));
    EXPECT_EQ(recorder.count(kid, WM_MOVE), 1);
    EXPECT_EQ(recorder.count(kid, WM_SIZE), 0);
    const RECT r = windowRect(kid);
    // The new screen position is the parent's 100,100 plus the child's 20,30.
    EXPECT_EQ(r.left, 120);
    EXPECT_EQ(r.top, 130);
    POINT p{0, 0};
    // The child's client origin at 0,0 maps to the screen point 120,130, the same as its window
    // rectangle.
    ClientToScreen(kid, &p);
    EXPECT_EQ(p.x, 120);
    EXPECT_EQ(p.y, 130);
    // Mapping into the parent gives 120-100 = 20 and 130-100 = 30, which is the position passed to
    // MoveWindow.
    ScreenToClient(parent, &p);
    EXPECT_EQ(p.x, 20);
    EXPECT_EQ(p.y, 30);
}

TEST_F(WindowTest, MirroredWindowsMapClientPointsFromTheRight)
{
    // WS_EX_LAYOUTRTL mirrors the client coordinates horizontally.
    const HWND w = popup({100, 100, 300, 200}, WS_VISIBLE, nullptr, WS_EX_LAYOUTRTL);
    POINT corners[2] = {{0, 0}, {200, 100}};
    ClientToScreen(w, &corners[0]);
    ClientToScreen(w, &corners[1]);
    // The left edge of the client area maps to the right edge of the screen rectangle.
    EXPECT_EQ(corners[0].x, 300);
    // Client x 200 maps to 300 - 200 = 100, the left edge of the screen rectangle.
    EXPECT_EQ(corners[1].x, 100);
    POINT back = corners[0];
    // The round trip gives back client x 0, so the two mappings mirror in the same way.
    ScreenToClient(w, &back);
    EXPECT_EQ(back.x, 0);
}

TEST_F(WindowTest, SendIsSynchronousAndPostWaitsForTheLoop)
{
    const HWND w = popup({0, 0, 10, 10});
    const UINT custom = WM_APP + 5;
    // The handler returns twice the wParam, so the result shows that the handler itself answered.
    recorder.handler = [&](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
        if (message != custom) return false;
        result = static_cast<LRESULT>(wParam * 2);
        return true;
    };
    recorder.log.clear();
    // 21 * 2 = 42, returned before SendMessageW comes back; no pumping is needed.
    EXPECT_EQ(SendMessageW(w, custom, 21, 0), 42);
    EXPECT_EQ(recorder.count(w, custom), 1);

    ASSERT_TRUE(PostMessageW(w, custom, 1, 0));
    ASSERT_TRUE(PostMessageW(w, custom, 2, 0));
    // Both posted messages wait in the queue, so the count stays at the one sent message.
    EXPECT_EQ(recorder.count(w, custom), 1);
    MSG msg;
    // The queue is first in, first out: the message posted with wParam 1 comes out first.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, custom, custom, PM_REMOVE));
    EXPECT_EQ(msg.wParam, WPARAM(1));
    DispatchMessageW(&msg);
    EXPECT_EQ(recorder.count(w, custom), 2);
    // The pump delivers the remaining message (wParam 2), which brings the count to 3.
    host.pump();
    EXPECT_EQ(recorder.count(w, custom), 3);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, custom, custom, PM_REMOVE));

    // Posting to a handle that is no window fails and queues nothing.
    EXPECT_FALSE(PostMessageW(reinterpret_cast<HWND>(0x1234), custom, 0, 0));
    PostQuitMessage(3);
    // GetMessageW returns FALSE for WM_QUIT, and wParam carries the code given to PostQuitMessage.
    ASSERT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
    EXPECT_EQ(msg.wParam, WPARAM(3));
}

TEST_F(WindowTest, GetMessageThatWouldWaitForeverFailsLoudly)
{
    popup({0, 0, 10, 10});
    // The pump empties the queue of creation-time messages, so nothing could ever wake the
    // following GetMessageW.
    host.pump();
    MSG msg;
    // Instead of blocking the test forever, the host throws std::logic_error.
    EXPECT_THROW(GetMessageW(&msg, nullptr, 0, 0), std::logic_error);
}

TEST_F(WindowTest, FocusAndCaptureChangesNotifyBothSides)
{
    const HWND w = popup({0, 0, 200, 200});
    const HWND a = child(w, {0, 0, 50, 50}, 1);
    const HWND b = child(w, {60, 0, 110, 50}, 2);
    // a holds the focus before the log is cleared, so only the change from a to b is recorded.
    SetFocus(a);
    recorder.log.clear();
    EXPECT_EQ(SetFocus(b), a);
    EXPECT_EQ(GetFocus(), b);
    const long kill = recorder.indexOf(a, WM_KILLFOCUS);
    const long set = recorder.indexOf(b, WM_SETFOCUS);
    ASSERT_TRUE(kill >= 0 && set >= 0);
    EXPECT_LT(kill, set);
    // WM_KILLFOCUS names the window that gains the focus, and WM_SETFOCUS names the window that
    // lost it.
    EXPECT_EQ(recorder.log[kill].wParam, reinterpret_cast<WPARAM>(b));
    EXPECT_EQ(recorder.log[set].wParam, reinterpret_cast<WPARAM>(a));

    // With capture, pointer input goes to the capturing window wherever it happens.
    SetCapture(a);
    recorder.log.clear();
    // 500,500 lies outside w's rectangle of 0,0 to 200,200, so only the capture routes the move to
    // a.
    screen.moveMouse(500, 500);
    host.pump();
    const long moved = recorder.indexOf(a, WM_MOUSEMOVE);
    ASSERT_GE(moved, 0);
    // a's client origin is at screen 0,0, so the client point equals the screen point.
    EXPECT_EQ(recorder.log[moved].lParam, MAKELPARAM(500, 500));
    SetCapture(b);
    // Capture taken by b is announced to a, the window that lost it.
    EXPECT_EQ(recorder.count(a, WM_CAPTURECHANGED), 1);
    ReleaseCapture();
    EXPECT_EQ(recorder.count(b, WM_CAPTURECHANGED), 1);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WindowTest, LayeredContentTakesTheSourcePixelsTheWayTheCallAsks)
{
    // A 4 x 3 source; one pixel has the colour key's colour. What lies
    // outside the source is transparent.
    const COLORREF key = RGB(0x30, 0x20, 0x10);
    // Pixel 2,1 holds the colour key's colour. Every other pixel differs by position; for example
    // 1,2 gives b 0x10, g 0x42, r 0x86, a 0xC3.
    auto source = [&](int x, int y) {
        if (x == 2 && y == 1) return Bgra{0x10, 0x20, 0x30, 0x80};
        return Bgra{BYTE(0x10 * x), BYTE(0x40 + y), BYTE(0x80 | x << 2 | y), BYTE(0xC0 + x + y)};
    };
    struct Case {
        const char* what;
        int bitsPerPixel;
        POINT from;
        DWORD flags;
        BYTE constant;
        BYTE format;
    };
    // from is the source point shown at the window's 0,0, so a negative or large offset shows
    // transparent pixels.
    const Case cases[] = {
        {"premultiplied as they are", 32, {0, 0}, ULW_ALPHA, 255, AC_SRC_ALPHA},
        {"from an offset, partly outside", 32, {1, -1}, ULW_ALPHA, 255, AC_SRC_ALPHA},
        {"from before the source", 32, {-2, 1}, ULW_ALPHA, 255, AC_SRC_ALPHA},
        {"with a constant alpha", 32, {0, 0}, ULW_ALPHA, 0x80, AC_SRC_ALPHA},
        {"the source's alpha ignored", 32, {0, 0}, ULW_ALPHA, 255, 0},
        {"with the colour key", 32, {0, 0}, ULW_ALPHA | ULW_COLORKEY, 255, AC_SRC_ALPHA},
        {"opaque", 32, {1, 0}, ULW_OPAQUE, 255, 0},
        {"a 24-bit source", 24, {1, 1}, ULW_ALPHA, 255, AC_SRC_ALPHA},
    };
    for (const Case& c : cases) {
        const HWND layered = popup({0, 0, 4, 3}, WS_VISIBLE, nullptr, WS_EX_LAYERED);
        BITMAPINFO bmi{};
        // A positive height of 3 makes the DIB bottom-up.
        bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, 3, 1, WORD(c.bitsPerPixel), BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HDC mem = CreateCompatibleDC(nullptr);
        HBITMAP dib = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
        // Rows are padded to 4 bytes: 32 bits give 16 bytes, and 24 bits give 12 + 3 = 15, which
        // rounds down to 12.
        const int stride = (4 * c.bitsPerPixel / 8 + 3) & ~3;
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 4; ++x) {
                // Source row y is stored at row 2 - y because the DIB is bottom-up.
                BYTE* p = static_cast<BYTE*>(bits) + (2 - y) * stride + x * c.bitsPerPixel / 8; // bottom-up
                const Bgra v = source(x, y);
                p[0] = v.b, p[1] = v.g, p[2] = v.r;
                // A 24-bit source has no alpha byte, so a is left unwritten.
                if (c.bitsPerPixel == 32) p[3] = v.a;
            }
        }
        HGDIOBJ old = SelectObject(mem, dib);
        SIZE size{4, 3};
        POINT from = c.from;
        // The members are the blend operation, its flags, the constant alpha and the alpha format
        // (AC_SRC_ALPHA or 0).
        BLENDFUNCTION blend{AC_SRC_OVER, 0, c.constant, c.format};
        ASSERT_TRUE(UpdateLayeredWindow(layered, nullptr, nullptr, &size, mem, &from, key, &blend, c.flags)) << c.what;
        // The bitmap is deselected before DeleteObject, because GDI refuses to delete a bitmap
        // that is selected into a DC.
        SelectObject(mem, old);
        DeleteObject(dib);
        DeleteDC(mem);

        const PixelBuffer* shown = nullptr;
        for (const ShownWindow& w : host.shownWindows()) {
            // Only the entry for this case's window is kept; a window destroyed in an earlier case
            // should not be listed anymore.
            if (w.handle == layered) shown = w.pixels;
        }
        ASSERT_NE(shown, nullptr) << c.what;
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 4; ++x) {
                // With from = -2,1, window columns 0 and 1 read source columns -2 and -1, and row
                // 2 reads source row 3; all of these stay Bgra{}.
                const int sx = c.from.x + x, sy = c.from.y + y;
                Bgra want{};
                if (sx >= 0 && sy >= 0 && sx < 4 && sy < 3) {
                    want = source(sx, sy);
                    // The alpha is opaque for a 24-bit source, without ULW_ALPHA, or when the
                    // source's alpha format is not used.
                    if (c.bitsPerPixel == 24 || !(c.flags & ULW_ALPHA) || c.format != AC_SRC_ALPHA) want.a = 255;
                    // The key is compared after the alpha is settled; a keyed pixel becomes all
                    // zero, including its alpha.
                    if ((c.flags & ULW_COLORKEY) && RGB(want.r, want.g, want.b) == key) want = Bgra{};
                    if (c.constant != 255) {
                        // A constant alpha scales all four channels, the colours too, because the
                        // pixels are premultiplied.
                        want = Bgra{Raster::mul255(want.b, c.constant), Raster::mul255(want.g, c.constant),
                                    Raster::mul255(want.r, c.constant), Raster::mul255(want.a, c.constant)};
                    }
                }
                EXPECT_EQ(shown->get(x, y), want) << c.what << " at " << x << ", " << y;
            }
        }
        // Each case uses a fresh window, so that none of the content from the case before it
        // remains.
        DestroyWindow(layered);
    }
}

TEST_F(WindowTest, PaintingWaitsForAnEmptyQueueAndErasesFirst)
{
    const HWND w = popup({0, 0, 100, 100});
    // Pumping first clears the paint from the window's creation, so only the invalidation below
    // paints.
    host.pump();
    recorder.log.clear();
    InvalidateRect(w, nullptr, TRUE);
    // The posted message is queued after the invalidation and is still handled before WM_PAINT.
    PostMessageW(w, WM_APP, 0, 0);
    host.pump();
    const long posted = recorder.indexOf(w, WM_APP);
    const long paint = recorder.indexOf(w, WM_PAINT);
    const long erase = recorder.indexOf(w, WM_ERASEBKGND);
    ASSERT_TRUE(posted >= 0 && paint >= 0 && erase >= 0);
    // WM_PAINT is made only once the queue holds no posted message.
    EXPECT_LT(posted, paint);
    EXPECT_LT(paint, erase); // erased inside BeginPaint
    EXPECT_EQ(recorder.count(w, WM_PAINT), 1);
    // The class brush painted the client area.
    EXPECT_EQ(screen.pixel(50, 50), GetSysColor(COLOR_WINDOW));
}

TEST_F(WindowTest, DisabledOwnersTakeNoPointerInput)
{
    const HWND w = popup({0, 0, 100, 100});
    EnableWindow(w, FALSE);
    EXPECT_FALSE(IsWindowEnabled(w));
    recorder.log.clear();
    screen.click(50, 50);
    host.pump();
    EXPECT_EQ(recorder.count(w, WM_LBUTTONDOWN), 0);
    EXPECT_EQ(recorder.count(w, WM_MOUSEMOVE), 0);
    EXPECT_EQ(recorder.count(w, WM_LBUTTONUP), 0);
    // Hit testing still asks the disabled window, but the button and move messages are dropped.
    EXPECT_GE(recorder.count(w, WM_NCHITTEST), 1);
}

// The platform refuses a hook without a module for every thread (it would
// have to load the hook into other processes); a hook for the calling
// thread needs none. The framework's creation hook relies on the second.
LRESULT CALLBACK countingCbtHook(int code, WPARAM wParam, LPARAM lParam)
{
    // Each creation hook call logs a marker with a null window and WM_NULL, so count(nullptr,
    // WM_NULL) counts the hook calls.
    if (code == HCBT_CREATEWND && g_recorder) g_recorder->log.push_back(Received{nullptr, WM_NULL, 0, 0});
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(WindowTest, AHookWithoutAModuleMustNameTheThread)
{
    // The error is cleared first, so that the check below sees only the code set by the refusal.
    SetLastError(ERROR_SUCCESS);
    // Thread id 0 asks for every thread, which a null module cannot serve.
    EXPECT_EQ(SetWindowsHookExW(WH_CBT, &countingCbtHook, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_HOOK_NEEDS_HMOD));
    // Refused means not installed: creating a window calls no hook.
    popup({0, 0, 10, 10});
    EXPECT_EQ(recorder.count(nullptr, WM_NULL), 0);

    const HHOOK hook = SetWindowsHookExW(WH_CBT, &countingCbtHook, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    popup({0, 0, 10, 10});
    // One creation means exactly one HCBT_CREATEWND call.
    EXPECT_EQ(recorder.count(nullptr, WM_NULL), 1);
    // Unhooking keeps the hook from counting window creations in later tests.
    EXPECT_TRUE(UnhookWindowsHookEx(hook));
}

// The desktop knows one native window where the window system shows a
// group (a window and the popups it owns). Its close request (Alt+F4, the
// task list's close) goes to the group's active window, as Alt+F4 does on
// Windows; a disabled window takes none.
struct DesktopCloseCase {
    const char* name;
    bool box;             // a modal box of the popup's is open: both owners disabled
    const char* active;   // "owner", "popup", "box" or "other"
    const char* asked;    // the window whose native window the desktop closes
    const char* expected; // the window that gets SC_CLOSE, or "none"
};

// gtest prints a parameter with PrintTo, so failures show the case's name rather than its bytes.
void PrintTo(const DesktopCloseCase& c, std::ostream* out) { *out << c.name; }

class DesktopCloseTest : public HostTest, public ::testing::WithParamInterface<DesktopCloseCase> {};

TEST_P(DesktopCloseTest, GoesToTheActiveWindowOfTheGroup)
{
    const DesktopCloseCase& c = GetParam();
    std::map<std::string, HWND> w;
    w["owner"] = popup({100, 100, 500, 400});
    // The popup has the same rectangle as its owner and belongs to the owner's group.
    w["popup"] = popup({100, 100, 500, 400}, WS_VISIBLE, w["owner"]);
    w["other"] = popup({600, 100, 800, 300});
    if (c.box) {
        // A modal box of the popup's: its owners are disabled.
        w["box"] = popup({200, 200, 400, 300}, WS_VISIBLE | WS_CAPTION, w["popup"]);
        EnableWindow(w["popup"], FALSE);
        EnableWindow(w["owner"], FALSE);
    }
    SetActiveWindow(w[c.active]);
    ASSERT_EQ(GetActiveWindow(), w[c.active]);
    recorder.log.clear();
    // The close request goes to the native window of the window named asked.
    screen.closeFromDesktop(w[c.asked]);
    host.pump();
    for (const auto& [name, handle] : w) {
        int closes = 0;
        for (const Received& r : recorder.log) closes += r.hwnd == handle && r.message == WM_SYSCOMMAND && r.wParam == SC_CLOSE;
        // "none" matches no name, so then every window must get zero SC_CLOSE messages.
        EXPECT_EQ(closes, name == c.expected ? 1 : 0) << name;
    }
}

// If another group is active, the asked owner's group has no active window, so the owner takes the
// close. With the box open, the disabled owner takes none.
INSTANTIATE_TEST_SUITE_P(
    Cases, DesktopCloseTest,
    ::testing::Values(DesktopCloseCase{"PopupActive", false, "popup", "owner", "popup"},
                      DesktopCloseCase{"OwnerActive", false, "owner", "owner", "owner"},
                      DesktopCloseCase{"AnotherGroupActive", false, "other", "owner", "owner"},
                      DesktopCloseCase{"ThePopupShownOnItsOwn", false, "owner", "popup", "popup"},
                      DesktopCloseCase{"TheBoxOfThePopupActive", true, "box", "owner", "box"},
                      DesktopCloseCase{"ADisabledOwnerTakesNone", true, "other", "owner", "none"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quarrow::test
