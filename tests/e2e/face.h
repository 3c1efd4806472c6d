#pragma once
// Text as the machine's own fonts measure it: the face fontconfig resolves
// a family to, opened with Xft as the program opens its faces.

#include <X11/Xlib.h>

#include <optional>
#include <ostream>
#include <string>

#include "geometry.h"
#include "xclient.h"

namespace e2e {

struct Face {
    std::string family;  // what the name was resolved to
    std::string file;
    int advance = 0;     // of the text measured
    int height = 0;      // ascent and descent
    // Where its pixels fall, from the top left of the box that the advance
    // and the height make (glyphs may overhang it).
    testkit::Rect ink;
};

std::ostream& operator<<(std::ostream& out, const Face& f);

// `text` in `family` at `pixels`, proportionally spaced; nothing when no
// face could be opened.
std::optional<Face> measure(Display* dpy, const std::string& family, double pixels, const std::string& text);

// The question's face as this machine resolves it, measured once, on x's
// server; nothing when no face opens.
const std::optional<Face>& questionFace(const XClient& x);
// The question's box in the form: at its place, as big as the face makes
// its caption.
testkit::Rect labelBox(const Face& face);

}  // namespace e2e
