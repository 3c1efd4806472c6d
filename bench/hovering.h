#pragma once
// Hovers over a program's "Нет" from the benchmark's own connection: one
// XTEST motion onto the button where it stands, then the ConfigureNotify
// events of the button (StructureNotify selected on it) until it stands
// where the program's draws put it.

#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "draws.h"
#include "layout.h"

namespace bench {

// The designed form and its "Нет".
constexpr int kFormWidth = testkit::kForm.width, kFormHeight = testkit::kForm.height;
constexpr testkit::Rect kButton2 = testkit::kNo;

// Viewable top-level windows of the form's size that have a child where
// "Нет" is designed to stand; the windows in `except` are left out.
std::vector<::Window> formsWithButton(Display* d, const std::vector<::Window>& except = {});
// That child.
::Window buttonOf(Display* d, ::Window form);

class Hover {
public:
    // Follows the "Нет" of `form`; selects StructureNotify on it.
    Hover(Display* d, ::Window form, std::string name);

    const std::string& name() const { return name_; }
    ::Window button() const { return button_; }

    // One hover: seconds from the motion to the report of the last move;
    // 0 when the draws leave the button where it is (nothing to time; the
    // program is given a while to take the motion). Exits on a report that
    // the replay does not expect, or none in `timeout`.
    double once(double timeout = 5);

private:
    Display* d_;
    ::Window button_;
    std::string name_;
    int originX_ = 0, originY_ = 0;  // of the form, on the screen
    testkit::Rect place_ = kButton2;
    testkit::Draws draws_;
    long hovers_ = 0;
};

// Nearest-rank percentile, `q` from 0 to 1.
double percentile(std::vector<double> v, double q);

}  // namespace bench
