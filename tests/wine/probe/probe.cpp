// Looks at the poll window from another process in the same Wine prefix, as
// the Wine tests need: Wine draws child windows inside the X window of their
// top-level window, so only Win32 itself can tell where the controls are.
//
//   window-probe state         the window, its children, the focus, and the
//                              common controls loaded in its process
//   window-probe click INDEX   BM_CLICK to the INDEXth child, as
//                              accessibility's invoke does
//   window-probe close         WM_CLOSE to the window, as the taskbar does
//   window-probe still INDEX   WM_MOUSEMOVE to the INDEXth child where the
//                              pointer rests, as Windows sends it when a
//                              window moves under a still pointer
//   window-probe dialog        the title and text of a message box, whose
//                              OK it then presses
//   window-probe dpi           the DPI of the window's monitor, and the
//                              system's
//   window-probe send MESSAGE [INDEX]
//                              MESSAGE (close, sysclose, destroy, ncdestroy,
//                              dpichanged, syscolorchange, themechanged,
//                              settingchange) sent, not posted, to the
//                              window or to its INDEXth child, as another
//                              process (or the system) may; returns once the
//                              program has handled it
//
// Exit status 0; 2 when there is no such window; 3 when a call failed; 1 on
// bad usage.

#include <windows.h>
// after windows.h, which they need
#include <tlhelp32.h>

#include <shellapi.h>
#include <shellscalingapi.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "lines.h"

namespace {

using probe::out;
using probe::utf8;



struct Children {
    HWND items[64];
    int count = 0;
};

// Direct children, in Z order (the order of Tab).
Children childrenOf(HWND form) {
    Children c;
    for (HWND h = GetWindow(form, GW_CHILD); h && c.count < 64; h = GetWindow(h, GW_HWNDNEXT)) c.items[c.count++] = h;
    return c;
}

void printModules(DWORD pid) {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid);
    if (snap == INVALID_HANDLE_VALUE) {
        out("modules ?\n");
        return;
    }
    MODULEENTRY32W m = {};
    m.dwSize = sizeof m;
    for (BOOL more = Module32FirstW(snap, &m); more; more = Module32NextW(snap, &m)) {
        if (_wcsicmp(m.szModule, L"comctl32.dll") != 0) continue;
        char path[1024];
        utf8(m.szExePath, path, sizeof path);
        out("module comctl32 %s\n", path);
    }
    CloseHandle(snap);
}

void printWindow(const char* kind, HWND hwnd, HWND form) {
    RECT r;
    GetWindowRect(hwnd, &r);
    if (form) MapWindowPoints(HWND_DESKTOP, form, reinterpret_cast<POINT*>(&r), 2);
    wchar_t cls[64] = L"", text[256] = L"";
    GetClassNameW(hwnd, cls, 64);
    GetWindowTextW(hwnd, text, 256);
    char c8[256], t8[1024];
    utf8(cls, c8, sizeof c8);
    utf8(text, t8, sizeof t8);
    out("%s class=%s x=%ld y=%ld width=%ld height=%ld style=%08lx exstyle=%08lx visible=%d text=%s\n", kind, c8,
        r.left, r.top, r.right - r.left, r.bottom - r.top, static_cast<unsigned long>(GetWindowLongW(hwnd, GWL_STYLE)),
        static_cast<unsigned long>(GetWindowLongW(hwnd, GWL_EXSTYLE)), IsWindowVisible(hwnd) ? 1 : 0, t8);
}

int state(HWND form) {
    printWindow("window", form, nullptr);
    Children c = childrenOf(form);
    for (int i = 0; i < c.count; ++i) printWindow("child", c.items[i], form);

    DWORD pid = 0;
    DWORD tid = GetWindowThreadProcessId(form, &pid);
    GUITHREADINFO gui = {};
    gui.cbSize = sizeof gui;
    if (GetGUIThreadInfo(tid, &gui)) {
        int focus = -1;
        for (int i = 0; i < c.count; ++i)
            if (c.items[i] == gui.hwndFocus) focus = i;
        out("focus %d\n", focus);
        out("active %d\n", gui.hwndActive == form ? 1 : 0);
    }
    printModules(pid);
    return 0;
}

