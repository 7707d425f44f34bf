// Shared pieces of the WebKit engine tests: the GTK screen and window
// system of the GTK tests (GtkFixture.h), a top-level window with a child
// window that plays the WebBrowser control, the engine suite's host
// (tests/engines/EngineSuite.h), which records what the engine raises and
// answers as the launcher's document host does, a web session with the
// extension beside the test program, an engine over the child window, and
// the test pages' server.
#pragma once

#include "GtkFixture.h"
#include "TestPortal.h"

#include "engines/EngineSuite.h"

#include "host/browser/webkit/WebKitEngine.h"
#include "host/browser/webkit/WebKitSession.h"

#include <memory>
#include <string>
#include <vector>

namespace quarrow::test {

class WebKitTest : public GtkTest {
protected:
    // Where the control's child window lies in its top-level window.
    static constexpr RECT kFrame{100, 100, 900, 700};
    static constexpr RECT kControl{20, 30, 420, 330};

    void SetUp() override;
    void TearDown() override;

    // Pages every test can load: index.html (a frame named "side" showing
    // inner.html, and more content than the view shows), inner.html.
    virtual void addPages();
    void makeEngine();
    // Routes the session's requests through the test server as a proxy,
    // so that addresses of any host reach it.
    void useProxy();
    // Navigates the top frame and runs until its document is complete.
    bool load(const std::string& url);
    // The result of page script in the top frame as text ("undefined" for
    // undefined); "error: ..." when it throws or cannot run.
    std::string js(const std::string& script);
    // Runs `script` until it gives `expected` (the page handles what it is
    // sent in its own time); what it gave last.
    std::string waitForJs(const std::string& script, const std::string& expected);
    std::u16string wide(const std::string& text) const;

    TestPortal portal;
    std::unique_ptr<WebKitSession> session;
    std::unique_ptr<WebKitEngine> engine;
    SuiteHost site; // the engine suite's host, as the launcher's document host answers
    HWND frame = nullptr;
    bool forwardKeys = true;
};

// The WebKit processes that are children of this test program and run.
std::vector<int> webkitChildren();

// The pages of WebKitTest::addPages, for a portal of any test's.
void addTestPages(TestPortal& portal);
// WebKitTest::js over any view and window system.
std::string runScript(Host& host, GtkBackend& backend, WebKitWebView* view, const std::string& script);
// The popup windows (menus) mapped on the screen now.
int mappedPopups(ScreenProbe& probe);
// A loopback port nothing listens on: one the kernel just gave and took back.
int closedPort();

} // namespace quarrow::test
