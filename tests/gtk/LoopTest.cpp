// The window system's message loop on the GTK backend: a blocked
// GetMessage sleeps in the GLib main loop and wakes for what a GLib
// callback posts; minimising and restoring go through the window manager
// both ways (a small one of the test's own), or unmap the window when there
// is none; the window manager's close button closes; opening a display that
// is not there fails with a message a user can read; work that waits for
// the screen runs once the windows on it are presented.
#include "GtkFixture.h"
#include "host/gtk/GtkDesktop.h"

#include "MiniWindowManager.h"

#include "host/DialogManager.h"

#include <gdk/gdkx.h>
#include <glib.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace quarrow::test {
namespace {

using GtkLoopTest = GtkTest;

struct Poster {
    HWND target = nullptr;
    UINT message = 0;
    bool fired = false;
};

TEST_F(GtkLoopTest, PostFromAGlibCallbackWakesABlockedGetMessage)
{
    const HWND w = popup({10, 10, 60, 60});
    ASSERT_TRUE(waitPresented(w));
    host->pump();

    Poster poster{w, WM_APP + 1};
    g_timeout_add(
        50,
        [](gpointer data) {
            auto* p = static_cast<Poster*>(data);
            p->fired = true;
            PostMessageW(p->target, p->message, 7, 8);
            return gboolean(G_SOURCE_REMOVE);
        },
        &poster);
    const uint64_t before = backend->waits();
    MSG msg{};
    // Whatever else arrives first is dispatched; the loop ends at the post.
    while (GetMessageW(&msg, nullptr, 0, 0) && msg.message != WM_APP + 1) DispatchMessageW(&msg);
    EXPECT_TRUE(poster.fired);
    EXPECT_EQ(msg.message, WM_APP + 1);
    EXPECT_EQ(msg.hwnd, w);
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_EQ(msg.lParam, 8);
    // It slept until the timeout rather than turning round and round.
    EXPECT_LE(backend->waits() - before, 10u);

    // The quit message from a callback ends the loop the same way.
    g_idle_add(
        [](gpointer) {
            PostQuitMessage(3);
            return gboolean(G_SOURCE_REMOVE);
        },
        nullptr);
    while (GetMessageW(&msg, nullptr, 0, 0)) DispatchMessageW(&msg);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(GtkLoopTest, WorkThatWaitsForTheScreenRunsOnceFromAWaitWhenEveryWindowOnItIsPresented)
{
    const HWND a = popup({10, 10, 110, 110});
    const HWND b = popup({200, 10, 300, 110});
    popup({400, 10, 500, 110}, 0, nullptr, 0); // never shown: not waited for
    int runs = 0;
    bool bothPresented = false;
    backend->whenPresented([&] {
        ++runs;
        bothPresented = backend->presented(a) && backend->presented(b);
    });
    EXPECT_EQ(runs, 0) << "nothing runs from inside whenPresented";
    ASSERT_TRUE(runUntil([&] { return runs > 0; }));
    EXPECT_TRUE(bothPresented);
    runUntil([] { return false; }, 200);
    EXPECT_EQ(runs, 1);
}

TEST_F(GtkLoopTest, OpeningTheScreenLeavesGdkGlOutOfWhatTheProgramStarts)
{
    // GDK_GL=disable is set only while GTK starts (the fixture has opened
    // the screen), so the game's loader and the browser never inherit it.
    const char* value = std::getenv("GDK_GL");
    EXPECT_TRUE(value == nullptr || std::string(value) != "disable") << value;
}

TEST_F(GtkLoopTest, MinimiseAndRestoreGoThroughTheWindowManagerBothWays)
{
    MiniWindowManager wm;
    std::string error;
    ASSERT_TRUE(wm.start(error)) << error;
    ASSERT_TRUE(backend->desktop().managesWindows());

    const RECT normal{300, 200, 500, 300};
    const HWND w = popup(normal, 0, nullptr, WS_VISIBLE, _T("Quarrow"));
    ASSERT_TRUE(waitPresented(w));
    const XWindow x = xid(w);
    auto sameRect = [&](const RECT& a) {
        RECT r;
        GetWindowRect(w, &r);
        return r.left == a.left && r.top == a.top && r.right == a.right && r.bottom == a.bottom;
    };

    // The program minimises: the window manager iconifies the window.
    ShowWindow(w, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(w));
    EXPECT_TRUE(runUntil([&] { return probe->mapState(x) == 0; }));

    // The user restores it from the taskbar: the window system restores it.
    wm.restore(x);
    EXPECT_TRUE(runUntil([&] { return !IsIconic(w); }));
    EXPECT_TRUE(sameRect(normal));
    EXPECT_TRUE(runUntil([&] { return probe->mapState(x) == 2 && backend->presented(w); }));
    EXPECT_GE(recorder.count(w, WM_SYSCOMMAND), 1);

    // The user minimises it from the taskbar: the window system minimises.
    wm.minimise(x);
    EXPECT_TRUE(runUntil([&] { return IsIconic(w) != FALSE; }));

    // The program restores it: the window manager maps it again where it was.
    ShowWindow(w, SW_RESTORE);
    EXPECT_FALSE(IsIconic(w));
    EXPECT_TRUE(runUntil([&] { return probe->mapState(x) == 2; }));
    const std::optional<RECT> g = probe->geometry(x);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->left, normal.left);
    EXPECT_EQ(g->top, normal.top);

    // The window manager's close button closes the window through the
    // window system (WM_SYSCOMMAND SC_CLOSE, WM_CLOSE).
    wm.close(x);
    EXPECT_TRUE(runUntil([&] { return !IsWindow(w); }));
    EXPECT_TRUE(runUntil([&] { return probe->mapState(x) == -1; }));
}

// Alt+F4 on a window manager asks to close the native window, which shows
// a window and the popup that lies on it. The window system sends the
// request to the one of them that is active: the popup while it has the
// keyboard (the overlay asks before it closes), the owner after a click
// on it.
TEST_F(GtkLoopTest, TheWindowManagersCloseGoesToTheActiveWindowOfTheNativeWindow)
{
    MiniWindowManager wm;
    std::string error;
    ASSERT_TRUE(wm.start(error)) << error;
    const HWND owner = popup({300, 200, 500, 300}, 0, nullptr, WS_VISIBLE, _T("Quarrow"));
    const HWND overlay = popup({300, 200, 500, 300}, 0, owner);
    ASSERT_TRUE(waitPresented(owner));
    ASSERT_NE(backend->plan().showing(overlay), nullptr);
    ASSERT_EQ(backend->plan().showing(overlay)->root, owner);
    // Closing is the test's to see, not to do.
    recorder.handler = [](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
        result = 0;
        return message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE;
    };
    auto closes = [&](HWND hwnd) {
        int n = 0;
        for (const Received& r : recorder.log) n += r.hwnd == hwnd && r.message == WM_SYSCOMMAND && (r.wParam & 0xFFF0) == SC_CLOSE;
        return n;
    };
    for (const HWND active : {overlay, owner}) {
        SetActiveWindow(active);
        ASSERT_EQ(GetActiveWindow(), active);
        recorder.log.clear();
        wm.close(xid(owner));
        EXPECT_TRUE(runUntil([&] { return closes(owner) + closes(overlay) > 0; }));
        EXPECT_EQ(closes(active), 1);
        EXPECT_EQ(closes(active == owner ? overlay : owner), 0);
    }
}

// As weston does with X11 windows: the compositor picks each window's place
// before mapping it and never minimises one. The window system follows the
// place, and a minimise that never happens does not leave the player a
// window that counts as minimised and so takes no click.
TEST_F(GtkLoopTest, AWindowManagerThatPlacesWindowsItselfAndNeverMinimisesLeavesThemWorking)
{
    MiniWindowManager wm;
    wm.placeNewWindowsAt(40, 30);
    wm.neverMinimise();
    std::string error;
    ASSERT_TRUE(wm.start(error)) << error;

    const HWND w = popup({300, 200, 500, 300}, 0, nullptr, WS_VISIBLE, _T("Quarrow"));
    fill(w, {0, 0, 200, 100}, RGB(0, 90, 0));
    ASSERT_TRUE(waitPresented(w));
    RECT r{};
    EXPECT_TRUE(runUntil([&] {
        GetWindowRect(w, &r);
        return r.left == 40 && r.top == 30;
    })) << "the window system has the window at " << r.left << "," << r.top;

    ShowWindow(w, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(w));
    EXPECT_TRUE(runUntil([&] { return !IsIconic(w); }));
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.top, 30);
    ASSERT_EQ(waitForPixel(40 + 50, 30 + 40, RGB(0, 90, 0)), RGB(0, 90, 0));
    probe->click(40 + 50, 30 + 40);
    ASSERT_TRUE(runUntil([&] { return recorder.count(w, WM_LBUTTONUP) == 1; }));
    const long down = recorder.indexOf(w, WM_LBUTTONDOWN);
    ASSERT_GE(down, 0);
    EXPECT_EQ(recorder.log[static_cast<size_t>(down)].lParam, MAKELPARAM(50, 40));
}

