// The scripted engine's driver for the engine suite (tests/engines): the
// memory screen and a window system over it, a control's window that
// paints the engine's page as the WebBrowser control does, and the suite's
// pages as canned pages of a scripted web. Page actions are the engine's
// own (readExternal, contextMenu); what the page shows is read from the
// screen's pixels.
#include "engines/EngineSuite.h"

#include "host/Host.h"
#include "host/browser/scripted/ScriptedEngine.h"
#include "host/browser/scripted/ScriptedWeb.h"
#include "host/memory/MemoryBackend.h"
#include "win32/OleAuto.h"

namespace quarrow::test {
namespace {

constexpr RECT kTop{100, 100, 600, 500};
constexpr RECT kControl{20, 30, 420, 330};

class ScriptedDriver final : public EngineDriver {
public:
    ~ScriptedDriver() override
    {
        if (s_current == this) s_current = nullptr;
        m_host.reset();
    }

    bool open(std::string& error) override
    {
        m_host = std::make_unique<Host>(m_screen);
        s_current = this;
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &ScriptedDriver::controlProc;
        wc.lpszClassName = u"EngineSuiteControl";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        RegisterClassExW(&wc);
        m_top = CreateWindowExW(0, u"EngineSuiteControl", u"", WS_POPUP | WS_VISIBLE, kTop.left, kTop.top,
                                kTop.right - kTop.left, kTop.bottom - kTop.top, nullptr, nullptr, nullptr, nullptr);
        m_control = CreateWindowExW(0, u"EngineSuiteControl", u"", WS_CHILD | WS_VISIBLE, kControl.left, kControl.top,
                                    kControl.right - kControl.left, kControl.bottom - kControl.top, m_top, nullptr,
                                    nullptr, nullptr);
        if (!m_control) {
            error = "the control's window could not be made";
            return false;
        }
        ScriptedPage& framed = m_web.add(address(Page::Framed));
        framed.title = u"top";
        framed.scripts = true;
        framed.frames = {{u"side", address(Page::Plain)}};
        framed.height = 3000; // taller than the view
        m_web.add(address(Page::Plain)).title = u"inner";
        m_web.add(address(Page::Unreachable)).unreachable = true;
        return true;
    }
    HWND controlWindow() override { return m_control; }
    std::unique_ptr<BrowserEngine> makeEngine(BrowserEngineHost& host) override
    {
        auto engine = std::make_unique<ScriptedEngine>(host, &m_web);
        m_engine = engine.get();
        return engine;
    }
    std::u16string address(Page page) override
    {
        switch (page) {
        case Page::Framed:
            return u"http://portal.example/index.html";
        case Page::Plain:
            return u"http://portal.example/inner.html";
        case Page::Unreachable:
            return u"http://unreachable.example/";
        }
        return {};
    }
    bool cancels() const override { return true; }

    bool runUntil(const std::function<bool()>& done, int) override
    {
        // Everything the engine does runs from the queue: once the queue
        // is empty, nothing more will happen by itself.
        m_host->pump();
        return done();
    }

    std::optional<std::u16string> readExternal(const std::u16string& name) override
    {
        VARIANT value;
        m_engine->readExternal(name, &value);
        std::optional<std::u16string> text;
        if (value.vt == VT_BSTR) text = value.bstrVal ? std::u16string(value.bstrVal) : u"";
        VariantClear(&value);
        return text;
    }
    void rightClick(POINT client) override
    {
        m_engine->contextMenu(client);
        m_host->pump();
    }
    bool menuShown() override
    {
        return !m_engine->menuRequests().empty() && !m_engine->menuRequests().back().claimed;
    }
    bool scrollBarShown() override
    {
        // The strip, SM_CXVSCROLL wide, runs down the right side inside the
        // border, with the white page beside it.
        const int inset = borderShown() ? 2 : 0;
        const int strip = GetSystemMetrics(SM_CXVSCROLL);
        const int right = kControl.right - kControl.left - inset, middle = (kControl.bottom - kControl.top) / 2;
        return at(right - strip / 2, middle) == GetSysColor(COLOR_SCROLLBAR) &&
               at(right - strip - 1, middle) == RGB(255, 255, 255);
    }
    bool borderShown() override
    {
        // The sunken edge: shadow and dark shadow at the top left,
        // highlight along the bottom.
        const int width = kControl.right - kControl.left, height = kControl.bottom - kControl.top;
        return at(0, 0) == GetSysColor(COLOR_BTNSHADOW) && at(1, 1) == GetSysColor(COLOR_3DDKSHADOW) &&
               at(width / 2, height - 1) == GetSysColor(COLOR_BTNHIGHLIGHT);
    }
    bool showsFailure() override { return m_engine->failed() && !m_engine->loading(); }
    void endPageProcess() override { m_engine->endPageProcess(); }

private:
    // The WebBrowser control's painting: the engine paints the client area.
    static LRESULT CALLBACK controlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        ScriptedDriver* self = s_current;
        if (message == WM_PAINT && self && hwnd == self->m_control && self->m_engine) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT client;
            GetClientRect(hwnd, &client);
            self->m_engine->paint(dc, client);
            EndPaint(hwnd, &ps);
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    // What the screen shows at a point of the control's client area.
    COLORREF at(int x, int y)
    {
        m_host->pump();
        return m_screen.pixel(kTop.left + kControl.left + x, kTop.top + kControl.top + y);
    }

    static inline ScriptedDriver* s_current = nullptr;

    MemoryBackend m_screen;
    ScriptedWeb m_web; // outlives the window system, whose last actions may free engines
    std::unique_ptr<Host> m_host;
    HWND m_top = nullptr;
    HWND m_control = nullptr;
    ScriptedEngine* m_engine = nullptr; // the suite owns it
};

std::unique_ptr<EngineDriver> makeScriptedDriver() { return std::make_unique<ScriptedDriver>(); }

} // namespace

INSTANTIATE_TEST_SUITE_P(Scripted, EngineBehaviour,
                         ::testing::Values(EngineUnderTest{"scripted", &makeScriptedDriver}));

} // namespace quarrow::test
