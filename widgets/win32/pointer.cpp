// Pointer motion, as the program sees it.

#include "../upcalls.h"
#include "win32.h"

void win32::notePointer() {
    Module& m = module();
    m.pointerKnown = GetCursorPos(&m.pointer) != 0;  // not known: the next motion counts
}

bool win32::pointerMoved(POINT screen) {
    Module& m = module();
    // Until a position is known the stored one means nothing, so any motion counts. With (400,
    // 300) known, a message at that same point stops here; one at (401, 300) is stored and passes.
    if (m.pointerKnown && screen.x == m.pointer.x && screen.y == m.pointer.y) return false;
    m.pointer = screen;
    m.pointerKnown = true;
    return true;
}

TShiftState win32::shiftOf(WPARAM keys) {
    TShiftState s;
    if (keys & MK_SHIFT) s << ssShift;
    if (keys & MK_CONTROL) s << ssCtrl;
    if (GetKeyState(VK_MENU) < 0) s << ssAlt;  // mouse messages do not carry it
    if (keys & MK_LBUTTON) s << ssLeft;
    if (keys & MK_MBUTTON) s << ssMiddle;
    if (keys & MK_RBUTTON) s << ssRight;
    return s;
}

void win32::mouseMoved(const platform::Window& w, WPARAM keys, POINT client) {
    // ClientToScreen overwrites its argument, so it gets a copy: client is still needed below,
    // scaled to logical pixels for the control.
    POINT screen = client;
    if (!ClientToScreen(w.hwnd, &screen)) fail("cannot map the pointer to the screen");
    if (!pointerMoved(screen)) return;
    TScale scale = w.Scale();
    upcall::pointerMoved(*w.control, shiftOf(keys), scale.ToLogical(client.x), scale.ToLogical(client.y));
}
