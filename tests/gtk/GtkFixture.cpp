#include "GtkFixture.h"

#include <glib.h>

#include <X11/keysym.h>

namespace quarrow::test {

void GtkTest::SetUp()
{
    ASSERT_TRUE(XServer::instance().running()) << XServer::instance().error();
    std::string error;
    backend = GtkBackend::open("", error);
    ASSERT_TRUE(backend) << error;
    host = std::make_unique<Host>(*backend);
    g_recorder = &recorder;
    ASSERT_NE(registerRecordingClass(), 0);
    probe = std::make_unique<ScreenProbe>();
    ASSERT_TRUE(probe->connected()) << "the tests' own connection to " << XServer::instance().display() << " failed";
    probe->setDesktopColour(kDesktop);
}

void GtkTest::TearDown()
{
    host.reset();
    backend.reset();
    probe.reset();
    g_recorder = nullptr;
}

bool runGtkUntil(Host& host, GtkBackend& backend, const std::function<bool()>& done, int timeoutMs)
{
    bool timedOut = false;
    const guint deadline = g_timeout_add(
        static_cast<guint>(timeoutMs),
        [](gpointer flag) {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &timedOut);
    const guint tick = g_timeout_add(10, [](gpointer) { return G_SOURCE_CONTINUE; }, nullptr);
    bool ok = false;
    for (;;) {
        host.pump();
        if ((ok = done())) break;
        if (timedOut) break;
        backend.wait();
    }
    g_source_remove(tick);
    if (!timedOut) g_source_remove(deadline);
    return ok;
}

void pressButton(ScreenProbe& probe, int which, bool down)
{
    static const int xButtons[3] = {1, 3, 2}; // left, right, middle
    probe.button(xButtons[which], down);
}

void typeKey(ScreenProbe& probe, UINT virtualKey, bool shift)
{
    if (shift) probe.key(XK_Shift_L, true);
    probe.tap(keysymOf(virtualKey));
    if (shift) probe.key(XK_Shift_L, false);
}

unsigned long keysymOf(UINT virtualKey)
{
    if (virtualKey >= 'A' && virtualKey <= 'Z') return XK_a + (virtualKey - 'A');
    if (virtualKey >= '0' && virtualKey <= '9') return XK_0 + (virtualKey - '0');
    switch (virtualKey) {
    case VK_RETURN:
        return XK_Return;
    case VK_ESCAPE:
        return XK_Escape;
    case VK_TAB:
        return XK_Tab;
    case VK_SPACE:
        return XK_space;
    case 0xBA: // the semicolon key (VK_OEM_1)
        return XK_semicolon;
    case VK_F5:
        return XK_F5;
    case VK_LEFT:
        return XK_Left;
    case VK_DELETE:
        return XK_Delete;
    default:
        ADD_FAILURE() << "no key for virtual key " << virtualKey;
        return 0;
    }
}

bool GtkTest::runUntil(const std::function<bool()>& done, int timeoutMs)
{
    return runGtkUntil(*host, *backend, done, timeoutMs);
}

COLORREF GtkTest::waitForPixel(int x, int y, COLORREF colour, int timeoutMs)
{
    COLORREF seen = CLR_INVALID;
    runUntil(
        [&] {
            seen = probe->pixel(x, y);
            return seen == colour;
        },
        timeoutMs);
    return seen;
}

bool GtkTest::waitPresented(HWND topLevel)
{
    return runUntil([&] { return backend->presented(topLevel); });
}

HWND GtkTest::popup(RECT r, DWORD exStyle, HWND owner, DWORD style, LPCWSTR title)
{
    return CreateWindowExW(exStyle, _T("Recording"), title, WS_POPUP | style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, owner, nullptr, nullptr, nullptr);
}

void GtkTest::fill(HWND hwnd, RECT r, COLORREF colour)
{
    host->pump();
    fillWindow(hwnd, r, colour);
}

} // namespace quarrow::test
