#include "host/browser/webkit/WebKitPageFocus.h"

#include <webkit2/webkit2.h>

#include <string>

namespace quarrow {

namespace {

// The script world of the engine's own scripts, and its message channel.
constexpr const char* kWorld = "quarrow-focus";
constexpr const char* kChannel = "quarrowFocus";

// The key is looked at once the page's own handlers have had it (the
// window's bubbling phase), so that a page that moves the focus itself
// keeps doing so. The page's focusable elements are taken in the order Tab
// visits them: positive tab indexes first (in their order), then the rest
// in document order; disabled, hidden and unrendered elements are left
// out.
//
// The script runs in every frame. Keys typed into a frame never reach the
// top document, and a frame cannot tell (least of all across origins)
// whether the page goes on after it, so a frame leaves Tab to WebKit, which
// moves the focus on to the rest of the page or, past the page's last
// element, out of the page. When the frame has lost the focus after a Tab,
// it says so, and the engine asks the top document whether anything of the
// page still holds the focus (the top document's active element is the
// frame that holds it); if nothing does, the focus has left the page.
//
// Entering the page focuses its first (last) element, inside the frames
// the top document can reach (its own origin's). When that element lies in
// a frame of another origin, the top document takes the focus off its own
// elements and asks the engine to hand WebKit the Tab that entered the
// page: from nowhere, WebKit's Tab goes to the page's first (last) element
// in every frame.
constexpr const char* kScript = R"JS(
(function () {
    var channel = window.webkit.messageHandlers.quarrowFocus;
    var isTop = window === window.top;
    var selector = 'a[href], area[href], button, input, select, textarea, iframe, summary, [tabindex], [contenteditable]';
    function focusable(doc) {
        var view = doc.defaultView, found = doc.querySelectorAll(selector), ordered = [], rest = [];
        for (var i = 0; i < found.length; ++i) {
            var e = found[i];
            if (e.tabIndex < 0 || e.disabled || (e.type && e.type.toLowerCase() === 'hidden')) continue;
            if (!e.getClientRects().length || view.getComputedStyle(e).visibility !== 'visible') continue;
            (e.tabIndex > 0 ? ordered : rest).push(e);
        }
        ordered.sort(function (a, b) { return a.tabIndex - b.tabIndex; });
        return ordered.concat(rest);
    }
    function nothingFocused() {
        var a = document.activeElement;
        return !a || a === document.body || a === document.documentElement;
    }
    function inside(frame) {
        try {
            return frame.contentDocument;
        } catch (error) {
            return null;
        }
    }
    // WebKitGTK names Shift+Tab's key (GDK's ISO_Left_Tab) "Unidentified";
    // its code is still 9.
    function isTab(event) {
        return (event.key === 'Tab' || event.keyCode === 9) && !event.ctrlKey && !event.altKey && !event.metaKey &&
            !event.defaultPrevented;
    }
    function leave(backward) {
        channel.postMessage(backward ? 'backward' : 'forward');
    }
    if (!isTop) {
        window.addEventListener('keydown', function (event) {
            if (!isTab(event)) return;
            var backward = event.shiftKey;
            setTimeout(function () {
                if (!document.hasFocus()) channel.postMessage(backward ? 'frame-backward' : 'frame-forward');
            }, 0);
        }, false);
        return;
    }
    window.quarrowEnterPage = function (backward) {
        var doc = document, target = null, frame = false;
        while (doc) {
            var list = focusable(doc);
            var edge = backward ? list[list.length - 1] : list[0];
            if (!edge) break;
            target = edge;
            frame = edge.tagName === 'IFRAME' || edge.tagName === 'FRAME';
            doc = frame ? inside(edge) : null;
        }
        if (!target) return;
        if (!frame) {
            target.focus();
            return;
        }
        var active = document.activeElement;
        if (active && active.blur && !nothingFocused()) active.blur();
        channel.postMessage(backward ? 'tab-backward' : 'tab-forward');
    };
    window.quarrowFocusLeftFrame = function (backward) {
        if (nothingFocused()) leave(backward);
    };
    window.addEventListener('keydown', function (event) {
        if (!isTab(event)) return;
        var backward = event.shiftKey;
        var list = focusable(document);
        var edge = backward ? list[0] : list[list.length - 1];
        var active = document.activeElement;
        if (list.length && active !== edge) {
            setTimeout(function () {
                if (document.hasFocus() && nothingFocused()) leave(backward);
            }, 0);
            return;
        }
        event.preventDefault();
        if (active && active.blur && !nothingFocused()) active.blur();
        leave(backward);
    }, false);
})();
)JS";

} // namespace

WebKitPageFocus::WebKitPageFocus(WebKitWebView* view, WebKitUserContentManager* content,
                                 std::function<void(bool)> leaves, std::function<void()> tab)
    : m_view(view), m_content(content), m_leaves(std::move(leaves)), m_tab(std::move(tab))
{
    g_signal_connect(m_content, "script-message-received::quarrowFocus", G_CALLBACK(onMessage), this);
    webkit_user_content_manager_register_script_message_handler_in_world(m_content, kChannel, kWorld);
    m_script = webkit_user_script_new_for_world(kScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(m_content, m_script);
}

WebKitPageFocus::~WebKitPageFocus()
{
    g_signal_handlers_disconnect_by_data(m_content, this);
    webkit_user_content_manager_unregister_script_message_handler_in_world(m_content, kChannel, kWorld);
    webkit_user_content_manager_remove_script(m_content, m_script);
    webkit_user_script_unref(m_script);
}

void WebKitPageFocus::enter(bool backward)
{
    gtk_widget_grab_focus(GTK_WIDGET(m_view));
    const char* call = backward ? "window.quarrowEnterPage && window.quarrowEnterPage(true);"
                                : "window.quarrowEnterPage && window.quarrowEnterPage(false);";
    webkit_web_view_evaluate_javascript(m_view, call, -1, kWorld, nullptr, nullptr, nullptr, nullptr);
}

void WebKitPageFocus::onMessage(WebKitUserContentManager*, void* result, void* data)
{
    auto* self = static_cast<WebKitPageFocus*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(static_cast<WebKitJavascriptResult*>(result));
    if (!value || !jsc_value_is_string(value)) return;
    char* text = jsc_value_to_string(value);
    const std::string what = text ? text : "";
    g_free(text);
    if (what == "forward" || what == "backward") {
        self->m_leaves(what == "backward");
    } else if (what == "tab-forward" || what == "tab-backward") {
        // Once for each key the page has had: a page whose frame hands the
        // focus straight back out must not have it sent round for ever.
        if (!self->m_tabbed) {
            self->m_tabbed = true;
            self->m_tab();
        }
    } else if (what == "frame-forward" || what == "frame-backward") {
        // Only the top document knows whether the focus is still in the
        // page; it answers with "forward" or "backward" when it is not.
        const char* ask = what == "frame-backward"
                              ? "window.quarrowFocusLeftFrame && window.quarrowFocusLeftFrame(true);"
                              : "window.quarrowFocusLeftFrame && window.quarrowFocusLeftFrame(false);";
        webkit_web_view_evaluate_javascript(self->m_view, ask, -1, kWorld, nullptr, nullptr, nullptr, nullptr);
    }
}

} // namespace quarrow
