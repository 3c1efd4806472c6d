// The application's side of Windows: start-up, shutdown, and what a
// start-up failure looks like.

#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <cstdio>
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
// Nothing here allocates: running out of memory is told this way too.
struct ProgramName {
    ProgramName(const ProgramName&) = delete;
    ProgramName& operator=(const ProgramName&) = delete;
    ProgramName() {
        DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
        if (n == 0 || n >= MAX_PATH) {
            lstrcpyW(path, L"opros");
            n = 5;
        }
        DWORD start = n, end = n;
        while (start > 0 && path[start - 1] != L'\\' && path[start - 1] != L'/') --start;
        for (DWORD i = start; i < n; ++i)
            if (path[i] == L'.') end = i;
        path[end] = L'\0';
        wide = path + start;
        if (!WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, sizeof utf8, nullptr, nullptr)) lstrcpyA(utf8, "opros");
    }
    wchar_t path[MAX_PATH];
    const wchar_t* wide;
    char utf8[MAX_PATH * 3];
};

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
    win32::findDpiCalls();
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

void win32::warn(StrView message) {
    ProgramName name;
    char line[4096];
    int n = std::snprintf(line, sizeof line, "%s: %.*s\n", name.utf8, int(message.size()), message.data());
    if (n < 0) return;
    if (n >= int(sizeof line)) {  // cut, but still a line
        n = int(sizeof line) - 1;
        line[n - 1] = '\n';
    }
    // A GUI program has no console, but one started from a shell or a test
    // may have a standard error.
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err && err != INVALID_HANDLE_VALUE) {
        DWORD written;
        (void)WriteFile(err, line, DWORD(n), &written, nullptr);
    }
}

void platform::fatal(StrView message) {
    static bool reporting = false;  // a failure while reporting one ends it there
    if (reporting) std::_Exit(EXIT_FAILURE);
    reporting = true;

    // Past this point a failure has nowhere left to be told.
    win32::warn(message);
    // No more UTF-16 units than UTF-8 bytes: what fits in bytes fits.
    wchar_t text[2048];
    int bytes = message.size() < 2047 ? int(message.size()) : 2047;
    int n = bytes > 0 ? MultiByteToWideChar(CP_UTF8, 0, message.data(), bytes, text, 2047) : 0;
    text[n > 0 ? n : 0] = L'\0';
    win32::ProgramName name;
    (void)MessageBoxW(nullptr, text, name.wide, MB_OK | MB_ICONERROR | MB_TASKMODAL);
    std::_Exit(EXIT_FAILURE);
}
