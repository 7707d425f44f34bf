// The WebKitGTK engine over a real control window on a real X server,
// beyond what the engine suite (tests/engines, run here by WebKitDriver.cpp)
// checks on every engine: how frames are named (redirects, a page left, a
// frame that navigates on its own, an address reached through a proxy, as
// the portal is), window.external in a frame, keys that reach the page only
// through key(), the view following its window, silent mode, and no WebKit
// process left once the session has gone.
#include "WebKitFixture.h"

#include "host/browser/NativeViewHost.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <X11/keysym.h>

namespace quarrow::test {
namespace {

using Kind = EngineEvent::Kind;

// ---------------------------------------------------------------------------
// Events

enum class Origin { Loopback, Proxied };

class WebKitEventsTest : public WebKitTest, public ::testing::WithParamInterface<Origin> {
protected:
    std::string root()
    {
        if (GetParam() == Origin::Loopback) return portal.loopbackRoot();
        useProxy();
        return "http://portal.test/";
    }
};

TEST_P(WebKitEventsTest, ARedirectOfTheTopFrameIsATopFrameNavigationToo)
{
    const std::string base = root();
    portal.addRedirect("login", base + "inner.html?userid=7");
    ASSERT_TRUE(load(base + "login"));
    const std::u16string target = wide(base + "inner.html?userid=7");
    EXPECT_TRUE(site.has(Kind::BeforeNavigate, wide(base + "login"), _T("")));
    EXPECT_TRUE(site.has(Kind::BeforeNavigate, target, _T("")));
    EXPECT_TRUE(site.has(Kind::DocumentComplete, target, _T("")));
}

TEST_P(WebKitEventsTest, LeavingAPageWithFramesIsTheTopFramesNavigation)
{
    // Leaving the page, its frames are left too (and hear beforeunload):
    // none of them is the one that navigates.
    const std::string base = root();
    ASSERT_TRUE(load(base + "index.html"));
    const std::u16string next = wide(base + "inner.html?next");
    js("location.href = 'inner.html?next'");
    ASSERT_TRUE(runUntil([&] { return site.has(Kind::DocumentComplete, next, _T("")); }));
    EXPECT_TRUE(site.has(Kind::BeforeNavigate, next, _T("")));
    EXPECT_FALSE(site.has(Kind::BeforeNavigate, next, _T("side")));
}

TEST_P(WebKitEventsTest, AFrameThatNavigatesOnItsOwnIsNamed)
{
    const std::string base = root();
    ASSERT_TRUE(load(base + "index.html"));
    const std::u16string again = wide(base + "inner.html?again");
    js("frames.side.location.href = 'inner.html?again'");
    ASSERT_TRUE(runUntil([&] { return site.has(Kind::DocumentComplete, again, _T("side")); }));
    EXPECT_TRUE(site.has(Kind::BeforeNavigate, again, _T("side")));
    EXPECT_FALSE(site.has(Kind::BeforeNavigate, again, _T("")));
}

INSTANTIATE_TEST_SUITE_P(Origins, WebKitEventsTest, ::testing::Values(Origin::Loopback, Origin::Proxied),
                         [](const auto& info) { return info.param == Origin::Loopback ? "Loopback" : "Proxied"; });

using WebKitEngineTest = WebKitTest;

TEST_F(WebKitEngineTest, AFrameOfAPageReachedThroughAProxyIsNamedAsOnLoopback)
{
    // The order of the events is the engine suite's (tests/engines); an
    // ordinary address reached through a proxy, as the portal is, must
    // name its frame as well.
    useProxy();
    const std::u16string inner = wide("http://portal.test/inner.html");
    ASSERT_TRUE(load("http://portal.test/index.html"));
    ASSERT_TRUE(runUntil([&] { return site.has(Kind::DocumentComplete, inner, _T("side")); }));
    EXPECT_TRUE(site.has(Kind::BeforeNavigate, inner, _T("side")));
}

TEST_F(WebKitEngineTest, NavigatingFromInsideAnEventStartsTheNextLoadAndClosingStopsAllEvents)
{
    ASSERT_TRUE(load(portal.loopbackRoot() + "index.html"));
    const std::u16string next = wide(portal.loopbackRoot() + "inner.html");
    ASSERT_TRUE(load(portal.loopbackRoot() + "inner.html"));
    EXPECT_TRUE(site.has(Kind::BeforeNavigate, next, _T("")));
    EXPECT_EQ(engine->location(), next);

    engine->close();
    EXPECT_EQ(engine->view(), nullptr);
    const size_t seen = site.events.size();
    engine->navigate(wide(portal.loopbackRoot() + "index.html"));
    // Whatever was still on its way from the web process is done once the
    // session has no page left to give it to.
    runUntil([] { return false; }, 500);
    EXPECT_EQ(site.events.size(), seen);
    EXPECT_EQ(engine->location(), _T(""));
}

TEST_F(WebKitEngineTest, ANavigationToAnotherSiteKeepsItsEventsAndItsExternalObject)
{
    // WebKit may give another site a web process of its own; the page is
    // still the engine's.
    ASSERT_TRUE(load(portal.loopbackRoot() + "index.html"));
    const std::string other = "http://localhost:" + std::to_string(portal.port()) + "/inner.html";
    ASSERT_TRUE(load(other));
    EXPECT_TRUE(site.has(Kind::BeforeNavigate, wide(other), _T("")));
    EXPECT_EQ(js("window.external.xxyyzz"), "Wibble");
}

TEST_F(WebKitEngineTest, ACookieAPageSetsGoesWithTheFormItSubmitsForTheRestOfTheSession)
{
    // What a login page does: set a cookie from script, then submit a form;
    // the next page of the same session sees the cookie.
    portal.addPage("form.html", R"(<!DOCTYPE html>
<html><body><form id="login" action="inner.html" method="get"><input name="userid" value="7"></form>
<script>document.cookie = "session=abc; path=/";</script></body></html>)");
    ASSERT_TRUE(load(portal.loopbackRoot() + "form.html"));
    EXPECT_EQ(js("document.cookie"), "session=abc");
    js("document.getElementById('login').submit(), 'sent'");
    EXPECT_EQ(waitForJs("location.search", "?userid=7"), "?userid=7");
    EXPECT_EQ(js("document.cookie"), "session=abc");
    EXPECT_TRUE(site.has(Kind::BeforeNavigate, wide(portal.loopbackRoot() + "inner.html?userid=7"), _T("")));
}

// ---------------------------------------------------------------------------
// window.external

TEST_F(WebKitEngineTest, PageScriptReadsTheExternalObjectInAFrameAndKeepsItsOwnMembers)
{
    ASSERT_TRUE(load(portal.loopbackRoot() + "index.html"));
    // The top frame's round trip is the engine suite's (tests/engines).
    const struct {
        const char* script;
        const char* value;
    } cases[] = {
        {"window.external.xxyq", "Wibble"},
        {"frames.side.external.xxyyzz", "Wibble"},
        {"frames.side.external.xxyq", "Wibble"},
        {"typeof frames.side.external.nothing", "undefined"},
        // the object's own JS members stay
        {"String(window.external)", "[object External]"},
    };
    for (const auto& c : cases) EXPECT_EQ(js(c.script), c.value) << c.script;
    EXPECT_EQ(std::count(site.external.asked.begin(), site.external.asked.end(), _T("xxyyzz")), 1);
    // Every reference the engine took was given back.
    EXPECT_EQ(site.external.refs, 0u);
}

// ---------------------------------------------------------------------------
// Keys and focus

class WebKitKeysTest : public WebKitTest {
protected:
    void addPages() override
    {
        portal.addPage("keys.html", R"(<!DOCTYPE html>
<html><body style="margin: 0">
<input id="field" style="position: absolute; left: 0; top: 0; width: 200px; height: 30px">
<script>
window.keys = [];
document.addEventListener('keydown', function (e) { keys.push(e.key); });
window.focusEvents = [];
window.addEventListener('focus', function () { focusEvents.push('focus'); });
window.addEventListener('blur', function () { focusEvents.push('blur'); });
</script></body></html>)");
    }

