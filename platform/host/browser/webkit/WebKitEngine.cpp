#include "host/browser/webkit/WebKitEngine.h"

#include "host/browser/PageSupervisor.h"
#include "host/browser/webkit/GLibNetworkState.h"
#include "host/browser/webkit/GLibPageClock.h"
#include "host/browser/webkit/PanelPages.h"
#include "host/browser/webkit/WebKitPageFocus.h"
#include "host/browser/webkit/WebKitSession.h"
#include "host/browser/webkit/WebKitUserBrowser.h"
#include "host/browser/NativeViewHost.h"
#include "win32/MsHtmHst.h"
#include "win32/OleAuto.h"
#include "win32/Utf8.h"
#include "win32/WinNls.h"

#include <webkit2/webkit2.h>

namespace quarrow {

namespace {

// A URI WebKit reports, which is null before the first load.
std::u16string utf16(const char* text) { return text ? Utf8ToUtf16(text) : std::u16string(); }

// The document host's menu kinds (CONTEXT_MENU_*), from what lies under
// the pointer.
DWORD menuKind(WebKitHitTestResult* hit)
{
    if (!hit) return 0;
    if (webkit_hit_test_result_context_is_link(hit)) return 5;     // anchor
    if (webkit_hit_test_result_context_is_image(hit)) return 1;    // image
    if (webkit_hit_test_result_context_is_editable(hit)) return 2; // control
    if (webkit_hit_test_result_context_is_selection(hit)) return 4; // selected text
    return 0;                                                       // default
}

// No scroll bars on the top document: nothing the page's own style says
// brings them back (user style sheets' !important rules win the cascade).
constexpr const char* kNoScrollBars = "html, body { overflow: hidden !important; }";
// No 3-D frame borders: the browser's default inset border of frames goes,
// while a border the page itself gives a frame stays (a user rule without
// !important yields to the page's).
constexpr const char* kNoFrameBorders = "iframe, frame, frameset { border-style: none; }";

} // namespace

WebKitEngine::WebKitEngine(BrowserEngineHost& host, WebKitSession& session) : BrowserEngine(host), m_session(session)
{
    m_content = webkit_user_content_manager_new();
    m_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", session.context(), "settings",
                                          session.settings(), "user-content-manager", m_content, nullptr));
    g_object_ref_sink(m_view);
    // First, so that it sees every decision before the engine makes one.
    m_userBrowser = std::make_unique<WebKitUserBrowser>(m_view, session.context());
    g_signal_connect(m_view, "decide-policy", G_CALLBACK(onDecidePolicy), this);
    g_signal_connect(m_view, "load-changed", G_CALLBACK(onLoadChanged), this);
    g_signal_connect(m_view, "context-menu", G_CALLBACK(onContextMenu), this);
    g_signal_connect(m_view, "script-dialog", G_CALLBACK(onScriptDialog), this);
    g_signal_connect(m_view, "button-press-event", G_CALLBACK(onButtonPress), this);
    g_signal_connect(m_view, "load-failed", G_CALLBACK(onLoadFailed), this);
    g_signal_connect(m_view, "load-failed-with-tls-errors", G_CALLBACK(onLoadFailedWithTlsErrors), this);
    g_signal_connect(m_view, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), this);
    g_signal_connect(m_view, "permission-request", G_CALLBACK(onPermissionRequest), this);
    g_signal_connect_after(m_view, "draw", G_CALLBACK(onDraw), this);
    // A page's print() would open GTK's print dialog outside the panel, and
    // fullscreen would tear the view off the launcher: neither happens.
    g_signal_connect(m_view, "print", G_CALLBACK(+[](WebKitWebView*, WebKitPrintOperation*, gpointer) -> gboolean {
                         return TRUE;
                     }),
                     nullptr);
    g_signal_connect(m_view, "enter-fullscreen",
                     G_CALLBACK(+[](WebKitWebView*, gpointer) -> gboolean { return TRUE; }), nullptr);
    m_clock = std::make_unique<GLibPageClock>();
    m_network = std::make_unique<GLibNetworkState>();
    SupervisedPage& supervised = *this;
    m_supervisor = std::make_unique<PageSupervisor>(supervised, *m_clock, *m_network);
    m_pageFocus = std::make_unique<WebKitPageFocus>(
        m_view, m_content,
        [this](bool backward) {
            if (m_view) this->host().focusLeaves(backward);
        },
        [this] {
            if (m_view) m_session.views().deliverKey(GTK_WIDGET(m_view), m_enteringTab);
        });
    session.add(*this);
    session.views().attachView(host.window(), GTK_WIDGET(m_view));
}

