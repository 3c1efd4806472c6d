/*
 * Binds the libdbus function pointers at run time. One macro list yields the pointers, their names
 * and their slots in the same order, so the loader can walk names and slots in step. The pointers
 * must not be called until a load has succeeded, and unloading sets them back to null.
 */
#include "libdbus.h"

#include <dlfcn.h>

#include <cstring>

namespace atspi {

#define ATSPI_DEFINE(name) decltype(&::name) name = nullptr;
ATSPI_LIBDBUS_FUNCTIONS(ATSPI_DEFINE)
#undef ATSPI_DEFINE

namespace {

// The names, one after another, and where each pointer goes.
#define ATSPI_NAME(name) #name "\0"
const char kNames[] = ATSPI_LIBDBUS_FUNCTIONS(ATSPI_NAME);
#undef ATSPI_NAME
#define ATSPI_SLOT(name) reinterpret_cast<void*>(&name),
void* const kSlots[] = {ATSPI_LIBDBUS_FUNCTIONS(ATSPI_SLOT)};
#undef ATSPI_SLOT

void* lib = nullptr;

}  // namespace

bool loadLibdbus(const char*& missing) {
    if (lib) return true;
    void* h = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        missing = "libdbus-1.so.3";
        return false;
    }
    const char* name = kNames;
    for (void* slot : kSlots) {
        void* f = dlsym(h, name);
        if (!f) {
            missing = name;
            dlclose(h);
            return false;
        }
        std::memcpy(slot, &f, sizeof f);  // POSIX: a function's address as dlsym gives it
        name += std::strlen(name) + 1;
    }
    // Set only after every symbol has been resolved, so a failed load can be tried again.
    lib = h;
    return true;
}

void unloadLibdbus() {
    if (!lib) return;
    dlclose(lib);
    lib = nullptr;
    void* none = nullptr;
    for (void* slot : kSlots) std::memcpy(slot, &none, sizeof none);
}

}  // namespace atspi
