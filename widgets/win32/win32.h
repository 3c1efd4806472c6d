#pragma once
// What the files of the Win32 backend share: the process's windowing state,
// the native side of each window, and how a failed call is reported.

#include <windows.h>

#include "../core/events.h"
#include "../core/scale.h"
#include "../platform.h"

class TButton;
class TControl;
class TForm;
class TWinControl;

// A native window and the control it shows. The window owns this object:
// it is deleted when the window is destroyed (WM_NCDESTROY), children with
// their parent.
//
// The core's places and sizes are logical pixels, 96 to the inch; the
// window's are device pixels at its DPI, each mapped on its own (TScale).
struct platform::Window {
    virtual ~Window() = default;
    virtual void Show();
    // Repaints what the window draws itself.
    virtual void Invalidate();
    // Where the window goes, in device pixels, for a place in logical ones
    // (the parent's client area, or the screen for a top-level window).
    virtual RECT ToDevice(int left, int top, int width, int height) const;

    TScale Scale() const { return TScale::FromDpi(double(dpi)); }

    HWND hwnd = nullptr;
    TWinControl* control = nullptr;
    // Its own for a form; its form's for a child, as Windows has it.
    UINT dpi = USER_DEFAULT_SCREEN_DPI;
};

// A font as the core asked for it, in logical pixels, and made at each DPI
// that a window of it is at.
struct platform::Font {
    LOGFONTW logical = {};
    HFONT handle = nullptr;  // at 96 dpi, which the core's measures are in
    int height = 0;          // of a line at 96 dpi: tmHeight
    struct AtDpi {
        UINT dpi;
        HFONT handle;
        AtDpi* next;
    };
    AtDpi* others = nullptr;  // made when first asked for
};

// A WM_PAINT's device context, set up for the graphic controls' text, with
// the DPI of the window it paints.
struct platform::Canvas {
    Canvas(HDC dc, UINT dpi);
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    ~Canvas();

    HDC dc = nullptr;
    UINT dpi = USER_DEFAULT_SCREEN_DPI;
    HGDIOBJ oldFont = nullptr;  // to select back at the end
};

namespace win32 {

// One per process: the seam has no context argument, as there is one
// windowing system per program. No destructor: it must outlive the
// application object, which goes at exit.
struct Module {
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;       // MAINICON, large and small
    HICON smallIcon = nullptr;
    ATOM formClass = 0;
    int nextControlId = 100;    // clear of IDOK, IDCANCEL and the like
    DWORD thread = 0;           // the one that runs the loop
    // Windows are being destroyed, their controls with them: what Windows
    // sends meanwhile (focus, activation) must not call up into the core.
    int destroying = 0;
    // The pointer's last screen position that the program has seen.
    POINT pointer = {0, 0};
    bool pointerKnown = false;
    // Of Windows 10 (1607), newer than the headers' target: null where the
    // system lacks them, and then every window is at the screen's DPI.
    UINT(WINAPI* getDpiForWindow)(HWND) = nullptr;
    BOOL(WINAPI* adjustWindowRectExForDpi)(RECT*, DWORD, BOOL, DWORD, UINT) = nullptr;
    BOOL(WINAPI* systemParametersInfoForDpi)(UINT, UINT, void*, UINT, UINT) = nullptr;
};
Module& module();

// A call failed: fatal, naming what could not be done and the system's
// reason (GetLastError).
[[noreturn]] void fail(StrView what);
// The system's text for an error code, in UTF-8.
String errorText(DWORD code);
// A failure the program goes on from: one line "PROGRAM: MESSAGE" on
// standard error, where there is one.
void warn(StrView message);

// ---- DPI (dpi.cpp)

// A logical place and size in device pixels (windows.cpp).
RECT deviceRect(TScale scale, int left, int top, int width, int height);

// Looks up the calls of Windows 10 that Module keeps, at start-up.
void findDpiCalls();
// What a system-aware program is drawn at: the screen's DPI.
UINT screenDpi();
// The DPI a window is at.
UINT dpiOf(HWND hwnd);
// What a frame of that style adds to a client area at `dpi`.
SIZE frameAt(DWORD style, DWORD exStyle, UINT dpi);
// The system's message font in logical pixels (at 96 dpi).
LOGFONTW logicalMessageFont();

// The font at `dpi` (fonts.cpp), made now if it is the first time.
HFONT fontAt(platform::Font& font, UINT dpi);

class FormWindow final : public platform::Window {
public:
    static bool registerClass(String& error);
    static void unregisterClass();
    static FormWindow* create(TForm& form);
    // The form window of ours that hwnd is, or null.
    static FormWindow* fromHandle(HWND hwnd);

    static DWORD styleOf(const TForm& form);
    static DWORD exStyleOf(const TForm& form);

    void Show() override;
    RECT ToDevice(int left, int top, int width, int height) const override;
    // Gives the keyboard focus to the form's active control, if the form
    // is the active window.
    void FocusActiveControl();

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);
    TForm& form() const;

    void OnPaint();
    void OnCommand(int id, HWND child, UINT code);
    LRESULT OnGetDefId();
    bool OnActivate(UINT state, bool minimized);
    void OnSetFocus();
    void OnMouseMove(WPARAM keys, POINT client);
    void OnWindowPosChanged(const WINDOWPOS& pos);
    void OnDpiChanged(WPARAM wp, LPARAM lp);
    void OnColoursChanged(UINT msg, WPARAM wp, LPARAM lp);
    void OnClose();
    SIZE Frame(UINT at) const;
    void ArrangeTabOrder();
};

class ButtonWindow final : public platform::Window {
public:
    static ButtonWindow* create(TButton& button, const platform::Window& parent);
    static ButtonWindow* fromHandle(HWND hwnd);

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR self);
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);

    void OnMouseMove(WPARAM keys, POINT client);
    void OnSetFocus();
};

// Whether a WM_DESTROY or WM_NCDESTROY comes of our own DestroyWindow. The
// same messages sent by another thread or process destroy nothing: they are
// answered and go no further, as the default procedures would free what the
// window still needs (its text, a button's state).
bool destroyingHere();

// Pointer motion. Windows also reports motion when a window moves under a
// still pointer; only a change of the pointer's screen position counts.
void notePointer();                 // where it is now, as seen
bool pointerMoved(POINT screen);    // and notes it
// The keys and buttons of a mouse message's wParam, and Alt.
TShiftState shiftOf(WPARAM keys);
// WM_MOUSEMOVE of a window, at a point of its client area in device pixels:
// to its control's OnMouseMove, if the pointer really moved.
void mouseMoved(const platform::Window& w, WPARAM keys, POINT client);

}  // namespace win32
