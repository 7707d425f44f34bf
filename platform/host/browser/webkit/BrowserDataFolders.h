// Where the launcher's browser keeps what a browser keeps between runs: its
// website data (cookies, local storage, HSTS) in $XDG_DATA_HOME/quarrow and
// its cache in $XDG_CACHE_HOME/quarrow. These are the browser's data, kept
// the way the player's own browser keeps them, and not files of the
// program's: the program reads none of them, and the launcher works the same
// without them.
//
// A folder that cannot be made or written, or a cookie store that is not a
// database, never stops the launcher: the session then keeps everything in
// memory, and problem() says why in one line.
#pragma once

#include <string>

namespace quarrow {

struct BrowserDataFolders {
    std::string data;    // empty when the data is kept in memory
    std::string cache;
    std::string problem; // why it is kept in memory, one line without a newline

    // The cookie store's file in the data folder.
    static constexpr const char* kCookieFile = "cookies.sqlite";

    // The folders of the user whose environment the program runs in, made
    // (for the user alone) when they are not there yet.
    static BrowserDataFolders forUser();
    // The same for two given folders (absolute paths).
    static BrowserDataFolders at(const std::string& data, const std::string& cache);
};

} // namespace quarrow
