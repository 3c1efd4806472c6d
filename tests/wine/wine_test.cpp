// The Windows build under Wine, on an X server of the test's own, driven
// with real input through XTEST. X shows the top-level window and its
// pixels; window-probe.exe shows the Win32 window tree inside it.

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "arguments.h"
#include "draws.h"
#include "layout.h"
#include "pixels.h"
#include "prefix.h"
#include "suite.h"
#include "probe.h"
#include "wait.h"
#include "xclient.h"

namespace {

using e2e::Point;
using e2e::Rect;
using testkit::Draws;
using testkit::kForm;
using testkit::kNo;
using testkit::kYes;
using wine::FormState;

// Wine loads a few dozen DLLs before the program's own code runs.
constexpr std::chrono::seconds kStartTimeout{30};

constexpr Rect kLabel = testkit::kLabelOnWine;

constexpr unsigned long WS_POPUP = 0x80000000, WS_CAPTION = 0x00C00000, WS_THICKFRAME = 0x00040000,
                        WS_SYSMENU = 0x00080000, WS_MINIMIZEBOX = 0x00020000, WS_MAXIMIZEBOX = 0x00010000,
                        WS_CLIPCHILDREN = 0x02000000, WS_TABSTOP = 0x00010000, BS_TYPEMASK = 0x0F,
                        BS_PUSHBUTTON = 0;

// Where "Нет" goes on its first n jumps, as on Linux.
std::vector<Rect> jumps(int n) {
    Draws draws;
    std::vector<Rect> out;
    for (int i = 0; i < n; ++i) out.push_back(draws.next(kForm.width, kForm.height, kNo.width, kNo.height));
    return out;
}

class WineTest : public wine::PrefixSuite {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(RequireThem());
        x_ = std::make_unique<e2e::XClient>(prefix_->server().display());
        ASSERT_TRUE(x_->ok()) << x_->error();
        probe_ = std::make_unique<wine::Probe>(*prefix_, probePath());
        start();
    }

    void TearDown() override {
        if (!program_) return;
        if (program_->running()) program_->stop();
        // The next test must not find this window.
        EXPECT_TRUE(e2e::waitUntil([&] { return !probe_->state(); })) << "the window outlived its program";
    }

    // Starts opros.exe and waits until its window is up, active, has the
    // keyboard, and the focus is on "Да"; the pointer rests away from where
    // the window comes.
    void start() { startWithPointerAt({2, 2}); }

    // One way of doing something, and what to check after it.
    struct Case {
        const char* how;
        std::function<void()> act;
    };
    // Runs each case in a run of the program of its own; the first uses the
    // run the test starts with.
    template <std::size_t N>
    void eachInAFreshRun(const Case (&cases)[N], const std::function<void()>& check) {
        for (std::size_t i = 0; i < N; ++i) {
            SCOPED_TRACE(cases[i].how);
            if (i > 0) {
                TearDown();
                start();
                if (HasFatalFailure()) return;
            }
            cases[i].act();
            check();
        }
    }

    void startWithPointerAt(Point screen) {
        x().moveTo(screen);
        program_ = prefix_->start({program()});
        ASSERT_TRUE(program_->started()) << program_->error();
        ASSERT_TRUE(e2e::waitUntil(
            [&] { return (window_ = x().findClient(0, "opros.exe")) && x().viewable(window_); }, kStartTimeout))
            << "no window of opros.exe on the screen; " << stderrOf();
        state_ = waitFor([](const FormState& s) { return s.form.visible && s.active && s.focus == 0; },
                         "the window to be shown, active, with the focus on Да");
        ASSERT_TRUE(e2e::waitUntil([&] { return x().inputFocus() == window_; })) << "the window has no keyboard";
    }

    e2e::XClient& x() { return *x_; }
    wine::Probe& probe() { return *probe_; }
    std::string stderrOf() { return "its standard error: " + program_->stderrText(); }

    // Polls the window tree until `done` holds; the last state seen.
    FormState waitFor(const std::function<bool(const FormState&)>& done, const std::string& what) {
        FormState last;
        bool ok = e2e::waitUntil([&] {
            std::optional<FormState> s = probe().state();
            if (s) last = *s;
            return s && s->children.size() == 2 && done(*s);
        });
        EXPECT_TRUE(ok) << "waited in vain for " << what << "; the last state: " << describe(last);
        return last;
    }

