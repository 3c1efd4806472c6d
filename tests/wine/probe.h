#pragma once
// The poll window as Win32 sees it, read by window-probe.exe running in the
// same prefix: Wine draws child windows inside their top-level's X window,
// so X cannot tell where the buttons are or which has the focus.

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "prefix.h"
#include "xclient.h"

namespace wine {

// The "key=value" fields of a probe's line after its first word, unescaped.
std::map<std::string, std::string> probeFields(std::istringstream& line);

struct NativeWindow {
    std::string className, text;
    e2e::Rect rect;  // a child's in the form's client area, the form's on the screen
    unsigned long style = 0, exStyle = 0;
    bool visible = false;
};

struct FormState {
    NativeWindow form;
    std::vector<NativeWindow> children;  // in Z order, which is tab order
    int focus = -1;                      // index into children
    bool active = false;
    std::vector<std::string> comctl32;   // paths of the loaded common controls
};

struct MessageBox {
    std::string title, text;
};

struct Dpis {
    int monitor = 0;  // the window's monitor's: a per-monitor aware window's there
    int system = 0;   // the system's, as a program started now has it
};

class Probe {
public:
    Probe(Prefix& prefix, std::string path) : prefix_(prefix), path_(std::move(path)) {}

    // The window titled "Form1"; nothing when there is none.
    std::optional<FormState> state();
    // BM_CLICK to the child at `index`, as accessibility's invoke sends it;
    // returns once the program has handled it.
    bool click(int index);
    // WM_CLOSE to the window, as the taskbar sends it.
    bool close();
    // A message sent to the window, or to its child at `index`, as another
    // process (or the system) may send it: close, sysclose, destroy,
    // ncdestroy, dpichanged, syscolorchange, themechanged, settingchange.
    // Returns once the program has handled it.
    bool send(const std::string& message, std::optional<int> index = std::nullopt);
    // WM_MOUSEMOVE to the child at `index` at where the pointer rests, as
    // Windows sends it when a window moves under a still pointer; returns
    // once the program has handled it.
    bool stillMotion(int index);
    // A message box on the screen, whose OK it then presses; nothing when
    // there is none.
    std::optional<MessageBox> messageBox();
    // The DPI of the monitor of the window titled "Form1", and the system's;
    // nothing when there is no such window.
    std::optional<Dpis> dpi();

private:
    // The fields of the probe's one line for `command`, which starts with
    // `kind`; nothing when it failed or said something else.
    std::optional<std::map<std::string, std::string>> answer(const std::string& command, const std::string& kind);

    Prefix& prefix_;
    std::string path_;
};

}  // namespace wine
