// Keeps the session's cookies that live only in memory (those without an
// expiry: a portal's login session) in the launcher as well, and gives them
// back to WebKit's network process when it has ended and WebKit has started
// a new one, which would otherwise begin without them. Cookies with an
// expiry are in the cookie store already.
//
// The network process is found among the launcher's children by its name
// once the first cookie has changed, and watched through a pidfd: nothing
// polls.
//
// Ownership: the session owns it and outlives it; it holds a reference to
// the cookie manager and copies of the cookies.
#pragma once

#include <string>
#include <vector>

typedef struct _WebKitCookieManager WebKitCookieManager;
typedef struct _SoupCookie SoupCookie;

namespace quarrow {

class SessionCookies {
public:
    explicit SessionCookies(WebKitCookieManager* manager);
    ~SessionCookies();
    SessionCookies(const SessionCookies&) = delete;
    SessionCookies& operator=(const SessionCookies&) = delete;

private:
    static void onChanged(WebKitCookieManager* manager, void* self);
    static void onCookies(void* manager, void* result, void* self);
    static int onNetworkProcessEnded(int fd, unsigned condition, void* self);
    static int onRestore(void* self);
    static void onRestored(void* manager, void* result, void* self);

    static constexpr unsigned kRestoreDelayMs = 100;
    static constexpr int kRestoreAttempts = 5;
    // Watches the network process that runs now, if it is not watched yet.
    void watchNetworkProcess();
    void forget();

    WebKitCookieManager* m_manager;
    std::vector<SoupCookie*> m_kept;
    int m_pidfd = -1;
    unsigned m_watch = 0;
    bool m_restoring = false;
    unsigned m_retry = 0;
    int m_attempts = 0;
    bool m_failed = false; // a cookie of the current attempt was not taken
    // Lets a reply that arrives after the object has gone find that out.
    struct Alive;
    Alive* m_alive;
};

} // namespace quarrow
