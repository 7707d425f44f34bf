// The launcher's window pair on a real window manager: a layered
// background window, and a colour-keyed overlay that it owns and keeps on
// its own rectangle (shown again at every move, as the program does), with
// a button and a page (a native view) on it. Wherever a window manager
// minimises, stacks, places and focuses windows, the pair must still be
// one window: nothing left on the screen while it is minimised, the
// overlay never below its background, presses landing where the pixels
// are, and the keyboard in the page from the start.
#include "GtkFixture.h"
#include "RealWindowManager.h"

#include <gtk/gtk.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstring>

namespace quarrow::test {
namespace {

constexpr RECT kPairAt{200, 150, 600, 450};
constexpr COLORREF kArtwork = RGB(200, 100, 0);
constexpr COLORREF kButton = RGB(0, 0, 200);
// Within the overlay's client area.
constexpr RECT kButtonAt{20, 20, 80, 60};
constexpr RECT kPageAt{100, 100, 300, 250};

enum class Desktop { BareServer, Openbox };

class GtkDesktopTest : public GtkTest {
protected:
    void SetUp() override
    {
        GtkTest::SetUp();
        if (HasFatalFailure()) return;
        if (desktop() == Desktop::Openbox) {
            if (!RealWindowManager::available()) GTEST_SKIP() << "openbox is not installed (scripts/setup installs it)";
            wm = std::make_unique<RealWindowManager>(*probe);
            std::string error;
            ASSERT_TRUE(wm->start(error)) << error;
        }
    }
    void TearDown() override
    {
        if (view) backend->detachView(page);
        host.reset();
        backend.reset();
        wm.reset();
        GtkTest::TearDown();
    }
    virtual Desktop desktop() const { return Desktop::Openbox; }

    // The pair, shown as the program shows it: the overlay first, then the
    // background.
    void showPair()
    {
        background = popup(kPairAt, WS_EX_LAYERED, nullptr, 0, _T("Pair"));
        overlay = popup(kPairAt, WS_EX_LAYERED, background, 0);
        button = CreateWindowExW(0, _T("Recording"), _T(""), WS_CHILD | WS_VISIBLE, kButtonAt.left, kButtonAt.top,
                                 kButtonAt.right - kButtonAt.left, kButtonAt.bottom - kButtonAt.top, overlay, nullptr,
                                 nullptr, nullptr);
        page = CreateWindowExW(0, _T("Recording"), _T(""), WS_CHILD | WS_VISIBLE, kPageAt.left, kPageAt.top,
                               kPageAt.right - kPageAt.left, kPageAt.bottom - kPageAt.top, overlay, nullptr, nullptr,
                               nullptr);
        recorder.handler = [this](HWND hwnd, UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
            if (message == WM_ERASEBKGND && (hwnd == overlay || hwnd == button)) {
                RECT r;
                GetClientRect(hwnd, &r);
                HBRUSH brush = CreateSolidBrush(hwnd == overlay ? RGB(0, 0, 0) : kButton);
                FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
                DeleteObject(brush);
                result = 1;
                return true;
            }
            if (hwnd == background && (message == WM_MOVE || message == WM_SIZE) && overlay) {
                // The overlay goes back on the background's rectangle and
                // is shown, at every move and resize, minimising included.
                RECT r;
                GetWindowRect(background, &r);
                SetWindowPos(overlay, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_SHOWWINDOW);
            }
            if (hwnd == background && message == WM_LBUTTONDOWN) {
                SendMessageW(background, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
            }
            if (hwnd == page && (message == WM_KEYDOWN || message == WM_KEYUP) && view) {
                backend->deliverKey(view, GetMessageExtraInfo());
                return true;
            }
            return false;
        };
        SetLayeredWindowAttributes(overlay, RGB(0, 0, 0), 0, LWA_COLORKEY);
        SetWindowPos(overlay, HWND_TOP, kPairAt.left, kPairAt.top, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        showLayered(background, kPairAt.right - kPairAt.left, kPairAt.bottom - kPairAt.top,
                    [](int, int) { return 0xFFC86400u; });
        ShowWindow(background, SW_SHOW);
    }

    // A native view for the page (as the browser's is), which records the
    // characters it is given.
    void attachPageView()
    {
        view = gtk_drawing_area_new();
        gtk_widget_set_can_focus(view, TRUE);
        gtk_widget_add_events(view, GDK_KEY_PRESS_MASK);
        g_signal_connect(view, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey* e, gpointer data) {
                             static_cast<std::string*>(data)->append(e->string ? e->string : "");
                             return gboolean(TRUE);
                         }),
                         &typed);
        backend->attachView(page, view);
    }

    POINT at(RECT pair, RECT inOverlay) const
    {
        return POINT{pair.left + (inOverlay.left + inOverlay.right) / 2, pair.top + (inOverlay.top + inOverlay.bottom) / 2};
    }
    // Where the pair is on the screen: its native window's place.
    RECT onScreen()
    {
        std::optional<RECT> g = probe->geometry(xid(background));
        return g ? *g : RECT{};
    }

