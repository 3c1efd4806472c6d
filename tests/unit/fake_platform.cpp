// The fake backend: every function of widgets/platform.h, with no display.

#include "fake_platform.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "widgets/core/forms.h"
#include "widgets/upcalls.h"

namespace {

// Stands in for a windowing system: it keeps windows, fonts and resources in memory, logs what the
// core asks for, and turns misuse into test failures. The functions of the seam and the helpers
// for tests work on one shared state, built on first use from the real description file. Destroyed
// windows and closed fonts are marked and kept, never freed, so a stale pointer can still be
// recognized and reported. Nothing happens by itself: there is no event loop, and painting takes
// place only when a test asks for it.
struct State {
    // Grows until a test clears it, so tests usually clear it just before the step they examine.
    std::vector<fake::Call> calls;
    std::vector<std::unique_ptr<platform::Window>> windowStore;
    // The same windows as in windowStore, in order of creation, as the plain pointers that tests
    // are given. The two vectors must grow together.
    std::vector<platform::Window*> windows;
    std::vector<std::unique_ptr<platform::Font>> fonts;
    std::map<std::string, std::string> resources;
    std::string realDescription;
    std::string initializeFailure;
    bool initializeFails = false;
};

// Never freed: the global application object may still destroy forms, and
// so call in here, while the program's statics are being torn down.
State& state() {
    // The initializer runs once, at the first call from anywhere, so the order in which statics
    // are built does not matter.
    static State* s = [] {
        auto* st = new State;
        // Binary mode keeps the file's bytes as they are, line ends included.
        std::ifstream in(OPROS_TFORM1_FILE, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "fake platform: cannot read %s\n", OPROS_TFORM1_FILE);
            // Without the real description, tests that depend on it would fail for misleading
            // reasons, so the run ends here.
            std::abort();
        }
        st->realDescription.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // The resource is a second copy. Tests may replace or remove it, and realDescription stays
        // intact for resetResources.
        st->resources["TFORM1"] = st->realDescription;
        return st;
    }();
    return *s;
}

// The reference points into the vector, so it holds only until the next call is recorded or the
// log is cleared. Callers fill in the extra fields at once.
fake::Call& record(fake::Op op, platform::Window* w) {
    fake::Call c{};
    c.op = op;
    c.window = w;
    state().calls.push_back(c);
    return state().calls.back();
}

// The drawing calls a paint makes, on the window it paints.
fake::Call& recordDrawing(fake::Op op, platform::Canvas& canvas, const TRect& r, TColor color) {
    fake::Call& c = record(op, canvas.window);
    c.left = r.Left;
    c.top = r.Top;
    // The log keeps sizes, not edges: a rectangle from 2 to 12 across is recorded as left 2, width
    // 10.
    c.width = r.Right - r.Left;
    c.height = r.Bottom - r.Top;
    c.color = color;
    return c;
}

// A window the core may still use: one the fake made and nobody destroyed.
bool usable(const platform::Window* w, const char* what) {
    if (!w) {
        ADD_FAILURE() << what << " on a null window";
        return false;
    }
    // Looks the pointer up before reading through it, so one the backend never made is reported
    // without being dereferenced. Destroyed windows stay in the list, which lets them have a
    // message of their own.
    for (const platform::Window* known : state().windows) {
        if (known != w) continue;
        if (w->destroyed) {
            ADD_FAILURE() << what << " on window " << w->id << ", which is destroyed";
            return false;
        }
        return true;
    }
    ADD_FAILURE() << what << " on a window the backend never made";
    return false;
}

platform::Window* make(TWinControl& control, platform::Window* parent, bool isForm) {
    auto w = std::make_unique<platform::Window>();
    // Numbers start at 1 and are never reused, because windows do not leave the list.
    w->id = int(state().windows.size()) + 1;
    w->control = &control;
    w->parent = parent;
    w->isForm = isForm;
    w->left = control.Left();
    w->top = control.Top();
    w->width = control.Width();
    w->height = control.Height();
    w->text = control.Caption().c_str();
    w->background = control.BackgroundColor();
    // As a native control is made, with the font of its caption: the core
    // must never close a font a window still draws with.
    if (!isForm) w->font = control.DrawingFont().Handle();
    // Taken before the move, which leaves w empty.
    platform::Window* raw = w.get();
    state().windowStore.push_back(std::move(w));
    state().windows.push_back(raw);
    record(isForm ? fake::Op::CreateForm : fake::Op::CreateControl, raw);
    return raw;
}

// A window counts as within itself. Walking up through destroyed parents is fine, since their
// records are kept.
bool within(const platform::Window* w, const platform::Window* ancestor) {
    for (; w; w = w->parent)
        if (w == ancestor) return true;
    return false;
}

}  // namespace

// ---- the seam

const platform::Controls platform::controls = platform::Controls::Drawn;

