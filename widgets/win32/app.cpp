// The application's side of Windows: start-up, shutdown, and what a
// start-up failure looks like.

#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <cstdlib>

#include "utf16.h"
#include "win32.h"

namespace win32 {

Module& module() {
    static Module m;
    return m;
}

String errorText(DWORD code) {
    wchar_t buf[512];
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buf,
                             DWORD(sizeof buf / sizeof buf[0]), nullptr);
    while (n > 0 && (buf[n - 1] == L'\r' || buf[n - 1] == L'\n' || buf[n - 1] == L' ' || buf[n - 1] == L'.')) --n;
    String text = n > 0 ? narrow(buf, int(n)) : String("unknown error");
    text.append(String::format(" (error %lu)", static_cast<unsigned long>(code)));
    return text;
}

void fail(StrView what) {
    DWORD code = GetLastError();
    String message(what);
    message.append(": ");
    message.append(errorText(code));
    platform::fatal(message);
}

namespace {

// The executable's name without its folder and extension, for messages.
String programName() {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return String("opros");
    DWORD start = n, end = n;
    while (start > 0 && path[start - 1] != L'\\' && path[start - 1] != L'/') --start;
    for (DWORD i = start; i < n; ++i)
        if (path[i] == L'.') end = i;
    return narrow(path + start, int(end - start));
}

HICON loadIcon(int width, int height, String& error) {
    auto icon = static_cast<HICON>(LoadImageW(module().instance, L"MAINICON", IMAGE_ICON, width, height, 0));
    if (!icon) {
        error = "cannot load the application icon (resource MAINICON): ";
        error.append(errorText(GetLastError()));
    }
    return icon;
}

}  // namespace
}  // namespace win32

bool platform::initialize(String& error) {
    win32::Module& m = win32::module();
    m.instance = GetModuleHandleW(nullptr);
    m.thread = GetCurrentThreadId();
    if (!m.instance) {
        error = "cannot find the program's own module: ";
        error.append(win32::errorText(GetLastError()));
        return false;
    }
    // Version 6, which the manifest asks for, draws the themed controls.
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_STANDARD_CLASSES};
    if (!InitCommonControlsEx(&icc)) {
        error = "cannot initialise the common controls";
        return false;
    }
    m.icon = win32::loadIcon(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), error);
    if (!m.icon) return false;
    m.smallIcon = win32::loadIcon(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), error);
    if (!m.smallIcon) return false;
    return win32::FormWindow::registerClass(error);
}

void platform::shutdown() {
    win32::Module& m = win32::module();
    win32::FormWindow::unregisterClass();
    if (m.smallIcon && !DestroyIcon(m.smallIcon)) win32::fail("cannot free the small application icon");
    if (m.icon && !DestroyIcon(m.icon)) win32::fail("cannot free the application icon");
    m.icon = m.smallIcon = nullptr;
}

void platform::fatal(StrView message) {
    static bool reporting = false;  // a failure while reporting one ends it there
    if (reporting) std::_Exit(EXIT_FAILURE);
    reporting = true;

    String name = win32::programName();
    String line = String::format("%s: %.*s\n", name.c_str(), int(message.size()), message.data());
    // A GUI program has no console, but one started from a shell or a test
    // may have a standard error.
    // Past this point a failure has nowhere left to be told.
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err && err != INVALID_HANDLE_VALUE) {
        DWORD written;
        (void)WriteFile(err, line.c_str(), DWORD(line.size()), &written, nullptr);
    }
    win32::WideString text(message);
    win32::WideString title(name);
    (void)MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
    std::_Exit(EXIT_FAILURE);
}
