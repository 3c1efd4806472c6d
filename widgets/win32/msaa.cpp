#include "msaa.h"

#include <cstring>

#include "win32.h"

namespace win32 {

#define WIN32_MSAA_DEFINE(library, name) decltype(&::name) name = nullptr;
WIN32_MSAA_FUNCTIONS(WIN32_MSAA_DEFINE)
#undef WIN32_MSAA_DEFINE

namespace {

struct Entry {
    const char* library;
    const char* name;
    void* slot;  // where the function's address goes
};
#define WIN32_MSAA_ENTRY(library, name) {library, #name, reinterpret_cast<void*>(&name)},
const Entry kEntries[] = {WIN32_MSAA_FUNCTIONS(WIN32_MSAA_ENTRY)};
#undef WIN32_MSAA_ENTRY

// By full path, so that no copy in the program's folder or the current one
// is taken for the system's; their own imports are looked up beside them.
HMODULE loadSystemLibrary(const char* name) {
    wchar_t path[MAX_PATH];
    UINT n = GetSystemDirectoryW(path, MAX_PATH);
    std::size_t length = std::strlen(name);
    if (n == 0 || n + 1 + length >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    path[n] = L'\\';
    for (std::size_t i = 0; i <= length; ++i) path[n + 1 + i] = wchar_t(name[i]);  // ASCII
    return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

bool load(String& error) {
    HMODULE module = nullptr;
    const char* loaded = nullptr;
    for (const Entry& e : kEntries) {
        // Never unloaded: the objects handed to clients live in them.
        if (!loaded || std::strcmp(e.library, loaded) != 0) {
            loaded = e.library;
            module = loadSystemLibrary(e.library);
            if (!module) {
                error = String::format("cannot load %s: ", e.library);
                error.append(errorText(GetLastError()));
                return false;
            }
        }
        FARPROC f = GetProcAddress(module, e.name);
        if (!f) {
            error = String::format("%s has no %s", e.library, e.name);
            return false;
        }
        std::memcpy(e.slot, &f, sizeof f);
    }
    return true;
}

}  // namespace

bool loadMsaa() {
    static int state = 0;  // 1 loaded, -1 failed
    if (state == 0) {
        String error;
        state = load(error) ? 1 : -1;
        if (state < 0) {
            error.append("; screen readers cannot read the window");
            warn(error);
        }
    }
    return state > 0;
}

}  // namespace win32
