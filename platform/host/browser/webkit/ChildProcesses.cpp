#include "host/browser/webkit/ChildProcesses.h"

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace quarrow {

namespace {

// /proc/<pid>/stat, or nothing when the process has gone meanwhile (read
// directly: a process that vanishes while its file is read makes the read
// fail, which a stream would throw for).
std::string readStat(const char* pid)
{
    const int fd = open((std::string("/proc/") + pid + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buffer[1024];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    close(fd);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

} // namespace

std::vector<ChildProcess> RunningChildren()
{
    std::vector<ChildProcess> children;
    DIR* proc = opendir("/proc");
    if (!proc) return children;
    const pid_t self = getpid();
    while (dirent* d = readdir(proc)) {
        const long pid = std::atol(d->d_name);
        if (pid <= 0) continue;
        const std::string stat = readStat(d->d_name);
        // "pid (name) state ppid ...", where the name may hold anything, so
        // it is what lies between the first '(' and the last ')'.
        const size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 > stat.size()) continue;
        const char state = stat[close + 2];
        const long parent = std::strtol(stat.c_str() + close + 4, nullptr, 10);
        if (parent != self || state == 'Z') continue;
        children.push_back(ChildProcess{static_cast<pid_t>(pid), stat.substr(open + 1, close - open - 1)});
    }
    closedir(proc);
    return children;
}

} // namespace quarrow
