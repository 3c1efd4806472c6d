/*
 * Implements windows and the application object that owns them. Creating a form builds it from a
 * text resource named after its class, and the first one built becomes the main form. Run shows
 * that form and hands control to the platform's loop, and Terminate sets a flag and wakes the
 * platform. In between, key and activation reports become focus moves, press cancellations and
 * notices to the accessibility bridge.
 */
#include "forms.h"

#include <climits>

#include "../platform.h"
#include "description.h"

namespace {
// Null until a bridge is set, so the code below tests it before each use.
TAccessibilityBridge* theBridge = nullptr;
}

TAccessibilityBridge* accessibility::bridge() { return theBridge; }
void accessibility::setBridge(TAccessibilityBridge* b) { theBridge = b; }

// Being static, it is destroyed at program exit and takes the forms it still owns with it.
TApplication theApplication(nullptr);
TApplication* Application = &theApplication;
bool RequireDerivedFormResource = false;

// ---- TForm

TForm::TForm(TComponent* Owner) : TWinControl(Owner) {}

// Close and Run read the main form pointer, so it must not outlive the form.
TForm::~TForm() {
    if (Application && Application->mainForm_ == this) Application->mainForm_ = nullptr;
}

int TForm::ClientWidth() const { return Width() - platform::frameSize(*this).Width; }
int TForm::ClientHeight() const { return Height() - platform::frameSize(*this).Height; }

// A description may give the border style after the client size: the
// frame is added once the style is known.
void TForm::SetClientWidth(int v) {
    // While loading, the value is only stored; Loaded applies it.
    if (Loading()) loadedClientWidth_ = v;
    else SetWidth(v + platform::frameSize(*this).Width);
}

void TForm::SetClientHeight(int v) {
    if (Loading()) loadedClientHeight_ = v;
    else SetHeight(v + platform::frameSize(*this).Height);
}

// A negative stored size means the description gave none, and the current outer size stays. With a
// frame 16 wide, a client width of 300 becomes a width of 316. Both stored values go back to -1
// once used.
void TForm::Loaded() {
    platform::Size frame = platform::frameSize(*this);
    int width = loadedClientWidth_ >= 0 ? loadedClientWidth_ + frame.Width : Width();
    int height = loadedClientHeight_ >= 0 ? loadedClientHeight_ + frame.Height : Height();
    loadedClientWidth_ = loadedClientHeight_ = -1;
    SetBounds(Left(), Top(), width, height);
}

platform::Window* TForm::CreateHandle() { return platform::createForm(*this); }

void TForm::CaptionSet() {
    if (HandleAllocated()) platform::setText(Handle(), Caption());
}

void TForm::Show() {
    HandleNeeded();
    // With no starting control the search yields the first in tab order. It may yield null, and
    // then SetActiveControl has nothing to change. A control made active before Show is kept.
    if (!activeControl_) SetActiveControl(FindNextControl(nullptr, true));
    visible_ = true;
    platform::showWindow(Handle());
}

void TForm::Close() {
    // Ending the application leaves the main form marked visible and its window unhidden here.
    if (Application && Application->MainForm() == this) {
        Application->Terminate();
        return;
    }
    visible_ = false;
    if (HandleAllocated()) platform::hideWindow(Handle());
}

// Null clears the focus, and a disabled control is refused, leaving the old one active. The field
// changes before either control is told, so both already see the new state. The bridge hears of it
// only while the form is active; otherwise Activated reports the control later.
void TForm::SetActiveControl(TWinControl* c) {
    if (c == activeControl_ || (c && !c->Enabled())) return;
    TWinControl* old = activeControl_;
    activeControl_ = c;
    if (old) old->FocusChanged(false);
    if (c) c->FocusChanged(true);
    if (c && c->HandleAllocated()) platform::focusControl(c->Handle());
    if (c && active_)
        if (auto* b = accessibility::bridge()) b->FocusChanged(*c);
}

bool TForm::KeyPressed(TKey key, TShiftState shift) {
    if (key == TKey::Tab) {
        // When only one control can take the focus, the search wraps back to it and the key still
        // counts as handled. False means no control accepts Tab.
        TWinControl* next = FindNextControl(activeControl_, !shift.Contains(ssShift));
        if (next) SetActiveControl(next);
        return next != nullptr;
    }
    return activeControl_ && activeControl_->KeyPressed(key, shift);
}

// Tab has no special case here: its release goes to the control that is active by then, usually
// the one the press moved to.
bool TForm::KeyReleased(TKey key, TShiftState shift) {
    return activeControl_ && activeControl_->KeyReleased(key, shift);
}

// Null spares no control. Only the form's direct children are visited.
void TForm::CancelPresses(const TWinControl* except) {
    for (TControl* c = FirstChild(); c; c = c->NextSibling())
        if (auto* w = As<TWinControl>(c); w && w != except) w->CancelPress();
}

// The old control is told before the new one, and the field is updated before both.
void TForm::SetHotControl(TWinControl* c) {
    if (c == hotControl_) return;
    TWinControl* old = hotControl_;
    hotControl_ = c;
    if (old) old->PointerLeft();
    if (c) c->PointerEntered();
}

