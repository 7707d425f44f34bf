/*
 * Finds the engine module in the given folder or the executable's, checks that it can be read,
 * loads it, looks up its one exported function and calls it over the screen's backend. Each
 * failure returns null with one readable line in `error`, and only an unreadable file sets
 * `missing`.
 */
#include "host/browser/webkit/WebKitModuleLoader.h"

#include "host/StartupTrace.h"
#include "win32/linux/ExecutableFile.h"

#include <dlfcn.h>
#include <unistd.h>

namespace quarrow {

std::unique_ptr<WebKitModule> WebKitModuleLoader::load(NativeViewHost& views, std::string& error, bool& missing,
                                                       const std::string& directory)
{
    // Reset first, so a reused flag is true only when this call found the file missing.
    missing = false;
    const std::string dir = directory.empty() ? ExecutableFolder() : directory;
    if (dir.empty()) {
        error = "the program's own directory is unknown, so its web engine cannot be found";
        return nullptr;
    }
    const std::string file = dir + "/" + WebKitModule::kFile;
    if (access(file.c_str(), R_OK) != 0) {
        missing = true;
        error = "the web engine " + file + " is missing";
        return nullptr;
    }
    // Never unloaded: WebKit's libraries keep threads and GLib types that
    // outlive any engine.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        error = "the web engine " + file + " cannot be loaded: " + (why ? why : "unknown error");
        return nullptr;
    }
    QUARROW_STARTUP_MARK("engine-loaded");
    // The module's static_assert ties its function's type to Open, which makes this cast match.
    auto open = reinterpret_cast<WebKitModule::Open>(dlsym(handle, WebKitModule::kOpenSymbol));
    if (!open) {
        error = "the web engine " + file + " is not one of this program's";
        return nullptr;
    }
    // The caller owns the module from here; the library itself stays loaded.
    std::unique_ptr<WebKitModule> module(open(views));
    if (!module) error = "the web engine " + file + " could not start";
    return module;
}

} // namespace quarrow
