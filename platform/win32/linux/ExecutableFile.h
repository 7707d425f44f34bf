// Where the running program is, as the kernel says (/proc/self/exe): the
// one place the layer and the engine find what lies beside the program
// (GetModuleFileNameW's answer, the programs CreateProcessA runs by a bare
// name, the web engine's module and its web-process extension). Read each
// time it is asked, so that nothing is kept from before a test moves files.
#pragma once

#include <string>

namespace quarrow {

// The running executable's full path, as bytes; empty when it cannot be read.
std::string ExecutablePath();
// The folder that holds it ("/" for a program in the root folder); empty
// when the path cannot be read.
std::string ExecutableFolder();

} // namespace quarrow
