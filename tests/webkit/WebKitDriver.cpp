// WebKitGTK's driver for the engine suite (tests/engines): the GTK screen
// on the test program's X server and a window system over it, a top-level
// window with a child window for the control, a web session with the
// extension beside the test program, and the suite's pages from the test
// portal on loopback. Page script runs in the view; a right click is the
// X server's; a page's process ends by SIGKILL.
#include "WebKitFixture.h"

#include "host/browser/webkit/ChildProcesses.h"
#include "host/browser/webkit/PanelPages.h"

#include <webkit2/webkit2.h>

#include <X11/keysym.h>
#include <csignal>

namespace quarrow::test {
namespace {

constexpr RECT kTop{100, 100, 900, 700};
constexpr RECT kControl{20, 30, 420, 330};

class WebKitDriver final : public EngineDriver {
public:
    ~WebKitDriver() override
    {
        m_session.reset();
        m_host.reset();
        m_backend.reset();
    }

    bool open(std::string& error) override
    {
        if (!XServer::instance().running()) {
            error = XServer::instance().error();
            return false;
        }
        m_backend = GtkBackend::open("", error);
        if (!m_backend) return false;
        m_host = std::make_unique<Host>(*m_backend);
        m_probe = std::make_unique<ScreenProbe>();
        addTestPages(m_portal);
        if (!m_portal.start(error)) return false;
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"EngineSuiteControl";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        RegisterClassExW(&wc);
        const HWND top = CreateWindowExW(0, u"EngineSuiteControl", u"", WS_POPUP | WS_VISIBLE, kTop.left, kTop.top,
                                         kTop.right - kTop.left, kTop.bottom - kTop.top, nullptr, nullptr, nullptr,
                                         nullptr);
        m_control = CreateWindowExW(0, u"EngineSuiteControl", u"", WS_CHILD | WS_VISIBLE, kControl.left, kControl.top,
                                    kControl.right - kControl.left, kControl.bottom - kControl.top, top, nullptr,
                                    nullptr, nullptr);
        if (!m_control || !runUntil([&] { return m_backend->presented(top); }, 5000)) {
            error = "the control's window did not show";
            return false;
        }
        m_session = std::make_unique<WebKitSession>(*m_backend);
        return true;
    }
    HWND controlWindow() override { return m_control; }
    std::unique_ptr<BrowserEngine> makeEngine(BrowserEngineHost& host) override
    {
        auto engine = std::make_unique<WebKitEngine>(host, *m_session);
        m_engine = engine.get();
        return engine;
    }
    std::u16string address(Page page) override
    {
        switch (page) {
        case Page::Framed:
            return wide(m_portal.loopbackRoot() + "index.html");
        case Page::Plain:
            return wide(m_portal.loopbackRoot() + "inner.html");
        case Page::Unreachable:
            if (m_unreachable.empty()) m_unreachable = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";
            return wide(m_unreachable);
        }
        return {};
    }
    // WebKit's navigation policy does not say which frame navigates, and
    // the extension that does cannot stop a request: the launcher never
    // cancels, so the engine does not either.
    bool cancels() const override { return false; }

    bool runUntil(const std::function<bool()>& done, int timeoutMs) override
    {
        return runGtkUntil(*m_host, *m_backend, done, timeoutMs);
    }

    std::optional<std::u16string> readExternal(const std::u16string& name) override
    {
        const std::string read = "window.external." + std::string(name.begin(), name.end());
        const std::string text = js("typeof " + read + " === 'string' ? 'string:' + " + read + " : 'undefined'");
        if (text.rfind("string:", 0) != 0) return std::nullopt;
        return wide(text.substr(7));
    }
    void rightClick(POINT client) override
    {
        m_probe->click(kTop.left + kControl.left + client.x, kTop.top + kControl.top + client.y, 3);
    }
    bool menuShown() override
    {
        // WebKit maps its menu as soon as the signal has returned; a menu
        // that shows is closed again.
        if (!runUntil([&] { return mappedPopups(*m_probe) > 0; }, 3000)) return false;
        m_probe->tap(XK_Escape);
        runUntil([&] { return mappedPopups(*m_probe) == 0; }, 5000);
        return true;
    }
    bool scrollBarShown() override { return js("window.innerWidth == document.documentElement.clientWidth") == "false"; }
    bool borderShown() override
    {
        return js("getComputedStyle(document.querySelector('iframe')).borderTopStyle") == "inset";
    }
    bool showsFailure() override
    {
        WebKitWebView* view = m_engine->view();
        return view && PanelPages::isPanelUri(webkit_web_view_get_uri(view)) && !webkit_web_view_is_loading(view);
    }
    void endPageProcess() override
    {
        // The kernel's name of WebKitWebProcess, cut to 15 bytes; in the
        // sandbox, a child of the sandbox's.
        for (const quarrow::ChildProcess& child : RunningDescendants()) {
            if (child.name == "WebKitWebProces") kill(child.pid, SIGKILL);
        }
    }

private:
    std::u16string wide(const std::string& text) const { return std::u16string(text.begin(), text.end()); }
    std::string js(const std::string& script) { return runScript(*m_host, *m_backend, m_engine->view(), script); }

    TestPortal m_portal;
    std::unique_ptr<GtkBackend> m_backend;
    std::unique_ptr<Host> m_host;
    std::unique_ptr<ScreenProbe> m_probe;
    std::unique_ptr<WebKitSession> m_session;
    HWND m_control = nullptr;
    WebKitEngine* m_engine = nullptr; // the suite owns it
    std::string m_unreachable;
};

std::unique_ptr<EngineDriver> makeWebKitDriver() { return std::make_unique<WebKitDriver>(); }

} // namespace

INSTANTIATE_TEST_SUITE_P(WebKit, EngineBehaviour, ::testing::Values(EngineUnderTest{"webkit", &makeWebKitDriver}));

} // namespace quarrow::test
