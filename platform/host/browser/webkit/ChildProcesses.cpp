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

// A running process with its parent.
struct Listed {
    ChildProcess process;
    pid_t parent;
};

// Every running process that can be read, zombies left out.
std::vector<Listed> runningProcesses()
{
    std::vector<Listed> listed;
    DIR* proc = opendir("/proc");
    if (!proc) return listed;
    while (dirent* d = readdir(proc)) {
        const long pid = std::atol(d->d_name);
        if (pid <= 0) continue;
        const std::string stat = readStat(d->d_name);
        // "pid (name) state ppid ...", where the name may hold anything, so
        // it is what lies between the first '(' and the last ')'.
        const size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 > stat.size()) continue;
        if (stat[close + 2] == 'Z') continue;
        const long parent = std::strtol(stat.c_str() + close + 4, nullptr, 10);
        listed.push_back(Listed{ChildProcess{static_cast<pid_t>(pid), stat.substr(open + 1, close - open - 1)},
                                static_cast<pid_t>(parent)});
    }
    closedir(proc);
    return listed;
}

} // namespace

std::vector<ChildProcess> RunningChildren()
{
    std::vector<ChildProcess> children;
    const pid_t self = getpid();
    for (const Listed& l : runningProcesses()) {
        if (l.parent == self) children.push_back(l.process);
    }
    return children;
}

std::vector<ChildProcess> RunningDescendants()
{
    const std::vector<Listed> all = runningProcesses();
    std::vector<pid_t> parents{getpid()};
    std::vector<ChildProcess> found;
    // Each round finds the children of the last round's processes.
    for (size_t from = 0; from < parents.size(); ++from) {
        for (const Listed& l : all) {
            if (l.parent != parents[from]) continue;
            found.push_back(l.process);
            parents.push_back(l.process.pid);
        }
    }
    return found;
}

} // namespace quarrow
