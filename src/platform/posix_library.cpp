// The symbols of the shared libraries a POSIX process has loaded.  On its own,
// so that a program that never asks links none of the loader's functions.
#include "platform/platform.h"

#include <dlfcn.h>

namespace platform {

void* loaded_library_symbol(const char* library, const char* symbol) {
    void* handle = ::dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) return nullptr;
    void* address = ::dlsym(handle, symbol);
    ::dlclose(handle);  // whoever loaded it holds it open
    return address;
}

}  // namespace platform