    // Taps a key and runs until the control's window has seen it go up.
    void tap(unsigned long keysym, UINT virtualKey)
    {
        const int ups = upsOf(virtualKey);
        probe->tap(keysym);
        ASSERT_TRUE(runUntil([&] { return upsOf(virtualKey) > ups; }));
    }
    int upsOf(UINT virtualKey) const
    {
        int n = 0;
        for (const Received& m : recorder.log) n += m.hwnd == site.control && m.message == WM_KEYUP && m.wParam == virtualKey;
        return n;
    }
};

TEST_F(WebKitKeysTest, KeysReachThePageOnlyThroughTheControlAndUnwantedOnesComeBackNever)
{
    ASSERT_TRUE(load(portal.loopbackRoot() + "keys.html"));
    ASSERT_TRUE(runUntil([&] { return probe->inputFocus() == xid(frame); }));
    // The native window hands its page the keyboard when it first gets the
    // focus; the focus goes elsewhere, so that the click is what brings it
    // back.
    host->pump();
    SetFocus(frame);
    ASSERT_NE(GetFocus(), site.control);
    // A click into the page gives the control's window the focus.
    probe->click(kFrame.left + kControl.left + 50, kFrame.top + kControl.top + 15);
    ASSERT_TRUE(runUntil([&] { return GetFocus() == site.control; }));
    EXPECT_EQ(waitForJs("document.activeElement.id", "field"), "field");

    forwardKeys = false;
    tap(XK_b, 'B');
    forwardKeys = true;
    tap(XK_a, 'A');
    tap(XK_Return, VK_RETURN);
    // The page takes one key at a time, in order: once Enter is there, b
    // would have been before it.
    EXPECT_EQ(waitForJs("keys.join(',')", "a,Enter"), "a,Enter");
    EXPECT_EQ(js("document.getElementById('field').value"), "a");

    // The page does not want F2; WebKit hands it back to GTK, and it must
    // not come round to the window system a second time.
    recorder.log.clear();
    tap(XK_F2, VK_F2);
    EXPECT_EQ(waitForJs("keys.join(',')", "a,Enter,F2"), "a,Enter,F2");
    host->pump();
    EXPECT_EQ(recorder.count(site.control, WM_KEYDOWN), 1);
}

// The focus moves from the page to another window of the dialog (Tab to
// a button) and back: the page hears blur, then focus, as the WebBrowser
// control's document does, and the field it had focused has the keys
// again.
TEST_F(WebKitKeysTest, ThePageHearsBlurWhenTheFocusLeavesItsWindowAndFocusWhenItComesBack)
{
    ASSERT_TRUE(load(portal.loopbackRoot() + "keys.html"));
    ASSERT_TRUE(runUntil([&] { return probe->inputFocus() == xid(frame); }));
    probe->click(kFrame.left + kControl.left + 50, kFrame.top + kControl.top + 15);
    ASSERT_TRUE(runUntil([&] { return GetFocus() == site.control; }));
    ASSERT_EQ(waitForJs("document.hasFocus() + ' ' + document.activeElement.id", "true field"), "true field");
    js("focusEvents = []");

    SetFocus(frame);
    EXPECT_EQ(waitForJs("focusEvents.join(',') + ' ' + document.hasFocus()", "blur false"), "blur false");
    SetFocus(site.control);
    EXPECT_EQ(waitForJs("focusEvents.join(',') + ' ' + document.hasFocus()", "blur,focus true"), "blur,focus true");
    tap(XK_c, 'C');
    EXPECT_EQ(waitForJs("document.getElementById('field').value", "c"), "c");
}

// ---------------------------------------------------------------------------
// The view and its window

class WebKitPlacementTest : public WebKitTest {
protected:
    void addPages() override { portal.addPage("green.html", "<html><body style='background: #00c800'></body></html>"); }
    static constexpr COLORREF kGreen = RGB(0, 200, 0);
    static constexpr COLORREF kWhite = RGB(255, 255, 255); // the windows' own background
};

TEST_F(WebKitPlacementTest, TheViewFollowsItsWindowAndWaitsForItsTopLevelWindowToShow)
{
    // A control whose top-level window is not shown yet, as the launcher's
    // browser is while its dialog initialises.
    engine.reset();
    const HWND hidden = popup({1000, 100, 1500, 500}, 0, nullptr, 0);
    site.control = CreateWindowExW(0, _T("Recording"), _T(""), WS_CHILD | WS_VISIBLE, 10, 10, 200, 150, hidden, nullptr,
                                   nullptr, nullptr);
    makeEngine();
    engine->windowChanged();
    ASSERT_TRUE(load(portal.loopbackRoot() + "green.html"));

    ShowWindow(hidden, SW_SHOW);
    EXPECT_EQ(waitForPixel(1000 + 10 + 100, 100 + 10 + 75, kGreen), kGreen);

    MoveWindow(site.control, 250, 200, 200, 150, TRUE);
    engine->windowChanged();
    EXPECT_EQ(waitForPixel(1000 + 250 + 100, 100 + 200 + 75, kGreen), kGreen);
    EXPECT_EQ(waitForPixel(1000 + 10 + 20, 100 + 10 + 20, kWhite), kWhite);

    ShowWindow(site.control, SW_HIDE);
    engine->windowChanged();
    EXPECT_EQ(waitForPixel(1000 + 250 + 100, 100 + 200 + 75, kWhite), kWhite);
}

// A screen of the test's own for the engine's view: it records what the
// engine asks of it.
class RecordingViews final : public NativeViewHost {
public:
    void attachView(HWND window, GtkWidget* view) override
    {
        calls.push_back("attach");
        attachedTo = window;
        attached = view;
    }
    void detachView(HWND) override { calls.push_back("detach"); }
    void placeViews() override { calls.push_back("place"); }
    bool deliverKey(GtkWidget* view, LPARAM token) override
    {
        calls.push_back(view == attached ? "key " + std::to_string(token) : "key to another view");
        return true;
    }

