#include "host/browser/webkit/BrowserDataFolders.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace quarrow {

namespace {

// Empty when `folder` is there (made if need be) and the user can write in
// it; otherwise why not.
std::string usable(const std::string& folder)
{
    if (!g_path_is_absolute(folder.c_str())) return folder + " is not an absolute path";
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) return "cannot make " + folder + ": " + std::strerror(errno);
    std::string probe = folder + "/.quarrow-XXXXXX";
    const int fd = g_mkstemp_full(probe.data(), O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return "cannot write in " + folder + ": " + std::strerror(errno);
    close(fd);
    g_unlink(probe.c_str());
    return {};
}

// Empty when the cookie store is a database or not there yet.
std::string cookieStoreProblem(const std::string& file)
{
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? std::string() : "cannot read " + file + ": " + std::strerror(errno);
    char header[16] = {};
    const ssize_t n = read(fd, header, sizeof header);
    close(fd);
    // An empty file is what a store that was never written looks like.
    if (n == 0) return {};
    static const char kSqlite[16] = "SQLite format 3";
    if (n != static_cast<ssize_t>(sizeof header) || std::memcmp(header, kSqlite, sizeof header) != 0) {
        return file + " is not a cookie database";
    }
    return {};
}

} // namespace

BrowserDataFolders BrowserDataFolders::forUser()
{
    return at(std::string(g_get_user_data_dir()) + "/quarrow", std::string(g_get_user_cache_dir()) + "/quarrow");
}

BrowserDataFolders BrowserDataFolders::at(const std::string& data, const std::string& cache)
{
    BrowserDataFolders folders;
    std::string problem = usable(data);
    if (problem.empty()) problem = usable(cache);
    if (problem.empty()) problem = cookieStoreProblem(data + "/" + kCookieFile);
    if (!problem.empty()) {
        folders.problem = problem;
        return folders;
    }
    folders.data = data;
    folders.cache = cache;
    return folders;
}

} // namespace quarrow
