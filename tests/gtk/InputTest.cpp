// Real input on a real X server through the GTK backend, beyond what the
// behaviour suite (tests/backends) checks on every backend: a native view in
// a window's container shows and takes presses even over the window's
// transparent pixels, and each key message names its own native key event
// for a native view.
#include "GtkFixture.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

namespace quarrow::test {
namespace {

using GtkInputTest = GtkTest;

struct NativeView {
    int presses = 0;
    double x = -1, y = -1;
};

TEST_F(GtkInputTest, NativeViewInTheContainerShowsAndTakesPressesOverTransparentPixels)
{
    const RECT r{600, 300, 800, 400};
    const XWindow beneath = probe->createForeign(r, RGB(128, 128, 128));
    const HWND w = popup(r, WS_EX_LAYERED);
    // The window's own pixels are all transparent.
    showLayered(w, 200, 100, [](int, int) { return 0x00000000u; });
    ASSERT_TRUE(waitPresented(w));

    // A native view (as a browser view would be) at (20, 10), 60 x 40.
    GtkWidget* view = gtk_drawing_area_new();
    gtk_widget_set_size_request(view, 60, 40);
    gtk_widget_add_events(view, GDK_BUTTON_PRESS_MASK);
    NativeView seen;
    g_signal_connect(view, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer) {
                         cairo_set_source_rgb(cr, 0, 0.5, 1);
                         cairo_paint(cr);
                         return gboolean(TRUE);
                     }),
                     nullptr);
    g_signal_connect(view, "button-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventButton* e, gpointer data) {
                         auto* s = static_cast<NativeView*>(data);
                         ++s->presses;
                         s->x = e->x;
                         s->y = e->y;
                         return gboolean(TRUE);
                     }),
                     &seen);
    gtk_fixed_put(GTK_FIXED(backend->container(w)), view, 20, 10);
    gtk_widget_show(view);

    EXPECT_EQ(waitForPixel(620, 310, RGB(0, 128, 255)), RGB(0, 128, 255));
    EXPECT_EQ(probe->pixel(679, 349), RGB(0, 128, 255));
    EXPECT_EQ(probe->pixel(680, 349), RGB(128, 128, 128));

    probe->click(650, 330);
    ASSERT_TRUE(runUntil([&] { return seen.presses == 1; }));
    EXPECT_EQ(seen.x, 30);
    EXPECT_EQ(seen.y, 20);
    probe->sync();
    EXPECT_FALSE(probe->takePress(beneath));

    probe->click(700, 380);
    ASSERT_TRUE(runUntil([&] { return probe->takePress(beneath).has_value(); }));
    EXPECT_EQ(seen.presses, 1);
}

TEST_F(GtkInputTest, EachKeyMessageNamesItsOwnNativeEvent)
{
    const HWND w = popup({100, 100, 300, 200});
    ASSERT_TRUE(waitPresented(w));
    ASSERT_TRUE(runUntil([&] { return probe->inputFocus() == xid(w); }));
    // A native view (a browser view) that the window system hands a key to
    // needs the real GDK event of that very key: its messages carry the
    // event's token as their extra information.
    LPARAM down = 0, up = 0;
    recorder.handler = [&](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (hwnd == w && message == WM_KEYDOWN) down = GetMessageExtraInfo();
        if (hwnd == w && message == WM_KEYUP) up = GetMessageExtraInfo();
        return false;
    };
    const UINT keys[] = {'A', '7', VK_RETURN, VK_ESCAPE, VK_TAB, VK_SPACE, 0xBA, VK_F5, VK_LEFT, VK_DELETE};
    std::vector<LPARAM> seen;
    for (const UINT key : keys) {
        SCOPED_TRACE(testing::Message() << "virtual key 0x" << std::hex << key);
        recorder.log.clear();
        down = up = 0;
        probe->tap(keysymOf(key));
        ASSERT_TRUE(runUntil([&] { return recorder.count(w, WM_KEYUP) == 1; }));
        const GdkEvent* press = backend->keyEvent(down);
        const GdkEvent* release = backend->keyEvent(up);
        ASSERT_NE(press, nullptr);
        ASSERT_NE(release, nullptr);
        EXPECT_EQ(press->type, GDK_KEY_PRESS);
        EXPECT_EQ(release->type, GDK_KEY_RELEASE);
        EXPECT_EQ(press->key.keyval, keysymOf(key));
        seen.push_back(down);
    }
    recorder.handler = nullptr;
    // Every key had a token of its own, and a message no key made names none.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
    EXPECT_EQ(backend->keyEvent(0), nullptr);
}

} // namespace
} // namespace quarrow::test
