// The Windows build under Wine as a screen reader finds it through MSAA:
// accessible-probe.exe, in the same prefix, reads the window's objects from
// another process, as a screen reader does.

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "arguments.h"
#include "layout.h"
#include "prefix.h"
#include "probe.h"
#include "suite.h"
#include "wait.h"
#include "xclient.h"

namespace {

using testkit::centre;
using testkit::kForm;
using testkit::kNo;
using testkit::kYes;
using testkit::Point;
using testkit::Rect;

constexpr std::chrono::seconds kStartTimeout{30};  // Wine loads a few dozen DLLs first
constexpr Rect kLabel = testkit::kLabelOnWine;
const std::string kQuestion = "Довольны ли Вы современной системой образования?";

constexpr long ROLE_SYSTEM_DIALOG = 0x12, ROLE_SYSTEM_STATICTEXT = 0x29, ROLE_SYSTEM_PUSHBUTTON = 0x2b;
constexpr unsigned long STATE_SYSTEM_UNAVAILABLE = 0x1, STATE_SYSTEM_FOCUSED = 0x4, STATE_SYSTEM_READONLY = 0x40,
                        STATE_SYSTEM_INVISIBLE = 0x8000;

Rect onScreen(Rect inForm) { return {kForm.x + inForm.x, kForm.y + inForm.y, inForm.width, inForm.height}; }

// One line of the probe: an object, or a simple element by its id.
struct Accessible {
    std::string kind;  // self, object, element, client, at
    long role = -1;    // -1, and the rest empty, when the call failed
    std::string name, action;
    std::optional<Rect> location;
    std::optional<unsigned long> state;
    std::string error;
};

std::ostream& operator<<(std::ostream& out, const Accessible& a) {
    out << a.kind << " role=" << a.role << " name=\"" << a.name << "\" action=" << a.action;
    if (a.location) out << " at " << *a.location;
    if (a.state) out << " state=" << std::hex << *a.state << std::dec;
    if (!a.error.empty()) out << " " << a.error;
    return out;
}

// A child of the form's object; a child window's own client object, where
// a screen reader reads it, after it.
struct Child {
    Accessible item;
    std::optional<Accessible> client;
    const Accessible& read() const { return client ? *client : item; }
};

struct Tree {
    Accessible self;
    std::vector<Child> children;
};

std::ostream& operator<<(std::ostream& out, const Tree& t) {
    out << t.self;
    for (const Child& c : t.children) out << "\n  " << c.read();
    return out;
}

Accessible parse(const std::string& line) {
    std::istringstream in(line);
    Accessible a;
    in >> a.kind;
    std::map<std::string, std::string> f = wine::probeFields(in);
    auto known = [&](const char* key) { return f.count(key) && f[key] != "?"; };
    if (known("role")) a.role = std::stol(f["role"]);
    if (known("name")) a.name = f["name"];
    if (known("action")) a.action = f["action"];
    if (known("state")) a.state = std::stoul(f["state"], nullptr, 16);
    if (known("x") && known("y") && known("width") && known("height"))
        a.location = Rect{std::stoi(f["x"]), std::stoi(f["y"]), std::stoi(f["width"]), std::stoi(f["height"])};
    a.error = f["err"];
    return a;
}

class AccessibleTest : public wine::PrefixSuite {
protected:
    // opros.exe up, its window shown with the focus on "Да", the pointer
    // resting away from it.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(RequireThem());
        e2e::XClient x(prefix_->server().display());
        ASSERT_TRUE(x.ok()) << x.error();
        x.moveTo({2, 2});
        program_ = prefix_->start({program()});
        ASSERT_TRUE(program_->started()) << program_->error();
        std::optional<Tree> last;
        bool up = e2e::waitUntil(
            [&] {
                std::optional<Tree> t = tree();
                if (t) last = t;
                return t && t->self.state && !(*t->self.state & STATE_SYSTEM_INVISIBLE) && t->children.size() == 3 &&
                       t->children[0].client && t->children[0].client->state &&
                       (*t->children[0].client->state & STATE_SYSTEM_FOCUSED);
            },
            kStartTimeout);
        ASSERT_TRUE(up) << "the window never showed its three children with the focus on the first; "
                        << (last ? ::testing::PrintToString(*last) : "no window") << "; its standard error: "
                        << program_->stderrText();
        tree_ = *last;
    }

    void TearDown() override {
        if (!program_) return;
        if (program_->running()) program_->stop();
        EXPECT_TRUE(e2e::waitUntil([&] { return !tree(); })) << "the window outlived its program";
    }

    // Nothing when there is no window, or the probe could not read it.
    std::optional<Tree> tree() {
        std::optional<wine::Run> r = prefix_->run({probePath(), "tree"});
        if (!r || !r->status.success()) return std::nullopt;
        Tree t;
        std::istringstream lines(r->out);
        for (std::string line; std::getline(lines, line);) {
            Accessible a = parse(line);
            if (a.kind == "self") t.self = a;
            else if (a.kind == "object" || a.kind == "element") t.children.push_back({a, std::nullopt});
            else if (a.kind == "client" && !t.children.empty()) t.children.back().client = a;
        }
        return t;
    }

