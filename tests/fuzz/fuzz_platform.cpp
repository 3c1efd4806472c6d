// A backend with no display for the fuzz target: it keeps nothing between
// inputs, so that memory stays flat over millions of them.

#include <cstdio>
#include <cstdlib>

#include "widgets/core/controls.h"
#include "widgets/core/forms.h"
#include "widgets/platform.h"

// Window and font handles are small heap objects: each create or open call hands out a new one,
// and the matching destroy or close call deletes it, so the caller owns it in between. Drawing,
// window changes and the event loop do nothing. The only state kept is a font's height, which text
// measurement reads back.
struct platform::Window {};
struct platform::Font {
    int height;
};
struct platform::Canvas {};

const platform::Controls platform::controls = platform::Controls::Drawn;

bool platform::initialize(String&) { return true; }
void platform::shutdown() {}
StrView platform::findResource(const char*) { return StrView(); }

// The view's length goes along with its text, so no terminator is needed; the abort makes the
// fuzzer count the input as a crash.
[[noreturn]] void platform::fatal(StrView message) {
    std::fprintf(stderr, "fatal: %.*s\n", int(message.size()), message.data());
    std::abort();
}

// Depends on the border style alone, so results don't vary with a desktop's theme.
platform::Size platform::frameSize(const TForm& form) {
    return form.BorderStyle() == bsNone ? Size{0, 0} : Size{16, 39};
}

platform::Window* platform::createForm(TForm&) { return new Window; }
platform::Window* platform::createControl(TWinControl&, Window*) { return new Window; }
void platform::destroyWindow(Window* w) { delete w; }
void platform::setBounds(Window*, int, int, int, int) {}
void platform::setText(Window*, StrView) {}
void platform::showWindow(Window*) {}
void platform::hideWindow(Window*) {}
void platform::setFont(Window*, Font*) {}
void platform::focusControl(Window*) {}
void platform::setEnabled(Window*, bool) {}
void platform::setBackground(Window*, TColor) {}
void platform::invalidate(Window*) {}

platform::Font* platform::openFont(const TFont& font) { return new Font{font.Height()}; }
void platform::closeFont(Font* f) { delete f; }

// Nine pixels a code point; the height of the character cell.
platform::Size platform::textExtent(Font* f, StrView text) {
    // UTF-8 continuation bytes (10xxxxxx) are skipped: "é", bytes C3 A9, counts once and is 9
    // pixels wide.
    int codePoints = 0;
    for (char c : text) codePoints += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    // A negative height leaves out the leading, so 5 is added: -11 gives 16, 20 stays 20, and 0
    // falls back to 16.
    int h = f->height < 0 ? -f->height + 5 : f->height > 0 ? f->height : 16;
    return {codePoints * 9, h};
}

void platform::fillRect(Canvas&, const TRect&, TColor) {}
void platform::frameRect(Canvas&, const TRect&, int, TColor, TLineStyle) {}
void platform::drawText(Canvas&, Font*, int, int, StrView, TColor) {}

void platform::run(TApplication&) {}
void platform::wake() {}