    std::unique_ptr<RealWindowManager> wm;
    HWND background = nullptr, overlay = nullptr, button = nullptr, page = nullptr;
    GtkWidget* view = nullptr;
    std::string typed;
};

class GtkEveryDesktopTest : public GtkDesktopTest, public ::testing::WithParamInterface<Desktop> {
protected:
    Desktop desktop() const override { return GetParam(); }
};

TEST_P(GtkEveryDesktopTest, MinimisedPairLeavesNothingOnTheScreenAndComesBackWithTheOverlayOnTop)
{
    showPair();
    const POINT art{kPairAt.left + 250, kPairAt.top + 60};
    const POINT blue = at(kPairAt, kButtonAt);
    ASSERT_EQ(waitForPixel(art.x, art.y, kArtwork), kArtwork)
        << "the pair is at " << onScreen().left << "," << onScreen().top << " map state " << probe->mapState(xid(background));
    ASSERT_EQ(waitForPixel(blue.x, blue.y, kButton), kButton);
    // One native window shows both.
    EXPECT_EQ(xid(overlay), xid(background));

    ShowWindow(background, SW_MINIMIZE);
    EXPECT_EQ(waitForPixel(art.x, art.y, kDesktop), kDesktop);
    EXPECT_EQ(waitForPixel(blue.x, blue.y, kDesktop), kDesktop);
    // Nothing of the pair stays anywhere: the window manager had no window
    // of ours to pull back onto the screen.
    EXPECT_TRUE(runUntil([&] { return probe->mapState(xid(background)) != 2; }));
    for (int y = 10; y < 1080; y += 40) {
        for (int x = 10; x < 1920; x += 40) {
            const COLORREF c = probe->pixel(x, y);
            ASSERT_TRUE(c != kArtwork && c != kButton) << "a piece of the pair at " << x << "," << y;
        }
    }

    ShowWindow(background, SW_RESTORE);
    EXPECT_EQ(waitForPixel(art.x, art.y, kArtwork), kArtwork);
    EXPECT_EQ(waitForPixel(blue.x, blue.y, kButton), kButton);
    RECT b, o;
    GetWindowRect(background, &b);
    GetWindowRect(overlay, &o);
    EXPECT_EQ(std::memcmp(&b, &kPairAt, sizeof b), 0) << b.left << "," << b.top << " " << b.right << "," << b.bottom;
    EXPECT_EQ(std::memcmp(&o, &kPairAt, sizeof o), 0);
}

TEST_P(GtkEveryDesktopTest, TypingRightAfterTheStartGoesIntoThePage)
{
    showPair();
    attachPageView();
    ASSERT_TRUE(waitPresented(background));
    // The page has the window system's focus without a click...
    ASSERT_TRUE(runUntil([&] { return GetFocus() == page; })) << "the focus is on " << GetFocus();
    EXPECT_EQ(GetActiveWindow(), overlay);
    // ...and what the keyboard types reaches its view.
    probe->tap(XK_q);
    probe->tap(XK_7);
    EXPECT_TRUE(runUntil([&] { return typed == "q7"; })) << "the page got \"" << typed << "\"";
}

// A window manager's key binding (Alt+F4) holds the keyboard for a moment,
// which GTK reports as the window losing and regaining the focus. The
// keyboard never left: it stays where the user put it (on the artwork,
// after a click there), and the page does not take it.
TEST_P(GtkEveryDesktopTest, AKeyBindingThatBorrowsTheKeyboardLeavesTheFocusWhereItWas)
{
    showPair();
    attachPageView();
    ASSERT_TRUE(waitPresented(background));
    ASSERT_TRUE(runUntil([&] { return GetFocus() == page; })) << "the focus is on " << GetFocus();
    SetActiveWindow(background);
    ASSERT_EQ(GetFocus(), background);

    Display* x = probe->display();
    ASSERT_EQ(XGrabKeyboard(x, probe->root(), False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
    XSync(x, False);
    XUngrabKeyboard(x, CurrentTime);
    XSync(x, False);
    recorder.log.clear();
    probe->tap(XK_q);
    ASSERT_TRUE(runUntil([&] { return recorder.count(GetFocus(), WM_KEYUP) > 0; }));
    EXPECT_EQ(GetFocus(), background);
    EXPECT_EQ(typed, "");
}

// A window manager may focus the window a click lands in although it has
// the keyboard already (mutter does so with every click on an X window of
// its Xwayland): the X focus moves from GDK's focus window inside it to the
// window itself. That is not the focus leaving and coming back: the page
// does not take the keyboard from the control the user chose (as the image
// buttons take it when the pointer comes over them), which would take a
// pressed button's press away.
TEST_P(GtkEveryDesktopTest, AWindowManagerFocusingTheFocusedWindowLeavesTheFocusWhereItWas)
{
    showPair();
    attachPageView();
    ASSERT_TRUE(waitPresented(background));
    ASSERT_TRUE(runUntil([&] { return GetFocus() == page; })) << "the focus is on " << GetFocus();
    const XWindow window = xid(overlay);
    // Where a window manager hands the window the keyboard, GTK puts the X
    // focus in its focus window inside it.
    if (desktop() == Desktop::Openbox) {
        ASSERT_TRUE(runUntil([&] { return probe->inputFocus() != window; }));
    }
    SetFocus(button);

    Display* x = probe->display();
    XSetInputFocus(x, window, RevertToParent, CurrentTime);
    XSync(x, False);
    recorder.log.clear();
    probe->tap(XK_q);
    ASSERT_TRUE(runUntil([&] { return recorder.count(GetFocus(), WM_KEYUP) > 0; }));
    EXPECT_EQ(GetFocus(), button);
    EXPECT_EQ(typed, "");
}

INSTANTIATE_TEST_SUITE_P(Desktops, GtkEveryDesktopTest, ::testing::Values(Desktop::BareServer, Desktop::Openbox),
                         [](const ::testing::TestParamInfo<Desktop>& info) {
                             return info.param == Desktop::Openbox ? std::string("Openbox")
                                                                   : std::string("BareServer");
                         });

using GtkWindowManagerTest = GtkDesktopTest;

TEST_F(GtkWindowManagerTest, AClickOnTheArtworkKeepsTheOverlayOnTopAndADragMovesThePair)
{
    showPair();
    const POINT art{kPairAt.left + 250, kPairAt.top + 60};
    const POINT blue = at(kPairAt, kButtonAt);
    ASSERT_EQ(waitForPixel(blue.x, blue.y, kButton), kButton);

    // A click on the artwork raises and focuses the pair on the window
    // manager's side; the overlay stays on top.
    probe->click(art.x, art.y);
    ASSERT_TRUE(runUntil([&] { return recorder.count(background, WM_LBUTTONDOWN) == 1; }));
    for (int i = 0; i < 5; ++i) runUntil([] { return false; }, 50);
    EXPECT_EQ(probe->pixel(blue.x, blue.y), kButton);
    EXPECT_EQ(probe->pixel(art.x, art.y), kArtwork);

    // A drag on the artwork moves the pair, and the window system knows
    // where it went.
    const RECT before = onScreen();
    probe->moveTo(art.x, art.y);
    probe->button(1, true);
    for (int i = 1; i <= 6; ++i) probe->moveTo(art.x + 10 * i, art.y + 8 * i);
    probe->button(1, false);
    const RECT moved{before.left + 60, before.top + 48, before.right + 60, before.bottom + 48};
    EXPECT_TRUE(runUntil([&] {
        const RECT now = onScreen();
        return std::memcmp(&now, &moved, sizeof now) == 0;
    })) << "the pair is at " << onScreen().left << "," << onScreen().top;
    EXPECT_TRUE(runUntil([&] {
        RECT b, o;
        GetWindowRect(background, &b);
        GetWindowRect(overlay, &o);
        return b.left == moved.left && b.top == moved.top && std::memcmp(&b, &o, sizeof b) == 0;
    }));
    const POINT blueNow = at(moved, kButtonAt);
    EXPECT_EQ(waitForPixel(blueNow.x, blueNow.y, kButton), kButton);
    probe->click(blueNow.x, blueNow.y);
    ASSERT_TRUE(runUntil([&] { return recorder.count(button, WM_LBUTTONUP) == 1; }));
    const long down = recorder.indexOf(button, WM_LBUTTONDOWN);
    ASSERT_GE(down, 0);
    EXPECT_EQ(recorder.log[static_cast<size_t>(down)].lParam, MAKELPARAM(30, 20));
}

TEST_F(GtkWindowManagerTest, APairTheWindowManagerPutsElsewhereTakesPressesWhereItsPixelsAre)
{
    showPair();
    ASSERT_TRUE(waitPresented(background));
    for (int i = 0; i < 5; ++i) runUntil([] { return false; }, 50);
    // The window manager moves the pair by itself (as a pager, the user's
    // keyboard or a compositor that places windows its own way would); the
    // window system follows.
    wm->moveFrame(xid(background), 900, 500);
    ASSERT_TRUE(runUntil([&] { return onScreen().left == 900 && onScreen().top == 500; }))
        << "the pair is at " << onScreen().left << "," << onScreen().top;
    const RECT now = onScreen();
    const POINT blue = at(now, kButtonAt);
    EXPECT_EQ(waitForPixel(blue.x, blue.y, kButton), kButton);
    probe->click(blue.x, blue.y);
    ASSERT_TRUE(runUntil([&] { return recorder.count(button, WM_LBUTTONUP) == 1; }));
    const long down = recorder.indexOf(button, WM_LBUTTONDOWN);
    ASSERT_GE(down, 0);
    EXPECT_EQ(recorder.log[static_cast<size_t>(down)].lParam, MAKELPARAM(30, 20));
    EXPECT_EQ(recorder.count(background, WM_LBUTTONDOWN), 0);
    RECT b;
    GetWindowRect(background, &b);
    EXPECT_EQ(b.left, 900);
    EXPECT_EQ(b.top, 500);
}

} // namespace
} // namespace quarrow::test
