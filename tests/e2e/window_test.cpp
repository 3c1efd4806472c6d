// The poll window as it first appears: place, size, frame, what it tells
// the window manager, its controls and its question.

#include "opros_fixture.h"  // before Xlib, whose None would clash with GoogleTest's

#include <X11/Xutil.h>

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include "arguments.h"

#include "pixels.h"

namespace e2e {
namespace {

class WindowTest : public OprosTest {};

TEST_P(WindowTest, StandsAtItsPlaceWithItsSizeAndNoFrame) {
    EXPECT_EQ(x().onScreen(form).value_or(Rect{}), formPlace(GetParam()));
    EXPECT_EQ(x().borderWidth(form), 0);

    // Whatever stands between the window and the root (a window manager's
    // frame) adds nothing around it.
    Window top = form;
    while (top != None && x().parent(top) != x().root()) top = x().parent(top);
    ASSERT_NE(top, None);
    EXPECT_EQ(x().onScreen(top).value_or(Rect{}), formPlace(GetParam()));
    EXPECT_EQ(x().borderWidth(top), 0);
    if (!withWindowManager()) {
        EXPECT_EQ(top, form) << "with no window manager the window is a child of the root";
    } else {
        Property extents = x().property(form, "_NET_FRAME_EXTENTS");
        if (!extents.type.empty()) {
            EXPECT_EQ(extents.items, (std::vector<unsigned long>{0, 0, 0, 0}));
        }
    }

    // No title bar, no border: flags say the decorations are given, and none are.
    Property motif = x().property(form, "_MOTIF_WM_HINTS");
    ASSERT_EQ(motif.format, 32);
    ASSERT_GE(motif.items.size(), 3u);
    EXPECT_TRUE(motif.items[0] & 2u) << "the decorations field is not in use";
    EXPECT_EQ(motif.items[2], 0u);
}

TEST_P(WindowTest, TellsTheWindowManagerWhatItIs) {
    auto size = x().normalHints(form);
    ASSERT_TRUE(size);
    EXPECT_TRUE(size->flags & PPosition) << "the place is the program's own";
    EXPECT_TRUE(size->flags & PSize);
    ASSERT_TRUE((size->flags & PMinSize) && (size->flags & PMaxSize)) << "the size is fixed";
    EXPECT_EQ(size->min_width, kForm.width);
    EXPECT_EQ(size->max_width, kForm.width);
    EXPECT_EQ(size->min_height, kForm.height);
    EXPECT_EQ(size->max_height, kForm.height);

    auto hints = x().wmHints(form);
    ASSERT_TRUE(hints);
    EXPECT_TRUE((hints->flags & InputHint) && hints->input) << "the window takes the keyboard";

    auto protocols = x().atoms(form, "WM_PROTOCOLS");
    EXPECT_NE(std::find(protocols.begin(), protocols.end(), "WM_DELETE_WINDOW"), protocols.end());

    EXPECT_EQ(x().text(form, "WM_NAME"), "Form1");
    Property netName = x().property(form, "_NET_WM_NAME");
    EXPECT_EQ(netName.type, "UTF8_STRING");
    EXPECT_EQ(netName.bytes, "Form1");
    EXPECT_EQ(x().wmClass(form), (std::vector<std::string>{"opros", "Opros"}));
    EXPECT_EQ(x().property(form, "_NET_WM_PID").items, (std::vector<unsigned long>{unsigned(program().pid())}));
}

TEST_P(WindowTest, ButtonsStandAtTheirPlaces) {
    EXPECT_EQ(place(button1), kButton1);
    EXPECT_EQ(place(button2), kButton2);
    for (Window b : {button1, button2}) {
        EXPECT_EQ(x().borderWidth(b), 0);
        EXPECT_TRUE(x().viewable(b));
    }
}

TEST_P(WindowTest, FocusStartsOnDa) { EXPECT_TRUE(focusComesTo(button1)); }

// The label has no window of its own: its text is seen in the form's
// pixels, dark on the face colour, where the face puts the caption's ink
// when drawn in the label's box (glyphs may overhang the box a little).
TEST_P(WindowTest, QuestionIsDarkTextWithinItsMeasuredBox) {
    const Rect above{0, 0, kForm.width, kButton1.y};
    const Rect expected{label.x + face.ink.x, label.y + face.ink.y, face.ink.width, face.ink.height};
    ASSERT_GT(expected.width, label.width / 2) << face;
    testkit::Ink ink;  // every pixel not of the face colour
    auto look = [&] {
        Image img = x().image(form, above);
        if (img.empty()) return false;
        ink = testkit::inkOf(img, expected, [](Rgb c) { return c != theme::kFace; });
        const Rect& b = ink.box;
        // Faint edges of antialiased glyphs may blend into the face.
        auto near = [](int a, int b) { return a - b <= 2 && b - a <= 2; };
        return !ink.empty() && ink.outside == 0 && near(b.x, expected.x) && near(b.y, expected.y) &&
               near(b.x + b.width, expected.x + expected.width) && near(b.y + b.height, expected.y + expected.height) &&
               ink.darkest < 3 * 60;
    };
    EXPECT_TRUE(waitUntil(look)) << "the ink spans " << ink.box << ", " << ink.outside << " pixels outside "
                                 << expected << "; the darkest is " << ink.darkest << " of 765; the face: " << face;
}

// The real backend and the real description, with the fonts of the machine:
// the label sizes itself to its caption in the face its name resolves to.
TEST_P(WindowTest, LabelMeasuresItsCaptionInItsFace) {
    const std::string probe = argument("label-probe");
    ASSERT_FALSE(probe.empty()) << "no --label-probe=PATH given";
    Process p({probe}, session().server().environment());
    ASSERT_TRUE(p.started()) << p.error();
    auto status = p.wait();
    ASSERT_TRUE(status && status->success()) << (status ? status->describe() : "still running") << ": "
                                             << p.stderrText();
    EXPECT_EQ(p.stdoutText(),
              "Label1 114 32 " + std::to_string(face.advance) + " " + std::to_string(face.height) + "\n")
        << "the face: " << face;
}

// ARGB words of a PNG of the icon as the repository keeps it; empty when
// it cannot be read.
std::vector<unsigned long> pngPixels(const std::string& path, unsigned& width, unsigned& height) {
    std::ifstream in(path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (data.empty() || !png_image_begin_read_from_memory(&image, data.data(), data.size())) return {};
    image.format = PNG_FORMAT_BGRA;
    std::vector<std::uint32_t> bgra(std::size_t(image.width) * image.height);
    bool ok = png_image_finish_read(&image, nullptr, bgra.data(), 0, nullptr);
    png_image_free(&image);
    if (!ok) return {};
    width = image.width;
    height = image.height;
    return std::vector<unsigned long>(bgra.begin(), bgra.end());
}

// The window carries the application icon, the same pictures as the
// Windows icon group, for every size a panel or switcher asks for.
TEST_P(WindowTest, CarriesTheApplicationIcon) {
    // It goes out after the first paint, in pieces, and a window manager may
    // give the window the keyboard before the last: the whole of it, the
    // 128 px image last, is waited for.
    Property icon;
    waitUntil([&] {
        icon = x().property(form, "_NET_WM_ICON");
        return icon.items.size() >= 2 + 128 * 128 &&
               icon.items[icon.items.size() - 2 - 128 * 128] == 128;
    });
    ASSERT_EQ(icon.type, "CARDINAL");
    ASSERT_EQ(icon.format, 32);
    std::vector<unsigned> sizes;
    for (std::size_t i = 0; i + 2 <= icon.items.size();) {
        unsigned w = unsigned(icon.items[i]), h = unsigned(icon.items[i + 1]);
        ASSERT_EQ(w, h) << "image " << sizes.size() << " is not square";
        ASSERT_LE(i + 2 + std::size_t(w) * h, icon.items.size()) << "image of " << w << " px is cut short";
        unsigned pw = 0, ph = 0;
        std::string png = std::string(OPROS_SOURCE_DIR) + "/res/icon/png/opros-" + std::to_string(w) + ".png";
        std::vector<unsigned long> expected = pngPixels(png, pw, ph);
        ASSERT_FALSE(expected.empty()) << "cannot read " << png;
        std::vector<unsigned long> got(icon.items.begin() + long(i + 2),
                                       icon.items.begin() + long(i + 2 + std::size_t(w) * h));
        for (unsigned long& v : got) v &= 0xFFFFFFFFul;  // Xlib widens format 32 to long, sign and all
        EXPECT_TRUE(got == expected) << "the " << w << " px image differs from " << png;
        sizes.push_back(w);
        i += 2 + std::size_t(w) * h;
    }
    EXPECT_EQ(sizes, (std::vector<unsigned>{16, 32, 48, 64, 128}));
}

OPROS_IN_BOTH_ENVIRONMENTS(WindowTest);

}  // namespace
}  // namespace e2e
