/*
 * Starts opros in a session for the test, finds its form and two buttons, and gives the tests the
 * means to point at them, read their pixels and judge how the program ends. start() comes before
 * everything else, since it sets the windows, the origin and the label's box that the other
 * methods read. Tests speak in the form's coordinates, and moveTo() adds the origin to reach the
 * screen. hover() runs its own sequence of draws beside the program's and keeps `current` in step
 * with where "Нет" stands.
 */
#include "opros_fixture.h"

#include <algorithm>
#include <cstdio>

#include "arguments.h"

#include "pixels.h"

namespace e2e {

using testkit::dark;

const std::string& programPath() { return argument("program"); }

std::string environmentName(const ::testing::TestParamInfo<WindowManager>& info) { return name(info.param); }

// Sway centres the form on a screen of 1280x1024: one 400 wide would stand at x = (1280 - 400) / 2
// = 440.
Rect formPlace(WindowManager wm) {
    if (wm != WindowManager::Sway) return kForm;
    return {(1280 - kForm.width) / 2, (1024 - kForm.height) / 2, kForm.width, kForm.height};
}

// A failed assertion only returns from here, so a caller has to check for fatal failures before it
// uses the windows.
void OprosTest::start(const std::vector<std::string>& args) {
    ASSERT_FALSE(programPath().empty()) << "no --program=PATH given";
    std::vector<std::string> argv{programPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    for (int attempt = 1;; ++attempt) {
        // The old session ends before the next begins; assignment alone would build the new one
        // while the old still ran.
        session_.reset();
        session_ = std::make_unique<Session>(GetParam(), argv);
        ASSERT_TRUE(session_->ok()) << session_->error();
        form = session_->waitForWindow("opros");
        ASSERT_NE(form, None) << "no window of opros appeared; " << program().stderrText();
        if (GetParam() != WindowManager::Sway) break;
        // Sway places the window itself once it shows it. Sway 1.10, on a
        // loaded machine, now and then keeps a new X window unshown for good
        // (never placed, never focused, whatever the client): it is started
        // anew then, twice at the most.
        if (waitUntil([&] { return x().onScreen(form).value_or(Rect{}) == formPlace(GetParam()); }, 5s)) break;
        ASSERT_LT(attempt, 3) << "sway did not show the window, " << attempt << " times";
        std::printf("sway did not show the window; starting again\n");
    }
    auto kids = x().children(form);
    ASSERT_EQ(kids.size(), 2u) << "the form should have a window for each button";
    // Only their order tells the buttons apart: the first child is taken for "Да", the second for
    // "Нет".
    button1 = kids[0];
    button2 = kids[1];
    auto screen = x().onScreen(form);
    ASSERT_TRUE(screen);
    origin = {screen->x, screen->y};
    // A spot no button covers, so that placing the pointer costs no draw.
    ASSERT_TRUE(session_->server().placeCompositorPointer(origin.x + 2, origin.y + 2))
        << "the compositor did not take its pointer over the window";
    ASSERT_TRUE(questionFace(x())) << "no face opens for " << testkit::kQuestionFamily;
    face = *questionFace(x());
    label = labelBox(face);

    // Painted: the focus on "Да", a plain "Нет", and the question.
    ASSERT_TRUE(waitUntil([&] {
        Image b2 = x().image(button2);
        Image text = x().image(form, label);
        bool ink = false;
        for (Rgb c : text.pixels) ink = ink || dark(c);
        return hasFocusRing(button1) && !b2.empty() && b2.at(0, 12) == theme::kButtonBorder && ink;
    })) << "the window was not painted";
    ASSERT_TRUE(waitUntil([&] { return x().inputFocus() == form; })) << "the window did not get the keyboard";
}

Rect OprosTest::place(Window w) { return x().geometry(w).value_or(Rect{}); }

::testing::AssertionResult HoverTest::hover(std::optional<Point> spot) {
    // Each call takes one draw, even one that fails further on, so a test should stop at the first
    // failure: the two sequences may no longer agree.
    Rect expected = draws.next(width, height, kButton2.width, kButton2.height);
    bool stays = expected == current;
    // The part of it that the form shows on the screen.
    Rect screen{0, 0, std::min(width, 1280 - origin.x), std::min(height, 1024 - origin.y)};
    // With the form at x 440 and 1200 wide, only 1280 - 440 = 840 columns show; a button 75 wide
    // at x 800 leaves 40 of them to point at.
    Rect visible = testkit::intersection(current, screen);
    if (visible.width == 0) return ::testing::AssertionFailure() << "Нет at " << current << " is out of sight";
    Point pointer = x().pointer();
    auto free = [&](Point p) { return Point{origin.x + p.x, origin.y + p.y} != pointer; };  // else no motion
    std::optional<Point> at;
    if (spot) {
        Point p{std::clamp(current.x + spot->x, visible.x, visible.x + visible.width - 1),
                std::clamp(current.y + spot->y, visible.y, visible.y + visible.height - 1)};
        // One step right, or left at the right edge: with columns 5 to 79 visible and the pointer
        // on 79, it takes 78. In a part one column wide the step falls outside, and the next line
        // rejects it.
        if (!free(p)) p.x = p.x + 1 < visible.x + visible.width ? p.x + 1 : p.x - 1;
        if (visible.contains(p) && free(p)) at = p;
    } else {
        // Row by row, the first point that "Нет" will not cover after its jump, so that the
        // pointer ends off the button and the next hover enters it anew.
        for (int y = visible.y; y < visible.y + visible.height && !at; ++y)
            for (int xx = visible.x; xx < visible.x + visible.width && !at; ++xx)
                if ((stays || !expected.contains({xx, y})) && free({xx, y})) at = Point{xx, y};
    }
    if (!at) return ::testing::AssertionFailure() << "no point of Нет at " << current << " to move to";
    moveTo(*at);
    ++hovers;
    // A draw of the same place moves nothing that could be waited for. The pointer leaves for a
    // corner outside the button instead, so that the next hover is an entry again.
    if (stays) {
        const Point corners[] = {{0, 0}, {width - 1, 0}, {0, height - 1}, {width - 1, height - 1}};
        for (Point corner : corners) {
            if (current.contains(corner)) continue;
            moveTo(corner);
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "Нет at " << current << " covers the form";
    }
    if (!waitUntil([&] { return place(button2) == expected; }))
        return ::testing::AssertionFailure() << "hover #" << hovers << " at " << *at << " in a form of " << width
                                             << "x" << height << ": Нет is at " << place(button2) << ", not at "
                                             << expected;
    // Set only once the window has been seen there, as the next hover aims from this place.
    current = expected;
    return ::testing::AssertionSuccess();
}

void OprosTest::moveTo(Point p) { x().moveTo({origin.x + p.x, origin.y + p.y}); }

bool OprosTest::hasFocusRing(Window button) {
    Image img = x().image(button);
    // Keeps the fixed offsets below inside the image.
    if (img.width < 8 || img.height < 8) return false;
    int w = img.width, h = img.height;
    bool border = img.at(0, h / 2) == theme::kFocus && img.at(1, h / 2) == theme::kFocus &&
                  img.at(w - 2, h / 2) == theme::kFocus && img.at(w / 2, 1) == theme::kFocus &&
                  img.at(w / 2, h - 2) == theme::kFocus;
    int dots = 0;
    for (int i = 3; i < w - 3; ++i) dots += dark(img.at(i, 3)) ? 1 : 0;
    // A third of the row must be dark: at width 75, columns 3 to 71 are 69 pixels, so 23 are
    // needed, and a line dotted at every other pixel gives about 35.
    return border && dots >= (w - 6) / 3;
}

::testing::AssertionResult OprosTest::focusComesTo(Window focused) {
    Window other = focused == button1 ? button2 : button1;
    // Both buttons are judged in the same try, so a moment when both or neither show the ring does
    // not pass.
    if (waitUntil([&] { return hasFocusRing(focused) && !hasFocusRing(other); }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the focus ring is not on " << (focused == button1 ? "Да" : "Нет")
                                         << " alone";
}

::testing::AssertionResult OprosTest::endsCleanly() {
    auto status = program().wait();
    if (!status) return ::testing::AssertionFailure() << "opros is still running";
    std::string err = program().stderrText();
    // Any output on stderr fails it, even with status 0.
    if (!status->success() || !err.empty())
        return ::testing::AssertionFailure() << "opros ended with " << status->describe() << "; stderr: " << err;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult OprosTest::stillRunning() {
    if (program().running()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "opros ended with " << program().status()->describe()
                                         << "; stderr: " << program().stderrText();
}

}  // namespace e2e
