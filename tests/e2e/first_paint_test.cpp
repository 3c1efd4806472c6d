// The first paint in its order, read from the requests opros sends: the
// question's text before anything of the buttons, each button painted once,
// and only then the icon, the keyboard's repeat and the focus.
//
// The program connects through a display of the test's making that relays
// it to the test's server and keeps what it sends; the requests are read
// from that stream as the server reads them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fake_display.h"
#include "opros_fixture.h"

namespace e2e {
namespace {

// What a request does, as far as the order of the first paint goes.
enum class Kind { Other, Glyphs, Fill, Outline, Clear, Icon, KeyRepeat, Focus };

const char* nameOf(Kind k) {
    switch (k) {
        case Kind::Icon: return "the icon";
        case Kind::KeyRepeat: return "the keyboard's repeat";
        case Kind::Focus: return "the focus";
        default: return "a drawing";
    }
}

struct Request {
    Kind kind = Kind::Other;
    std::uint32_t window = 0;  // drawn on (or on a pixmap of its) or changed; 0 when none
    // A paint of the button shows: a fill whose first rectangle covers the
    // window from (0, 0), drawn on it, or the whole window cleared to the
    // pixmap painted for it.
    bool shows = false;
};

std::uint16_t u16(const std::string& s, std::size_t at) {
    return std::uint16_t(std::uint8_t(s[at]) | std::uint8_t(s[at + 1]) << 8);
}
std::uint32_t u32(const std::string& s, std::size_t at) { return u16(s, at) | std::uint32_t(u16(s, at + 2)) << 16; }

class FirstPaintTest : public ::testing::TestWithParam<WindowManager> {
protected:
    // The requests of the stream (least-significant byte first), after the
    // connection's set-up.
    std::vector<Request> parse(const std::string& s) {
        std::vector<Request> out;
        if (s.size() < 12 || s[0] != 'l') {
            ADD_FAILURE() << "not a little-endian X connection";
            return out;
        }
        auto pad = [](std::size_t n) { return (n + 3) & ~std::size_t(3); };
        std::size_t at = 12 + pad(u16(s, 6)) + pad(u16(s, 8));
        while (at + 4 <= s.size()) {
            std::size_t length = std::size_t(u16(s, at + 2)) * 4;
            std::size_t header = 4;
            if (length == 0) {  // BIG-REQUESTS
                if (at + 8 > s.size()) break;
                length = std::size_t(u32(s, at + 4)) * 4;
                header = 8;
            }
            if (length < header || at + length > s.size()) break;
            out.push_back(classify(s.substr(at, length), header));
            at += length;
        }
        return out;
    }

    Request classify(const std::string& r, std::size_t h) {
        std::uint8_t major = std::uint8_t(r[0]), minor = std::uint8_t(r[1]);
        Request q;
        auto body = [&](std::size_t at) { return u32(r, h + at - 4); };  // offsets as in a plain request
        if (major == 1) {                       // CreateWindow
            parents[body(4)] = body(8);
        } else if (major == 18 && body(8) == iconAtom) {  // ChangeProperty
            q = {Kind::Icon, body(4)};
        } else if (major == 42) {  // SetInputFocus
            q.kind = Kind::Focus;
        } else if (major == 53) {  // CreatePixmap, for the window it names
            pixmaps[body(4)] = body(8);
        } else if (major == 61) {  // ClearArea
            q = {Kind::Clear, body(4)};
            q.shows = r.size() >= h + 12 && body(8) == 0 && body(12) == 0;  // x, y, width, height all 0
        } else if (major == 67) {  // PolyRectangle
            q = {Kind::Outline, windowOf(body(4))};
        } else if (major == xkb && minor == 21) {  // XkbPerClientFlags
            q.kind = Kind::KeyRepeat;
        } else if (major == render && minor == 4) {  // RenderCreatePicture
            pictures[body(4)] = body(8);
        } else if (major == render && minor == 26) {  // RenderFillRectangles
            std::uint32_t drawable = pictures[body(8)];
            q = {Kind::Fill, windowOf(drawable)};
            if (r.size() >= h + 24 && !pixmaps.count(drawable)) {
                std::size_t rect = h + 16;
                q.shows = u16(r, rect) == 0 && u16(r, rect + 2) == 0 && u16(r, rect + 4) == kButton1.width &&
                          u16(r, rect + 6) == kButton1.height;
            }
        } else if (major == render && minor >= 23 && minor <= 25) {  // RenderCompositeGlyphs8/16/32
            q = {Kind::Glyphs, windowOf(pictures[body(12)])};
        }
        return q;
    }

