// The symbols of the libraries (DLLs) a Windows process has loaded.  On its
// own, so that a program that never asks links none of the loader's calls.
#include "platform/platform.h"

#include <windows.h>

namespace platform {

void* loaded_library_symbol(const char* library, const char* symbol) {
    // GetModuleHandle takes no reference: whoever loaded it holds it.
    const HMODULE module = ::GetModuleHandleA(library);
    if (!module) return nullptr;
    return reinterpret_cast<void*>(::GetProcAddress(module, symbol));
}

}  // namespace platform
