// The answers: what ends the program, what does not, and what it makes of
// its command line and of a missing display.

#include "opros_fixture.h"  // before Xlib, whose None would clash with GoogleTest's

#include <X11/keysym.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

namespace e2e {
namespace {


class AnswerTest : public OprosTest {};

TEST_P(AnswerTest, KeyboardOnDaAtStartEnds) {
    const struct {
        const char* name;
        KeySym key;
    } keys[] = {{"Space", XK_space}, {"Enter", XK_Return}, {"keypad Enter", XK_KP_Enter}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        ASSERT_NO_FATAL_FAILURE(start());
        x().tap(k.key);
        EXPECT_TRUE(endsCleanly());
    }
}

TEST_P(AnswerTest, ClickOnDaEnds) {
    moveTo(centre(kButton1));
    x().click();
    EXPECT_TRUE(endsCleanly());
}

// A click is a press and a release over the same button.
TEST_P(AnswerTest, PressOnDaReleasedOutsideIsNoClick) {
    moveTo(centre(kButton1));
    x().buttonDown();
    // A window manager may hold the pointer's events back while it looks at
    // the press, but not the keyboard's: Tab must not overtake the press.
    ASSERT_TRUE(waitUntil([&] {
        Image img = x().image(button1);
        return !img.empty() && img.at(6, 12) == theme::kPressedFill;
    })) << "Да does not look pressed";
    moveTo({kButton1.x - 40, kButton1.y + 12});
    x().buttonUp();
    // Tab's effect shows that the release has been handled by then.
    x().tap(XK_Tab);
    ASSERT_TRUE(focusComesTo(button2));
    EXPECT_TRUE(stillRunning());

    moveTo(centre(kButton1));
    x().click();
    EXPECT_TRUE(endsCleanly());
}

// The look of a button under the pointer comes and goes with it, however
// the pointer leaves: onto the form, off the window, back again.
TEST_P(AnswerTest, DaLooksHotWhileThePointerIsOverIt) {
    auto fillIs = [&](Rgb want) {
        return waitUntil([&] {
            Image img = x().image(button1);
            return !img.empty() && img.at(6, 12) == want;
        });
    };
    const struct {
        const char* where;
        Point at;  // in the form
        bool hot;
    } steps[] = {
        {"over Да", centre(kButton1), true},
        {"over the form", {kButton1.x - 30, kButton1.y + 12}, false},
        {"over Да again", {kButton1.x + 10, kButton1.y + 5}, true},
        {"off the window", {-100, -100}, false},
        {"back over Да", centre(kButton1), true},
        {"over the form again", {5, 5}, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.where);
        moveTo(s.at);
        EXPECT_TRUE(fillIs(s.hot ? theme::kHoverFill : theme::kButtonFill));
    }
    EXPECT_TRUE(stillRunning());
}

// A press held is given up when the focus leaves the button: Space held on
// Нет, Shift+Tab to Да, Space let go is no click of either.
TEST_P(AnswerTest, SpaceHeldWhileTheFocusMovesClicksNothing) {
    x().tap(XK_Tab);
    ASSERT_TRUE(focusComesTo(button2));
    x().keyDown(XK_space);
    x().tap(XK_Tab, {XK_Shift_L});
    ASSERT_TRUE(focusComesTo(button1));
    x().keyUp(XK_space);
    // Tab's effect shows that the release has been handled by then.
    x().tap(XK_Tab);
    ASSERT_TRUE(focusComesTo(button2));
    EXPECT_TRUE(stillRunning());
    for (Window b : {button1, button2}) {
        Image img = x().image(b);
        ASSERT_FALSE(img.empty());
        EXPECT_NE(img.at(6, 12), theme::kPressedFill) << "left drawn pressed";
    }
}

TEST_P(AnswerTest, KeyboardOnNetChangesNothing) {
    x().tap(XK_Tab);
    ASSERT_TRUE(focusComesTo(button2));
    x().tap(XK_space);
    x().tap(XK_Return);
    x().tap(XK_Tab, {XK_Shift_L});
    ASSERT_TRUE(focusComesTo(button1)) << "Shift+Tab comes back to Да";
    EXPECT_TRUE(stillRunning());
    EXPECT_EQ(place(button2), kButton2);
    EXPECT_EQ(x().onScreen(form).value_or(Rect{}), formPlace(GetParam()));

    // The focus wraps around, both ways.
    x().tap(XK_Tab);
    ASSERT_TRUE(focusComesTo(button2));
    x().tap(XK_Tab);
    ASSERT_TRUE(focusComesTo(button1));
    x().tap(XK_Tab, {XK_Shift_L});
    ASSERT_TRUE(focusComesTo(button2));
    x().tap(XK_Tab, {XK_Shift_L});
    ASSERT_TRUE(focusComesTo(button1));

    x().tap(XK_space);
    EXPECT_TRUE(endsCleanly());
}

// As a window manager's close box would, though this window has none.
TEST_P(AnswerTest, CloseFromTheWindowManagerEnds) {
    x().sendDeleteWindow(form);
    EXPECT_TRUE(endsCleanly());
}

TEST_P(AnswerTest, WindowManagersOwnCloseEnds) {
    if (!withWindowManager()) GTEST_SKIP() << "no window manager to ask";
    auto supported = x().atoms(x().root(), "_NET_SUPPORTED");
    if (std::find(supported.begin(), supported.end(), "_NET_CLOSE_WINDOW") == supported.end())
        GTEST_SKIP() << "the window manager offers no _NET_CLOSE_WINDOW (sway's does not)";
    x().requestClose(form);
    EXPECT_TRUE(endsCleanly());
}

TEST_P(AnswerTest, ArgumentsChangeNothing) {
    const std::vector<std::vector<std::string>> cases = {
        {"--help"},
        {"-display", ":9999", "-geometry", "100x100+0+0", "-iconic"},
        {"Нет", "", "--", "-"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        ASSERT_NO_FATAL_FAILURE(start(args));
        EXPECT_EQ(x().onScreen(form).value_or(Rect{}), formPlace(GetParam()));
        EXPECT_EQ(place(button1), kButton1);
        EXPECT_EQ(place(button2), kButton2);
        EXPECT_TRUE(focusComesTo(button1));
        x().tap(XK_space);
        EXPECT_TRUE(endsCleanly());
    }
}

OPROS_IN_BOTH_ENVIRONMENTS(AnswerTest);

// A display number with no server behind it.
std::string absentDisplay() {
    for (int n = 4000;; ++n) {
        struct stat st;
        std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        if (stat(socket.c_str(), &st) != 0 && stat(lock.c_str(), &st) != 0) return ":" + std::to_string(n);
    }
}

// A display it cannot open: one line on stderr that names it, control
// characters in the name spelt out, so that the line can neither break nor
// colour the terminal; a non-zero status.
TEST(NoDisplayTest, OneClearLineAndFailure) {
    ASSERT_FALSE(programPath().empty()) << "no --program=PATH given";
    const std::string absent = absentDisplay();
    const struct {
        const char* name;
        std::string change;               // to the environment
        std::vector<std::string> named;   // in the message, as given
        bool escaped;                     // a control character shown as an escape
    } cases[] = {
        {"DISPLAY unset", "DISPLAY", {"DISPLAY"}, false},
        {"no server", "DISPLAY=" + absent, {absent}, false},
        {"not a display name", "DISPLAY=not-a-display", {"not-a-display"}, false},
        {"newline and escape", "DISPLAY=bad\n\x1b[31mname", {"bad", "[31mname"}, true},
        {"carriage return", "DISPLAY=one\rtwo", {"one", "two"}, true},
        {"tab and delete", "DISPLAY=a\tb\x7f", {"a", "b"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Process p({programPath()}, environmentWith({c.change}));
        ASSERT_TRUE(p.started()) << p.error();
        auto status = p.wait();
        ASSERT_TRUE(status) << "opros is still running";
        EXPECT_TRUE(status->exited) << status->describe();
        EXPECT_NE(status->code, 0);
        std::string err = p.stderrText();
        ASSERT_FALSE(err.empty());
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << ::testing::PrintToString(err);
        std::string line = err.substr(0, err.size() - 1);
        for (const auto& part : c.named) EXPECT_NE(line.find(part), std::string::npos) << part << " in " << line;
        bool control = std::any_of(line.begin(), line.end(), [](char ch) {
            auto u = static_cast<unsigned char>(ch);
            return u < 0x20 || u == 0x7F;
        });
        EXPECT_FALSE(control) << "control characters written as they are: " << ::testing::PrintToString(err);
        if (c.escaped) {
            EXPECT_NE(line.find('\\'), std::string::npos) << "nothing shown escaped: " << ::testing::PrintToString(err);
        }
        EXPECT_EQ(p.stdoutText(), "");
    }
}

}  // namespace
}  // namespace e2e
