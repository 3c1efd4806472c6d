// DPI: what Windows tells of it, and what the backend needs at a DPI. The
// manifest asks for per-monitor awareness (v2), so that each top-level
// window has the DPI of its monitor and Windows scales nothing itself.

#include "win32.h"

namespace {

template <class F>
void find(HMODULE user32, const char* name, F& slot) {
    FARPROC f = GetProcAddress(user32, name);
    static_assert(sizeof f == sizeof slot, "a function's address");
    CopyMemory(&slot, &f, sizeof f);
}

}  // namespace

void win32::findDpiCalls() {
    Module& m = module();
    // Loaded in every GUI process; a handle, not a reference to release.
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (!user32) return;
    find(user32, "GetDpiForWindow", m.getDpiForWindow);
    find(user32, "AdjustWindowRectExForDpi", m.adjustWindowRectExForDpi);
    find(user32, "SystemParametersInfoForDpi", m.systemParametersInfoForDpi);
}

UINT win32::screenDpi() {
    HDC dc = GetDC(nullptr);
    if (!dc) fail("cannot get the screen's device context");
    int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(nullptr, dc);
    return dpi > 0 ? UINT(dpi) : USER_DEFAULT_SCREEN_DPI;
}

UINT win32::dpiOf(HWND hwnd) {
    Module& m = module();
    UINT dpi = m.getDpiForWindow ? m.getDpiForWindow(hwnd) : 0;
    return dpi ? dpi : screenDpi();
}

SIZE win32::frameAt(DWORD style, DWORD exStyle, UINT dpi) {
    Module& m = module();
    RECT r = {0, 0, 0, 0};
    if (m.adjustWindowRectExForDpi) {
        if (!m.adjustWindowRectExForDpi(&r, style, FALSE, exStyle, dpi)) fail("cannot measure the frame of a window");
        return {r.right - r.left, r.bottom - r.top};
    }
    // Drawn at the screen's DPI, whatever the window's.
    if (!AdjustWindowRectEx(&r, style, FALSE, exStyle)) fail("cannot measure the frame of a window");
    UINT screen = screenDpi();
    return {MulDiv(r.right - r.left, int(dpi), int(screen)), MulDiv(r.bottom - r.top, int(dpi), int(screen))};
}

LOGFONTW win32::logicalMessageFont() {
    Module& m = module();
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    if (m.systemParametersInfoForDpi) {
        if (!m.systemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0,
                                          USER_DEFAULT_SCREEN_DPI))
            fail("cannot read the system's message font");
        return metrics.lfMessageFont;
    }
    // At the screen's DPI.
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        fail("cannot read the system's message font");
    LOGFONTW lf = metrics.lfMessageFont;
    UINT screen = screenDpi();
    lf.lfHeight = MulDiv(lf.lfHeight, USER_DEFAULT_SCREEN_DPI, int(screen));
    lf.lfWidth = MulDiv(lf.lfWidth, USER_DEFAULT_SCREEN_DPI, int(screen));
    return lf;
}
