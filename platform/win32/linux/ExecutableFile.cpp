#include "win32/linux/ExecutableFile.h"

#include <unistd.h>

#include <vector>

namespace quarrow {

std::string ExecutablePath()
{
    // The kernel neither says how long the path is nor ends it with a
    // zero: a buffer the answer fills entirely may have cut it.
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length <= 0) return {};
        if (static_cast<size_t>(length) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}

std::string ExecutableFolder()
{
    const std::string path = ExecutablePath();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return path.substr(0, slash == 0 ? 1 : slash);
}

} // namespace quarrow
