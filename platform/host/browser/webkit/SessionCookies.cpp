#include "host/browser/webkit/SessionCookies.h"

#include "host/browser/webkit/ChildProcesses.h"

#include <webkit2/webkit2.h>
#include <glib-unix.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

namespace quarrow {

// Shared with the replies in flight: the last one to let go frees it.
struct SessionCookies::Alive {
    SessionCookies* owner;
    int refs;
};

namespace {

// The launcher's child that runs WebKit's network process (its name, as the
// kernel keeps it, cut to 15 bytes), or 0.
pid_t networkProcess()
{
    for (const ChildProcess& child : RunningChildren()) {
        if (child.name == "WebKitNetworkPr") return child.pid;
    }
    return 0;
}

bool isSessionCookie(SoupCookie* cookie) { return soup_cookie_get_expires(cookie) == nullptr; }

} // namespace

SessionCookies::SessionCookies(WebKitCookieManager* manager)
    : m_manager(WEBKIT_COOKIE_MANAGER(g_object_ref(manager))), m_alive(new Alive{this, 1})
{
    g_signal_connect(m_manager, "changed", G_CALLBACK(onChanged), this);
}

SessionCookies::~SessionCookies()
{
    g_signal_handlers_disconnect_by_data(m_manager, this);
    if (m_watch) g_source_remove(m_watch);
    if (m_retry) g_source_remove(m_retry);
    if (m_pidfd >= 0) close(m_pidfd);
    forget();
    m_alive->owner = nullptr;
    if (--m_alive->refs == 0) delete m_alive;
    g_object_unref(m_manager);
}

void SessionCookies::forget()
{
    for (SoupCookie* cookie : m_kept) soup_cookie_free(cookie);
    m_kept.clear();
}

void SessionCookies::onChanged(WebKitCookieManager* manager, void* self)
{
    auto* me = static_cast<SessionCookies*>(self);
    // The cookies being given back change the store too: nothing to learn.
    if (me->m_restoring) return;
    ++me->m_alive->refs;
    webkit_cookie_manager_get_all_cookies(manager, nullptr, reinterpret_cast<GAsyncReadyCallback>(onCookies),
                                          me->m_alive);
}

void SessionCookies::onCookies(void* manager, void* result, void* data)
{
    auto* alive = static_cast<Alive*>(data);
    GList* cookies = webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(manager),
                                                                  G_ASYNC_RESULT(result), nullptr);
    SessionCookies* me = alive->owner;
    if (--alive->refs == 0) delete alive;
    if (me && !me->m_restoring) {
        // A failed read (the process ending meanwhile) keeps what was kept.
        if (cookies) {
            me->forget();
            for (GList* c = cookies; c; c = c->next) {
                auto* cookie = static_cast<SoupCookie*>(c->data);
                if (isSessionCookie(cookie)) me->m_kept.push_back(soup_cookie_copy(cookie));
            }
        }
        me->watchNetworkProcess();
    }
    g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
}

void SessionCookies::watchNetworkProcess()
{
    if (m_watch) return;
    const pid_t pid = networkProcess();
    if (pid <= 0) return;
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return;
    m_pidfd = fd;
    m_watch = g_unix_fd_add(fd, G_IO_IN, reinterpret_cast<GUnixFDSourceFunc>(onNetworkProcessEnded), this);
}

int SessionCookies::onNetworkProcessEnded(int fd, unsigned, void* self)
{
    auto* me = static_cast<SessionCookies*>(self);
    me->m_watch = 0;
    close(fd);
    me->m_pidfd = -1;
    if (me->m_kept.empty()) return G_SOURCE_REMOVE;
    // WebKit hears of the end from its connection, a moment after the
    // kernel says so; cookies given before that would go to the old one.
    me->m_restoring = true;
    me->m_attempts = 0;
    me->m_retry = g_timeout_add(kRestoreDelayMs, reinterpret_cast<GSourceFunc>(onRestore), me);
    return G_SOURCE_REMOVE;
}

int SessionCookies::onRestore(void* self)
{
    auto* me = static_cast<SessionCookies*>(self);
    me->m_retry = 0;
    ++me->m_attempts;
    me->m_failed = false;
    // Asking for them starts the new process; the last answer watches it.
    for (SoupCookie* cookie : me->m_kept) {
        ++me->m_alive->refs;
        webkit_cookie_manager_add_cookie(me->m_manager, cookie, nullptr,
                                         reinterpret_cast<GAsyncReadyCallback>(onRestored), me->m_alive);
    }
    return G_SOURCE_REMOVE;
}

void SessionCookies::onRestored(void* manager, void* result, void* data)
{
    auto* alive = static_cast<Alive*>(data);
    GError* error = nullptr;
    const bool added =
        webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(manager), G_ASYNC_RESULT(result), &error);
    if (error) g_error_free(error);
    SessionCookies* me = alive->owner;
    const bool last = --alive->refs == 1;
    if (alive->refs == 0) delete alive;
    if (!me) return;
    me->m_failed = me->m_failed || !added;
    if (!last) return;
    if (me->m_failed && me->m_attempts < kRestoreAttempts) {
        me->m_retry = g_timeout_add(kRestoreDelayMs, reinterpret_cast<GSourceFunc>(onRestore), me);
        return;
    }
    me->m_restoring = false;
    std::fprintf(stderr, "quarrow: the browser's network process ended; its session cookies were %s\n",
                 me->m_failed ? "lost" : "given back");
    std::fflush(stderr);
    me->watchNetworkProcess();
}

} // namespace quarrow
