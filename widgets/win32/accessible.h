#pragma once
// What MSAA clients (and UI Automation clients, through Windows' MSAA
// proxy) find in a window of ours: the core's accessible model of its
// control, over the standard object that Windows keeps for the window.

#include <windows.h>

class TWinControl;

namespace win32 {

// WM_GETOBJECT to hwnd, the window of control. True, with the result to
// return, when it asks for the client area; otherwise the window's default
// procedure answers it.
bool getObject(HWND hwnd, TWinControl& control, WPARAM wp, LPARAM lp, LRESULT& result);

}  // namespace win32