WebKitEngine::~WebKitEngine()
{
    *m_alive = false;
    dropView();
    if (m_content) g_object_unref(m_content);
}

uint64_t WebKitEngine::page() const { return m_view ? webkit_web_view_get_page_id(m_view) : 0; }

void WebKitEngine::dropView()
{
    if (!m_view) return;
    m_session.remove(*this);
    if (m_focusSource) g_source_remove(m_focusSource);
    m_focusSource = 0;
    m_session.views().detachView(host().window());
    g_signal_handlers_disconnect_by_data(m_view, this);
    // The supervisor before what it runs on: its timers and its watch of
    // the network end with it.
    m_supervisor.reset();
    m_network.reset();
    m_clock.reset();
    m_userBrowser.reset();
    m_pageFocus.reset();
    webkit_web_view_stop_loading(m_view);
    // A signal of the view may be running (the launcher closes its windows
    // from inside an event): the session destroys the view once it is over.
    m_session.retire(GTK_WIDGET(m_view));
    m_view = nullptr;
}

void WebKitEngine::closeImpl() { dropView(); }

void WebKitEngine::applyHostInfo()
{
    const DWORD flags = host().hostInfoFlags() & (DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO);
    if (flags == m_appliedFlags) return;
    m_appliedFlags = flags;
    webkit_user_content_manager_remove_all_style_sheets(m_content);
    if (flags & DOCHOSTUIFLAG_SCROLL_NO) {
        WebKitUserStyleSheet* sheet =
            webkit_user_style_sheet_new(kNoScrollBars, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                        WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
        webkit_user_content_manager_add_style_sheet(m_content, sheet);
        webkit_user_style_sheet_unref(sheet);
    }
    if (flags & DOCHOSTUIFLAG_NO3DBORDER) {
        WebKitUserStyleSheet* sheet =
            webkit_user_style_sheet_new(kNoFrameBorders, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                        WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
        webkit_user_content_manager_add_style_sheet(m_content, sheet);
        webkit_user_style_sheet_unref(sheet);
    }
}

void WebKitEngine::navigateImpl(const std::u16string& url)
{
    if (!m_view) return;
    applyHostInfo();
    webkit_web_view_load_uri(m_view, Utf16ToUtf8(url).c_str());
}

std::u16string WebKitEngine::locationImpl() const
{
    if (!m_view) return u"";
    // The launcher's own page stands for the address that failed.
    const char* uri = webkit_web_view_get_uri(m_view);
    const std::string& standsFor = m_supervisor->standsFor();
    if (!standsFor.empty() && (!uri || PanelPages::isPanelUri(uri))) return Utf8ToUtf16(standsFor);
    return utf16(uri);
}

void WebKitEngine::windowChangedImpl()
{
    if (m_view) m_session.views().placeViews();
}

void WebKitEngine::keyImpl(const MSG& msg, LPARAM nativeKey)
{
    if (!m_view) return;
    // F5 on the launcher's own page tries the failed address again.
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_F5 && m_supervisor->retryAsked()) return;
    bool down;
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        down = true;
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        down = false;
        break;
    default:
        // WebKit makes a key's characters from the key event itself.
        return;
    }
    if (m_pageFocus) m_pageFocus->keyDelivered();
    if (down) m_lastKeyDown = nativeKey;
    m_session.views().deliverKey(GTK_WIDGET(m_view), nativeKey);
}