// The monitor's DPI, which a per-monitor aware window on it is at. (Asked
// of such a window of another process, Wine 8's GetDpiForWindow may tell a
// DPI it is not at.)
int dpi(HWND form) {
    UINT x = 0, y = 0;
    if (GetDpiForMonitor(MonitorFromWindow(form, MONITOR_DEFAULTTONEAREST), MDT_EFFECTIVE_DPI, &x, &y) != S_OK)
        return 3;
    out("dpi monitor=%u system=%u\n", x, GetDpiForSystem());
    return 0;
}

int dialog() {
    HWND box = FindWindowW(L"#32770", nullptr);  // the dialog class
    // Not before it is up: the window comes before its title and text.
    if (!box || !IsWindowVisible(box) || !GetDlgItem(box, 0xFFFF)) return 2;
    wchar_t title[256] = L"", text[1024] = L"";
    GetWindowTextW(box, title, 256);
    GetDlgItemTextW(box, 0xFFFF, text, 1024);  // a message box's text
    char t8[1024], x8[4096];
    utf8(title, t8, sizeof t8);
    utf8(text, x8, sizeof x8);
    out("dialog title=%s text=%s\n", t8, x8);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    return 0;
}

// What another process may send, and how. WM_DPICHANGED says 192 dpi and
// points at a rectangle in this process, as a sender's would.
RECT suggested = {0, 0, 100, 100};
struct Sent {
    const wchar_t* name;
    UINT message;
    WPARAM wp;
    LPARAM lp;
};
const Sent kSent[] = {
    {L"close", WM_CLOSE, 0, 0},
    {L"sysclose", WM_SYSCOMMAND, SC_CLOSE, 0},
    {L"destroy", WM_DESTROY, 0, 0},
    {L"ncdestroy", WM_NCDESTROY, 0, 0},
    {L"dpichanged", 0x02E0, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested)},  // WM_DPICHANGED
    {L"syscolorchange", WM_SYSCOLORCHANGE, 0, 0},
    {L"themechanged", 0x031A, 0, 0},  // WM_THEMECHANGED
    {L"settingchange", WM_SETTINGCHANGE, 0, 0},
};

int send(HWND form, int argc, wchar_t** argv) {
    const Sent* what = nullptr;
    for (const Sent& s : kSent)
        if (std::wcscmp(argv[2], s.name) == 0) what = &s;
    if (!what) return 1;
    HWND target = form;
    if (argc == 4) {
        Children c = childrenOf(form);
        int i = int(std::wcstol(argv[3], nullptr, 10));
        if (i < 0 || i >= c.count) return 1;
        target = c.items[i];
    }
    DWORD_PTR result = 0;
    // A program that ends meanwhile still answers (or its window goes).
    SendMessageTimeoutW(target, what->message, what->wp, what->lp, SMTO_NORMAL, 5000, &result);
    return 0;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 2) return 1;
    if (std::wcscmp(argv[1], L"dialog") == 0) return dialog();
    HWND form = FindWindowW(nullptr, L"Form1");
    if (!form) return 2;
    if (std::wcscmp(argv[1], L"state") == 0) return state(form);
    if (std::wcscmp(argv[1], L"dpi") == 0) return dpi(form);
    if (std::wcscmp(argv[1], L"close") == 0) return PostMessageW(form, WM_CLOSE, 0, 0) ? 0 : 1;
    if (std::wcscmp(argv[1], L"send") == 0 && (argc == 3 || argc == 4)) return send(form, argc, argv);
    if (std::wcscmp(argv[1], L"click") == 0 && argc == 3) {
        Children c = childrenOf(form);
        int i = int(std::wcstol(argv[2], nullptr, 10));
        if (i < 0 || i >= c.count) return 1;
        SendMessageW(c.items[i], BM_CLICK, 0, 0);
        return 0;
    }
    if (std::wcscmp(argv[1], L"still") == 0 && argc == 3) {
        Children c = childrenOf(form);
        int i = int(std::wcstol(argv[2], nullptr, 10));
        POINT p;
        if (i < 0 || i >= c.count || !GetCursorPos(&p) || !ScreenToClient(c.items[i], &p)) return 1;
        // Sent, not posted: handled when this returns.
        SendMessageW(c.items[i], WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
        return 0;
    }
    return 1;
}
