#include "host/browser/webkit/WebKitSession.h"

#include "host/browser/webkit/BrowserDataFolders.h"
#include "host/browser/webkit/ChildProcesses.h"
#include "host/browser/webkit/PageTimingTrace.h"
#include "host/browser/webkit/PanelPages.h"
#include "host/browser/webkit/SessionCookies.h"
#include "host/browser/webkit/WebKitEngine.h"
#include "win32/Utf8.h"
#include "win32/linux/ExecutableFile.h"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace quarrow {

namespace {

// The extension folder beside the running executable (beside the current
// folder when the executable cannot be found, where no extension will be
// either, and the session says it is missing).
std::string defaultExtensionDirectory()
{
    const std::string folder = ExecutableFolder();
    return (folder.empty() ? std::string(".") : folder) + "/" + WebKitSession::kExtensionFolder;
}

// How many of this process's children are WebKit's helper processes (web,
// network) that still run.
int runningHelpers()
{
    int running = 0;
    for (const ChildProcess& child : RunningChildren()) running += child.name.rfind("WebKit", 0) == 0;
    return running;
}

// WebKit runs its sandbox with these two programs, at these paths.
constexpr const char* kBubblewrap = "/usr/bin/bwrap";
constexpr const char* kDbusProxy = "/usr/bin/xdg-dbus-proxy";

// The compositor's socket when the program is a Wayland client whose
// WAYLAND_DISPLAY names the socket by an absolute path, which libwayland
// allows; empty otherwise. WebKit gives its sandbox only the socket at
// XDG_RUNTIME_DIR joined with WAYLAND_DISPLAY, which is then no file at all,
// so the web process would not reach the compositor, fall back to X11 and,
// with no X display, abort the whole program; the session gives the sandbox
// this socket at its own path instead.
std::string absoluteWaylandSocket()
{
#ifdef GDK_WINDOWING_WAYLAND
    const char* display = g_getenv("WAYLAND_DISPLAY");
    GdkDisplay* screen = gdk_display_get_default();
    if (display && g_path_is_absolute(display) && screen && GDK_IS_WAYLAND_DISPLAY(screen)) return display;
#endif
    return {};
}

// Empty when WebKit's sandbox can start here; otherwise why not, in a few
// words. WebKit cannot start a web process at all when bubblewrap fails, so
// the session tries it once itself (a few milliseconds) with the namespaces
// WebKit asks for. `waylandSocket` (absoluteWaylandSocket) must be a path
// WebKit lets into the sandbox.
std::string probeSandbox(const std::string& waylandSocket)
{
    if (!waylandSocket.empty()) {
        struct stat st{};
        bool allowed = stat(waylandSocket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
        for (const char* system : {"/sys/", "/proc/", "/dev/"}) {
            allowed = allowed && waylandSocket.rfind(system, 0) != 0;
        }
        if (!allowed) return "the Wayland display's socket " + waylandSocket + " cannot be given to the sandbox";
    }
    for (const char* tool : {kBubblewrap, kDbusProxy}) {
        if (!g_file_test(tool, G_FILE_TEST_IS_EXECUTABLE)) return std::string(tool) + " is not installed";
    }
    // WebKit gives the sandbox the session's buses through sockets of
    // xdg-dbus-proxy's in the runtime folder, whose path must fit a socket's.
    const std::string proxy = std::string(g_get_user_runtime_dir()) + "/webkitgtk/a11y-proxy-XXXXXX";
    if (proxy.size() >= sizeof(sockaddr_un{}.sun_path)) {
        return "the runtime folder's path " + std::string(g_get_user_runtime_dir()) + " is too long for its sockets";
    }
    const char* truth = g_file_test("/usr/bin/true", G_FILE_TEST_IS_EXECUTABLE) ? "/usr/bin/true" : "/bin/true";
    const char* argv[] = {kBubblewrap, "--ro-bind", "/", "/", "--unshare-all", "--die-with-parent", truth, nullptr};
    gchar* errors = nullptr;
    gint status = 0;
    GError* error = nullptr;
    if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr,
                      static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_CLOEXEC_PIPES), nullptr, nullptr,
                      nullptr, &errors, &status, &error)) {
        std::string why = error->message;
        g_error_free(error);
        return why;
    }
    std::string why;
    if (!g_spawn_check_wait_status(status, nullptr)) {
        // bubblewrap says why in its first line ("bwrap: ...").
        why = errors && *errors ? std::string(errors, strcspn(errors, "\n")) : "bubblewrap failed";
    }
    g_free(errors);
    return why;
}