// The attempt is logged whether or not it succeeds, and error is written only on failure.
bool platform::initialize(String& error) {
    record(fake::Op::Initialize, nullptr);
    if (!state().initializeFails) return true;
    error = state().initializeFailure.c_str();
    return false;
}

void platform::shutdown() { record(fake::Op::Shutdown, nullptr); }

// The view points into the stored string, so it holds only until that resource is replaced,
// removed or reset.
StrView platform::findResource(const char* name) {
    auto it = state().resources.find(name);
    if (it == state().resources.end()) return StrView();
    return StrView(it->second.data(), it->second.size());
}

// Loud, so that a death test can match the message.
void platform::fatal(StrView message) {
    // The view carries its own length and need not end in a zero byte, hence the precision.
    std::fprintf(stderr, "fatal: %.*s\n", int(message.size()), message.data());
    std::fflush(stderr);
    std::abort();
}

// Only bsNone has no frame; every other style gets the same one, so outer size is client size plus
// these two constants.
platform::Size platform::frameSize(const TForm& form) {
    if (form.BorderStyle() == bsNone) return {0, 0};
    return {fake::kFrameWidth, fake::kFrameHeight};
}

platform::Window* platform::createForm(TForm& form) { return make(form, nullptr, true); }

platform::Window* platform::createControl(TWinControl& control, Window* parent) {
    // A bad parent fails the test, but the window is made all the same and the core gets a usable
    // pointer back.
    usable(parent, "createControl");
    return make(control, parent, false);
}

void platform::destroyWindow(Window* w) {
    if (!usable(w, "destroyWindow")) return;
    record(fake::Op::Destroy, w);
    // Children go with their parent, as in a native system. Destroying a form with three controls
    // logs one call but marks four windows, and a later destroyWindow on one of those controls is
    // reported as misuse.
    for (Window* x : state().windows)
        if (!x->destroyed && within(x, w)) ++x->destroyed;
}

// Logged even when the bounds are unchanged, so a test that counts moves sees whether the core
// left out the needless ones.
void platform::setBounds(Window* w, int left, int top, int width, int height) {
    if (!usable(w, "setBounds")) return;
    fake::Call& c = record(fake::Op::SetBounds, w);
    c.left = left;
    c.top = top;
    c.width = width;
    c.height = height;
    w->left = left;
    w->top = top;
    w->width = width;
    w->height = height;
}

void platform::setText(Window* w, StrView text) {
    if (!usable(w, "setText")) return;
    w->text.assign(text.data(), text.size());
    record(fake::Op::SetText, w).text = w->text;
}

void platform::setFont(Window* w, Font* f) {
    if (!usable(w, "setFont")) return;
    // Reports the fault and carries on, so the call is still logged for the test to see.
    if (!f || f->closed) ADD_FAILURE() << "setFont with a font that is not open";
    w->font = f;
    record(fake::Op::SetFont, w).font = f;
}

void platform::showWindow(Window* w) {
    if (!usable(w, "showWindow")) return;
    w->visible = true;
    record(fake::Op::Show, w);
}

void platform::hideWindow(Window* w) {
    if (!usable(w, "hideWindow")) return;
    w->visible = false;
    record(fake::Op::Hide, w);
}

// Focus is kept only in the log; the window itself does not remember it.
void platform::focusControl(Window* w) {
    if (usable(w, "focusControl")) record(fake::Op::Focus, w);
}

void platform::setEnabled(Window* w, bool enabled) {
    if (!usable(w, "setEnabled")) return;
    w->enabled = enabled;
    record(fake::Op::SetEnabled, w).enabled = enabled;
}

void platform::setBackground(Window* w, TColor color) {
    if (!usable(w, "setBackground")) return;
    w->background = color;
    record(fake::Op::SetBackground, w).color = color;
}

// Does not lead to a paint; a test that wants the drawing calls fake::paint.
void platform::invalidate(Window* w) {
    if (usable(w, "invalidate")) record(fake::Op::Invalidate, w);
}

// Copies the attributes, so changing the TFont later does not alter a font already open. Opening
// is not logged; liveFonts shows it.
platform::Font* platform::openFont(const TFont& font) {
    auto f = std::make_unique<Font>();
    f->name = font.Name().c_str();
    f->height = font.Height();
    f->charset = font.CharSet();
    f->pitch = font.Pitch();
    f->quality = font.Quality();
    state().fonts.push_back(std::move(f));
    // The font has its own allocation, so the pointer stays good when the vector grows.
    return state().fonts.back().get();
}

void platform::closeFont(Font* f) {
    for (const auto& known : state().fonts) {
        if (known.get() != f) continue;
        if (f->closed) ADD_FAILURE() << "font '" << f->name << "' closed twice";
        // As a native control would: it would draw with a freed font.
        for (const platform::Window* w : state().windows)
            if (!w->destroyed && w->font == f)
                ADD_FAILURE() << "font '" << f->name << "' closed while window " << w->id << " draws with it";
        // Marked only, so that a second close or later drawing with this font can be detected.
        f->closed = true;
        return;
    }
    ADD_FAILURE() << "closeFont on a font the backend never opened";
}

