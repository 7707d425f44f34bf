/* The start page's own steps on the start-up timeline (host/StartupTrace.h),
 * in the benchmarks' build only (QUARROW_STARTUP_TRACE): a second after a
 * view's first load has finished, long after its first paint, the page's
 * navigation timing is read and written as marks: "request" (the request
 * for the page left the web process), "first-byte" (its response began),
 * "dom-content-loaded" and "load-end". The page keeps those times on the
 * wall clock; they are moved onto the monotonic clock of the other marks.
 * Otherwise the call is nothing at all.
 *
 * C and C++ alike: the bare web view (bench/bare_webview.c) reads the same.
 */
#pragma once

#include "host/StartupTrace.h"

#ifdef QUARROW_STARTUP_TRACE

#include <webkit2/webkit2.h>

#include <stdlib.h>

static inline void quarrow_page_timing_read(GObject* view, GAsyncResult* result, gpointer data)
{
    (void)data;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, NULL);
    if (!value) return;
    char* text = jsc_value_to_string(value);
    struct timespec wall, mono;
    clock_gettime(CLOCK_REALTIME, &wall);
    clock_gettime(CLOCK_MONOTONIC, &mono);
    const double offset = ((double)wall.tv_sec - (double)mono.tv_sec) * 1000.0 +
                          ((double)wall.tv_nsec - (double)mono.tv_nsec) / 1e6;
    static const char* const names[] = {"request", "first-byte", "dom-content-loaded", "load-end"};
    char* cursor = text;
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
        char* end = NULL;
        const double epoch = strtod(cursor, &end);
        if (end == cursor) break;
        cursor = end;
        quarrow_startup_mark_at(names[i], epoch - offset);
    }
    g_free(text);
    g_object_unref(value);
}

static inline gboolean quarrow_page_timing_ask(gpointer view)
{
    static const char script[] =
        "(function () {"
        "  var n = performance.getEntriesByType('navigation')[0], o = performance.timeOrigin;"
        "  return n ? [o + n.requestStart, o + n.responseStart, o + n.domContentLoadedEventStart,"
        "              o + n.loadEventEnd].join(' ') : '';"
        "})()";
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), script, -1, NULL, NULL, NULL,
                                        quarrow_page_timing_read, NULL);
    g_object_unref(view);
    return G_SOURCE_REMOVE;
}

/* Once per process, at the first finished load. */
static inline void quarrow_page_timing_after_load(WebKitWebView* view)
{
    static gboolean asked = FALSE;
    if (asked) return;
    asked = TRUE;
    g_timeout_add(1000, quarrow_page_timing_ask, g_object_ref(view));
}
#define QUARROW_PAGE_TIMING_AFTER_LOAD(view) quarrow_page_timing_after_load(view)

#else

#define QUARROW_PAGE_TIMING_AFTER_LOAD(view) ((void)0)

#endif
