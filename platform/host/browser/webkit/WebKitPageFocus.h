// Tab between a WebKit page and the dialog around it. A script of the
// engine's own, in a script world that the page's scripts cannot see or
// change, watches Tab and Shift+Tab in the top document: at the page's last
// (first) focusable element it keeps the key from WebKit, takes the focus
// off the element and tells the engine that the focus leaves the page. It
// also catches WebKit moving the focus out of the document by itself (its
// own order can end before the script's), leaving nothing focused. The
// script runs in the page's frames too, where Tab is WebKit's: a frame
// that loses the focus to a Tab says so, and the engine asks the top
// document whether the focus is still anywhere in the page. Going the other
// way, enter() focuses the page's first (or last) focusable element, inside
// the frames of the page's own origin; where that element lies in a frame
// of another origin, WebKit gets the Tab that entered the page and finds
// it.
//
// Ownership: the engine owns this object while it has a view; the object
// adds its script and its message handler to the engine's user content
// manager and takes both out again when it goes.
#pragma once

#include <functional>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitUserScript WebKitUserScript;

namespace quarrow {

class WebKitPageFocus {
public:
    // `leaves` runs (from the GLib main loop) with true for Shift+Tab;
    // `tab` hands the view the Tab (or Shift+Tab) that entered the page.
    WebKitPageFocus(WebKitWebView* view, WebKitUserContentManager* content, std::function<void(bool)> leaves,
                    std::function<void()> tab);
    ~WebKitPageFocus();
    WebKitPageFocus(const WebKitPageFocus&) = delete;
    WebKitPageFocus& operator=(const WebKitPageFocus&) = delete;

    // Gives the view the keyboard and focuses the page's first (or last)
    // focusable element.
    void enter(bool backward);
    // A key of the user's has reached the page.
    void keyDelivered() { m_tabbed = false; }

private:
    static void onMessage(WebKitUserContentManager* content, void* result, void* self);

    WebKitWebView* m_view;
    WebKitUserContentManager* m_content;
    WebKitUserScript* m_script = nullptr;
    std::function<void(bool)> m_leaves;
    std::function<void()> m_tab;
    bool m_tabbed = false; // the entering Tab went to the view since the last key
};

} // namespace quarrow