platform::Size platform::textExtent(Font* f, StrView text) {
    if (!f || f->closed) ADD_FAILURE() << "textExtent with a font that is not open";
    int codePoints = 0;
    // Counts the bytes that begin a UTF-8 character and skips continuation bytes: "Нет" is six
    // bytes but three characters, so its width is three times kCodePointWidth.
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++codePoints;
    int h = f ? f->height : 0;
    // A negative height is that of the characters alone, so -11 gives 11 plus kLeading. A positive
    // one is the full line height, and 0 takes the default.
    int height = h < 0 ? -h + fake::kLeading : h > 0 ? h : fake::kDefaultHeight;
    return {codePoints * fake::kCodePointWidth, height};
}

void platform::fillRect(Canvas& canvas, const TRect& r, TColor color) {
    recordDrawing(fake::Op::FillRect, canvas, r, color);
}

void platform::frameRect(Canvas& canvas, const TRect& r, int width, TColor color, TLineStyle style) {
    fake::Call& c = recordDrawing(fake::Op::FrameRect, canvas, r, color);
    c.lineWidth = width;
    c.style = style;
}

void platform::drawText(Canvas& canvas, Font* f, int x, int y, StrView text, TColor color) {
    if (!f || f->closed) ADD_FAILURE() << "drawText with a font that is not open";
    // The log gets the measured box of the text from x, y. With no font the box is empty, which
    // avoids measuring with a null pointer.
    platform::Size size = f ? textExtent(f, text) : platform::Size{0, 0};
    fake::Call& c = recordDrawing(fake::Op::DrawText, canvas, {x, y, x + size.Width, y + size.Height}, color);
    c.text.assign(text.data(), text.size());
    c.font = f;
}

// Returns at once, so code that starts the application comes straight back to the test.
void platform::run(TApplication& /*app*/) { record(fake::Op::Run, nullptr); }

void platform::wake() { record(fake::Op::Wake, nullptr); }

// ---- what tests see

std::vector<fake::Call> fake::paint(platform::Window* w, TRect dirty) {
    // Remembers a position, not an iterator, because the paint adds to the vector and may
    // reallocate it.
    std::size_t before = state().calls.size();
    if (usable(w, "paint")) {
        platform::Canvas canvas{w};
        // The core answers by calling the drawing functions above with this canvas, and their log
        // entries are what gets collected below.
        upcall::paint(*w->control, canvas, dirty);
    }
    std::vector<Call> drawn;
    for (std::size_t i = before; i < state().calls.size(); ++i) {
        Op op = state().calls[i].op;
        // Other calls made during the paint stay in the log but are left out of the result.
        if (op == Op::FillRect || op == Op::FrameRect || op == Op::DrawText) drawn.push_back(state().calls[i]);
    }
    return drawn;
}

// The dirty area is the whole window in its own coordinates. The size is read before the other
// overload checks the window, so w must not be null.
std::vector<fake::Call> fake::paint(platform::Window* w) { return paint(w, {0, 0, w->width, w->height}); }

void fake::clearCalls() { state().calls.clear(); }

const std::vector<fake::Call>& fake::calls() { return state().calls; }

// Returns copies that outlast clearCalls, unlike calls(), which gives the live log.
std::vector<fake::Call> fake::callsOf(Op op) {
    std::vector<Call> out;
    for (const Call& c : state().calls)
        if (c.op == op) out.push_back(c);
    return out;
}

// A null pointer selects the calls that belong to no window, such as Run and Wake.
std::vector<fake::Call> fake::callsOn(const platform::Window* w) {
    std::vector<Call> out;
    for (const Call& c : state().calls)
        if (c.window == w) out.push_back(c);
    return out;
}

const std::vector<platform::Window*>& fake::windows() { return state().windows; }

int fake::liveWindows() {
    int n = 0;
    for (const platform::Window* w : state().windows) n += w->destroyed == 0;
    return n;
}

int fake::liveFonts() {
    int n = 0;
    for (const auto& f : state().fonts) n += !f->closed;
    return n;
}

// A reason makes each later initialize fail with that text; null makes it succeed again. The
// setting stays until the next call.
void fake::failInitialize(const char* reason) {
    state().initializeFails = reason != nullptr;
    state().initializeFailure = reason ? reason : "";
}

void fake::setResource(const std::string& name, const std::string& text) { state().resources[name] = text; }

void fake::removeResource(const std::string& name) { state().resources.erase(name); }

// Clears first, so names a test added disappear along with its changes to TFORM1.
void fake::resetResources() {
    state().resources.clear();
    state().resources["TFORM1"] = state().realDescription;
}

const std::string& fake::realDescription() { return state().realDescription; }
