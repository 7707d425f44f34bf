/*
 * Builds and tears down the WebKit test fixture and its free helpers. SetUp serves the test pages,
 * makes a popup frame with a child "Recording" window as the control, routes that window's focus
 * and key messages to the engine, then makes a session and an engine and waits for the frame to
 * show. TearDown clears the message handler before releasing the engine and then the session the
 * engine was made with. Page script runs through runScript, which pumps the GTK loop until
 * WebKit's asynchronous answer arrives. The other helpers find WebKit child processes, mapped
 * popup windows on the X screen and an unused loopback port.
 */
#include "WebKitFixture.h"

#include "host/browser/webkit/ChildProcesses.h"

#include <webkit2/webkit2.h>

#include <X11/Xlib.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quarrow::test {

// ---------------------------------------------------------------------------
// The fixture

void addTestPages(TestPortal& portal)
{
    portal.addPage("index.html", R"(<!DOCTYPE html>
<html><head><title>top</title></head>
<body><p id="text">top</p>
<iframe name="side" src="inner.html" width="200" height="100"></iframe>
<div style="width: 3000px; height: 3000px"></div>
</body></html>)");
    portal.addPage("inner.html", R"(<!DOCTYPE html>
<html><body><p>inner</p></body></html>)");
}

void WebKitTest::addPages() { addTestPages(portal); }

void WebKitTest::SetUp()
{
    GtkTest::SetUp();
    // When the GTK screen's own setup failed fatally, nothing further is built.
    if (HasFatalFailure()) return;
    addPages();
    std::string error;
    ASSERT_TRUE(portal.start(error)) << error;

    frame = popup(kFrame);
    ASSERT_TRUE(frame);
    site.control = CreateWindowExW(0, _T("Recording"), _T(""), WS_CHILD | WS_VISIBLE, kControl.left, kControl.top,
                                   kControl.right - kControl.left, kControl.bottom - kControl.top, frame, nullptr,
                                   nullptr, nullptr);
    ASSERT_TRUE(site.control);
    // The control hands the keys that reach its window to the engine, and
    // tells it when its window gets or loses the focus.
    recorder.handler = [this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT&) {
        // Focus changes reach the engine only for the control's own window and only once an engine
        // exists, so messages before makeEngine are dropped.
        if ((message == WM_SETFOCUS || message == WM_KILLFOCUS) && hwnd == site.control && engine) {
            engine->focusChanged(message == WM_SETFOCUS);
        }
        const bool key = message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR ||
                         message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
        // Unlike focus changes, keys also depend on forwardKeys, so a test can keep keys from the
        // engine and still have it told about focus.
        if (key && hwnd == site.control && forwardKeys && engine) {
            MSG msg{hwnd, message, wParam, lParam, 0, {0, 0}};
            engine->key(msg, GetMessageExtraInfo());
        }
        return false;
    };
    session = std::make_unique<WebKitSession>(*backend);
    makeEngine();
    ASSERT_TRUE(waitPresented(frame));
}

void WebKitTest::makeEngine() { engine = std::make_unique<WebKitEngine>(site, *session); }

void WebKitTest::TearDown()
{
    // Cleared first so the handler no longer reaches the engine or session while they are
    // released.
    recorder.handler = nullptr;
    engine.reset();
    session.reset();
    GtkTest::TearDown();
}

void WebKitTest::useProxy()
{
    WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(session->context());
    const std::string proxy = "http://127.0.0.1:" + std::to_string(portal.port());
    WebKitNetworkProxySettings* settings = webkit_network_proxy_settings_new(proxy.c_str(), nullptr);
    // Custom mode with the portal as the only proxy sends every host's request to the test server.
    webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
    webkit_network_proxy_settings_free(settings);
}

std::u16string WebKitTest::wide(const std::string& text) const { return std::u16string(text.begin(), text.end()); }

bool WebKitTest::load(const std::string& url)
{
    // Only events raised after this navigation count, so an earlier load's DocumentComplete cannot
    // end the wait.
    const size_t before = site.events.size();
    engine->navigate(wide(url));
    return runUntil(
        [&] {
            for (size_t i = before; i < site.events.size(); ++i) {
                const EngineEvent& e = site.events[i];
                // An empty frame name marks the top document, so the "side" frame of index.html
                // completing alone does not count.
                if (e.kind == EngineEvent::DocumentComplete && e.frame.empty()) return true;
            }
            return false;
        },
        20000);
}

std::string runScript(Host& host, GtkBackend& backend, WebKitWebView* view, const std::string& script)
{
    struct Result {
        bool done = false;
        std::string text;
    };
    // The callback may come after a test has given up waiting, so the
    // result belongs to both.
    auto result = std::make_shared<Result>();
    webkit_web_view_evaluate_javascript(
        view, script.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* async, gpointer data) {
            // The heap-held shared_ptr is the callback's share of the result; deleting it later
            // leaves the Result alive while runScript still holds its own.
            auto* held = static_cast<std::shared_ptr<Result>*>(data);
            Result& r = **held;
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), async, &error);
            if (value) {
                gchar* s = jsc_value_to_string(value);
                r.text = s ? s : "";
                g_free(s);
                g_object_unref(value);
            } else {
                // A failed evaluation gives "error: " and the message, or "?" when WebKit set no
                // error.
                r.text = std::string("error: ") + (error ? error->message : "?");
                if (error) g_error_free(error);
            }
            r.done = true;
            delete held;
        },
        new std::shared_ptr<Result>(result));
    // The answer comes from the loop (and page script may call back into
    // the launcher meanwhile, answered from the same loop).
    if (!runGtkUntil(host, backend, [&] { return result->done; }, 20000)) return "error: no answer from the page";
    return result->text;
}

std::string WebKitTest::js(const std::string& script) { return runScript(*host, *backend, engine->view(), script); }

std::string WebKitTest::waitForJs(const std::string& script, const std::string& expected)
{
    std::string last;
    // The script runs again at each check, and last keeps its latest answer, which is returned
    // even when time runs out.
    runUntil([&] { return (last = js(script)) == expected; }, 10000);
    return last;
}

std::vector<int> webkitChildren()
{
    std::vector<int> children;
    for (const quarrow::ChildProcess& child : RunningChildren()) {
        // A prefix test: every child whose name starts with "WebKit" counts.
        if (child.name.rfind("WebKit", 0) == 0) children.push_back(child.pid);
    }
    return children;
}

int mappedPopups(ScreenProbe& probe)
{
    // Syncing first lets the server handle pending requests before its windows are read.
    probe.sync();
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    int popups = 0;
    if (!XQueryTree(probe.display(), probe.root(), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        // Menus are counted as the root's children that are override-redirect and viewable.
        if (XGetWindowAttributes(probe.display(), children[i], &a) && a.override_redirect &&
            a.map_state == IsViewable) {
            ++popups;
        }
    }
    if (children) XFree(children);
    return popups;
}

int closedPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // With the port left at zero the kernel picks a free one, which getsockname reads back;
    // closing the socket leaves nothing listening there.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

} // namespace quarrow::test