// As sway does with X windows: the window manager keeps a window where it
// put it and answers a move with nothing. After a drag that never moved the
// window, the window system follows where the window really is, so that a
// click lands on the control the user sees there.
TEST_F(GtkLoopTest, AMoveTheWindowManagerNeverCarriesOutLeavesTheWindowTakingClicksWhereItIs)
{
    MiniWindowManager wm;
    std::string error;
    ASSERT_TRUE(wm.start(error)) << error;
    const HWND w = popup({300, 200, 500, 300}, 0, nullptr, WS_VISIBLE, _T("Quarrow"));
    const HWND button = CreateWindowExW(0, _T("Recording"), _T(""), WS_CHILD | WS_VISIBLE, 150, 10, 40, 30, w, nullptr,
                                        nullptr, nullptr);
    // A press on the window's own surface moves it, as on the artwork.
    recorder.handler = [w](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (hwnd == w && message == WM_LBUTTONDOWN) SendMessageW(w, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
        return false;
    };
    fill(w, {0, 0, 200, 100}, RGB(0, 90, 0));
    ASSERT_TRUE(waitPresented(w));
    ASSERT_EQ(waitForPixel(320, 250, RGB(0, 90, 0)), RGB(0, 90, 0));
    wm.neverMove();

    probe->moveTo(320, 250);
    probe->button(1, true);
    for (int step = 1; step <= 5; ++step) probe->moveTo(320 - 20 * step, 250 + 16 * step);
    probe->button(1, false);
    probe->sync();
    // The window system ran the move (its loop ends with the release)...
    ASSERT_TRUE(runUntil([&] { return recorder.count(w, WM_EXITSIZEMOVE) == 1; }));
    RECT r{};
    // ...and follows the window back to where it stayed.
    EXPECT_TRUE(runUntil([&] {
        GetWindowRect(w, &r);
        return r.left == 300 && r.top == 200;
    })) << "the window system has the window at " << r.left << "," << r.top;
    probe->click(300 + 170, 200 + 25);
    EXPECT_TRUE(runUntil([&] { return recorder.count(button, WM_LBUTTONUP) == 1; }));
}

TEST_F(GtkLoopTest, WithNoWindowManagerAMinimisedWindowLeavesTheScreen)
{
    ASSERT_FALSE(backend->desktop().managesWindows());
    const HWND w = popup({300, 200, 500, 300});
    fill(w, {0, 0, 200, 100}, RGB(0, 90, 0));
    ASSERT_EQ(waitForPixel(400, 250, RGB(0, 90, 0)), RGB(0, 90, 0));
    const XWindow x = xid(w);

    ShowWindow(w, SW_MINIMIZE);
    EXPECT_TRUE(runUntil([&] { return probe->mapState(x) == 0; }));
    EXPECT_EQ(waitForPixel(400, 250, kDesktop), kDesktop);

    ShowWindow(w, SW_RESTORE);
    EXPECT_TRUE(runUntil([&] { return probe->mapState(x) == 2; }));
    const std::optional<RECT> g = probe->geometry(x);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->left, 300);
    EXPECT_EQ(g->top, 200);
}

