// The window of a form: its class, its style, and its messages.

#include <windows.h>
#include <windowsx.h>

#include "../core/forms.h"
#include "../core/stdctrls.h"
#include "../upcalls.h"
#include "accessible.h"
#include "utf16.h"
#include "win32.h"

using win32::FormWindow;

namespace {
constexpr wchar_t kClassName[] = L"WidgetsForm";
}

// ---- the class

bool FormWindow::registerClass(String& error) {
    win32::Module& m = win32::module();
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Proc;
    wc.hInstance = m.instance;
    wc.hIcon = m.icon;
    wc.hIconSm = m.smallIcon;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = kClassName;
    if (!wc.hCursor) {
        error = "cannot load the arrow cursor: ";
        error.append(win32::errorText(GetLastError()));
        return false;
    }
    m.formClass = RegisterClassExW(&wc);
    if (!m.formClass) {
        error = "cannot register the window class of forms: ";
        error.append(win32::errorText(GetLastError()));
        return false;
    }
    return true;
}

void FormWindow::unregisterClass() {
    win32::Module& m = win32::module();
    if (!m.formClass) return;
    if (!UnregisterClassW(kClassName, m.instance)) win32::fail("cannot unregister the window class of forms");
    m.formClass = 0;
}

FormWindow* FormWindow::fromHandle(HWND hwnd) {
    win32::Module& m = win32::module();
    if (!m.formClass || GetClassLongPtrW(hwnd, GCW_ATOM) != m.formClass) return nullptr;
    return reinterpret_cast<FormWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

// ---- style

DWORD FormWindow::styleOf(const TForm& form) {
    DWORD style = WS_CLIPCHILDREN;
    bool tool = false;
    switch (form.BorderStyle()) {
        case bsNone: style |= WS_POPUP; break;
        case bsSingle: style |= WS_CAPTION; break;
        case bsSizeable: style |= WS_CAPTION | WS_THICKFRAME; break;
        case bsDialog: style |= WS_CAPTION; tool = true; break;
        case bsToolWindow: style |= WS_CAPTION; tool = true; break;
        case bsSizeToolWin: style |= WS_CAPTION | WS_THICKFRAME; tool = true; break;
    }
    // Without a border nothing of these is drawn, but the window still says
    // it has them (Alt+Space, Win+Up and the taskbar go by them).
    TBorderIcons icons = form.BorderIcons();
    if (icons.Contains(biSystemMenu)) style |= WS_SYSMENU;
    if (!tool && icons.Contains(biMinimize)) style |= WS_MINIMIZEBOX;
    if (!tool && icons.Contains(biMaximize)) style |= WS_MAXIMIZEBOX;
    return style;
}

DWORD FormWindow::exStyleOf(const TForm& form) {
    DWORD ex = 0;
    if (form.BorderStyle() == bsDialog) ex |= WS_EX_DLGMODALFRAME;
    if (form.BorderStyle() == bsToolWindow || form.BorderStyle() == bsSizeToolWin) ex |= WS_EX_TOOLWINDOW;
    if (form.BorderIcons().Contains(biHelp) && form.BorderIcons().Contains(biSystemMenu)) ex |= WS_EX_CONTEXTHELP;
    return ex;
}

// In logical pixels, as the core measures: the frame at 96 dpi.
platform::Size platform::frameSize(const TForm& form) {
    if (form.BorderStyle() == bsNone) return {0, 0};
    SIZE s = win32::frameAt(FormWindow::styleOf(form), FormWindow::exStyleOf(form), USER_DEFAULT_SCREEN_DPI);
    return {int(s.cx), int(s.cy)};
}

SIZE FormWindow::Frame(UINT at) const {
    if (form().BorderStyle() == bsNone) return {0, 0};
    return win32::frameAt(styleOf(form()), exStyleOf(form()), at);
}

// The client area is scaled, and the frame is what Windows draws at the
// window's DPI, which is not the logical frame scaled.
RECT FormWindow::ToDevice(int left, int top, int width, int height) const {
    TScale s = Scale();
    platform::Size logical = platform::frameSize(form());
    SIZE frame = Frame(dpi);
    int x = s.ToDevice(left), y = s.ToDevice(top);
    return {x, y, x + s.ToDevice(width - logical.Width) + frame.cx, y + s.ToDevice(height - logical.Height) + frame.cy};
}

// ---- creation

// Made hidden, at the screen's DPI; if its monitor has another, it is
// placed again at that one before anything shows.
FormWindow* FormWindow::create(TForm& form) {
    auto* w = new FormWindow;
    w->control = &form;
    w->dpi = win32::screenDpi();
    win32::WideString caption(form.Caption());
    RECT r = w->ToDevice(form.Left(), form.Top(), form.Width(), form.Height());
    // Tied to its object at WM_NCCREATE; owned by the window from then on.
    HWND hwnd = CreateWindowExW(exStyleOf(form), kClassName, caption.c_str(), styleOf(form), r.left, r.top,
                                r.right - r.left, r.bottom - r.top, nullptr, nullptr, win32::module().instance, w);
    if (!hwnd) win32::fail(String::format("cannot create the window of %s", form.Name().c_str()));
    UINT dpi = win32::dpiOf(hwnd);
    if (dpi != w->dpi) {
        w->dpi = dpi;
        platform::setBounds(w, form.Left(), form.Top(), form.Width(), form.Height());
    }
    return w;
}

platform::Window* platform::createForm(TForm& form) { return FormWindow::create(form); }

TForm& FormWindow::form() const { return *static_cast<TForm*>(control); }

// ---- messages

LRESULT CALLBACK FormWindow::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    FormWindow* self = nullptr;
    if (msg == WM_NCCREATE) {
        self = static_cast<FormWindow*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        self->hwnd = hwnd;
        SetLastError(0);
        if (!SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self)) && GetLastError() != 0)
            return FALSE;
    } else {
        self = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    if (!self) return DefWindowProcW(hwnd, msg, wp, lp);  // before WM_NCCREATE
    if ((msg == WM_DESTROY || msg == WM_NCDESTROY) && !win32::destroyingHere()) return 0;
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        delete self;
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
    return self->HandleMessage(msg, wp, lp);
}

