// Resources: the data the resource compiler put into the executable.

#include "utf16.h"
#include "win32.h"

// A missing resource is an ordinary answer, an empty view; other failures are fatal. The view
// points into the loaded executable, so nothing is copied or freed, and it holds as long as the
// process.
StrView platform::findResource(const char* name) {
    win32::WideString wide(name);
    HRSRC found = FindResourceW(nullptr, wide.c_str(), RT_RCDATA);
    if (!found) {
        DWORD code = GetLastError();
        if (code == ERROR_RESOURCE_NAME_NOT_FOUND || code == ERROR_RESOURCE_TYPE_NOT_FOUND ||
            code == ERROR_RESOURCE_DATA_NOT_FOUND)
            return StrView();
        win32::fail(String::format("cannot look up the resource %s", name));
    }
    HGLOBAL loaded = LoadResource(nullptr, found);
    if (!loaded) win32::fail(String::format("cannot load the resource %s", name));
    const void* data = LockResource(loaded);
    if (!data) win32::fail(String::format("cannot read the resource %s", name));
    // The data need not end in a null, so its length must come from here.
    DWORD size = SizeofResource(nullptr, found);
    return StrView(static_cast<const char*>(data), size);
}