TColor TForm::BackgroundColor() const { return Application->Theme().Colors.Window; }

void TForm::Activated(bool active) {
    // A repeated report is dropped, so presses are cancelled and the bridge is told only on a real
    // change.
    if (active == active_) return;
    active_ = active;
    // Native buttons let go of a press when their window loses the keyboard.
    if (!active) CancelPresses(nullptr);
    auto* b = accessibility::bridge();
    if (!b) return;
    b->ActivationChanged(*this, active);
    if (active && activeControl_) b->FocusChanged(*activeControl_);
}

TAccessibleStates TForm::AccessibleStates() const {
    TAccessibleStates s = TControl::AccessibleStates();
    if (active_) s << asActive;
    return s;
}

// Tab order: by TabOrder, unordered controls (-1) last, ties in creation
// order. Keys are compared as (order, position) pairs.
namespace {
// The position makes keys of different controls distinct even when their TabOrder is equal, so the
// search never meets a tie.
struct TabKey {
    long long order;
    int position;
    bool operator<(const TabKey& o) const {
        return order != o.order ? order < o.order : position < o.position;
    }
};
}  // namespace

// One pass finds both the nearest candidate past the start and the one to wrap to. For TabOrders
// 0, 2 and -1, going forward from 2 gives the -1 control, whose key is the largest; from there
// nothing lies beyond, so the search wraps to 0. Going backward from 0 wraps to the -1 control.
TWinControl* TForm::FindNextControl(TWinControl* from, bool forward) const {
    TabKey fromKey{0, 0};
    int position = 0;
    // The start gets its key even if it is disabled or no tab stop, so the search can still go on
    // from its place.
    for (TControl* c = FirstChild(); c; c = c->NextSibling(), ++position)
        if (c == from) fromKey = {from->TabOrder() < 0 ? LLONG_MAX : from->TabOrder(), position};

    TWinControl* best = nullptr;   // nearest beyond `from`
    TabKey bestKey{};
    TWinControl* wrap = nullptr;   // first (or last) of all
    TabKey wrapKey{};
    position = 0;
    for (TControl* c = FirstChild(); c; c = c->NextSibling(), ++position) {
        auto* w = As<TWinControl>(c);
        if (!w || !w->TabStop() || !w->Enabled()) continue;
        TabKey k{w->TabOrder() < 0 ? LLONG_MAX : w->TabOrder(), position};
        if (!wrap || (forward ? k < wrapKey : wrapKey < k)) {
            wrap = w;
            wrapKey = k;
        }
        // Without a start nothing counts as beyond, and the result is the first control, or the
        // last when going backward.
        if (!from) continue;
        bool beyond = forward ? fromKey < k : k < fromKey;
        if (beyond && (!best || (forward ? k < bestKey : bestKey < k))) {
            best = w;
            bestKey = k;
        }
    }
    return best ? best : wrap;
}

// ---- TApplication

TApplication::~TApplication() {
    while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
    // Shutdown is paired with a successful Initialize and comes after the forms are gone.
    if (initialized_) platform::shutdown();
}

void TApplication::Initialize() {
    if (initialized_) return;
    String error;
    if (!platform::initialize(error)) platform::fatal(error);
    initialized_ = true;
}

void TApplication::FormCreated(TForm& form) {
    String error;
    if (!InitInheritedComponent(form, error)) platform::fatal(error);
    // Set only after the description has been read, so MainForm is still null while the first form
    // loads.
    if (!mainForm_) mainForm_ = &form;
}

void TApplication::SetTheme(const TTheme& theme) {
    // Themes are compared by address and only the pointer is kept, so the object must live as long
    // as it is in use.
    if (&theme == theme_) return;
    theme_ = &theme;
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* form = As<TForm>(Components(i))) form->ThemeChanged();
}

void TApplication::Terminate() {
    // The flag is set before the wake, so a loop that wakes up finds it true.
    terminated_ = true;
    platform::wake();
}

void TApplication::Run() {
    if (!mainForm_) return;
    mainForm_->Show();
    platform::run(*this);
}

// ---- descriptions

bool InitInheritedComponent(TForm& form, String& error) {
    const TClass& cls = form.ClassType();
    if (&cls == &TForm::Class) return true;  // a plain form has nothing to read

    // Only ASCII letters are raised: TForm1 looks for TFORM1.
    String resource;
    for (const char* p = cls.Name; *p; ++p)
        resource.push_back(*p >= 'a' && *p <= 'z' ? char(*p - 'a' + 'A') : *p);

    StrView text = platform::findResource(resource.c_str());
    // Null data means there is no such resource; an empty one that exists still goes to the
    // reader. Unless descriptions are required, a missing one leaves the form as its constructor
    // made it and counts as success.
    if (!text.data()) {
        if (!RequireDerivedFormResource) return true;
        error = String::format("cannot create %s: its window description (resource %s) is missing",
                               cls.Name, resource.c_str());
        return false;
    }
    return ReadDescription(form, resource, text, error);
}
