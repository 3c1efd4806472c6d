#pragma once
// The system's MSAA libraries, loaded at run time. The program is not linked
// against them: only an accessibility client ever needs them, so they are
// loaded on the first request for an accessible object (about 560 kB of
// resident memory and some milliseconds of start-up otherwise).
//
// Inside namespace win32 each function used is a pointer of the same name,
// so the bridge's code reads as ordinary COM code; a call that slips outside
// the namespace fails to link.

#include <windows.h>
// after windows.h, which it needs
#include <oleacc.h>

// X(library, function), each library's functions together.
#define WIN32_MSAA_FUNCTIONS(X)                \
    X("ole32.dll", CoInitializeEx)             \
    X("oleacc.dll", CreateStdAccessibleObject) \
    X("oleacc.dll", LresultFromObject)         \
    X("oleaut32.dll", SysAllocStringLen)       \
    X("oleaut32.dll", VariantInit)             \
    X("oleaut32.dll", VariantClear)

namespace win32 {

#define WIN32_MSAA_DECLARE(library, name) extern decltype(&::name) name;
WIN32_MSAA_FUNCTIONS(WIN32_MSAA_DECLARE)
#undef WIN32_MSAA_DECLARE

// Loads the libraries from the system's folder and resolves every function
// above, once; later calls answer as the first did. False, after one line on
// standard error, when any is missing.
bool loadMsaa();

}  // namespace win32
