// A library that stands for someone else's code planted beside a program
// under the name of a system library (msimg32.dll, comctl32.dll, ...). It
// does nothing but say that it was loaded: when the system maps it, it
// appends one line to "<its own path>.loaded" beside itself, or to the file
// that QUARROW_PLANTED_RECORD names, if that is set (for a folder that its
// owner deletes). The line's fields are separated by tabs:
//
//   static|dynamic  program|system  <its own path>  <the process's executable>  <modules on the stack>
//
// "static" when it was loaded while the process started (the system
// resolving import tables before any code of the program ran), "dynamic"
// when something loaded it later; the system says which through DllMain's
// third argument (non-null for the first). "program" when code of the
// process's executable is on the loading thread's stack (the program loaded
// it, or called what loaded it), "system" when only system libraries are
// (a system library's own initialisation). The last field lists the
// modules of the stack, innermost first. It imports nothing beyond kernel32
// and the C runtime, so that it loads wherever it lands.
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

const wchar_t* BaseName(const wchar_t* path)
{
    const wchar_t* base = path;
    for (const wchar_t* p = path; *p; ++p) {
        if (*p == L'\\' || *p == L'/') base = p + 1;
    }
    return base;
}

// The executable's entry point. While the process starts, the outermost
// frame of its first thread is the context that will enter the program,
// which names the entry point although none of the program's code has run.
const void* EntryPoint(HMODULE program)
{
    const auto* base = reinterpret_cast<const BYTE*>(program);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    return base + nt->OptionalHeader.AddressOfEntryPoint;
}

// The modules of the current stack, innermost first, each once in a row;
// whether code of the executable is among them.
bool StackModules(wchar_t* out, size_t capacity)
{
    void* frames[62];
    const USHORT count = ::RtlCaptureStackBackTrace(0, 62, frames, nullptr);
    HMODULE program = ::GetModuleHandleW(nullptr);
    const void* entry = EntryPoint(program);
    HMODULE previous = nullptr;
    bool sawProgram = false;
    out[0] = L'\0';
    for (USHORT i = 0; i < count; ++i) {
        // A null address would name the executable itself.
        if (!frames[i] || frames[i] == entry) continue;
        HMODULE module = nullptr;
        if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                  static_cast<LPCWSTR>(frames[i]), &module) ||
            module == previous) {
            continue;
        }
        previous = module;
        if (module == program) sawProgram = true;
        wchar_t path[MAX_PATH];
        if (::GetModuleFileNameW(module, path, MAX_PATH) == 0) continue;
        const wchar_t* name = BaseName(path);
        if (static_cast<size_t>(::lstrlenW(out) + ::lstrlenW(name) + 2) >= capacity) break;
        if (out[0]) ::lstrcatW(out, L"<");
        ::lstrcatW(out, name);
    }
    return sawProgram;
}

void Record(HINSTANCE self, bool atStart)
{
    wchar_t own[MAX_PATH];
    wchar_t program[MAX_PATH];
    const DWORD ownLength = ::GetModuleFileNameW(self, own, MAX_PATH);
    if (ownLength == 0 || ownLength >= MAX_PATH - 8) return;
    if (::GetModuleFileNameW(nullptr, program, MAX_PATH) == 0) program[0] = L'\0';
    wchar_t stack[1024];
    const bool byProgram = StackModules(stack, sizeof(stack) / sizeof(stack[0]));
    wchar_t record[MAX_PATH];
    const DWORD named = ::GetEnvironmentVariableW(L"QUARROW_PLANTED_RECORD", record, MAX_PATH);
    if (named == 0 || named >= MAX_PATH) {
        ::lstrcpyW(record, own);
        ::lstrcatW(record, L".loaded");
    }
    HANDLE file = ::CreateFileW(record, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    AppendUtf8(file, atStart ? L"static\t" : L"dynamic\t");
    AppendUtf8(file, byProgram ? L"program\t" : L"system\t");
    AppendUtf8(file, own);
    AppendUtf8(file, L"\t");
    AppendUtf8(file, program);
    AppendUtf8(file, L"\t");
    AppendUtf8(file, stack);
    AppendUtf8(file, L"\n");
    ::CloseHandle(file);
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) Record(self, reserved != nullptr);
    return TRUE;
}
