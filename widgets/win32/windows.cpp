// What the seam asks of any native window.

#include "../core/controls.h"
#include "utf16.h"
#include "win32.h"

void platform::Window::Show() { ShowWindow(hwnd, SW_SHOW); }  // returns the old visibility

void platform::Window::Invalidate() {
    if (!InvalidateRect(hwnd, nullptr, TRUE)) win32::fail("cannot repaint a window");
}

RECT win32::deviceRect(TScale s, int left, int top, int width, int height) {
    int x = s.ToDevice(left), y = s.ToDevice(top);
    return {x, y, x + s.ToDevice(width), y + s.ToDevice(height)};
}

RECT platform::Window::ToDevice(int left, int top, int width, int height) const {
    return win32::deviceRect(Scale(), left, top, width, height);
}

void platform::destroyWindow(Window* w) {
    // The object goes with its window (WM_NCDESTROY).
    win32::Module& m = win32::module();
    ++m.destroying;
    BOOL destroyed = DestroyWindow(w->hwnd);
    --m.destroying;
    if (!destroyed) win32::fail("cannot destroy a window");
}

bool win32::destroyingHere() { return module().destroying > 0 && InSendMessageEx(nullptr) == ISMEX_NOSEND; }

void platform::setBounds(Window* w, int left, int top, int width, int height) {
    RECT r = w->ToDevice(left, top, width, height);
    if (!SetWindowPos(w->hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                      SWP_NOZORDER | SWP_NOACTIVATE))
        win32::fail("cannot move a window");
}

void platform::setText(Window* w, StrView text) {
    win32::WideString wide(text);
    if (!SetWindowTextW(w->hwnd, wide.c_str())) win32::fail("cannot set the text of a window");
}

void platform::showWindow(Window* w) { w->Show(); }

void platform::hideWindow(Window* w) { ShowWindow(w->hwnd, SW_HIDE); }

void platform::setFont(Window* w, Font* f) {
    // Returns nothing to check; the control redraws at once.
    SendMessageW(w->hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(win32::fontAt(*f, w->dpi)), TRUE);
}

void platform::focusControl(Window* w) {
    // The form gives the focus when it is active; until then it remembers.
    if (auto* form = win32::FormWindow::fromHandle(GetAncestor(w->hwnd, GA_ROOT))) form->FocusActiveControl();
}

void platform::setEnabled(Window* w, bool enabled) { EnableWindow(w->hwnd, enabled); }  // returns the old state

// The system's colours stand for the theme's.
void platform::setBackground(Window* w, TColor) { w->Invalidate(); }

void platform::invalidate(Window* w) { w->Invalidate(); }
