#pragma once
// The fixture of the end-to-end tests of opros: the real program, started
// on a server of the test's own with or without a window manager, its
// window found, painted and holding the keyboard.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draws.h"
#include "face.h"
#include "layout.h"
#include "session.h"

namespace e2e {

// The designed layout, in the form's client area (the form's on the screen).
using testkit::kForm;
constexpr Rect kButton1 = testkit::kYes;
constexpr Rect kButton2 = testkit::kNo;

// Where the form stands on the screen: where it asks to stand, except under
// sway, which places X windows itself and puts one of fixed size, floating,
// in the middle of the output.
Rect formPlace(WindowManager wm);


// The colours the backend's theme paints, by which the tests see its state.
namespace theme {
constexpr Rgb kFace = Rgb::hex(0xF0F0F0);
constexpr Rgb kButtonFill = Rgb::hex(0xE1E1E1);
constexpr Rgb kButtonBorder = Rgb::hex(0x767676);
constexpr Rgb kFocus = Rgb::hex(0x0078D7);
constexpr Rgb kPressedFill = Rgb::hex(0xCCE4F7);
constexpr Rgb kHoverFill = Rgb::hex(0xE5F1FB);
}  // namespace theme

// The program under test, from --program=PATH.
const std::string& programPath();

class OprosTest : public ::testing::TestWithParam<WindowManager> {
protected:
    void SetUp() override { start(); }

    // (Re)starts the program with `args` and waits until its window is up,
    // painted and has the keyboard; a fatal failure otherwise.
    void start(const std::vector<std::string>& args = {});

    Session& session() { return *session_; }
    XClient& x() { return session_->x(); }
    Process& program() { return session_->program(); }
    bool withWindowManager() const { return GetParam() != WindowManager::NoWm; }

    // A control's place in the form's client area; an empty Rect once it
    // is gone.
    Rect place(Window w);
    // Puts the pointer on a point of the form's client area.
    void moveTo(Point inForm);
    // The 2-pixel focus border and the dotted ring inside it.
    bool hasFocusRing(Window button);
    // Waits for Tab and Shift+Tab to take effect: the ring on `focused`
    // alone.
    ::testing::AssertionResult focusComesTo(Window focused);

    // Waits for the program to end: status 0 and nothing on stderr.
    ::testing::AssertionResult endsCleanly();
    ::testing::AssertionResult stillRunning();

    Window form = None;
    Window button1 = None;  // "Да"
    Window button2 = None;  // "Нет"
    Point origin;            // of the client area, on the screen
    Face face;               // the question's
    Rect label;              // the question's box (labelBox)

private:
    std::unique_ptr<Session> session_;
};

// "Нет" as the program's draws move it: hovers over it and checks that each
// hover takes it where the next draws say.
class HoverTest : public OprosTest {
protected:
    // One motion onto "Нет" where it stands, within the part the form
    // shows, and the wait until it stands where the next draws say. At
    // `spot` of it (relative to it) when one is given, wherever its next
    // place leaves free otherwise. A hover the draws leave in place is shown
    // taken by the next one: the pointer then leaves it, lest the program
    // fold both motions into one.
    ::testing::AssertionResult hover(std::optional<Point> spot = std::nullopt);

    testkit::Draws draws;  // of the program, for "Нет"
    Rect current = kButton2;
    int width = kForm.width, height = kForm.height;  // the form's, as the program should see it
    int hovers = 0;
};

std::string environmentName(const ::testing::TestParamInfo<WindowManager>& info);

}  // namespace e2e

// Runs every test of `Suite` with no window manager and under openbox; in
// the Wayland build of the tests (opros_wayland), under sway's Xwayland.
#ifdef OPROS_UNDER_WAYLAND
#define OPROS_IN_BOTH_ENVIRONMENTS(Suite) \
    INSTANTIATE_TEST_SUITE_P(, Suite, ::testing::Values(::e2e::WindowManager::Sway), ::e2e::environmentName)
#else
#define OPROS_IN_BOTH_ENVIRONMENTS(Suite)                                                                   \
    INSTANTIATE_TEST_SUITE_P(, Suite,                                                                      \
                             ::testing::Values(::e2e::WindowManager::NoWm, ::e2e::WindowManager::Openbox), \
                             ::e2e::environmentName)
#endif