// Whether `folder` is a folder of this user's alone (not a link), made if
// it is not there.
bool ownFolder(const std::string& folder)
{
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) return false;
    struct stat st{};
    return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 077) == 0;
}

// The folder for the channel's socket that sandboxed web processes are
// given: the user's runtime folder, or one of the user's own in /tmp when
// that path is too long for a socket. Sockets that launchers which no
// longer run left there are removed. Empty, with `problem` set, when there
// is none.
std::string channelFolder(std::string& problem)
{
    // "/quarrow-<pid>-<16 hex digits>" after the folder.
    constexpr size_t kNameLength = 40;
    const std::string candidates[] = {std::string(g_get_user_runtime_dir()) + "/quarrow",
                                      "/tmp/quarrow-" + std::to_string(geteuid())};
    for (const std::string& folder : candidates) {
        if (folder.size() + kNameLength >= sizeof(sockaddr_un{}.sun_path) || !ownFolder(folder)) continue;
        if (DIR* dir = opendir(folder.c_str())) {
            while (dirent* d = readdir(dir)) {
                const long pid = std::strncmp(d->d_name, "quarrow-", 8) == 0 ? std::atol(d->d_name + 8) : 0;
                if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
                    unlinkat(dirfd(dir), d->d_name, 0);
                }
            }
            closedir(dir);
        }
        return folder;
    }
    problem = "no folder of the user's own for the channel to the sandbox";
    return {};
}

} // namespace

WebKitSession::WebKitSession(NativeViewHost& views, const std::string& extensionDirectory)
    : m_views(views), m_waylandSocket(absoluteWaylandSocket()), m_sandboxProblem(probeSandbox(m_waylandSocket)),
      m_channelFolder(m_sandboxProblem.empty() ? channelFolder(m_sandboxProblem) : std::string()),
      m_server(*this, m_channelFolder),
      m_extensionDirectory(extensionDirectory.empty() ? defaultExtensionDirectory() : extensionDirectory)
{
    QUARROW_STARTUP_MARK("sandbox-checked");
    // Whoever runs the session says what becomes of a problem (the
    // program tells the user and ends); nothing is written here.
    const std::string extension = extensionPath();
    if (!g_file_test(extension.c_str(), G_FILE_TEST_IS_REGULAR)) {
        m_extensionProblem = ExtensionProblem::Missing;
        m_extensionProblemText = "the web-process extension " + extension + " is missing";
    }
    makeContext();

    // Pages are drawn without hardware acceleration (no GL context in the
    // web process): a login page has nothing to composite on a GPU, and
    // Mesa's GL in the web process costs about 77 MiB of its peak memory
    // here (docs/BENCHMARKS.md, "Where the time and memory go", has the
    // figures). The other settings that were measured for a login page
    // (the cache model, media and WebGL off, no page cache, memory
    // pressure limits) changed nothing measurable, and keep WebKit's
    // defaults.
    m_settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(m_settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // A page's fullscreen would tear the view off the launcher's windows.
    webkit_settings_set_enable_fullscreen(m_settings, FALSE);
    webkit_settings_set_javascript_can_access_clipboard(m_settings, FALSE);
    g_signal_connect(m_context, "initialize-web-extensions",
                     G_CALLBACK(+[](WebKitWebContext* context, gpointer data) {
                         auto* self = static_cast<WebKitSession*>(data);
                         webkit_web_context_set_web_extensions_directory(context, self->m_extensionDirectory.c_str());
                         webkit_web_context_set_web_extensions_initialization_user_data(
                             context, g_variant_new("(ss)", self->m_server.address().c_str(),
                                                    self->m_server.token().c_str()));
                     }),
                     this);
    QUARROW_STARTUP_MARK("web-context");
}

void WebKitSession::makeContext()
{
    // The browser's data between runs, as the player's own browser keeps
    // its own; in memory when its folders cannot take it.
    const BrowserDataFolders folders = BrowserDataFolders::forUser();
    WebKitWebsiteDataManager* manager;
    if (folders.problem.empty()) {
        manager = WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory",
                                                           folders.data.c_str(), "base-cache-directory",
                                                           folders.cache.c_str(), nullptr));
        m_dataFolder = folders.data;
    } else {
        std::fprintf(stderr, "quarrow: the browser's data is kept in memory only: %s\n", folders.problem.c_str());
        std::fflush(stderr);
        manager = webkit_website_data_manager_new_ephemeral();
    }
    // WebKit eases a web process's caches from a third of the limit and
    // ends the process at the limit itself, measured every second.
    WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(memory, kWebProcessMemoryLimitMiB);
    webkit_memory_pressure_settings_set_kill_threshold(memory, 1.0);
    webkit_memory_pressure_settings_set_poll_interval(memory, 1.0);
    m_context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager,
                                                "memory-pressure-settings", memory, nullptr));
    webkit_memory_pressure_settings_free(memory);
    if (!m_dataFolder.empty()) {
        // SQLite's locks let two launchers at once share the store.
        const std::string cookies = m_dataFolder + "/" + BrowserDataFolders::kCookieFile;
        webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager),
                                                     cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    }
    // A login session's cookies outlive the network process that holds them.
    m_sessionCookies = std::make_unique<SessionCookies>(webkit_website_data_manager_get_cookie_manager(manager));
    g_object_unref(manager);

    if (m_sandboxProblem.empty()) {
        webkit_web_context_set_sandbox_enabled(m_context, TRUE);
        // The channel's socket, and the extension (which WebKit would not
        // find in the sandbox when it lies outside the system's folders).
        webkit_web_context_add_path_to_sandbox(m_context, m_channelFolder.c_str(), TRUE);
        // (WebKit takes only folders that are there.)
        if (g_file_test(m_extensionDirectory.c_str(), G_FILE_TEST_IS_DIR)) {
            webkit_web_context_add_path_to_sandbox(m_context, m_extensionDirectory.c_str(), TRUE);
        }
        // The compositor's socket, where WebKit would not look for it.
        if (!m_waylandSocket.empty()) webkit_web_context_add_path_to_sandbox(m_context, m_waylandSocket.c_str(), FALSE);
    } else {
        std::fprintf(stderr, "quarrow: the web pages run without a sandbox: %s\n", m_sandboxProblem.c_str());
        std::fflush(stderr);
    }

    // The launcher's own pages, which no web page can load or link to.
    webkit_web_context_register_uri_scheme(m_context, PanelPages::kScheme,
                                           reinterpret_cast<WebKitURISchemeRequestCallback>(servePanelPage), this,
                                           nullptr);
    webkit_security_manager_register_uri_scheme_as_local(webkit_web_context_get_security_manager(m_context),
                                                         PanelPages::kScheme);
}