void WebKitEngine::focusEntersImpl(bool backward, LPARAM nativeKey)
{
    // A focus that comes round from the page itself came with the Tab the
    // page last had.
    m_enteringTab = nativeKey ? nativeKey : m_lastKeyDown;
    if (m_pageFocus) m_pageFocus->enter(backward);
}

void WebKitEngine::focusChangedImpl(bool focused)
{
    if (!m_view) return;
    // The window system's focus moves between windows that GTK does not
    // know (the dialog's buttons), so the view would keep its window's GTK
    // focus, and the page would never hear that it lost the focus. The
    // view gives it up instead, which WebKit tells the page as blur, and
    // takes it back with the focus, which WebKit tells as focus.
    GtkWidget* view = GTK_WIDGET(m_view);
    GtkWidget* top = gtk_widget_get_toplevel(view);
    if (!GTK_IS_WINDOW(top)) return;
    const bool holds = gtk_window_get_focus(GTK_WINDOW(top)) == view;
    if (focused && !holds) {
        gtk_widget_grab_focus(view);
    } else if (!focused && holds) {
        gtk_window_set_focus(GTK_WINDOW(top), nullptr);
    }
}

// ---------------------------------------------------------------------------
// Events from the extension

void WebKitEngine::frameNavigating(const std::u16string& url, const std::u16string& frame)
{
    if (frame.empty()) applyHostInfo();
    host().beforeNavigate(url, frame);
}

void WebKitEngine::frameScriptsStarting() { host().beforeScriptExecute(); }

void WebKitEngine::frameLoaded(const std::u16string& url, const std::u16string& frame)
{
    host().documentComplete(url, frame);
}

WebKitEngine::ExternalValue WebKitEngine::externalProperty(const std::u16string& name)
{
    ExternalValue value;
    IDispatch* external = host().hostExternal();
    if (!external) return value;
    std::u16string copy = name;
    LPOLESTR names[] = {copy.data()};
    DISPID id = DISPID_UNKNOWN;
    if (SUCCEEDED(external->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) {
        value.known = true;
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        VARIANT result;
        VariantInit(&result);
        const HRESULT hr = external->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET | DISPATCH_METHOD,
                                            &none, &result, nullptr, nullptr);
        if (SUCCEEDED(hr) && result.vt == VT_BSTR) {
            value.text = result.bstrVal ? std::u16string(result.bstrVal, SysStringLen(result.bstrVal)) : u"";
        }
        VariantClear(&result);
    }
    external->Release();
    return value;
}

// ---------------------------------------------------------------------------
// Signals of the view

int WebKitEngine::onDecidePolicy(WebKitWebView*, void* decision, int type, void* data)
{
    auto* self = static_cast<WebKitEngine*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        // The retry button of the launcher's own page is a request, not a page.
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (uri && g_str_equal(uri, PanelPages::kRetryUri)) {
            webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
            self->m_supervisor->retryAsked();
            return TRUE;
        }
    }
    // Every navigation goes on (its before-navigate comes from the web
    // process, which knows the frame); responses that are shown and new
    // windows keep WebKit's own decisions (downloads have been decided
    // already, host/browser/webkit/WebKitUserBrowser.h).
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
    return TRUE;
}

void WebKitEngine::onLoadChanged(WebKitWebView* view, int event, void* data)
{
    auto* self = static_cast<WebKitEngine*>(data);
    const char* uri = webkit_web_view_get_uri(view);
    // The launcher's own pages are none of the portal's: no event.
    const bool panel = PanelPages::isPanelUri(uri);
    switch (event) {
    case WEBKIT_LOAD_STARTED:
        self->applyHostInfo();
        self->m_supervisor->loadStarted(panel);
        return;
    case WEBKIT_LOAD_COMMITTED:
        self->m_supervisor->loadCommitted(panel);
        return;
    case WEBKIT_LOAD_FINISHED:
        if (self->m_supervisor->loadFinished(panel)) self->host().documentComplete(utf16(uri), u"");
        return;
    default:
        return;
    }
}

