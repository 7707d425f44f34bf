// The Windows build's loader of system libraries (win32/windows/SystemLibrary.h).
#include "win32/windows/SystemLibrary.h"

#include <cstdio>
#include <cwchar>

namespace quarrow {

namespace {

// The loader's flags, named here because an older SDK may lack them.
constexpr DWORD kSearchSystem32 = 0x00000800;      // LOAD_LIBRARY_SEARCH_SYSTEM32
constexpr DWORD kWithAlteredSearchPath = 0x00000008; // LOAD_WITH_ALTERED_SEARCH_PATH

using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);

// Looked up rather than imported: a Windows without the call must still
// start the program.
SetDefaultDllDirectoriesFunction KernelSetDefaultDllDirectories()
{
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    if (!kernel) return nullptr;
    return reinterpret_cast<SetDefaultDllDirectoriesFunction>(
        reinterpret_cast<void (*)()>(::GetProcAddress(kernel, "SetDefaultDllDirectories")));
}

HMODULE LoadFromSystemFolder(const wchar_t* name)
{
    HMODULE module = ::LoadLibraryExW(name, nullptr, kSearchSystem32);
    if (module || ::GetLastError() != ERROR_INVALID_PARAMETER) return module;
    // A Windows that does not know the flag: the full path in the system
    // folder, whose own imports are then looked for there first.
    wchar_t path[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0 || length + 1 + std::wcslen(name) >= MAX_PATH) return nullptr;
    path[length] = L'\\';
    std::wcscpy(path + length + 1, name);
    return ::LoadLibraryExW(path, nullptr, kWithAlteredSearchPath);
}

} // namespace

void RestrictDllSearchToSystem()
{
    bool restricted = false;
    if (SetDefaultDllDirectoriesFunction restrict = KernelSetDefaultDllDirectories()) {
        restricted = restrict(kSearchSystem32) != FALSE;
    }
    // Without it the current directory at least leaves the search.
    if (!restricted) ::SetDllDirectoryW(L"");
    // The libraries that the system's own libraries load on demand (GDI+
    // its imaging component, the common controls and themes the image
    // blend) are loaded from the system folder now, so that a later load by
    // name finds them loaded already, wherever its loader would have looked:
    // a Windows without SetDefaultDllDirectories, and Wine, whose
    // delay-loading does not keep to the default directories.
    static const wchar_t* const kLoadedOnDemand[] = {L"msimg32.dll", L"windowscodecs.dll"};
    for (const wchar_t* name : kLoadedOnDemand) SystemLibrary(name);
}

HMODULE SystemLibrary(const wchar_t* name)
{
    // One library per name for the process's life; the layer asks for a
    // handful of names, so a small table is all it needs.
    struct Loaded {
        const wchar_t* name;
        HMODULE module;
    };
    static Loaded loaded[8] = {};
    for (Loaded& entry : loaded) {
        if (entry.name && std::wcscmp(entry.name, name) == 0) return entry.module;
    }
    HMODULE module = LoadFromSystemFolder(name);
    if (!module) {
        std::fprintf(stderr, "quarrow: %ls cannot be loaded from the system folder (error %lu)\n", name,
                     static_cast<unsigned long>(::GetLastError()));
        std::fflush(stderr);
    }
    for (Loaded& entry : loaded) {
        if (!entry.name) {
            entry = Loaded{name, module};
            break;
        }
    }
    return module;
}

FARPROC SystemFunction(const wchar_t* name, const char* function)
{
    HMODULE module = SystemLibrary(name);
    if (!module) return nullptr;
    FARPROC address = ::GetProcAddress(module, function);
    if (!address) {
        std::fprintf(stderr, "quarrow: %ls has no function %s\n", name, function);
        std::fflush(stderr);
    }
    return address;
}

} // namespace quarrow