    static std::string describe(const FormState& s) {
        std::ostringstream out;
        out << "window " << s.form.rect << (s.form.visible ? " visible" : " hidden") << (s.active ? " active" : "")
            << ", focus " << s.focus;
        for (const auto& c : s.children) out << ", " << c.text << " " << c.rect;
        return out.str();
    }

    void moveTo(Point inForm) { x().moveTo({kForm.x + inForm.x, kForm.y + inForm.y}); }

    void waitForFocus(int index) {
        waitFor([&](const FormState& s) { return s.focus == index; }, "the focus on child " + std::to_string(index));
    }

    void waitForNoAt(Rect place) {
        waitFor([&](const FormState& s) { return s.children[1].rect == place; },
                "Нет at " + ::testing::PrintToString(place));
    }

    ::testing::AssertionResult endsWithStatus0() {
        std::optional<e2e::ExitStatus> s = program_->wait();
        if (!s) return ::testing::AssertionFailure() << "still running";
        if (!s->success()) return ::testing::AssertionFailure() << s->describe() << "; " << stderrOf();
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<e2e::XClient> x_;
    std::unique_ptr<wine::Probe> probe_;
    std::unique_ptr<e2e::Process> program_;
    Window window_ = None;
    FormState state_;
};


TEST_F(WineTest, WindowStandsWhereDesignedBorderlessWithItsControls) {
    EXPECT_EQ(x().onScreen(window_), std::optional<Rect>(kForm)) << "as X shows it";
    EXPECT_EQ(state_.form.rect, kForm) << "as Win32 has it";
    EXPECT_EQ(state_.form.text, "Form1");

    unsigned long style = state_.form.style;
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_FALSE(style & (WS_CAPTION | WS_THICKFRAME)) << "a title bar or a frame";
    EXPECT_EQ(style & (WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
        << "the border icons lost";
    EXPECT_TRUE(style & WS_CLIPCHILDREN);

    ASSERT_EQ(state_.children.size(), 2u);
    const Rect places[] = {kYes, kNo};
    const char* texts[] = {"Да", "Нет"};
    for (int i = 0; i < 2; ++i) {
        const wine::NativeWindow& b = state_.children[std::size_t(i)];
        SCOPED_TRACE(texts[i]);
        EXPECT_EQ(b.text, texts[i]) << "out of tab order";
        EXPECT_EQ(b.rect, places[i]);
        EXPECT_TRUE(b.visible);
        EXPECT_EQ(b.className.size(), 6u) << b.className;
        EXPECT_EQ(strcasecmp(b.className.c_str(), "Button"), 0) << b.className;
        EXPECT_EQ(b.style & BS_TYPEMASK, BS_PUSHBUTTON);
        EXPECT_TRUE(b.style & WS_TABSTOP);
    }
    EXPECT_EQ(state_.focus, 0) << "the focus is not on Да";

    // The manifest's common controls, version 6, from the side-by-side store.
    bool v6 = false;
    for (const std::string& path : state_.comctl32)
        v6 = v6 || path.find("microsoft.windows.common-controls_6595b64144ccf1df_6.0.") != std::string::npos;
    EXPECT_TRUE(v6) << "comctl32 loaded: " << ::testing::PrintToString(state_.comctl32);
}

TEST_F(WineTest, QuestionIsPaintedInTheNarrowFaceWithoutBackground) {
    e2e::Image img = x().image(window_, Rect{0, 0, kForm.width, kYes.y});
    ASSERT_FALSE(img.empty());
    const int face = img.at(2, 2).lightness();
    testkit::Ink ink = testkit::inkOf(img, kLabel, [](e2e::Rgb p) { return p.lightness() < 3 * 128; });
    testkit::Ink lighter = testkit::inkOf(img, kLabel, [face](e2e::Rgb p) { return p.lightness() > face; });
    ASSERT_FALSE(ink.empty()) << "no text above the buttons";
    SCOPED_TRACE("the ink of the question: " + ::testing::PrintToString(ink.box));
    // Within the label's box and across nearly all of it: a wider face
    // (Liberation Sans is 548 wide) would overrun it.
    const Rect& box = ink.box;
    EXPECT_GE(box.x, kLabel.x);
    EXPECT_LE(box.x, kLabel.x + 3);
    EXPECT_LE(box.x + box.width, kLabel.x + kLabel.width + 1);
    EXPECT_GE(box.x + box.width, kLabel.x + kLabel.width - 12);
    EXPECT_GE(box.y, kLabel.y);
    EXPECT_LE(box.y + box.height, kLabel.y + kLabel.height);
    // A background of its own (an opaque one is white) would be lighter
    // than the form's face; text edges blend into the face, never above it.
    EXPECT_EQ(lighter.count, 0) << "pixels lighter than the form's face";
}

// Every way out that the program offers, each in a run of its own.
TEST_F(WineTest, YesAndTheSystemsCloseEndTheProgramWithStatus0) {
    const Case cases[] = {
        {"Space at start", [this] { x().tap(XK_space); }},
        {"Enter at start", [this] { x().tap(XK_Return); }},
        {"Tab twice, round to Да, then Space",
         [this] {
             x().tap(XK_Tab);
             waitForFocus(1);
             x().tap(XK_Tab);
             waitForFocus(0);
             x().tap(XK_space);
         }},
        {"a click on Да",
         [this] {
             moveTo(centre(kYes));
             x().click();
         }},
        {"BM_CLICK on Да, as accessibility's invoke", [this] { EXPECT_TRUE(probe().click(0)); }},
        {"Alt+F4", [this] { x().tap(XK_F4, {XK_Alt_L}); }},
        {"WM_CLOSE, as the taskbar's close", [this] { EXPECT_TRUE(probe().close()); }},
    };
    eachInAFreshRun(cases, [this] { EXPECT_TRUE(endsWithStatus0()); });
}

TEST_F(WineTest, NoActivatedByKeyboardOrInvokeChangesNothing) {
    const Case cases[] = {
        {"Tab, then Space",
         [this] {
             x().tap(XK_Tab);
             waitForFocus(1);
             x().tap(XK_space);
         }},
        {"Tab, then Enter",
         [this] {
             x().tap(XK_Tab);
             waitForFocus(1);
             x().tap(XK_Return);
         }},
        {"Shift+Tab, round to Нет, then Space",
         [this] {
             x().tap(XK_Tab, {XK_Shift_L});
             waitForFocus(1);
             x().tap(XK_space);
         }},
        {"BM_CLICK on Нет, as accessibility's invoke", [this] { EXPECT_TRUE(probe().click(1)); }},
    };
    eachInAFreshRun(cases, [&] {
        // Input is handled in order: once Tab has moved the focus on, what
        // came before it has been handled too.
        std::optional<FormState> now = probe().state();
        ASSERT_TRUE(now) << "the window is gone; " << stderrOf();
        int focus = now->focus;
        x().tap(XK_Tab);
        FormState s = waitFor([&](const FormState& st) { return st.focus == 1 - focus; }, "Tab after it");
        EXPECT_TRUE(program_->running()) << "ended; " << stderrOf();
        EXPECT_TRUE(s.form.visible);
        EXPECT_EQ(s.children[1].rect, kNo) << "Нет moved";
    });
}

// Another process may send what Windows itself sends. A close ends the
// program at once, not when some later message happens to wake it.
TEST_F(WineTest, CloseSentByAnotherProcessEndsTheProgramAtOnce) {
    const Case cases[] = {
        {"WM_CLOSE", [this] { EXPECT_TRUE(probe().send("close")); }},
        {"WM_SYSCOMMAND SC_CLOSE", [this] { EXPECT_TRUE(probe().send("sysclose")); }},
    };
    eachInAFreshRun(cases, [this] {
        std::optional<e2e::ExitStatus> s = program_->wait(std::chrono::seconds(1));
        ASSERT_TRUE(s) << "still running a second after the close was handled";
        EXPECT_TRUE(s->success()) << s->describe() << "; " << stderrOf();
    });
}

// What only Windows itself sends, sent by another process, changes
// nothing: WM_DESTROY and WM_NCDESTROY destroy nothing, WM_DPICHANGED (whose
// rectangle is in the sender's memory) scales nothing. The form and both
// buttons go on working, and the end is clean.
TEST_F(WineTest, MessagesOfTheSystemSentByAnotherProcessChangeNothing) {
    for (const char* message : {"destroy", "ncdestroy", "dpichanged"})
        for (std::optional<int> child : {std::optional<int>(), std::optional<int>(0), std::optional<int>(1)}) {
            SCOPED_TRACE(std::string(message) + " to " + (child ? "child " + std::to_string(*child) : "the form"));
            EXPECT_TRUE(probe().send(message, child));
        }
    FormState s = waitFor([](const FormState&) { return true; }, "the window after the messages");
    EXPECT_EQ(s.form.text, "Form1");
    EXPECT_EQ(s.form.rect, kForm);
    ASSERT_EQ(s.children.size(), 2u);
    EXPECT_EQ(s.children[0].text, "Да");
    EXPECT_EQ(s.children[1].text, "Нет");
    EXPECT_EQ(s.children[0].rect, kYes);
    EXPECT_EQ(s.children[1].rect, kNo);

    moveTo({10, 10});
    moveTo(centre(kNo));
    const Rect jumped = jumps(1)[0];
    waitForNoAt(jumped);
    // Painted afresh where it landed, caption and all: the window's text is
    // still there.
    const Rect inside{jumped.x + 5, jumped.y + 5, jumped.width - 10, jumped.height - 10};
    EXPECT_TRUE(e2e::waitUntil([&] { return !testkit::inkOf(x().image(window_, inside), {}, testkit::dark).empty(); }))
        << "no caption on Нет";
    x().tap(XK_Tab);
    waitForFocus(1);
    moveTo(centre(kYes));
    x().click();
    EXPECT_TRUE(endsWithStatus0());
    EXPECT_EQ(program_->stderrText(), "");
}

// A change of the system's colours or theme repaints the whole window at
// once, in whatever colours the system has then. (Wine keeps each process's
// colours as they were when it started, so another process's SetSysColors
// is not seen: what is tested is the repaint, over pixels made stale from X
// behind the program's back.)
TEST_F(WineTest, ColourAndThemeChangesRepaintTheWindowAtOnce) {
    Display* d = x().display();
    GC gc = XCreateGC(d, window_, 0, nullptr);
    const unsigned long magenta = 0xFF00FF;
    XSetForeground(d, gc, magenta);
    auto isMagenta = [](e2e::Rgb p) { return p.r == 255 && p.g == 0 && p.b == 255; };
    auto magentaIn = [&](Rect r) { return testkit::inkOf(x().image(window_, r), {}, isMagenta).count; };
    const Rect marks[] = {{0, 0, kForm.width, kYes.y}, kYes, kNo};  // the face with the question, both buttons
    for (const char* message : {"syscolorchange", "themechanged", "settingchange"}) {
        SCOPED_TRACE(message);
        for (const Rect& r : marks) XFillRectangle(d, window_, gc, r.x, r.y, unsigned(r.width), unsigned(r.height));
        x().sync();
        ASSERT_GT(magentaIn(marks[0]), 0) << "the marks did not take";
        EXPECT_TRUE(probe().send(message));
        for (const Rect& r : marks)
            EXPECT_TRUE(e2e::waitUntil([&] { return magentaIn(r) == 0; }, std::chrono::seconds(2)))
                << "not repainted: " << r;
    }
    XFreeGC(d, gc);
    EXPECT_TRUE(program_->running());
}

// The first jumps land where they land on Linux. Windows reports a window
// that moves under a still pointer as motion: that is no movement and moves
// nothing (Wine sends no such message itself: the probe sends it, as Windows
// does); the next real movement gives the next place, not the one after.
TEST_F(WineTest, NoJumpsOnPointerMotionToTheSamePlacesAsOnLinux) {
    const std::vector<Rect> places = jumps(5);
    moveTo({10, 10});  // onto the form, clear of the buttons
    Rect at = kNo;
    int landedUnderPointer = 0;
    for (std::size_t i = 0; i < places.size(); ++i) {
        // A point of the button that its next place covers too, if any.
        const Rect& next = places[i];
        Rect overlap{std::max(at.x, next.x), std::max(at.y, next.y), 0, 0};
        overlap.width = std::min(at.x + at.width, next.x + next.width) - overlap.x;
        overlap.height = std::min(at.y + at.height, next.y + next.height) - overlap.y;
        bool under = overlap.width > 2 && overlap.height > 2;
        Point p = under ? centre(overlap) : centre(at);
        SCOPED_TRACE("jump " + std::to_string(i + 1) + " from " + ::testing::PrintToString(at) + ", the pointer at " +
                     ::testing::PrintToString(p));
        // A held key changes nothing.
        if (i == 1) x().keyDown(XK_Shift_L);
        moveTo(p);
        if (i == 1) x().keyUp(XK_Shift_L);
        waitForNoAt(next);
        if (HasFailure()) return;
        if (under) {
            ++landedUnderPointer;
            ASSERT_TRUE(probe().stillMotion(1));
            std::optional<FormState> s = probe().state();
            ASSERT_TRUE(s && s->children.size() == 2);
            EXPECT_EQ(s->children[1].rect, next) << "moved by motion without movement";
        }
        at = next;
    }
    EXPECT_GT(landedUnderPointer, 0) << "no jump put Нет under the pointer: the sequence tests less than it should";
    EXPECT_TRUE(program_->running());
}

// Shown under a resting pointer, "Нет" stays: the pointer has not moved.
TEST_F(WineTest, NoStaysPutWhenTheWindowAppearsUnderTheStillPointer) {
    TearDown();
    startWithPointerAt({kForm.x + centre(kNo).x, kForm.y + centre(kNo).y});
    if (HasFatalFailure()) return;
    // What the server reported before Tab (the pointer's entering) has been
    // handled once Tab has moved the focus.
    x().tap(XK_Tab);
    waitForFocus(1);
    std::optional<FormState> s = probe().state();
    ASSERT_TRUE(s && s->children.size() == 2);
    EXPECT_EQ(s->children[1].rect, kNo) << "moved with no pointer movement";
    // The first real movement gives the first place.
    moveTo({centre(kNo).x + 1, centre(kNo).y});
    waitForNoAt(jumps(1)[0]);
}

// Without its window description the program cannot start: it says so in a
// message box and on standard error, shows no window, and ends with a
// non-zero status.
TEST_F(WineTest, MissingDescriptionIsReportedInAMessageBox) {
    TearDown();
    // A copy of the program whose TFORM1 is renamed; resource names are
    // UTF-16 in the resource directory.
    std::ifstream in(program(), std::ios::binary);
    std::string exe((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto utf16 = [](const std::string& ascii) {
        std::string s;
        for (char c : ascii) s += std::string{c, '\0'};
        return s;
    };
    const std::string name = utf16("TFORM1");
    std::size_t at = exe.find(name);
    ASSERT_NE(at, std::string::npos) << "no resource named TFORM1";
    ASSERT_EQ(exe.find(name, at + 1), std::string::npos) << "TFORM1 twice";
    exe.replace(at, name.size(), utf16("TFORMX"));
    char dir[] = "/tmp/opros-broken-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    const std::string copy = std::string(dir) + "/opros.exe";
    std::ofstream(copy, std::ios::binary) << exe;

    program_ = prefix_->start({copy});
    std::optional<wine::MessageBox> box;
    EXPECT_TRUE(e2e::waitUntil([&] { return (box = probe().messageBox()).has_value(); }, kStartTimeout))
        << "no message box";
    std::optional<e2e::ExitStatus> status = program_->wait();
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->title, "opros");
    const std::string why = "cannot create TForm1: its window description (resource TFORM1) is missing";
    EXPECT_EQ(box->text, why);
    ASSERT_TRUE(status) << "still running after its OK";
    EXPECT_TRUE(status->exited && status->code != 0) << status->describe();
    EXPECT_NE(program_->stderrText().find("opros: " + why + "\n"), std::string::npos) << stderrOf();
    EXPECT_FALSE(probe().state()) << "a window came up";
}

// ---- at other DPIs

using wine::scaled;

// At another DPI every place is the same in logical pixels, and device
// pixels are scaled.
class WineDpiTest : public wine::AtDpi<WineTest> {
protected:
    // A device point of the form's client area, on the screen.
    void moveToDevice(Point inForm) {
        Rect form = device(kForm);
        x().moveTo({form.x + inForm.x, form.y + inForm.y});
    }

    // The window, its buttons and the question where they stand at `at` dpi,
    // as the program has them in state_.
    void expectLayoutAt(int at) {
        auto device = [at](Rect logical) { return scaled(logical, at); };
        EXPECT_EQ(x().onScreen(window_), std::optional<Rect>(device(kForm))) << "as X shows it";
        EXPECT_EQ(state_.form.rect, device(kForm)) << "as Win32 has it";
        ASSERT_EQ(state_.children.size(), 2u);
        EXPECT_EQ(state_.children[0].rect, device(kYes));
        EXPECT_EQ(state_.children[1].rect, device(kNo));

        // The question, in its face at the scaled size: across nearly all of
        // its scaled box, and within it; glyphs do not scale to the pixel, and
        // may overrun it by one logical pixel.
        const Rect label = device(kLabel), above{0, 0, device(kForm).width, device(kYes).y};
        e2e::Image img = x().image(window_, above);
        ASSERT_FALSE(img.empty()) << "cannot read " << above << " of the window";
        testkit::Ink question = testkit::inkOf(img, {}, testkit::dark);
        ASSERT_FALSE(question.empty()) << "no text above the buttons";
        SCOPED_TRACE("the question's ink " + ::testing::PrintToString(question.box) + " in " +
                     ::testing::PrintToString(label));
        EXPECT_GE(question.box.x, label.x);
        EXPECT_LE(question.box.x, label.x + scaled(3, at));
        const int slack = scaled(1, at);
        EXPECT_LE(question.box.x + question.box.width, label.x + label.width + slack);
        EXPECT_GE(question.box.width, label.width * 95 / 100);
        EXPECT_GE(question.box.y, label.y);
        EXPECT_LE(question.box.y + question.box.height, label.y + label.height + slack);

        // «Да»'s caption grows with its button, not on its own: its ink about as
        // tall against the button as at 96 dpi (10 pixels in 25; 15 in 38 at
        // 144, 19 in 50 at 192). A caption scaled in a button that is not
        // crowds it; one not scaled in a scaled button is lost in it.
        const Rect yes = device(kYes);
        const int inset = scaled(4, at);  // clear of the frame and the focus mark
        Rect inside{yes.x + inset, yes.y + inset, yes.width - 2 * inset, yes.height - 2 * inset};
        testkit::Ink caption = testkit::inkOf(x().image(window_, inside), {}, testkit::dark);
        ASSERT_FALSE(caption.empty()) << "no caption on Да";
        const double tall = double(caption.box.height) / yes.height;
        EXPECT_TRUE(tall >= 0.3 && tall <= 0.5) << "the caption's ink " << caption.box << " in a button " << yes.height
                                                << " high";
    }
};

TEST_P(WineDpiTest, WindowControlsAndTextStandAtTheirPlacesInDevicePixels) { expectLayoutAt(dpi()); }

// The system's DPI is not always the monitor's: Windows keeps the one of
// the sign-in for the system, and a monitor may have another scale, or have
// changed since. The window then is at its monitor's DPI, and so is all in
// it: the question measured, made and painted at the DPI that places the
// buttons. (Wine 10 keeps each monitor's DPI while its server runs, so
// LogPixels set now changes the system's alone; Wine 8 changes both.)
TEST_P(WineDpiTest, AllOfTheWindowIsAtItsMonitorsDpiWhenTheSystemsIsAnother) {
    TearDown();
    ASSERT_TRUE(prefix_->setSystemDpi(96)) << prefix_->error();
    start();
    if (HasFatalFailure()) return;
    std::optional<wine::Dpis> at = probe().dpi();
    ASSERT_TRUE(at) << "the probe cannot tell the DPIs";
    if (at->monitor == at->system) GTEST_SKIP() << "this Wine gives each monitor the system's DPI, " << at->system;
    EXPECT_EQ(at->system, 96);
    EXPECT_EQ(at->monitor, dpi());
    expectLayoutAt(at->monitor);
}

// The draws are made in logical pixels, so that «Нет» visits the same
// logical places at every DPI; «Да», clicked where it stands, ends the
// program.
TEST_P(WineDpiTest, NoJumpsToTheSameLogicalPlacesAndYesEndsTheProgram) {
    struct {
        int dpi;
        Point firstJump;  // in the client area, in device pixels
    } const expected[] = {{144, {500, 132}}, {192, {666, 176}}};
    const std::vector<Rect> places = jumps(3);
    for (const auto& e : expected)
        if (e.dpi == dpi()) {
            EXPECT_EQ((Point{device(places[0]).x, device(places[0]).y}), e.firstJump);
        }

    moveToDevice({10, 10});  // onto the form, clear of the buttons
    Rect at = device(kNo);
    Point pointer{10, 10};
    for (std::size_t i = 0; i < places.size(); ++i) {
        SCOPED_TRACE("jump " + std::to_string(i + 1) + " from " + ::testing::PrintToString(at));
        Point p = centre(at);
        if (p.x == pointer.x && p.y == pointer.y) ++p.x;  // it landed under the pointer
        moveToDevice(p);
        pointer = p;
        at = device(places[i]);
        waitForNoAt(at);
        if (HasFailure()) return;
    }
    moveToDevice(centre(device(kYes)));
    x().click();
    EXPECT_TRUE(endsWithStatus0());
}

INSTANTIATE_TEST_SUITE_P(LogPixels, WineDpiTest, ::testing::Values(144, 192),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

}  // namespace
