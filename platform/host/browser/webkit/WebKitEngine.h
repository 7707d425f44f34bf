// The WebKitGTK 4.1 browser engine: a WebKitWebView over the client area
// of its WebBrowser control's window, in the GTK backend's container of
// that window's top-level window (host/gtk/GtkBackend.h, attachView).
//
// Implements:
//   - navigate (webkit_web_view_load_uri) and location (the view's address);
//   - before-navigate for every frame, raised by the web-process extension
//     when a document's request is about to be sent (WebKit's navigation
//     policy requests do not say which frame navigates), always allowed;
//     the frame is named by its element's name (found by its address among
//     the page's frame elements), or, for a frame that navigates on its
//     own, by the frame whose document is being left (its beforeunload);
//   - document-complete for the top frame when its load has finished, and
//     for each frame when its window's load event fires (from the
//     extension), frames first;
//   - before-script-execute for each document of each frame, before its
//     scripts run (the extension's window-object-cleared);
//   - window.external in every frame: its properties read through the
//     host's external object (GetIDsOfNames, then Invoke with
//     DISPATCH_PROPERTYGET | DISPATCH_METHOD); string results become JS
//     strings, other results undefined, unknown names fall through to the
//     object's own JS members;
//   - the document host's answers: no context menu when the host claims
//     it; no scroll bars (top frame) with DOCHOSTUIFLAG_SCROLL_NO and no
//     frame borders with DOCHOSTUIFLAG_NO3DBORDER, as user style sheets;
//   - keys only through key(): the window system routes every key, and the
//     view gets the real key event when the control hands it over; a click
//     into the page gives the control's window the window system's focus;
//   - Tab out of the page at its last (first) element and into it from the
//     dialog (host/browser/webkit/WebKitPageFocus.h);
//   - Silent: TRUE suppresses WebKit's script dialogs (alerts dismissed,
//     confirms answered no, leave-page questions answered yes);
//   - survival: when the view's web process ends (a crash, a kill, over
//     its memory limit) the current page is loaded again at once in a new
//     one (whose extension reaches the launcher again); a process that
//     ends kMaxDeaths times within kDeathWindowSeconds leaves the
//     launcher's own page for it instead (host/browser/webkit/PanelPages.h);
//   - a top-frame load that fails shows the launcher's own page for the
//     problem, and is tried again when the network comes back (GLib's
//     network monitor), at growing intervals, from the page's button and
//     with F5; location() stays the address that failed. A first page that
//     takes long shows a quiet loading sign drawn over the view;
//   - a page cannot reach outside the panel: no print dialog, no
//     fullscreen, every permission (pointer lock, notifications, location,
//     camera, microphone, clipboard) refused.
// Does not implement:
//   - cancelling a navigation (the launcher never cancels);
//   - new windows and downloads of its own: a user's new window or
//     download goes to the user's browser, anything else nowhere
//     (host/browser/webkit/WebKitUserBrowser.h);
//   - paint(): the native view draws itself.
//
// Ownership: the control owns the engine; the engine owns its view until
// close(), then hands it to the session to destroy. The session outlives
// every engine.
#pragma once

#include "host/browser/BrowserEngine.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace quarrow {

class WebKitPageFocus;
class WebKitSession;
class WebKitUserBrowser;

class WebKitEngine final : public BrowserEngine {
public:
    WebKitEngine(BrowserEngineHost& host, WebKitSession& session);
    ~WebKitEngine() override;

    // Null after close().
    WebKitWebView* view() const { return m_view; }
    // The page the extension speaks for (0 after close()).
    uint64_t page() const;

    // ---- from the extension, through the session
    void frameNavigating(const std::u16string& url, const std::u16string& frame);
    void frameScriptsStarting();
    void frameLoaded(const std::u16string& url, const std::u16string& frame);
    // The string that page script reads as window.external[name]; nothing
    // when the external object does not know the name or gives no string.
    struct ExternalValue {
        bool known = false;          // the name resolved (GetIDsOfNames)
        std::optional<std::u16string> text; // the string it read
    };
    ExternalValue externalProperty(const std::u16string& name);

protected:
    void navigateImpl(const std::u16string& url) override;
    std::u16string locationImpl() const override;
    void windowChangedImpl() override;
    void keyImpl(const MSG& msg) override;
    void focusEntersImpl(bool backward) override;
    void closeImpl() override;

private:
    void applyHostInfo();
    void dropView();
    // Shows the launcher's own page for a failed load of `failed`.
    void showPanel(int problem, const std::string& failed);
    // Loads the address the panel stands for again.
    void retry();
    void scheduleRetry();
    void cancelRetry();
    void setLoadPending(bool pending);

    static int onDecidePolicy(WebKitWebView* view, void* decision, int type, void* self);
    static void onLoadChanged(WebKitWebView* view, int event, void* self);
    static int onContextMenu(WebKitWebView* view, void* menu, void* event, void* hit, void* self);
    static int onScriptDialog(WebKitWebView* view, void* dialog, void* self);
    static int onButtonPress(WebKitWebView* view, void* event, void* self);
    static int onLoadFailed(WebKitWebView* view, int event, const char* uri, void* error, void* self);
    static int onLoadFailedWithTlsErrors(WebKitWebView* view, const char* uri, void* certificate, unsigned errors,
                                         void* self);
    static void onWebProcessTerminated(WebKitWebView* view, int reason, void* self);
    static int onPermissionRequest(WebKitWebView* view, void* request, void* self);
    static int onDraw(WebKitWebView* view, void* cairo, void* self);
    static void onNetworkChanged(void* monitor, int available, void* self);
    static int onRecover(void* self);
    static int onRetry(void* self);
    static int onLoadingTick(void* self);

public:
    // A web process that ends this many times within this many seconds is
    // not brought back again: its page keeps ending it.
    static constexpr int kMaxDeaths = 3;
    static constexpr int kDeathWindowSeconds = 60;
    // The first automatic retry after a failed load, and the longest wait
    // between two (each wait doubles the one before).
    static constexpr unsigned kFirstRetryMs = 2000;
    static constexpr unsigned kLongestRetryMs = 60000;
    // How long a first page may take before the loading sign shows.
    static constexpr unsigned kLoadingSignMs = 600;

private:

    WebKitSession& m_session;
    WebKitWebView* m_view = nullptr;
    std::unique_ptr<WebKitUserBrowser> m_userBrowser; // while there is a view
    std::unique_ptr<WebKitPageFocus> m_pageFocus;     // while there is a view
    WebKitUserContentManager* m_content = nullptr;
    DWORD m_appliedFlags = ~DWORD(0);
    unsigned m_focusSource = 0; // gives the control's window the focus after a press
    // The address whose load failed while the launcher's own page stands
    // for it; empty while the portal's page shows.
    std::string m_panelFor;
    bool m_panelRetries = false; // the panel's problem may mend itself
    unsigned m_retrySource = 0;
    unsigned m_retryMs = 0;     // the next automatic retry's wait
    unsigned long m_networkHandler = 0;
    std::vector<long long> m_deaths; // when the web process ended, monotonic microseconds
    unsigned m_recoverSource = 0;
    std::string m_recoverUri; // what the view showed when its process ended
    bool m_failedLoadEnding = false; // a failed load's finish is still to come
    bool m_loadPending = false;   // a page's load has started and shows nothing yet
    bool m_shownAnything = false; // a page of the portal's has been committed
    long long m_loadStartedAt = 0;
    unsigned m_loadingSource = 0;
    // Lets a signal handler find out whether the engine outlived the event
    // it raised (the launcher may close its windows from inside one).
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace quarrow
