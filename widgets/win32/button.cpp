// Push buttons: the system's BUTTON class (themed by the common controls,
// version 6), subclassed for what its parent never sees.

#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>
#include <windowsx.h>

#include "../core/stdctrls.h"
#include "../upcalls.h"
#include "accessible.h"
#include "utf16.h"
#include "win32.h"

using win32::ButtonWindow;

namespace {

constexpr UINT_PTR kSubclassId = 1;

}  // namespace

ButtonWindow* ButtonWindow::create(TButton& button, const platform::Window& parent) {
    win32::Module& m = win32::module();
    int id = m.nextControlId++;
    win32::WideString caption(button.Caption());
    auto* w = new ButtonWindow;
    w->control = &button;
    w->dpi = parent.dpi;
    RECT r = w->ToDevice(button.Left(), button.Top(), button.Width(), button.Height());
    // Children are created at the bottom of the Z order, which makes
    // creation order the tab order.
    HWND hwnd = CreateWindowExW(0, WC_BUTTONW, caption.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                                r.left, r.top, r.right - r.left, r.bottom - r.top, parent.hwnd,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), m.instance, nullptr);
    if (!hwnd) win32::fail(String::format("cannot create the button %s", button.Name().c_str()));
    w->hwnd = hwnd;
    if (!SetWindowSubclass(hwnd, Proc, kSubclassId, reinterpret_cast<DWORD_PTR>(w)))
        win32::fail(String::format("cannot subclass the button %s", button.Name().c_str()));
    // The user data is the creator's to use; it finds the object from the
    // window (GetWindowSubclass is exported by ordinal only).
    SetLastError(0);
    if (!SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w)) && GetLastError() != 0)
        win32::fail(String::format("cannot tie the button %s to its window", button.Name().c_str()));
    platform::Font* font = button.DrawingFont().Handle();
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(win32::fontAt(*font, w->dpi)), FALSE);
    return w;
}

// The system's controls draw themselves here and keep their own input.
const platform::Controls platform::controls = platform::Controls::Native;

// Each control class of the library as the system's own control.
platform::Window* platform::createControl(TWinControl& control, Window* parent) {
    if (!parent) fatal(String::format("%s has no parent window", control.Name().c_str()));
    if (auto* button = As<TButton>(&control)) return ButtonWindow::create(*button, *parent);
    fatal(String::format("%s: no native control for the class %s", control.Name().c_str(), control.ClassType().Name));
}

ButtonWindow* ButtonWindow::fromHandle(HWND hwnd) {
    // A button of ours carries its object in the user data.
    wchar_t cls[16];
    if (!GetClassNameW(hwnd, cls, 16) || lstrcmpiW(cls, WC_BUTTONW) != 0) return nullptr;
    return reinterpret_cast<ButtonWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

LRESULT CALLBACK ButtonWindow::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR self) {
    auto* w = reinterpret_cast<ButtonWindow*>(self);
    if ((msg == WM_DESTROY || msg == WM_NCDESTROY) && !win32::destroyingHere()) return 0;
    if (msg == WM_NCDESTROY) {
        if (!RemoveWindowSubclass(hwnd, Proc, kSubclassId)) win32::fail("cannot remove a button's subclass");
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        delete w;
        return DefSubclassProc(hwnd, msg, wp, lp);
    }
    return w->HandleMessage(msg, wp, lp);
}

LRESULT ButtonWindow::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    if (win32::module().destroying) return DefSubclassProc(hwnd, msg, wp, lp);
    switch (msg) {
        case WM_MOUSEMOVE: {
            // The button tracks the pointer for its hot look from where the
            // pointer is in it before a handler moves it.
            LRESULT r = DefSubclassProc(hwnd, msg, wp, lp);
            OnMouseMove(wp, {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
            return r;  // this object may be gone: nothing of it after the handler
        }
        case WM_SETFOCUS: {
            LRESULT r = DefSubclassProc(hwnd, msg, wp, lp);
            OnSetFocus();
            return r;
        }
        case WM_GETOBJECT:
            if (LRESULT r; win32::getObject(hwnd, *control, wp, lp, r)) return r;
            return DefSubclassProc(hwnd, msg, wp, lp);
        default: return DefSubclassProc(hwnd, msg, wp, lp);
    }
}

void ButtonWindow::OnMouseMove(WPARAM keys, POINT client) { win32::mouseMoved(*this, keys, client); }

// Tab, a click, or the system moved the focus here.
void ButtonWindow::OnSetFocus() { upcall::focused(*control); }
