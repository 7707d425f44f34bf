// The WebKitGTK 4.1 browser engine: a WebKitWebView over the client area
// of its WebBrowser control's window, kept there by the screen
// (host/browser/NativeViewHost.h, which the session holds).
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
//     view gets the real key event, named by the token the key carries,
//     when the control hands it over; a click
//     into the page gives the control's window the window system's focus;
//   - Tab out of the page at its last (first) element and into it from the
//     dialog (host/browser/webkit/WebKitPageFocus.h); the view holds the
//     GTK focus of its window only while the control's window has the
//     window system's focus, so that the page hears blur when the focus
//     moves to the dialog's buttons, and focus when it comes back;
//   - Silent: TRUE suppresses WebKit's script dialogs (alerts dismissed,
//     confirms answered no, leave-page questions answered yes);
//   - survival and failed loads as the page supervisor says
//     (host/browser/PageSupervisor.h, on GLib's clock and network monitor):
//     the engine tells it of loads, of WebKit's errors as the launcher's
//     problems, of the web process's end (a new one's extension reaches
//     the launcher again), of F5 and the launcher's page's retry button,
//     and shows what it says: the launcher's own pages
//     (host/browser/webkit/PanelPages.h), an address loaded again, the
//     loading sign drawn over the view; location() stays the address that
//     failed while the launcher's page stands for it;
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
#include "host/browser/SupervisedPage.h"

#include <memory>
#include <optional>
#include <string>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace quarrow {

class GLibNetworkState;
class GLibPageClock;
class PageSupervisor;
class WebKitPageFocus;
class WebKitSession;
class WebKitUserBrowser;

class WebKitEngine final : public BrowserEngine, private SupervisedPage {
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
    void keyImpl(const MSG& msg, LPARAM nativeKey) override;
    void focusEntersImpl(bool backward, LPARAM nativeKey) override;
    void focusChangedImpl(bool focused) override;
    void closeImpl() override;

private:
    void applyHostInfo();
    void dropView();

    // What the page supervisor says.
    void loadAddress(const std::string& address) override;
    void reloadPage() override;
    void showPanelPage(PageProblem problem) override;
    void redrawLoadingSign() override;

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

    WebKitSession& m_session;
    WebKitWebView* m_view = nullptr;
    std::unique_ptr<WebKitUserBrowser> m_userBrowser; // while there is a view
    std::unique_ptr<WebKitPageFocus> m_pageFocus;     // while there is a view
    WebKitUserContentManager* m_content = nullptr;
    DWORD m_appliedFlags = ~DWORD(0);
    unsigned m_focusSource = 0; // gives the control's window the focus after a press
    // The native key event of the last key that went down in the view, and
    // of the Tab that last entered the page (which the page may need to
    // find an element in a frame of another origin).
    LPARAM m_lastKeyDown = 0;
    LPARAM m_enteringTab = 0;
    // The platform's policy around the page, on GLib's clock and network
    // monitor; while there is a view.
    std::unique_ptr<GLibPageClock> m_clock;
    std::unique_ptr<GLibNetworkState> m_network;
    std::unique_ptr<PageSupervisor> m_supervisor;
    // Lets a signal handler find out whether the engine outlived the event
    // it raised (the launcher may close its windows from inside one).
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace quarrow