LRESULT FormWindow::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    if (win32::module().destroying) return DefWindowProcW(hwnd, msg, wp, lp);
    switch (msg) {
        case WM_PAINT: OnPaint(); return 0;
        case WM_COMMAND: OnCommand(LOWORD(wp), reinterpret_cast<HWND>(lp), HIWORD(wp)); return 0;
        case DM_GETDEFID: return OnGetDefId();
        case WM_ACTIVATE:
            if (OnActivate(LOWORD(wp), HIWORD(wp) != 0)) return 0;
            break;
        case WM_SETFOCUS: OnSetFocus(); return 0;
        case WM_MOUSEMOVE: OnMouseMove(wp, {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}); return 0;
        case WM_WINDOWPOSCHANGED: OnWindowPosChanged(*reinterpret_cast<const WINDOWPOS*>(lp)); break;
        case WM_DPICHANGED: OnDpiChanged(wp, lp); return 0;
        case WM_SYSCOLORCHANGE:
        case WM_THEMECHANGED:
        case WM_SETTINGCHANGE: OnColoursChanged(msg, wp, lp); break;
        case WM_CLOSE: OnClose(); return 0;
        case WM_GETOBJECT:
            if (LRESULT r; win32::getObject(hwnd, *control, wp, lp, r)) return r;
            break;
        default: break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

void FormWindow::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) win32::fail("cannot paint a window");
    {
        platform::Canvas canvas(dc, dpi);
        // Whatever the device pixels touch, in logical ones.
        TScale s = Scale();
        const RECT& r = ps.rcPaint;
        TRect dirty = {s.ToLogical(r.left) - 1, s.ToLogical(r.top) - 1, s.ToLogical(r.right) + 1,
                       s.ToLogical(r.bottom) + 1};
        upcall::paint(form(), canvas, dirty);
    }
    EndPaint(hwnd, &ps);
}

// Every way of activating a button ends here: a click, Space, Enter (through
// IsDialogMessage and DM_GETDEFID) and BM_CLICK, which accessibility uses.
void FormWindow::OnCommand(int id, HWND child, UINT code) {
    if (code != BN_CLICKED) return;
    if (!child) child = GetDlgItem(hwnd, id);  // Enter, as dialogs send it
    if (!child || GetParent(child) != hwnd) return;
    if (ButtonWindow* button = ButtonWindow::fromHandle(child)) upcall::clicked(*button->control);
}

// Enter clicks the default button: the one that has the focus.
LRESULT FormWindow::OnGetDefId() {
    TButton* button = As<TButton>(form().ActiveControl());
    if (!button || !button->HandleAllocated()) return 0;
    int id = GetDlgCtrlID(button->Handle()->hwnd);
    return id ? MAKELRESULT(id, DC_HASDEFID) : 0;
}

bool FormWindow::OnActivate(UINT state, bool minimized) {
    upcall::activated(form(), state != WA_INACTIVE);
    // The focus goes back to the active control, not to the form.
    if (state == WA_INACTIVE || minimized || !form().ActiveControl()) return false;
    FocusActiveControl();
    return true;
}

void FormWindow::OnSetFocus() { FocusActiveControl(); }

