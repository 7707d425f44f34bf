// The behaviour suite (tests/backends) on the GTK backend over the test
// program's X server: real input through XTest, the screen read back from
// the root window, and a foreign window that is a plain X window of the
// test's own connection, beneath no rule of the window system.
#include "backends/BackendSuite.h"

#include "GtkFixture.h"

#include <gdk/gdk.h>


namespace quarrow::test {

namespace {

class GtkDriver : public BackendDriver {
public:
    ~GtkDriver() override
    {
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
        if (!m_probe->connected()) {
            error = "the tests' own connection to " + XServer::instance().display() + " failed";
            return false;
        }
        m_probe->setDesktopColour(kDesktop);
        return true;
    }
    Host& host() override { return *m_host; }
    Backend& backend() override { return *m_backend; }

    bool runUntil(const std::function<bool()>& done, int timeoutMs) override
    {
        return runGtkUntil(*m_host, *m_backend, done, timeoutMs);
    }
    void settle() override
    {
        m_probe->sync();
        gdk_display_sync(m_backend->display());
        m_host->pump();
    }

    COLORREF pixel(int x, int y) override { return m_probe->pixel(x, y); }
    COLORREF desktopColour() const override { return kDesktop; }

    void moveTo(int x, int y) override { m_probe->moveTo(x, y); }
    void button(int which, bool down) override { pressButton(*m_probe, which, down); }
    void type(const KeyStroke& key) override { typeKey(*m_probe, key.virtualKey, key.shift); }
    bool hasKeyboard(HWND topLevel) override { return m_probe->inputFocus() == m_backend->xid(topLevel); }

    Foreign createForeign(RECT r, COLORREF colour) override { return m_probe->createForeign(r, colour); }
    std::optional<POINT> takeForeignPress(Foreign window) override
    {
        m_probe->sync();
        const std::optional<ForeignPress> press = m_probe->takePress(window);
        if (!press) return std::nullopt;
        return POINT{press->x, press->y};
    }
    HWND handleOf(Foreign) override { return nullptr; }

private:
    std::unique_ptr<GtkBackend> m_backend;
    std::unique_ptr<Host> m_host;
    std::unique_ptr<ScreenProbe> m_probe;
};

std::unique_ptr<BackendDriver> makeGtkDriver() { return std::make_unique<GtkDriver>(); }

} // namespace

INSTANTIATE_TEST_SUITE_P(Gtk, BackendBehaviour, ::testing::Values(BackendUnderTest{"gtk", &makeGtkDriver}));

} // namespace quarrow::test