// Plays the user of a message box: once GTK's dialog is on the screen with
// the keyboard, notes what it shows and presses keys on the real keyboard.
struct BoxAnswer {
    GtkBackend* backend = nullptr;
    ScreenProbe* probe = nullptr;
    std::vector<unsigned long> keys;
    int ticks = 0;
    bool pressed = false;
    GtkWidget* dialog = nullptr;
    std::string title;
    std::string text;
    GtkWindow* transientFor = nullptr;
    bool modal = false;
    bool ownerEnabled = true;
    HWND owner = nullptr;
    std::vector<int> buttons;
    std::vector<std::string> labels;
    int focused = 0;
};

gboolean PlayTheUser(gpointer data)
{
    auto* a = static_cast<BoxAnswer*>(data);
    const auto& boxes = a->backend->messageBoxes();
    GtkWidget* dialog = boxes.empty() ? nullptr : boxes.back();
    GdkWindow* gdk = dialog && gtk_widget_get_mapped(dialog) ? gtk_widget_get_window(dialog) : nullptr;
    const bool ready = gdk && a->probe->inputFocus() == gdk_x11_window_get_xid(gdk);
    if (!ready) {
        if (++a->ticks > 500) {
            // Five seconds without the dialog taking the keyboard: end the
            // box so that the test fails instead of hanging.
            if (dialog) {
                for (int id : a->buttons) gtk_dialog_response(GTK_DIALOG(dialog), id);
            } else {
                PostQuitMessage(0);
            }
            return G_SOURCE_REMOVE;
        }
        return G_SOURCE_CONTINUE;
    }
    a->dialog = dialog;
    a->title = gtk_window_get_title(GTK_WINDOW(dialog));
    gchar* text = nullptr;
    g_object_get(dialog, "text", &text, nullptr);
    a->text = text ? text : "";
    g_free(text);
    a->transientFor = gtk_window_get_transient_for(GTK_WINDOW(dialog));
    a->modal = gtk_window_get_modal(GTK_WINDOW(dialog));
    a->ownerEnabled = IsWindowEnabled(a->owner);
    for (int id : a->buttons) {
        GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), id);
        a->labels.push_back(button && GTK_IS_BUTTON(button) ? gtk_button_get_label(GTK_BUTTON(button)) : "(none)");
        if (button && gtk_widget_is_focus(button)) a->focused = id;
    }
    for (unsigned long key : a->keys) a->probe->tap(key);
    a->pressed = true;
    return G_SOURCE_REMOVE;
}

