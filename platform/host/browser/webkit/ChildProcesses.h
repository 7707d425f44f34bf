// This process's children (and their descendants) that still run, as the
// kernel lists them in /proc/<pid>/stat: the one place the engine reads
// those files. The web session counts WebKit's helper processes by it, and
// the session's cookies find WebKit's network process; a web process in
// WebKit's sandbox is a child of the sandbox's, so a descendant. A zombie
// has ended (GLib reaps WebKit's children) and is not listed.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace quarrow {

struct ChildProcess {
    pid_t pid = 0;
    // The program's name as the kernel keeps it, cut to 15 bytes
    // ("WebKitNetworkPr" for WebKitNetworkProcess).
    std::string name;
};

// The running children, in no particular order; empty when /proc cannot be
// read.
std::vector<ChildProcess> RunningChildren();
// The running children, their running children and so on.
std::vector<ChildProcess> RunningDescendants();

} // namespace quarrow
