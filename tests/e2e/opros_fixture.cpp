#include "opros_fixture.h"

#include "arguments.h"

#include "pixels.h"

namespace e2e {

using testkit::dark;

const std::string& programPath() { return argument("program"); }

std::string environmentName(const ::testing::TestParamInfo<WindowManager>& info) { return name(info.param); }

namespace {


}  // namespace

void OprosTest::start(const std::vector<std::string>& args) {
    ASSERT_FALSE(programPath().empty()) << "no --program=PATH given";
    session_.reset();
    std::vector<std::string> argv{programPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    session_ = std::make_unique<Session>(GetParam(), argv);
    ASSERT_TRUE(session_->ok()) << session_->error();

    form = session_->waitForWindow("opros");
    ASSERT_NE(form, None) << "no window of opros appeared; " << program().stderrText();
    auto kids = x().children(form);
    ASSERT_EQ(kids.size(), 2u) << "the form should have a window for each button";
    button1 = kids[0];
    button2 = kids[1];
    auto screen = x().onScreen(form);
    ASSERT_TRUE(screen);
    origin = {screen->x, screen->y};

    // Painted: the focus on "Да", a plain "Нет", and the question.
    ASSERT_TRUE(waitUntil([&] {
        Image b2 = x().image(button2);
        Image text = x().image(form, kLabel);
        bool ink = false;
        for (Rgb c : text.pixels) ink = ink || dark(c);
        return hasFocusRing(button1) && !b2.empty() && b2.at(0, 12) == theme::kButtonBorder && ink;
    })) << "the window was not painted";
    ASSERT_TRUE(waitUntil([&] { return x().inputFocus() == form; })) << "the window did not get the keyboard";
}

Rect OprosTest::place(Window w) { return x().geometry(w).value_or(Rect{}); }

void OprosTest::moveTo(Point p) { x().moveTo({origin.x + p.x, origin.y + p.y}); }

bool OprosTest::hasFocusRing(Window button) {
    Image img = x().image(button);
    if (img.width < 8 || img.height < 8) return false;
    int w = img.width, h = img.height;
    bool border = img.at(0, h / 2) == theme::kFocus && img.at(1, h / 2) == theme::kFocus &&
                  img.at(w - 2, h / 2) == theme::kFocus && img.at(w / 2, 1) == theme::kFocus &&
                  img.at(w / 2, h - 2) == theme::kFocus;
    int dots = 0;
    for (int i = 3; i < w - 3; ++i) dots += dark(img.at(i, 3)) ? 1 : 0;
    return border && dots >= (w - 6) / 3;
}

::testing::AssertionResult OprosTest::focusComesTo(Window focused) {
    Window other = focused == button1 ? button2 : button1;
    if (waitUntil([&] { return hasFocusRing(focused) && !hasFocusRing(other); }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the focus ring is not on " << (focused == button1 ? "Да" : "Нет")
                                         << " alone";
}

::testing::AssertionResult OprosTest::endsCleanly() {
    auto status = program().wait();
    if (!status) return ::testing::AssertionFailure() << "opros is still running";
    std::string err = program().stderrText();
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
