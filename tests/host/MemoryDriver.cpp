// The behaviour suite (tests/backends) on the memory screen. Input is
// queued and the window system takes all of it in one pump, so a condition
// is looked at once, after everything is dispatched. A foreign window is a
// window of the window system of a class of its own that never activates.
#include "backends/BackendSuite.h"

#include "host/memory/MemoryBackend.h"

#include <map>

namespace quarrow::test {
namespace {

class MemoryDriver : public BackendDriver {
public:
    ~MemoryDriver() override { s_current = nullptr; }

    bool open(std::string&) override
    {
        s_current = this;
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = foreignProc;
        wc.lpszClassName = _T("Foreign");
        return RegisterClassExW(&wc) != 0;
    }
    Host& host() override { return m_host; }
    Backend& backend() override { return m_screen; }

    bool runUntil(const std::function<bool()>& done, int) override
    {
        m_host.pump();
        return done();
    }
    void settle() override { m_host.pump(); }

    COLORREF pixel(int x, int y) override { return m_screen.pixel(x, y); }
    COLORREF desktopColour() const override { return m_screen.desktopColour(); }

    void moveTo(int x, int y) override
    {
        m_pointer = {x, y};
        m_screen.moveMouse(x, y);
    }
    void button(int which, bool down) override
    {
        if (down) {
            m_screen.pressMouse(m_pointer.x, m_pointer.y, which);
        } else {
            m_screen.releaseMouse(m_pointer.x, m_pointer.y, which);
        }
    }
    void type(const KeyStroke& key) override
    {
        if (key.shift) m_screen.keyDown(VK_SHIFT);
        m_screen.keyDown(key.virtualKey, key.character);
        m_screen.keyUp(key.virtualKey);
        if (key.shift) m_screen.keyUp(VK_SHIFT);
    }
    // The memory screen gives every key to the window system, which gives
    // it to its active window.
    bool hasKeyboard(HWND topLevel) override { return GetActiveWindow() == topLevel; }

    Foreign createForeign(RECT r, COLORREF colour) override
    {
        const HWND w = CreateWindowExW(WS_EX_NOACTIVATE, _T("Foreign"), _T(""), WS_POPUP | WS_VISIBLE, r.left, r.top,
                                       r.right - r.left, r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
        m_foreign[w].colour = colour;
        m_host.pump();
        return reinterpret_cast<Foreign>(w);
    }
    std::optional<POINT> takeForeignPress(Foreign window) override
    {
        m_host.pump();
        std::vector<POINT>& presses = m_foreign[handleOf(window)].presses;
        if (presses.empty()) return std::nullopt;
        const POINT p = presses.front();
        presses.erase(presses.begin());
        return p;
    }
    HWND handleOf(Foreign window) override { return reinterpret_cast<HWND>(window); }

private:
    struct ForeignWindow {
        COLORREF colour = 0;
        std::vector<POINT> presses;
    };

    static LRESULT CALLBACK foreignProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (s_current && message == WM_ERASEBKGND) {
            RECT r;
            GetClientRect(hwnd, &r);
            HBRUSH b = CreateSolidBrush(s_current->m_foreign[hwnd].colour);
            FillRect(reinterpret_cast<HDC>(wParam), &r, b);
            DeleteObject(b);
            return 1;
        }
        if (s_current && message == WM_LBUTTONDOWN) {
            s_current->m_foreign[hwnd].presses.push_back(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    static inline MemoryDriver* s_current = nullptr;

    MemoryBackend m_screen;
    Host m_host{m_screen};
    POINT m_pointer{0, 0};
    std::map<HWND, ForeignWindow> m_foreign;
};

std::unique_ptr<BackendDriver> makeMemoryDriver() { return std::make_unique<MemoryDriver>(); }

} // namespace

INSTANTIATE_TEST_SUITE_P(Memory, BackendBehaviour, ::testing::Values(BackendUnderTest{"memory", &makeMemoryDriver}));

} // namespace quarrow::test