    std::uint32_t windowOf(std::uint32_t drawable) {
        return pixmaps.count(drawable) ? pixmaps[drawable] : drawable;
    }

    int render = 0, xkb = 0;
    Atom iconAtom = None;
    std::map<std::uint32_t, std::uint32_t> parents;   // window: its parent
    std::map<std::uint32_t, std::uint32_t> pictures;  // picture: its window or pixmap
    std::map<std::uint32_t, std::uint32_t> pixmaps;   // pixmap: the window it was made for
};

TEST_P(FirstPaintTest, TheQuestionThenEachButtonOnceThenTheRest) {
    ASSERT_FALSE(programPath().empty()) << "no --program=PATH given";
    XServer server(GetParam());
    ASSERT_TRUE(server.ok()) << server.error();
    XClient x(server.display());
    ASSERT_TRUE(x.ok()) << x.error();
    int event = 0, error = 0;
    ASSERT_TRUE(XQueryExtension(x.display(), "RENDER", &render, &event, &error));
    ASSERT_TRUE(XQueryExtension(x.display(), "XKEYBOARD", &xkb, &event, &error));
    iconAtom = x.atom("_NET_WM_ICON");
    FakeDisplay relay(server.display(), true);
    ASSERT_TRUE(relay.ok()) << relay.error();

    // No session bus, as on the test's server: no screen reader's either.
    Process program({programPath()}, environmentWith({"DISPLAY=" + relay.display(), "DBUS_SESSION_BUS_ADDRESS"}));
    ASSERT_TRUE(program.started()) << program.error();
    Window form = waitForClient(x, program.pid(), "opros");
    ASSERT_NE(form, None) << "no window of opros appeared; " << program.stderrText();
    // Done with its start: the icon set, the keyboard taken, nothing sent
    // for a while.
    ASSERT_TRUE(waitUntil([&] {
        return !x.property(form, "_NET_WM_ICON").items.empty() && x.inputFocus() == form &&
               std::chrono::steady_clock::now() - relay.lastReceived() > 300ms;
    })) << "opros did not finish its start";

    std::vector<Request> requests = parse(relay.sent(0));
    std::vector<std::uint32_t> buttons;
    for (const auto& [window, parent] : parents)
        if (parent == form) buttons.push_back(window);
    ASSERT_EQ(buttons.size(), 2u);

    int question = -1;  // the first glyphs on the form
    std::map<std::uint32_t, std::vector<int>> paints;  // each time a button's paint shows
    std::map<Kind, int> first;
    std::string early;  // what came before the question
    for (int i = 0; i < int(requests.size()); ++i) {
        const Request& q = requests[std::size_t(i)];
        if (q.kind == Kind::Other) continue;
        bool onButton = parents.count(q.window) && parents[q.window] == form;
        if (question < 0 && q.kind == Kind::Glyphs && q.window == form) question = i;
        if (question < 0 && (onButton || q.kind == Kind::Icon || q.kind == Kind::KeyRepeat || q.kind == Kind::Focus))
            early += " #" + std::to_string(i) + " " + (onButton ? "a button's drawing" : nameOf(q.kind)) + ";";
        if (onButton && q.shows) paints[q.window].push_back(i);
        first.emplace(q.kind, i);
    }
    ASSERT_GE(question, 0) << "the question was never drawn";
    EXPECT_EQ(early, "") << "drawn or set before the question";
    int lastPaint = -1;
    for (std::uint32_t b : buttons) {
        EXPECT_EQ(paints[b].size(), 1u) << "button 0x" << std::hex << b << " should be painted once";
        for (int at : paints[b]) lastPaint = std::max(lastPaint, at);
    }
    std::vector<Kind> after = {Kind::Icon, Kind::KeyRepeat};
    if (GetParam() == WindowManager::NoWm) after.push_back(Kind::Focus);  // else the window manager's to give
    for (Kind k : after) {
        ASSERT_TRUE(first.count(k)) << "nothing set " << nameOf(k);
        EXPECT_GT(first[k], lastPaint) << nameOf(k) << " came before the buttons' paint";
    }
    program.stop();
}

OPROS_IN_BOTH_ENVIRONMENTS(FirstPaintTest);

}  // namespace
}  // namespace e2e