    std::optional<Accessible> at(Point screen) {
        std::optional<wine::Run> r =
            prefix_->run({probePath(), "at", std::to_string(screen.x), std::to_string(screen.y)});
        if (!r || !r->status.success()) return std::nullopt;
        return parse(r->out);
    }

    // Where accNavigate goes from the form and from its last child, by
    // direction: first, last, previous, next; none where it went nowhere.
    std::map<std::string, Child> navigate() {
        std::map<std::string, Child> to;
        std::optional<wine::Run> r = prefix_->run({probePath(), "navigate"});
        if (!r || !r->status.success()) return to;
        std::istringstream lines(r->out);
        std::string last;
        for (std::string line; std::getline(lines, line);) {
            Accessible a = parse(line);
            if (a.kind == "client" && to.count(last)) to[last].client = a;
            else if (line.find(" none ") == std::string::npos) to[last = a.kind] = {a, std::nullopt};
        }
        return to;
    }

    // accDoDefaultAction on the child so named: its HRESULT, or what went
    // wrong.
    std::string doDefaultAction(const std::string& name) {
        std::optional<wine::Run> r = prefix_->run({probePath(), "do", name});
        if (!r) return "the probe did not end";
        std::size_t hr = r->out.find("hr=");
        if (hr == std::string::npos) return "no child named " + name + " (" + r->status.describe() + ")";
        return r->out.substr(hr + 3, 8);
    }

    std::unique_ptr<e2e::Process> program_;
    Tree tree_;
};

TEST_F(AccessibleTest, FormIsADialogWithBothButtonsAndTheQuestionAsStaticText) {
    SCOPED_TRACE(::testing::PrintToString(tree_));
    EXPECT_EQ(tree_.self.role, ROLE_SYSTEM_DIALOG);
    EXPECT_EQ(tree_.self.name, "Form1");
    EXPECT_EQ(tree_.self.location, std::optional<Rect>(kForm));

    ASSERT_EQ(tree_.children.size(), 3u);
    // The child windows first, as Windows' standard object has them, then
    // what the form paints.
    const char* buttons[] = {"Да", "Нет"};
    const Rect places[] = {kYes, kNo};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(buttons[i]);
        const Child& c = tree_.children[std::size_t(i)];
        ASSERT_TRUE(c.client) << "not a child window: " << c.item;
        EXPECT_EQ(c.client->role, ROLE_SYSTEM_PUSHBUTTON);
        EXPECT_EQ(c.client->name, buttons[i]);
        EXPECT_EQ(c.client->action, "click");
        EXPECT_EQ(c.client->location, std::optional<Rect>(onScreen(places[i])));
    }

    const Child& question = tree_.children[2];
    EXPECT_EQ(question.item.kind, "object") << "a simple element, which a client cannot hold on to";
    EXPECT_FALSE(question.client) << "a window of its own";
    const Accessible& q = question.read();
    EXPECT_EQ(q.role, ROLE_SYSTEM_STATICTEXT);
    EXPECT_EQ(q.name, kQuestion);
    EXPECT_EQ(q.location, std::optional<Rect>(onScreen(kLabel))) << "not where it is painted";
    ASSERT_TRUE(q.state);
    EXPECT_EQ(*q.state & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_UNAVAILABLE), 0u) << std::hex << *q.state;
    EXPECT_TRUE(*q.state & STATE_SYSTEM_READONLY) << std::hex << *q.state;
    EXPECT_EQ(q.action, "") << "the question does nothing";
}

