#pragma once
// A backend with no display, for unit tests. It keeps a journal of what the
// core asks of the windowing system, draws nothing but journals every
// drawing primitive, measures text by a fixed rule, and serves the
// descriptions a test registers. Like X11 it has the library draw its
// controls (platform::Controls::Drawn). Misuse (a window used after it was
// destroyed, a font closed twice) fails the running test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "widgets/core/controls.h"
#include "widgets/platform.h"

class TWinControl;

namespace platform {

struct Window {
    int id = 0;
    TWinControl* control = nullptr;
    Window* parent = nullptr;
    bool isForm = false;
    int left = 0, top = 0, width = 0, height = 0;
    std::string text;
    Font* font = nullptr;  // the one its text is drawn in
    bool visible = false;
    bool enabled = true;
    TColor background;
    // How often it went: by destroyWindow on it or on an ancestor, as
    // native children go with their parent.
    int destroyed = 0;
};

struct Font {
    std::string name;
    int height = 0;
    int charset = 0;
    int pitch = 0;
    int quality = 0;
    bool closed = false;
};

// A paint's canvas: what the core drew on it is journalled.
struct Canvas {
    Window* window = nullptr;
};

}  // namespace platform

namespace fake {

// Text measure: every code point is kCodePointWidth wide; the height is the
// font's cell: |Height| + kLeading for a character height (negative),
// Height itself for a cell height, kDefaultHeight for the default size.
constexpr int kCodePointWidth = 9;
constexpr int kLeading = 5;
constexpr int kDefaultHeight = 16;
// What a frame adds to a form that has a border.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 39;

enum class Op {
    Initialize,
    Shutdown,
    CreateForm,
    CreateControl,
    Destroy,
    SetBounds,
    SetText,
    Show,
    Hide,
    SetFont,
    Focus,
    SetEnabled,
    SetBackground,
    Invalidate,
    FillRect,
    FrameRect,
    DrawText,
    Run,
    Wake
};

struct Call {
    Op op;
    platform::Window* window;  // null for Initialize, Shutdown, Run, Wake
    // SetBounds; the drawing calls' rectangle, DrawText's place
    int left = 0, top = 0, width = 0, height = 0;
    std::string text;                      // SetText, DrawText
    platform::Font* font = nullptr;        // SetFont, DrawText
    TColor color;                          // SetBackground, the drawing calls
    int lineWidth = 0;                     // FrameRect
    TLineStyle style = TLineStyle::Solid;  // FrameRect
    bool enabled = true;                   // SetEnabled
};

// Paints `w` within `dirty` (in its client area), as a backend does on an
// exposure, and returns the drawing calls it made.
std::vector<Call> paint(platform::Window* w, TRect dirty);
// The same, all of `w`.
std::vector<Call> paint(platform::Window* w);

// Forgets the journal; windows and fonts made so far stay known.
void clearCalls();
const std::vector<Call>& calls();
std::vector<Call> callsOf(Op op);
std::vector<Call> callsOn(const platform::Window* w);

// Every window made since the start, in order of creation; none is freed,
// so that a test can look at one after it was destroyed.
const std::vector<platform::Window*>& windows();
int liveWindows();
int liveFonts();

// What initialize() answers; true unless set.
void failInitialize(const char* reason);

// Resources: TFORM1 is the real description from the source tree until a
// test replaces or removes it; resetResources() brings that back.
void setResource(const std::string& name, const std::string& text);
void removeResource(const std::string& name);
void resetResources();
const std::string& realDescription();

}  // namespace fake
