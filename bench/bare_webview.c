/* The smallest WebKitGTK program that shows a page: one GTK window holding
 * one web view of the launcher's panel size, loading the address given as
 * the first argument, at screen position (X, Y) when they are given. It is
 * the baseline for the launcher's memory on a real screen (whatever the
 * launcher holds beyond this is its own) and for the time from exec until
 * the start page is painted.
 *
 *   bare_webview ADDRESS [X Y]
 *
 * It keeps the browser's data between runs as the launcher does (its
 * website data in $XDG_DATA_HOME/bare_webview with cookies in an SQLite
 * store, its cache in $XDG_CACHE_HOME/bare_webview), so that a second start
 * is set against the launcher's second start. In the benchmarks' build
 * (QUARROW_STARTUP_TRACE) it writes the start-up timeline's marks that a
 * bare view has, as the launcher does (host/StartupTrace.h).
 *
 * It prints "loaded" once the page has finished loading, and quits on
 * SIGTERM, on SIGINT, or by itself after a minute so that it never lingers.
 */
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <webkit2/webkit2.h>

#include "host/StartupTrace.h"
#include "host/browser/webkit/PageTimingTrace.h"

/* The launcher's browser panel. */
enum { kViewWidth = 650, kViewHeight = 360, kLifetimeSeconds = 60 };

static gboolean quit(gpointer data)
{
    (void)data;
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

static void load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data)
{
    (void)data;
    static const char* const marks[] = {"load-started", "load-redirected", "load-committed", "load-finished"};
    QUARROW_STARTUP_MARK(marks[event]);
    (void)marks;
    if (event == WEBKIT_LOAD_FINISHED) {
        QUARROW_PAGE_TIMING_AFTER_LOAD(view);
        (void)view;
        puts("loaded");
        fflush(stdout);
    }
}

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 4) {
        fprintf(stderr, "usage: bare_webview ADDRESS [X Y]\n");
        return 2;
    }
    QUARROW_STARTUP_MARK("main");
    gtk_init(&argc, &argv);
    QUARROW_STARTUP_MARK("display-open");

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), kViewWidth, kViewHeight);
    if (argc == 4) gtk_window_move(GTK_WINDOW(window), atoi(argv[2]), atoi(argv[3]));
    char* data = g_build_filename(g_get_user_data_dir(), "bare_webview", NULL);
    char* cache = g_build_filename(g_get_user_cache_dir(), "bare_webview", NULL);
    WebKitWebsiteDataManager* manager = WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(
        WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data, "base-cache-directory", cache, NULL));
    char* cookies = g_build_filename(data, "cookies.sqlite", NULL);
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager), cookies,
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    g_free(cookies);
    g_free(cache);
    g_free(data);
    QUARROW_STARTUP_MARK("web-context");
    GtkWidget* view = webkit_web_view_new_with_context(context);
    QUARROW_STARTUP_MARK("views-made");
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(view, "load-changed", G_CALLBACK(load_changed), NULL);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    g_unix_signal_add(SIGTERM, quit, NULL);
    g_unix_signal_add(SIGINT, quit, NULL);
    g_timeout_add_seconds(kLifetimeSeconds, quit, NULL);

    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_widget_show_all(window);
    gtk_main();
    g_object_unref(context);
    return 0;
}