// What a screen reader that follows the pointer reads; the pointer itself
// stays put, so "Нет" does not jump.
TEST_F(AccessibleTest, ObjectFromAPointIsWhatIsPaintedThere) {
    struct {
        const char* what;
        Point point;
        long role;
        std::string name;
    } cases[] = {
        {"the question", centre(onScreen(kLabel)), ROLE_SYSTEM_STATICTEXT, kQuestion},
        {"the question's first letter", {onScreen(kLabel).x + 2, onScreen(kLabel).y + 2}, ROLE_SYSTEM_STATICTEXT,
         kQuestion},
        {"Нет", centre(onScreen(kNo)), ROLE_SYSTEM_PUSHBUTTON, "Нет"},
        {"the form clear of its controls", {kForm.x + 10, kForm.y + 10}, ROLE_SYSTEM_DIALOG, "Form1"},
        {"just below the question", {centre(onScreen(kLabel)).x, onScreen(kLabel).y + kLabel.height},
         ROLE_SYSTEM_DIALOG, "Form1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<Accessible> a = at(c.point);
        ASSERT_TRUE(a) << "nothing at " << c.point;
        EXPECT_EQ(a->role, c.role) << *a;
        EXPECT_EQ(a->name, c.name) << *a;
    }
}

// Graphic children come after the windows, and navigation crosses between
// them both ways.
TEST_F(AccessibleTest, NavigationGoesFromTheButtonsToTheQuestionAndBack) {
    std::map<std::string, Child> to = navigate();
    struct {
        const char* direction;
        long role;
        std::string name;
    } cases[] = {
        {"first", ROLE_SYSTEM_PUSHBUTTON, "Да"},
        {"last", ROLE_SYSTEM_STATICTEXT, kQuestion},
        {"previous", ROLE_SYSTEM_PUSHBUTTON, "Нет"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction);
        ASSERT_TRUE(to.count(c.direction)) << "went nowhere";
        EXPECT_EQ(to[c.direction].read().role, c.role) << to[c.direction].read();
        EXPECT_EQ(to[c.direction].read().name, c.name) << to[c.direction].read();
    }
    EXPECT_FALSE(to.count("next")) << "past the last child to " << to["next"].read();
}

TEST_F(AccessibleTest, DefaultActionOnNoDoesNothingOnTheQuestionFailsOnYesEndsWithStatus0) {
    EXPECT_EQ(doDefaultAction("Нет"), "00000000");
    EXPECT_EQ(doDefaultAction(kQuestion), "80020003") << "DISP_E_MEMBERNOTFOUND: it has no action";
    std::optional<Tree> t = tree();
    ASSERT_TRUE(t) << "the window is gone; its standard error: " << program_->stderrText();
    EXPECT_TRUE(program_->running());
    ASSERT_EQ(t->children.size(), 3u) << *t;
    EXPECT_EQ(t->children[1].read().location, std::optional<Rect>(onScreen(kNo))) << "Нет moved";

    EXPECT_EQ(doDefaultAction("Да"), "00000000");
    std::optional<e2e::ExitStatus> status = program_->wait();
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(status->success()) << status->describe() << "; its standard error: " << program_->stderrText();
}

// Where the system's MSAA libraries cannot be loaded (here Wine is told to
// refuse oleacc to the program alone), the program works on without its
// bridge: a client gets Windows' own view of the window, and the program
// says so once, however often it is asked.
TEST_F(AccessibleTest, WithoutTheMsaaLibrariesTheProgramWorksOnAndSaysSoOnce) {
    TearDown();
    program_ = prefix_->start({program()}, {std::string(wine::kDllOverrides) + ";oleacc=d"});
    ASSERT_TRUE(program_->started()) << program_->error();
    e2e::XClient x(prefix_->server().display());
    ASSERT_TRUE(x.ok()) << x.error();
    Window window = None;
    ASSERT_TRUE(e2e::waitUntil([&] { return (window = x.findClient(0, "opros.exe")) && x.inputFocus() == window; },
                               kStartTimeout))
        << "no window of opros.exe with the keyboard; its standard error: " << program_->stderrText();

    std::optional<Tree> t;
    for (int i = 0; i < 3; ++i) t = tree();
    ASSERT_TRUE(t) << "the window cannot be read at all; its standard error: " << program_->stderrText();
    SCOPED_TRACE(::testing::PrintToString(*t));
    EXPECT_EQ(t->self.name, "Form1");
    EXPECT_EQ(t->children.size(), 2u) << "the buttons alone, as Windows knows them";

    x.tap(XK_space);  // on Да
    std::optional<e2e::ExitStatus> status = program_->wait();
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(status->success()) << status->describe();
    const std::string err = program_->stderrText();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.rfind("opros: cannot load oleacc.dll: ", 0), 0u) << err;
}

// Clients work in the screen's device pixels: at another DPI the objects
// are where they are painted, scaled, and a point finds what is there.
class AccessibleDpiTest : public wine::AtDpi<AccessibleTest> {
protected:
    Rect onScreenDevice(Rect inForm) const {
        Rect form = device(kForm), r = device(inForm);
        return {form.x + r.x, form.y + r.y, r.width, r.height};
    }
};

TEST_P(AccessibleDpiTest, ObjectsAreWherePaintedInDevicePixels) {
    SCOPED_TRACE(::testing::PrintToString(tree_));
    EXPECT_EQ(tree_.self.location, std::optional<Rect>(device(kForm)));
    ASSERT_EQ(tree_.children.size(), 3u);
    EXPECT_EQ(tree_.children[0].read().location, std::optional<Rect>(onScreenDevice(kYes)));
    EXPECT_EQ(tree_.children[1].read().location, std::optional<Rect>(onScreenDevice(kNo)));
    EXPECT_EQ(tree_.children[2].read().location, std::optional<Rect>(onScreenDevice(kLabel)));

    // Beyond the logical box, inside the device one: only a client that
    // maps hit tests in device pixels finds the question there.
    const Rect question = onScreenDevice(kLabel);
    std::optional<Accessible> a = at({question.x + question.width - 3, question.y + question.height - 3});
    ASSERT_TRUE(a);
    EXPECT_EQ(a->role, ROLE_SYSTEM_STATICTEXT) << *a;
    EXPECT_EQ(a->name, kQuestion) << *a;
}

INSTANTIATE_TEST_SUITE_P(LogPixels, AccessibleDpiTest, ::testing::Values(144, 192),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

}  // namespace