    std::vector<std::string> calls;
    HWND attachedTo = nullptr;
    GtkWidget* attached = nullptr;
};

TEST_F(WebKitEngineTest, TheViewIsHostedOnlyThroughTheNativeViewHostAndKeysKeepTheirNativeEvent)
{
    engine.reset();
    session.reset();
    RecordingViews views;
    WebKitSession own(views);
    {
        WebKitEngine e(site, own);
        EXPECT_EQ(views.attachedTo, site.control);
        EXPECT_EQ(views.attached, GTK_WIDGET(e.view()));
        e.windowChanged();
        // Each key goes to the view as the very native event it came
        // from; WebKit makes a key's characters from that event itself.
        e.key(MSG{site.control, WM_KEYDOWN, 'A', 1, 0, {0, 0}}, 41);
        e.key(MSG{site.control, WM_CHAR, 'a', 1, 0, {0, 0}}, 41);
        e.key(MSG{site.control, WM_KEYUP, 'A', 1, 0, {0, 0}}, 42);
        e.close();
        EXPECT_EQ(views.calls, (std::vector<std::string>{"attach", "place", "key 41", "key 42", "detach"}));
    }
}

TEST_F(WebKitEngineTest, SilentSuppressesTheScriptDialogs)
{
    ASSERT_TRUE(load(portal.loopbackRoot() + "inner.html"));
    engine->setSilent(true);
    EXPECT_EQ(js("alert('hello'); confirm('sure?') ? 'confirmed' : 'declined'"), "declined");
}

TEST_F(WebKitEngineTest, NoWebKitProcessOutlivesTheSession)
{
    ASSERT_TRUE(load(portal.loopbackRoot() + "index.html"));
    EXPECT_FALSE(webkitChildren().empty());
    EXPECT_GE(session->extensionConnections(), 1u);
    engine.reset();
    session.reset();
    EXPECT_TRUE(webkitChildren().empty()) << webkitChildren().size() << " WebKit processes still run";
}

} // namespace
} // namespace quarrow::test