// ---------------------------------------------------------------------------
// Failed loads and the launcher's own page

namespace {

// Which of the launcher's pages explains a failed load; nothing for a load
// that was only stopped (by a newer one, or a download's diversion).
std::optional<PageProblem> problemOf(const GError* error)
{
    using Problem = PageProblem;
    if (!error) return Problem::Other;
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) return std::nullopt;
    if (error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_PLUGIN_ERROR ||
        error->domain == WEBKIT_DOWNLOAD_ERROR) {
        return std::nullopt;
    }
    if (error->domain == G_RESOLVER_ERROR) return Problem::NotFound;
    if (error->domain == G_TLS_ERROR) return Problem::Certificate;
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
        case G_IO_ERROR_CANCELLED:
            return std::nullopt;
        case G_IO_ERROR_CONNECTION_REFUSED:
            return Problem::Refused;
        case G_IO_ERROR_HOST_UNREACHABLE:
        case G_IO_ERROR_NETWORK_UNREACHABLE:
            return Problem::Unreachable;
        case G_IO_ERROR_HOST_NOT_FOUND:
            return Problem::NotFound;
        case G_IO_ERROR_TIMED_OUT:
            return Problem::TimedOut;
        default:
            break;
        }
    }
    return Problem::Other;
}

} // namespace

int WebKitEngine::onLoadFailed(WebKitWebView*, int, const char* uri, void* error, void* data)
{
    auto* self = static_cast<WebKitEngine*>(data);
    const auto* failure = static_cast<GError*>(error);
    // Handled: not WebKit's own page.
    return self->m_supervisor->loadFailed(uri ? uri : "", PanelPages::isPanelUri(uri), problemOf(failure),
                                          failure ? failure->message : "no reason given")
               ? TRUE
               : FALSE;
}

int WebKitEngine::onLoadFailedWithTlsErrors(WebKitWebView*, const char* uri, void*, unsigned, void* data)
{
    // The certificate is not valid: the page stays stopped, and the
    // launcher's page says why.
    auto* self = static_cast<WebKitEngine*>(data);
    self->m_supervisor->loadFailed(uri ? uri : "", false, PageProblem::Certificate, "its certificate is not valid");
    return TRUE;
}

// ---------------------------------------------------------------------------
// What the page supervisor says

void WebKitEngine::loadAddress(const std::string& address)
{
    if (m_view) webkit_web_view_load_uri(m_view, address.c_str());
}

void WebKitEngine::reloadPage()
{
    if (m_view) webkit_web_view_reload(m_view);
}

void WebKitEngine::showPanelPage(PageProblem problem)
{
    if (m_view) webkit_web_view_load_uri(m_view, PanelPages::uriFor(problem).c_str());
}

void WebKitEngine::redrawLoadingSign()
{
    if (m_view) gtk_widget_queue_draw(GTK_WIDGET(m_view));
}

// ---------------------------------------------------------------------------
// The web process's end

void WebKitEngine::onWebProcessTerminated(WebKitWebView* view, int reason, void* data)
{
    auto* self = static_cast<WebKitEngine*>(data);
    // The launcher ends it itself only when the view goes.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    // The view forgets its address with its process.
    const char* uri = webkit_web_view_get_uri(view);
    self->m_supervisor->processEnded(reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                                         ? PageSupervisor::ProcessEnd::OverMemoryLimit
                                         : PageSupervisor::ProcessEnd::Crashed,
                                     uri ? uri : "", PanelPages::isPanelUri(uri));
}

int WebKitEngine::onPermissionRequest(WebKitWebView*, void* request, void*)
{
    // Nothing a page may ask for is given: pointer lock (the close button
    // must stay in reach), notifications, location, camera, microphone,
    // the clipboard, or anything else.
    webkit_permission_request_deny(WEBKIT_PERMISSION_REQUEST(request));
    return TRUE;
}

// ---------------------------------------------------------------------------
// The loading sign

