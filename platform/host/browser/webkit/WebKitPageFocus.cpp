#include "host/browser/webkit/WebKitPageFocus.h"

#include <webkit2/webkit2.h>

#include <cstring>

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
constexpr const char* kScript = R"JS(
(function () {
    var channel = window.webkit.messageHandlers.quarrowFocus;
    var selector = 'a[href], area[href], button, input, select, textarea, iframe, summary, [tabindex], [contenteditable]';
    function focusable() {
        var found = document.querySelectorAll(selector), ordered = [], rest = [];
        for (var i = 0; i < found.length; ++i) {
            var e = found[i];
            if (e.tabIndex < 0 || e.disabled || (e.type && e.type.toLowerCase() === 'hidden')) continue;
            if (!e.getClientRects().length || getComputedStyle(e).visibility !== 'visible') continue;
            (e.tabIndex > 0 ? ordered : rest).push(e);
        }
        ordered.sort(function (a, b) { return a.tabIndex - b.tabIndex; });
        return ordered.concat(rest);
    }
    function nothingFocused() {
        var a = document.activeElement;
        return !a || a === document.body || a === document.documentElement;
    }
    window.quarrowEnterPage = function (backward) {
        var list = focusable();
        var target = backward ? list[list.length - 1] : list[0];
        if (target) target.focus();
    };
    window.addEventListener('keydown', function (event) {
        if (event.key !== 'Tab' || event.ctrlKey || event.altKey || event.metaKey || event.defaultPrevented) return;
        var backward = event.shiftKey;
        var list = focusable();
        var edge = backward ? list[0] : list[list.length - 1];
        var active = document.activeElement;
        if (list.length && active !== edge) {
            setTimeout(function () {
                if (document.hasFocus() && nothingFocused()) channel.postMessage(backward ? 'backward' : 'forward');
            }, 0);
            return;
        }
        event.preventDefault();
        if (active && active.blur && !nothingFocused()) active.blur();
        channel.postMessage(backward ? 'backward' : 'forward');
    }, false);
})();
)JS";

} // namespace

WebKitPageFocus::WebKitPageFocus(WebKitWebView* view, WebKitUserContentManager* content,
                                 std::function<void(bool)> leaves)
    : m_view(view), m_content(content), m_leaves(std::move(leaves))
{
    g_signal_connect(m_content, "script-message-received::quarrowFocus", G_CALLBACK(onMessage), this);
    webkit_user_content_manager_register_script_message_handler_in_world(m_content, kChannel, kWorld);
    m_script = webkit_user_script_new_for_world(kScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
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
    const bool backward = text && std::strcmp(text, "backward") == 0;
    const bool forward = text && std::strcmp(text, "forward") == 0;
    g_free(text);
    if (backward || forward) self->m_leaves(backward);
}

} // namespace quarrow
