// What another client, a crashed window manager or a careless desktop can
// do to opros: make its requests fail, leave a stale window manager check
// behind, send it made-up geometry, resize it against its hints, or hand it
// a display name full of control characters. It stays usable, its "Нет"
// stays in the window, and what it writes stays one line.

#include "opros_fixture.h"  // before Xlib, whose None would clash with GoogleTest's

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <algorithm>
#include <sstream>

#include "draws.h"

namespace e2e {
namespace {

using testkit::Draws;

bool atMostOneLine(const std::string& text) {
    return text.empty() || text.find('\n') == text.size() - 1;
}

// The places a draw can give on one axis, for a form of `size` and a
// button of `button`: 5 + [0, n - 1], {5} or 5 + [n + 1, 0].
struct Range {
    int low, high;
};
Range drawable(int size, int button) {
    int n = size - 10 - button;
    return n > 0 ? Range{5, 5 + n - 1} : n == 0 ? Range{5, 5} : Range{5 + n + 1, 5};
}

// Where "Нет" must stand once the form has that size: where it was when it
// is wholly inside, else the nearest place a draw could give.
Rect nearestPlace(Rect button, int width, int height) {
    if (button.x >= 0 && button.y >= 0 && button.x + button.width <= width && button.y + button.height <= height)
        return button;
    Range h = drawable(width, button.width), v = drawable(height, button.height);
    return {std::clamp(button.x, h.low, h.high), std::clamp(button.y, v.low, v.high), button.width, button.height};
}

class HostileTest : public HoverTest {
protected:
    ::testing::AssertionResult hoverTimes(int n) {
        for (int i = 0; i < n; ++i)
            if (auto r = hover(); !r) return r;
        return ::testing::AssertionSuccess();
    }

    // A real resize, as a window manager that ignores the hints makes it.
    ::testing::AssertionResult resize(int w, int h) {
        x().resize(form, w, h);
        Rect expected = nearestPlace(current, w, h);
        width = w;
        height = h;
        if (!waitUntil([&] { return place(button2) == expected; }))
            return ::testing::AssertionFailure() << "Нет at " << current << " in a form resized to " << w << "x" << h
                                                 << " is at " << place(button2) << ", not at " << expected;
        current = expected;
        return ::testing::AssertionSuccess();
    }

