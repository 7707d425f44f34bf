// Engines whose making waits (host/browser/DeferredEngines.h): what a
// control is asked before its real engine exists reaches that engine, in
// order, once it is made; nothing is raised before; a control closed before
// then never gets one.
#include "BrowserHostFixture.h"

#include "host/browser/DeferredEngines.h"

namespace quarrow::test {
namespace {

constexpr const char16_t* kLogin = _T("http://portal.example/login");
constexpr const char16_t* kOther = _T("http://portal.example/other");

// A real engine that writes down every call it gets.
class RecordingEngine final : public BrowserEngine {
public:
    RecordingEngine(BrowserEngineHost& host, std::vector<std::string>& calls) : BrowserEngine(host), m_calls(calls)
    {
        m_calls.push_back("made");
    }

protected:
    void navigateImpl(const std::u16string& url) override
    {
        m_calls.push_back("navigate " + std::string(url.begin(), url.end()));
        m_location = url;
    }
    std::u16string locationImpl() const override { return m_location; }
    void silentChangedImpl() override { m_calls.push_back(silent() ? "silent on" : "silent off"); }
    void windowChangedImpl() override { m_calls.push_back("window"); }
    void closeImpl() override { m_calls.push_back("close"); }
    void focusEntersImpl(bool backward, LPARAM nativeKey) override
    {
        m_calls.push_back(std::string(backward ? "enter last" : "enter first") + " with key " +
                          std::to_string(nativeKey));
    }
    void keyImpl(const MSG& msg, LPARAM nativeKey) override
    {
        if (msg.message == WM_KEYDOWN) {
            m_calls.push_back("key " + std::to_string(msg.wParam) + " with key " + std::to_string(nativeKey));
        }
    }
    void focusChangedImpl(bool focused) override { m_calls.push_back(focused ? "focus" : "blur"); }

private:
    std::vector<std::string>& m_calls;
    std::u16string m_location;
};

// The parent's procedure for one test: Tab moves the focus to this window,
// as a dialog's Tab moves it to the next tab stop.
HWND s_focusOnTab = nullptr;
LRESULT CALLBACK tabMovesFocus(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KEYDOWN && wParam == VK_TAB && s_focusOnTab) {
        SetFocus(s_focusOnTab);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

class DeferredEngineTest : public BrowserHostTest {
protected:
    DeferredEngineTest()
    {
        host.setBrowserEngineFactory(engines.factory());
        ScriptedPage& page = web.add(kLogin);
        page.title = _T("Login");
        page.scripts = true;
    }
    // The control's engine writes into `calls` when it closes, so the
    // control closes here, while `calls` still exists.
    ~DeferredEngineTest() override
    {
        if (control) control->close();
        control.reset();
    }

    BrowserEngineFactory recording()
    {
        return [this](BrowserEngineHost& h) -> std::unique_ptr<BrowserEngine> {
            return std::make_unique<RecordingEngine>(h, calls);
        };
    }

    DeferredEngines engines;
    std::vector<std::string> calls;
};

TEST_F(DeferredEngineTest, WhatTheControlWasAskedReachesTheRealEngineInOrderOnceItIsMade)
{
    control = makeControl();
    ASSERT_TRUE(control);
    ASSERT_EQ(putSilent(true), S_OK);
    ASSERT_EQ(navigate(kLogin), S_OK);
    ASSERT_EQ(navigate(kOther), S_OK);
    host.pump();
    EXPECT_EQ(engines.waiting(), 1u);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(sink.events.empty());
    // The address asked for last, as a browser shows it while it loads.
    EXPECT_EQ(locationUrl(), kOther);
    // The control's window has the focus when the real engine comes.
    SetFocus(control->window());

    engines.start(recording());
    EXPECT_EQ(engines.waiting(), 0u);
    EXPECT_EQ(calls, (std::vector<std::string>{"made", "silent on", "window", "navigate http://portal.example/login",
                                               "navigate http://portal.example/other", "focus"}));

    // From now on every call goes straight through.
    calls.clear();
    ASSERT_EQ(putSilent(false), S_OK);
    ASSERT_EQ(navigate(kLogin), S_OK);
    // Shift+Tab into the control, as a dialog moves the focus on Tab: the
    // page starts at its last element.
    s_focusOnTab = control->window();
    SetWindowLongPtrW(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&tabMovesFocus));
    SetFocus(parent);
    screen.keyDown(VK_SHIFT);
    screen.keyDown(VK_TAB);
    host.pump();
    const LPARAM tab = screen.lastKeyToken();
    screen.keyUp(VK_TAB);
    screen.keyUp(VK_SHIFT);
    host.pump();
    // A key for the page comes with the token of the native event it came
    // from, and so does the Tab that entered the page.
    screen.keyDown('A');
    host.pump();
    const LPARAM a = screen.lastKeyToken();
    EXPECT_EQ(calls, (std::vector<std::string>{"silent off", "navigate http://portal.example/login",
                                               "blur", "focus", "enter last with key " + std::to_string(tab),
                                               "key 65 with key " + std::to_string(a)}));
    EXPECT_EQ(locationUrl(), kLogin);
    control->close();
    EXPECT_EQ(calls.back(), "close");
}

TEST_F(DeferredEngineTest, TheEventsComeInTheRealEnginesOrderAfterTheProgramsNavigate)
{
    control = makeControl();
    ASSERT_TRUE(control);
    ASSERT_EQ(navigate(kLogin), S_OK);
    host.pump();
    EXPECT_TRUE(sink.events.empty()) << "no event before the real engine exists";

    engines.start(web.factory());
    EXPECT_TRUE(sink.events.empty()) << "no event from inside start";
    host.pump();
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{"BeforeNavigate2 top http://portal.example/login",
                                                      "BeforeScriptExecute",
                                                      "DocumentComplete top http://portal.example/login"}));
    EXPECT_EQ(web.engine().page()->title, _T("Login"));
}

TEST_F(DeferredEngineTest, AControlClosedBeforeTheStartNeverGetsARealEngine)
{
    control = makeControl();
    ASSERT_TRUE(control);
    ASSERT_EQ(navigate(kLogin), S_OK);
    control->close();
    control.reset();
    EXPECT_EQ(engines.waiting(), 0u);

    engines.start(recording());
    host.pump();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(sink.events.empty());
}

TEST_F(DeferredEngineTest, AControlMadeAfterTheStartGetsItsRealEngineAtOnce)
{
    engines.start(recording());
    control = makeControl();
    ASSERT_TRUE(control);
    EXPECT_EQ(engines.waiting(), 0u);
    ASSERT_EQ(navigate(kLogin), S_OK);
    EXPECT_EQ(calls, (std::vector<std::string>{"made", "window", "navigate http://portal.example/login"}));
}

TEST_F(DeferredEngineTest, WithoutARealEngineTheControlStaysInertAndLoadsNothing)
{
    control = makeControl();
    ASSERT_TRUE(control);
    ASSERT_EQ(navigate(kLogin), S_OK);
    engines.start(nullptr);
    host.pump();
    EXPECT_TRUE(sink.events.empty());
    EXPECT_EQ(navigate(kOther), S_OK);
    host.pump();
    EXPECT_TRUE(sink.events.empty());
    // A later start changes nothing: only the first counts.
    engines.start(recording());
    EXPECT_TRUE(calls.empty());
}

} // namespace
} // namespace quarrow::test