TEST_F(GtkLoopTest, MessageBoxShowsOnTheScreenAndTakesRealKeys)
{
    const HWND owner = popup({100, 100, 600, 400}, 0, nullptr, WS_VISIBLE, _T("Quarrow"));
    ASSERT_TRUE(waitPresented(owner));

    // The modal loop waits in the GLib loop; a GLib timeout plays the user.
    // Return takes the default button; Escape cancels where the box has
    // Cancel and does nothing where it has not.
    struct Case {
        const char* what;
        UINT type;
        std::vector<unsigned long> keys;
        int expected;
        std::vector<int> buttons;
        std::vector<std::string> labels;
        int focused;
    };
    const Case cases[] = {
        {"Return on OK and Cancel", MB_OKCANCEL, {0xFF0D}, IDOK, {IDOK, IDCANCEL}, {"_OK", "_Cancel"}, IDOK},
        {"Return with Cancel the default", MB_OKCANCEL | MB_DEFBUTTON2, {0xFF0D}, IDCANCEL, {IDOK, IDCANCEL},
         {"_OK", "_Cancel"}, IDCANCEL},
        {"Escape on OK and Cancel", MB_OKCANCEL, {0xFF1B}, IDCANCEL, {IDOK, IDCANCEL}, {"_OK", "_Cancel"}, IDOK},
        {"Escape, then Return, on Yes and No", MB_YESNO | MB_ICONQUESTION, {0xFF1B, 0xFF0D}, IDYES, {IDYES, IDNO},
         {"_Yes", "_No"}, IDYES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoxAnswer answer;
        answer.backend = backend.get();
        answer.probe = probe.get();
        answer.keys = c.keys;
        answer.owner = owner;
        answer.buttons = c.buttons;
        g_timeout_add(10, &PlayTheUser, &answer);
        const int result = MessageBoxW(owner, _T("Close the launcher?"), _T("Quarrow 微端"), c.type);
        EXPECT_EQ(result, c.expected);
        ASSERT_TRUE(answer.pressed);
        EXPECT_EQ(answer.title, "Quarrow 微端");
        EXPECT_EQ(answer.text, "Close the launcher?");
        EXPECT_EQ(answer.transientFor, GTK_WINDOW(backend->windowWidget(owner)));
        EXPECT_TRUE(answer.modal);
        EXPECT_FALSE(answer.ownerEnabled) << "the owner takes no input while the box shows";
        EXPECT_EQ(answer.labels, c.labels);
        EXPECT_EQ(answer.focused, c.focused) << "the default button has the focus";
        // Gone, and the owner enabled again.
        EXPECT_TRUE(backend->messageBoxes().empty());
        EXPECT_TRUE(IsWindowEnabled(owner));
        EXPECT_TRUE(host->dialogs().openMessageBoxes().empty());
    }
}

// A display number no server of this machine uses.
std::string unusedDisplay()
{
    for (int n = 150; n < 1000; ++n) {
        struct stat st;
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        if (stat(socket.c_str(), &st) != 0 && stat(lock.c_str(), &st) != 0) return ":" + std::to_string(n);
    }
    return ":999";
}

TEST(GtkOpenTest, TheDisplayComesFromTheSessionAndNoDisplayGivesOneClearLine)
{
    // Which display the environment names (Wayland's first, unless
    // GDK_BACKEND asks for x11 only), and one line when there is none to
    // open. A name with a colon is an X display's, any other a Wayland
    // socket's.
    struct Case {
        const char* what;
        std::string name;          // asked for; empty: the session's
        const char* wayland;       // WAYLAND_DISPLAY (null: unset)
        const char* backends;      // GDK_BACKEND (null: unset)
        const char* expected;      // in the error
        std::string named;         // the display the error names
    };
    const std::string unused = unusedDisplay();
    const std::string noCompositor = "quarrow-no-compositor";
    const Case cases[] = {
        {"no display in the environment", "", nullptr, nullptr,
         "no display to show the windows on: neither WAYLAND_DISPLAY nor DISPLAY is set", ""},
        {"no X server", unused, nullptr, nullptr, "cannot open the X display", unused},
        {"no compositor", noCompositor, nullptr, nullptr, "cannot open the Wayland display", noCompositor},
        {"the session's compositor first", "", noCompositor.c_str(), nullptr, "cannot open the Wayland display",
         noCompositor},
        {"GDK_BACKEND=x11 leaves the compositor alone", "", noCompositor.c_str(), "x11",
         "no X display to show the windows on: DISPLAY is not set", ""},
    };
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    std::vector<Saved> saved;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "GDK_BACKEND"}) {
        const char* v = std::getenv(name);
        saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("GDK_BACKEND");
        if (c.wayland) setenv("WAYLAND_DISPLAY", c.wayland, 1);
        if (c.backends) setenv("GDK_BACKEND", c.backends, 1);
        std::string error;
        std::unique_ptr<GtkBackend> b = GtkBackend::open(c.name, error);
        EXPECT_FALSE(b);
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
        if (!c.named.empty()) {
            EXPECT_NE(error.find(c.named), std::string::npos) << error;
        }
    }
    for (const Saved& s : saved) {
        if (s.value) {
            setenv(s.name, s.value->c_str(), 1);
        } else {
            unsetenv(s.name);
        }
    }
}

} // namespace
} // namespace quarrow::test
