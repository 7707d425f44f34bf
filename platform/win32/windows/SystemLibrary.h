// Where the Windows build takes the system's libraries from: the system
// folder, never the program's own folder or the current directory.
//
// Windows looks for a DLL that is not one of its KnownDLLs in the
// program's folder first, so a player who starts the launcher from a
// download folder could be made to load someone else's copy of it. The
// program therefore imports only KnownDLLs; every other system library it
// calls (the common controls, GDI+) is loaded here by name from the system
// folder, and its functions are resolved at their first call.
//
// RestrictDllSearchToSystem() is the first thing the entry point does: from
// then on every library that anything in the process loads by name (COM
// servers, the WebBrowser control and what it loads, the common controls'
// themes) comes from the system folder as well.
#pragma once

#include <windows.h>

namespace quarrow {

// Makes the system folder the only place a library loaded by name is
// looked for in this process. Where the system cannot restrict the search
// that far (an old Windows without the call), it at least takes the
// current directory out of the search.
void RestrictDllSearchToSystem();

// The system's library `name` (a bare file name, "gdiplus.dll"), loaded
// from the system folder once and kept for the process's life; null, with
// one line on standard error, when it cannot be loaded.
HMODULE SystemLibrary(const wchar_t* name);

// The function `function` of the system's library `name`, or null (with
// one line on standard error) when the library or the function is missing.
FARPROC SystemFunction(const wchar_t* name, const char* function);

// The same, typed: SystemFunction<decltype(&GdiplusStartup)>(L"gdiplus.dll", "GdiplusStartup").
template <class F>
F SystemFunction(const wchar_t* name, const char* function)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(SystemFunction(name, function)));
}

} // namespace quarrow