void WebKitSession::servePanelPage(void* data, void*)
{
    auto* request = static_cast<WebKitURISchemeRequest*>(data);
    const std::string html = PanelPages::html(webkit_uri_scheme_request_get_uri(request));
    GBytes* bytes = g_bytes_new(html.data(), html.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(html.size()), "text/html");
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

WebKitSession::~WebKitSession()
{
    // Engines outliving the session are a programming error; their views
    // go now all the same, so that no web process outlives the context.
    for (WebKitEngine* engine : std::vector<WebKitEngine*>(m_engines)) engine->close();
    if (m_retireSource) g_source_remove(m_retireSource);
    if (m_unreachableSource) g_source_remove(m_unreachableSource);
    destroyRetired(this);
    g_signal_handlers_disconnect_by_data(m_context, this);
    g_object_unref(m_settings);
    m_sessionCookies.reset();
    // The last reference: the context ends its web and network processes.
    g_object_unref(m_context);
    // They end once the context has let go of them and WebKit has told
    // them so from the main loop; the program waits for that (a second at
    // most) so that none of them outlives it, even for a moment. WebKitGTK
    // 2.50's network process of the program stays until the program itself
    // has gone, and then ends on its own: a longer wait would only keep the
    // user's exit (the windows long gone) waiting for nothing.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (runningHelpers() > 0 && std::chrono::steady_clock::now() < deadline) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

BrowserEngineFactory WebKitSession::engineFactory()
{
    return [this](BrowserEngineHost& host) -> std::unique_ptr<BrowserEngine> {
        return std::make_unique<WebKitEngine>(host, *this);
    };
}

void WebKitSession::add(WebKitEngine& engine)
{
    m_engines.push_back(&engine);
    if (engine.view()) g_signal_connect(engine.view(), "load-changed", G_CALLBACK(onViewLoadChanged), this);
}

std::string WebKitSession::extensionPath() const { return m_extensionDirectory + "/" + kExtensionFile; }

void WebKitSession::whenExtensionUnreachable(std::function<void()> handler) { m_unreachableHandler = std::move(handler); }

void WebKitSession::onViewLoadChanged([[maybe_unused]] void* view, int event, void* data)
{
    // A web process loads its extension when it starts, and the extension
    // has reached the launcher (its hello answered) before the process does
    // anything else; so once a page has been committed in one, at least one
    // extension has reached the launcher, unless it could not be loaded.
    auto* self = static_cast<WebKitSession*>(data);
#ifdef QUARROW_STARTUP_TRACE
    static const char* const kLoadMarks[] = {"load-started", "load-redirected", "load-committed", "load-finished"};
    QUARROW_STARTUP_MARK(kLoadMarks[event]);
    if (event == WEBKIT_LOAD_FINISHED) QUARROW_PAGE_TIMING_AFTER_LOAD(static_cast<WebKitWebView*>(view));
#endif
    if (event != WEBKIT_LOAD_COMMITTED || self->m_server.authenticatedConnections() > 0) return;
    if (self->m_extensionProblem != ExtensionProblem::None) return;
    self->m_extensionProblem = ExtensionProblem::Unreachable;
    self->m_extensionProblemText =
        self->m_server.listening()
            ? "the web-process extension " + self->extensionPath() + " did not reach the launcher (the web process could not load it)"
            : "the launcher's channel to the web-process extension could not be opened: " + self->m_server.error();
    if (self->m_unreachableHandler && !self->m_unreachableSource) {
        self->m_unreachableSource = g_idle_add(reinterpret_cast<GSourceFunc>(runUnreachableHandler), self);
    }
}

int WebKitSession::runUnreachableHandler(void* data)
{
    auto* self = static_cast<WebKitSession*>(data);
    self->m_unreachableSource = 0;
    if (self->m_unreachableHandler) self->m_unreachableHandler();
    return G_SOURCE_REMOVE;
}

void WebKitSession::remove(WebKitEngine& engine)
{
    // A view on its way out (its web process ending with it) says nothing
    // more about the extension.
    if (engine.view()) g_signal_handlers_disconnect_by_func(engine.view(), reinterpret_cast<void*>(onViewLoadChanged), this);
    m_engines.erase(std::remove(m_engines.begin(), m_engines.end(), &engine), m_engines.end());
}

void WebKitSession::retire(GtkWidget* view)
{
    m_retired.push_back(view);
    if (!m_retireSource) m_retireSource = g_idle_add(reinterpret_cast<GSourceFunc>(destroyRetired), this);
}

int WebKitSession::destroyRetired(void* data)
{
    auto* self = static_cast<WebKitSession*>(data);
    self->m_retireSource = 0;
    std::vector<GtkWidget*> views;
    views.swap(self->m_retired);
    for (GtkWidget* view : views) {
        // Its web process ends now, whatever its page is doing (a page busy
        // in a loop would not hear that the view has gone for seconds).
        webkit_web_view_terminate_web_process(WEBKIT_WEB_VIEW(view));
        gtk_widget_destroy(view);
        g_object_unref(view);
    }
    return G_SOURCE_REMOVE;
}

WebKitEngine* WebKitSession::engineOf(uint64_t page) const
{
    for (WebKitEngine* engine : m_engines) {
        if (engine->page() == page) return engine;
    }
    return nullptr;
}

ExtensionMessage WebKitSession::answer(const ExtensionMessage& request)
{
    using Kind = ExtensionMessage::Kind;
    ExtensionMessage reply;
    reply.kind = Kind::Ack;
    // A page whose engine has closed (its web process still finishing what
    // it was doing) gets answers that change nothing.
    WebKitEngine* engine = engineOf(request.page);
    // The launcher's own pages are none of the portal's: nothing of theirs
    // is an event, and they have no external object.
    if (PanelPages::isPanelUri(request.first.c_str()) && request.kind != Kind::GetProperty) engine = nullptr;
    switch (request.kind) {
    case Kind::BeforeNavigate:
        if (engine) engine->frameNavigating(Utf8ToUtf16(request.first), Utf8ToUtf16(request.second));
        break;
    case Kind::ScriptStart:
        if (engine) engine->frameScriptsStarting();
        break;
    case Kind::DocumentComplete:
        if (engine) engine->frameLoaded(Utf8ToUtf16(request.first), Utf8ToUtf16(request.second));
        break;
    case Kind::GetProperty: {
        reply.kind = Kind::Unknown;
        if (!engine) break;
        const WebKitEngine::ExternalValue value = engine->externalProperty(Utf8ToUtf16(request.first));
        if (value.text) {
            reply.kind = Kind::Value;
            reply.first = Utf16ToUtf8(*value.text);
        } else if (value.known) {
            reply.kind = Kind::Undefined;
        }
        break;
    }
    default:
        break;
    }
    return reply;
}

} // namespace quarrow