void FormWindow::OnMouseMove(WPARAM keys, POINT client) { win32::mouseMoved(*this, keys, client); }

void FormWindow::OnWindowPosChanged(const WINDOWPOS& pos) {
    if ((pos.flags & SWP_NOMOVE) && (pos.flags & SWP_NOSIZE)) return;
    if (IsIconic(hwnd)) return;  // a minimised window keeps its place
    RECT r;
    if (!GetWindowRect(hwnd, &r)) win32::fail("cannot read the place of a window");
    // As ToDevice maps it, the other way.
    TScale s = Scale();
    platform::Size logical = platform::frameSize(form());
    SIZE frame = Frame(dpi);
    upcall::boundsChanged(*control, s.ToLogical(r.left), s.ToLogical(r.top),
                          s.ToLogical(r.right - r.left - frame.cx) + logical.Width,
                          s.ToLogical(r.bottom - r.top - frame.cy) + logical.Height);
}

namespace {

// Every windowed control inside `parent`, at `dpi`: placed where the core
// has it, its text in its font made at that DPI.
void rescale(TWinControl& parent, UINT dpi) {
    for (TControl* c = parent.FirstChild(); c; c = c->NextSibling()) {
        auto* w = As<TWinControl>(c);
        if (!w || !w->HandleAllocated()) continue;
        w->Handle()->dpi = dpi;
        platform::setBounds(w->Handle(), w->Left(), w->Top(), w->Width(), w->Height());
        platform::setFont(w->Handle(), w->DrawingFont().Handle());
        rescale(*w, dpi);
    }
}

}  // namespace

// Moved to a monitor of another DPI, or the monitor's changed: the same
// logical window at the new DPI, where Windows suggests. The DPI is read back
// from Windows where it can tell, not taken from the message, so that one
// another process sends changes nothing; nor is the suggestion read from a
// message sent by another thread: it may be an address in the sender's
// memory (Wine does not copy it).
void FormWindow::OnDpiChanged(WPARAM wp, LPARAM lp) {
    win32::Module& m = win32::module();
    UINT now = m.getDpiForWindow ? m.getDpiForWindow(hwnd) : LOWORD(wp);
    if (now == 0 || now == dpi) return;
    dpi = now;
    rescale(form(), dpi);
    RECT r;
    if (InSendMessageEx(nullptr) == ISMEX_NOSEND) {
        r = *reinterpret_cast<const RECT*>(lp);
    } else {
        RECT at;
        if (!GetWindowRect(hwnd, &at)) win32::fail("cannot read the place of a window");
        r = ToDevice(form().Left(), form().Top(), form().Width(), form().Height());
        OffsetRect(&r, at.left - r.left, at.top - r.top);  // where it is, at its size for the DPI
    }
    if (!SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE))
        win32::fail("cannot move a window");
    Invalidate();
}

// The system's colours or theme changed: the common controls are told, as
// only top-level windows hear of it, and everything is painted again now
// in the new colours.
void FormWindow::OnColoursChanged(UINT msg, WPARAM wp, LPARAM lp) {
    for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        SendMessageW(child, msg, wp, lp);
    if (!RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN))
        win32::fail("cannot repaint a window");
}

// Alt+F4, the taskbar's close, the system menu's.
void FormWindow::OnClose() { upcall::closeRequested(form()); }

// ---- what the seam asks of a form

void FormWindow::Show() {
    ArrangeTabOrder();
    ShowWindow(hwnd, SW_SHOWNORMAL);  // returns the previous visibility, not a failure
    if (!UpdateWindow(hwnd)) win32::fail("cannot paint a window");
    FocusActiveControl();
    win32::notePointer();  // a window shown under a still pointer is no motion
}

void FormWindow::FocusActiveControl() {
    TWinControl* active = form().ActiveControl();
    if (!active || !active->HandleAllocated() || GetActiveWindow() != hwnd) return;
    HWND target = active->Handle()->hwnd;
    if (GetFocus() == target) return;
    SetLastError(0);
    if (!SetFocus(target) && GetLastError() != 0) win32::fail("cannot give the keyboard focus to a control");
}

// IsDialogMessage moves the focus in Z order: put the children in tab order.
void FormWindow::ArrangeTabOrder() {
    TForm& f = form();
    TWinControl* first = f.FindNextControl(nullptr, true);
    HWND after = HWND_TOP;
    for (TWinControl* c = first; c;) {
        if (c->HandleAllocated()) {
            HWND child = c->Handle()->hwnd;
            if (!SetWindowPos(child, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE))
                win32::fail("cannot put the controls in tab order");
            after = child;
        }
        c = f.FindNextControl(c, true);
        if (c == first) break;
    }
}
