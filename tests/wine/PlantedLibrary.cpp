// A library that stands for someone else's code planted beside a program
// under the name of a system library (msimg32.dll, comctl32.dll, ...). It
// does nothing but say that it was loaded: when the system maps it, it
// appends one line to "<its own path>.loaded", beside itself:
//
//   <static|dynamic> <its own path> <the process's executable>
//
// "static" when it was loaded while the process started (the system
// resolving import tables before any code of the program ran), "dynamic"
// when something in the running process loaded it; the system says which
// through DllMain's third argument (non-null for the first). It imports
// nothing beyond kernel32, so that it loads wherever it lands.
#include <windows.h>

namespace {

void AppendUtf8(HANDLE file, const wchar_t* text)
{
    char bytes[3 * MAX_PATH];
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, sizeof(bytes), nullptr, nullptr);
    if (length <= 1) return;
    DWORD written = 0;
    ::WriteFile(file, bytes, static_cast<DWORD>(length - 1), &written, nullptr);
}

void Record(HINSTANCE self, bool atStart)
{
    wchar_t own[MAX_PATH];
    wchar_t program[MAX_PATH];
    const DWORD ownLength = ::GetModuleFileNameW(self, own, MAX_PATH);
    if (ownLength == 0 || ownLength >= MAX_PATH - 8) return;
    if (::GetModuleFileNameW(nullptr, program, MAX_PATH) == 0) program[0] = L'\0';
    wchar_t record[MAX_PATH];
    ::lstrcpyW(record, own);
    ::lstrcatW(record, L".loaded");
    HANDLE file = ::CreateFileW(record, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    AppendUtf8(file, atStart ? L"static " : L"dynamic ");
    AppendUtf8(file, own);
    AppendUtf8(file, L" ");
    AppendUtf8(file, program);
    AppendUtf8(file, L"\n");
    ::CloseHandle(file);
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) Record(self, reserved != nullptr);
    return TRUE;
}