    bool outside(int w, int h) const { return nearestPlace(current, w, h) != current; }
};

class NoWmHostileTest : public HostileTest {};

// With no window manager the program gives itself the keyboard when it is
// mapped. Each map here is undone before it can answer, so that each of its
// requests for the focus would fail.
TEST_P(NoWmHostileTest, MappedAndUnmappedByAnotherClient) {
    Display* d = x().display();
    XUnmapWindow(d, form);
    for (int i = 0; i < 20; ++i) {
        XMapWindow(d, form);
        XUnmapWindow(d, form);
        x().sync();
        // Time for it to answer the map; not a proof of anything.
        waitUntil([&] { return !program().running(); }, 20ms);
    }
    XMapWindow(d, form);
    x().sync();
    ASSERT_TRUE(waitUntil([&] { return x().inputFocus() == form || !program().running(); }));
    ASSERT_TRUE(stillRunning());
    EXPECT_EQ(x().inputFocus(), form) << "the keyboard does not come back once the window is mapped";
    ASSERT_TRUE(x().viewable(form));

    if (x().inputFocus() == form) {
        x().tap(XK_Return);
    } else {
        moveTo({kButton1.x + 37, kButton1.y + 12});
        x().click();
    }
    auto status = program().wait();
    ASSERT_TRUE(status) << "Да does not end it";
    EXPECT_TRUE(status->success()) << status->describe() << "; stderr: " << program().stderrText();
    EXPECT_TRUE(atMostOneLine(program().stderrText())) << program().stderrText();
}

// A tiling window manager may resize a window whatever its hints say.
// "Нет" never stays out of the window, and putting it back takes no draw.
TEST_P(NoWmHostileTest, NetComesBackInsideWhenTheFormShrinks) {
    // Grown: it stays where it is, and jumps within the larger form.
    ASSERT_TRUE(resize(1200, 600));
    for (int i = 0; i < 200 && !outside(kForm.width, kForm.height); ++i) ASSERT_TRUE(hover());
    ASSERT_TRUE(outside(kForm.width, kForm.height)) << "Нет never left the designed size: " << current;
    SCOPED_TRACE(::testing::Message() << "Нет was at " << current << " in 1200x600");

    // Shrunk back: inside again at the nearest place, and the draws go on
    // where they were.
    ASSERT_TRUE(resize(kForm.width, kForm.height));
    ASSERT_TRUE(hoverTimes(5));

    // Narrower than its place, then smaller than the button itself: each
    // axis has its own range, below zero for the last.
    const struct {
        int width, height;
    } shrinks[] = {{300, kForm.height}, {80, 30}};
    for (const auto& s : shrinks) {
        SCOPED_TRACE(::testing::Message() << s.width << "x" << s.height);
        for (int i = 0; i < 200 && !outside(s.width, s.height); ++i) ASSERT_TRUE(hover());
        ASSERT_TRUE(outside(s.width, s.height)) << current;
        ASSERT_TRUE(resize(s.width, s.height));
        ASSERT_TRUE(hoverTimes(5));
    }
    // Back to the designed size, where it lies inside and stays.
    ASSERT_TRUE(resize(kForm.width, kForm.height));
    ASSERT_TRUE(hoverTimes(5));
    EXPECT_TRUE(stillRunning());
}

INSTANTIATE_TEST_SUITE_P(, NoWmHostileTest, ::testing::Values(WindowManager::NoWm), environmentName);

// Another client can send any event; only the server's own ConfigureNotify
// tells the size.
TEST_P(HostileTest, SyntheticConfigureNotifyChangesNoSize) {
    const struct {
        int width, height;
    } claims[] = {{30000, 30000}, {1, 1}, {2000, kForm.height}};
    for (const auto& c : claims) {
        SCOPED_TRACE(::testing::Message() << "a ConfigureNotify claiming " << c.width << "x" << c.height);
        XEvent e = {};
        e.xconfigure.type = ConfigureNotify;
        e.xconfigure.event = form;
        e.xconfigure.window = form;
        e.xconfigure.x = origin.x;
        e.xconfigure.y = origin.y;
        e.xconfigure.width = c.width;
        e.xconfigure.height = c.height;
        e.xconfigure.above = None;
        XSendEvent(x().display(), form, False, StructureNotifyMask, &e);
        x().sync();
        ASSERT_TRUE(hoverTimes(3));
    }
    EXPECT_EQ(place(form).width, kForm.width);
    EXPECT_TRUE(stillRunning());
}

OPROS_IN_BOTH_ENVIRONMENTS(HostileTest);

// A window manager that crashed leaves its check window named on the root,
// and any client can make the root name itself. EWMH: one runs only if the
// named window exists and names itself too; the root is no check window.
TEST(StaleWindowManagerTest, ProgramTakesTheKeyboardItself) {
    ASSERT_FALSE(programPath().empty()) << "no --program=PATH given";
    XServer server(WindowManager::NoWm);
    ASSERT_TRUE(server.ok()) << server.error();
    XClient x(server.display());
    ASSERT_TRUE(x.ok()) << x.error();
    Display* d = x.display();
    const Atom check = x.atom("_NET_SUPPORTING_WM_CHECK");
    auto setCheck = [&](Window on, Window named) {
        XChangeProperty(d, on, check, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&named), 1);
    };
    auto newWindow = [&] { return XCreateSimpleWindow(d, x.root(), 0, 0, 1, 1, 0, 0, 0); };

    const struct {
        const char* name;
        int kind;
    } cases[] = {
        {"names a destroyed window", 0},
        {"names a window that carries no check", 1},
        {"names a window whose check names another", 2},
        {"names the root, which names itself", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window named = c.kind == 3 ? x.root() : newWindow();
        if (c.kind == 0) XDestroyWindow(d, named);
        if (c.kind == 2) setCheck(named, newWindow());
        setCheck(x.root(), named);
        x.sync();

        Process program({programPath()}, server.environment());
        ASSERT_TRUE(program.started()) << program.error();
        Window form = waitForClient(x, program.pid(), "opros");
        ASSERT_NE(form, None) << "no window of opros appeared; " << program.stderrText();
        bool focused = waitUntil([&] { return x.inputFocus() == form; });
        EXPECT_TRUE(focused) << "the keyboard is on 0x" << std::hex << x.inputFocus() << ", not on the window";
        if (!focused) continue;
        x.tap(XK_Return);
        auto status = program.wait();
        ASSERT_TRUE(status) << "Enter on Да does not end it";
        EXPECT_TRUE(status->success()) << status->describe();
        EXPECT_TRUE(atMostOneLine(program.stderrText())) << program.stderrText();
    }
}

}  // namespace
}  // namespace e2e