int WebKitEngine::onDraw(WebKitWebView* view, void* context, void* data)
{
    auto* self = static_cast<WebKitEngine*>(data);
    const std::optional<PageSupervisor::LoadingSign> sign = self->m_supervisor->loadingSign();
    if (!sign) return FALSE;
    auto* cr = static_cast<cairo_t*>(context);
    const int width = gtk_widget_get_allocated_width(GTK_WIDGET(view));
    const int height = gtk_widget_get_allocated_height(GTK_WIDGET(view));
    cairo_save(cr);
    // Before any page of the portal's has shown, the sign has the panel to
    // itself (and the launcher's page's colours); later it only sits on the
    // page that is being left.
    if (sign->ownsPanel) {
        cairo_set_source_rgb(cr, 0x1d / 255.0, 0x1f / 255.0, 0x24 / 255.0);
        cairo_paint(cr);
    }
    // Three dots, one brighter in turn, above one short line of text.
    const double cx = width / 2.0, cy = height / 2.0 - 10;
    for (int i = 0; i < 3; ++i) {
        const double shade = i == sign->step ? 0.85 : 0.45;
        cairo_set_source_rgb(cr, shade, shade * 0.95, shade * 0.85);
        cairo_arc(cr, cx + (i - 1) * 16, cy, 4, 0, 2 * G_PI);
        cairo_fill(cr);
    }
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("sans 10");
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    const std::string text = PanelPages::loadingText();
    pango_layout_set_text(layout, text.c_str(), -1);
    int tw = 0, th = 0;
    pango_layout_get_pixel_size(layout, &tw, &th);
    cairo_set_source_rgb(cr, 0.6, 0.59, 0.55);
    cairo_move_to(cr, cx - tw / 2.0, cy + 14);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    cairo_restore(cr);
    return FALSE;
}

int WebKitEngine::onContextMenu(WebKitWebView*, void*, void* event, void* hit, void* data)
{
    auto* self = static_cast<WebKitEngine*>(data);
    POINT screen{0, 0};
    gdouble x = 0, y = 0;
    if (event && gdk_event_get_root_coords(static_cast<GdkEvent*>(event), &x, &y)) {
        screen = POINT{static_cast<LONG>(x), static_cast<LONG>(y)};
    } else {
        GetCursorPos(&screen);
    }
    const std::weak_ptr<bool> alive = self->m_alive;
    const bool claimed = self->host().hostClaimsContextMenu(menuKind(static_cast<WebKitHitTestResult*>(hit)), screen);
    // A host that closed the control meanwhile shows no menu either.
    return claimed || alive.expired() ? TRUE : FALSE;
}

int WebKitEngine::onScriptDialog(WebKitWebView*, void* data, void* engine)
{
    auto* self = static_cast<WebKitEngine*>(engine);
    if (!self->silent()) return FALSE; // WebKit's own dialog
    auto* dialog = static_cast<WebKitScriptDialog*>(data);
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
        webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
        break;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
        webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
        break;
    default:
        break; // an alert is dismissed, a prompt answers null
    }
    return TRUE;
}

int WebKitEngine::onButtonPress(WebKitWebView*, void*, void* data)
{
    // The press itself belongs to the page; the window system learns that
    // the control's window now has the focus, so that keys come to it.
    // Not from inside the press: moving the focus there (which may
    // activate and focus the top-level window) makes WebKit lose the
    // press, so it happens first thing after it.
    auto* self = static_cast<WebKitEngine*>(data);
    if (!self->m_focusSource) {
        self->m_focusSource = g_idle_add_full(
            G_PRIORITY_HIGH,
            [](gpointer engine) -> gboolean {
                auto* me = static_cast<WebKitEngine*>(engine);
                me->m_focusSource = 0;
                const HWND window = me->host().window();
                if (IsWindow(window) && GetFocus() != window) SetFocus(window);
                return G_SOURCE_REMOVE;
            },
            self, nullptr);
    }
    return FALSE;
}

} // namespace quarrow
