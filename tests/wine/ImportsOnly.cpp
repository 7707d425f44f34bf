// A program that imports the same system libraries as the launcher and
// does nothing: what Wine loads while it starts this program is what Wine
// itself loads before any code of a program with those imports runs
// (launcher_test.py, case "planted"). The test compares its import table
// with the launcher's.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <shellapi.h>

#include <cstdlib>

namespace {

// One function of each library, kept so that the linker keeps the import.
void* volatile kept[] = {
    reinterpret_cast<void*>(&::GetStockObject),    // gdi32
    reinterpret_cast<void*>(&::GetModuleHandleW),  // kernel32
    reinterpret_cast<void*>(&std::getenv),         // msvcrt
    reinterpret_cast<void*>(&::CoInitialize),      // ole32
    reinterpret_cast<void*>(&::SysAllocString),    // oleaut32
    reinterpret_cast<void*>(&::ShellExecuteW),     // shell32
    reinterpret_cast<void*>(&::GetDesktopWindow),  // user32
};

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) { return kept[0] ? 0 : 1; }
