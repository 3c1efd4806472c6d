// The message loop.

#include "../core/forms.h"
#include "win32.h"

namespace {

void dispatch(MSG& msg) {
    // Tab, Shift+Tab, Enter and Space between the controls of a form, as in
    // a dialog box.
    HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    if (root && win32::FormWindow::fromHandle(root) && IsDialogMessageW(root, &msg)) return;
    TranslateMessage(&msg);  // tells only whether a character came of it
    DispatchMessageW(&msg);
}

}  // namespace

void platform::wake() {
    // A thread message, which no window handles: GetMessageW returns and the
    // loop looks at the flag. If the queue is full, a message is there anyway.
    if (DWORD thread = win32::module().thread) (void)PostThreadMessageW(thread, WM_NULL, 0, 0);
}

void platform::run(TApplication& app) {
    MSG msg;
    while (!app.Terminated()) {
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == -1) win32::fail("cannot take the next message");
        if (got == 0) return;  // WM_QUIT: nothing more is coming
        dispatch(msg);
    }
    // What is queued already is still handled; nothing new is waited for.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) return;
        dispatch(msg);
    }
}
