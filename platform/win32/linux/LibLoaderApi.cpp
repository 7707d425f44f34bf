/*
 * Answers module and resource queries for the running executable only, resolving handles through
 * ResourceModule. GetModuleHandleW and GetModuleFileNameW know nothing but the executable.
 * FindResourceW and FindResourceExW go through findEntry, which checks the module and arguments
 * and sets the last error chosen by find. LoadResource and SizeofResource map the returned HRSRC
 * back to its entry. LoadResource hands out the entry's data pointer itself, so LockResource
 * returns it unchanged and FreeResource frees nothing. LoadStringW finds the RT_STRING block that
 * holds an id and walks its counted UTF-16 strings.
 */
#include "win32/LibLoaderApi.h"

#include "win32/ErrHandlingApi.h"
#include "win32/Utf8.h"
#include "win32/linux/ExecutableFile.h"
#include "win32/linux/ResourceModule.h"

#include <algorithm>
#include <string>

using quarrow::ResourceEntry;
using quarrow::ResourceModule;
using quarrow::ResourceName;

namespace {

// Sets ERROR_INVALID_HANDLE when the handle maps to no module, so callers only return their own
// failure value.
ResourceModule* moduleOrFail(HMODULE module)
{
    ResourceModule* m = ResourceModule::fromHandle(module);
    if (m == nullptr) SetLastError(ERROR_INVALID_HANDLE);
    return m;
}

const ResourceEntry* findEntry(HMODULE module, LPCWSTR type, LPCWSTR name, std::optional<WORD> language)
{
    ResourceModule* m = moduleOrFail(module);
    if (m == nullptr) return nullptr;
    if (type == nullptr || name == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Receives the error find picks when nothing matches; it is read only when e is null.
    DWORD code = 0;
    const ResourceEntry* e =
        m->find(ResourceName::fromArgument(type), ResourceName::fromArgument(name), language, code);
    if (e == nullptr) SetLastError(code);
    return e;
}

} // namespace

HMODULE GetModuleHandleW(LPCWSTR moduleName)
{
    // Only a null name, meaning the executable, is known; every named module is reported missing.
    if (moduleName != nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return ResourceModule::executable().handle();
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR filename, DWORD size)
{
    if (module != nullptr && module != ResourceModule::executable().handle()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    const std::string executable = quarrow::ExecutablePath();
    if (executable.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    const std::u16string path = quarrow::Utf8ToUtf16(executable);
    // With no room even for the terminator, nothing is written.
    if (filename == nullptr || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Truncation example: a 10-unit path with size 8 copies 7 units, sets filename[7] to 0 and
    // returns 8 with ERROR_INSUFFICIENT_BUFFER, so a result equal to size means truncated.
    if (path.size() >= size) {
        std::copy_n(path.begin(), size - 1, filename);
        filename[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::copy(path.begin(), path.end(), filename);
    filename[path.size()] = 0;
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type)
{
    // FindResourceW takes name before type while findEntry takes type first, hence the swapped
    // order; nullopt lets find choose the language.
    return ResourceModule::toHandle(findEntry(module, type, name, std::nullopt));
}

HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language)
{
    return ResourceModule::toHandle(findEntry(module, type, name, language));
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource)
{
    ResourceModule* m = moduleOrFail(module);
    if (m == nullptr) return nullptr;
    const ResourceEntry* e = m->entry(resource);
    if (e == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // An empty resource still gets a non-null handle, as its header exists.
    return const_cast<BYTE*>(e->data);
}

DWORD SizeofResource(HMODULE module, HRSRC resource)
{
    ResourceModule* m = moduleOrFail(module);
    if (m == nullptr) return 0;
    const ResourceEntry* e = m->entry(resource);
    if (e == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return e->size;
}

LPVOID LockResource(HGLOBAL resourceData) { return resourceData; }

BOOL FreeResource(HGLOBAL) { return FALSE; }

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax)
{
    if (buffer == nullptr || bufferMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (bufferMax > 0) buffer[0] = 0;
    // Strings are stored sixteen per block and block ids start at 1: id 37 gives block (37>>4)+1 =
    // 3 and index 37&15 = 5.
    const WORD block = static_cast<WORD>((id >> 4) + 1);
    const ResourceEntry* e = findEntry(instance, RT_STRING, MAKEINTRESOURCEW(block), std::nullopt);
    if (e == nullptr) return 0;
    // Walk the block's sixteen counted strings up to ours.
    size_t pos = 0;
    const unsigned index = id & 15;
    for (unsigned i = 0;; ++i) {
        // Each string starts with a 2-byte little-endian count of UTF-16 units; reaching the
        // block's end before the index means the id is absent.
        if (pos + 2 > e->size) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return 0;
        }
        const size_t length = static_cast<size_t>(e->data[pos] | e->data[pos + 1] << 8);
        pos += 2;
        // Comparing against the bytes left turns a count larger than the block into a format error
        // instead of a read past it.
        if (length * 2 > e->size - pos) {
            SetLastError(ERROR_BAD_FORMAT);
            return 0;
        }
        if (i == index) {
            // A zero-length slot counts as a missing string.
            if (length == 0) {
                SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
                return 0;
            }
            const auto* text = reinterpret_cast<const WCHAR*>(e->data + pos);
            // With bufferMax 0, buffer receives a pointer to the unterminated text, and the full
            // length is returned.
            if (bufferMax == 0) {
                // The read-only text itself; resource data is 2-byte aligned
                // inside the file (headers and data start on double words).
                *reinterpret_cast<LPCWSTR*>(buffer) = text;
                return static_cast<int>(length);
            }
            // Keeps one unit for the terminator and assembles each unit little-endian: length 12
            // with bufferMax 5 copies 4 units, sets buffer[4] to 0 and returns 4.
            const size_t n = std::min(length, static_cast<size_t>(bufferMax - 1));
            for (size_t k = 0; k < n; ++k) {
                buffer[k] = static_cast<WCHAR>(e->data[pos + 2 * k] | e->data[pos + 2 * k + 1] << 8);
            }
            buffer[n] = 0;
            return static_cast<int>(n);
        }
        pos += length * 2;
    }
}
