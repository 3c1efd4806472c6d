/*
 * Keeps fonts, the tree of controls and their native windows in step. The setters for bounds,
 * caption, font and enabled state return early when nothing changes, store the new value, then
 * call a hook such as BoundsSet or FontSet, which a windowed control overrides to update its
 * native window and ask for a repaint. A graphic control passes invalidation up to its parent,
 * which also paints it. The parent links here are separate from ownership, and the form holds the
 * focus and the control under the pointer.
 */
#include "controls.h"

#include "../platform.h"
#include "forms.h"

// ---- TFont

TFont::~TFont() {
    if (handle_) platform::closeFont(handle_);
}

template <class T>
void TFont::Set(T& field, T value) {
    if (field == value) return;
    field = value;
    Changed();
}

// Does not go through Set, which wants a value of the field's own type; here a view is compared
// with a String.
void TFont::SetName(StrView name) {
    if (name_ == name) return;
    name_ = name;
    Changed();
}

void TFont::SetHeight(int height) { Set(height_, height); }
void TFont::SetCharSet(TFontCharset charset) { Set(charset_, charset); }
void TFont::SetPitch(TFontPitch pitch) { Set(pitch_, pitch); }
void TFont::SetQuality(TFontQuality quality) { Set(quality_, quality); }

// Opens the font with the settings of the moment. It can be const because handle_ is mutable, and
// while handle_ is null each call tries again.
platform::Font* TFont::Handle() const {
    if (!handle_) handle_ = platform::openFont(*this);
    return handle_;
}

void TFont::Changed() {
    // Whoever draws with the old font takes the new one before the old is
    // let go: a native control must never hold a freed font.
    platform::Font* old = handle_;
    // Cleared before FontSet runs, so that a call to Handle() from there opens the new font
    // instead of returning the old one.
    handle_ = nullptr;
    if (control_) {
        // Written directly, since SetParentFont would call FontSet a second time.
        control_->parentFont_ = false;  // a font of its own from now on
        control_->FontSet();
    }
    if (old) platform::closeFont(old);
}

// ---- TControl

TControl::TControl(TComponent* Owner) : TComponent(Owner) { font_.control_ = this; }

TControl::~TControl() {
    // The derived parts are already destroyed, so virtual calls on this object reach TControl's
    // versions.
    if (auto* b = accessibility::bridge()) b->Destroyed(*this);
    if (parent_) parent_->RemoveChild(this);
}

// A control has a single sibling link and can stand in one child list only, so it leaves the old
// parent before it joins the new one, as the last child there.
void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_) return;
    if (parent_) parent_->RemoveChild(this);
    if (parent) parent->InsertChild(this);
}

TForm* TControl::ParentForm() const {
    const TControl* c = this;
    while (c && !c->InheritsFrom(TForm::Class)) c = c->parent_;
    return static_cast<TForm*>(const_cast<TControl*>(c));
}

void TControl::SetBounds(int left, int top, int width, int height) {
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    // Compared before Place overwrites the old size. Going from (0, 0, 80, 20) to (10, 0, 80, 20)
    // is a move only, and Resized is not called.
    bool resized = width != width_ || height != height_;
    Place(left, top, width, height);
    BoundsSet();
    if (auto* b = accessibility::bridge()) b->BoundsChanged(*this);
    if (resized) Resized();
}

// Does what SetBounds does except for the BoundsSet hook; accessibility and Resized still hear of
// the change.
void TControl::BoundsChanged(int left, int top, int width, int height) {
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    bool resized = width != width_ || height != height_;
    Place(left, top, width, height);
    if (auto* b = accessibility::bridge()) b->BoundsChanged(*this);
    if (resized) Resized();
}

void TControl::Place(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
}

void TControl::SetCaption(StrView caption) {
    if (caption_ == caption) return;
    caption_ = caption;
    CaptionSet();
    if (auto* b = accessibility::bridge()) b->NameChanged(*this);
}

// Climbs until a control has a font of its own or has no parent, and takes the font found there.
const TFont& TControl::DrawingFont() const {
    if (parentFont_ && parent_) return parent_->DrawingFont();
    return font_;
}

void TControl::SetParentFont(bool v) {
    if (parentFont_ == v) return;
    parentFont_ = v;
    FontSet();
}

void TControl::Click() { OnClick(this); }

void TControl::MouseMove(TShiftState Shift, std::int32_t X, std::int32_t Y) {
    OnMouseMove(this, Shift, X, Y);
}

void TControl::SetEnabled(bool v) {
    if (enabled_ == v) return;
    enabled_ = v;
    EnabledSet();
}

bool TControl::EnabledWithParents() const {
    for (const TControl* c = this; c; c = c->parent_)
        if (!c->enabled_) return false;
    return true;
}

void TControl::Invalidate() {
    if (parent_) parent_->Invalidate();
}

TAccessibleStates TControl::AccessibleStates() const {
    TAccessibleStates s;
    if (EnabledWithParents()) s << asEnabled << asSensitive;
    s << asVisible;
    // Showing depends on the form: a control that stands on no form is visible but not showing.
    if (TForm* f = ParentForm(); f && f->Visible()) s << asShowing;
    return s;
}

bool TControl::DoAccessibleAction(int /*index*/) { return false; }

// ---- TWinControl

TWinControl::~TWinControl() {
    // The form's focus and pointer do not stay on a control that is gone.
    if (TForm* f = ParentForm()) {
        // For a form being destroyed ClassType already answers TWinControl, so ParentForm does not
        // return the form itself here.
        if (f->ActiveControl() == this) f->SetActiveControl(nullptr);
        if (f->HotControl() == this) f->SetHotControl(nullptr);
    }
    // Must come before the children are detached, since it finds their native windows through the
    // child list.
    DestroyHandle();
    // Children are owned elsewhere and outlive this part of their parent.
    while (firstChild_) RemoveChild(firstChild_);
}

void TWinControl::DestroyHandle() {
    // Children first, so that each native window is destroyed exactly once.
    for (TControl* c = firstChild_; c; c = c->nextSibling_)
        if (auto* wc = As<TWinControl>(c)) wc->DestroyHandle();
    // Clearing the handle lets a second call, such as the destructor's, pass over this window.
    if (handle_) {
        platform::destroyWindow(handle_);
        handle_ = nullptr;
    }
}

platform::Window* TWinControl::CreateHandle() {
    return platform::createControl(*this, Parent() ? Parent()->Handle() : nullptr);
}

// The parent's window is made before the children's, because CreateHandle passes the parent's
// handle on. The walk over the children runs even when this window exists, so children added later
// get theirs too.
void TWinControl::HandleNeeded() {
    if (!handle_) {
        handle_ = CreateHandle();
        // EnabledSet could not tell the window while there was none, so a control disabled earlier
        // is brought up to date here.
        if (handle_ && !Enabled()) platform::setEnabled(handle_, false);
    }
    for (TControl* c = firstChild_; c; c = c->nextSibling_)
        if (auto* wc = As<TWinControl>(c)) wc->HandleNeeded();
}

int TWinControl::ControlCount() const {
    int n = 0;
    for (TControl* c = firstChild_; c; c = c->nextSibling_) ++n;
    return n;
}

bool TWinControl::Focused() const {
    TForm* f = ParentForm();
    return f && f->ActiveControl() == this;
}

void TWinControl::SetFocus() {
    if (TForm* f = ParentForm()) f->SetActiveControl(this);
}

bool TWinControl::Hot() const {
    TForm* f = ParentForm();
    return f && f->HotControl() == this;
}

TAccessibleStates TWinControl::AccessibleStates() const {
    TAccessibleStates s = TControl::AccessibleStates();
    if (TabStop() && EnabledWithParents()) s << asFocusable;
    if (TForm* f = ParentForm(); f && f != this && f->Active() && Focused()) s << asFocused;
    return s;
}

// Forgetting the painted look makes LooksAsPainted false until the next paint, even if nothing in
// the look differs. InvalidateLook leaves that record alone.
void TWinControl::Invalidate() {
    lookPainted_ = false;
    if (handle_) platform::invalidate(handle_);
}

void TWinControl::InvalidateLook() {
    if (handle_) platform::invalidate(handle_);
}

TColor TWinControl::BackgroundColor() const { return Application->Theme().Colors.Face; }

void TWinControl::PaintWindow(platform::Canvas& canvas, TRect dirty) {
    Paint(canvas);
    // Windowed children are passed over, as they have windows of their own. Graphic ones are drawn
    // in child order, so a later one covers an earlier one.
    for (TControl* c = firstChild_; c; c = c->nextSibling_)
        if (!As<TWinControl>(c) && c->BoundsRect().Intersects(dirty)) c->Paint(canvas);
    lookPainted_ = true;
    paintedLook_ = LookState();
    paintedWidth_ = Width();
    paintedHeight_ = Height();
}

// Painted with look 0 at 80 by 20, a control whose look goes to 1 and back to 0 still counts as
// painted; at a width of 90 it does not.
bool TWinControl::LooksAsPainted() const {
    return lookPainted_ && paintedLook_ == LookState() && paintedWidth_ == Width() && paintedHeight_ == Height();
}

void TWinControl::ThemeChanged() {
    if (handle_) platform::setBackground(handle_, BackgroundColor());
    Invalidate();
    for (TControl* c = firstChild_; c; c = c->nextSibling_)
        if (auto* wc = As<TWinControl>(c)) wc->ThemeChanged();
}

void TWinControl::BoundsSet() {
    if (handle_) platform::setBounds(handle_, Left(), Top(), Width(), Height());
    // A control drawn at another size is drawn again; a form's new parts
    // are the windowing system's to expose.
    if (Parent() && lookPainted_ && (paintedWidth_ != Width() || paintedHeight_ != Height())) InvalidateLook();
    // Moved, it is no longer known to be under the pointer: motion over it
    // tells again if it landed there.
    if (TForm* f = ParentForm(); f && f != this && f->HotControl() == this) f->SetHotControl(nullptr);
}

void TWinControl::CaptionSet() {
    if (handle_) platform::setText(handle_, Caption());
    Invalidate();
}

void TWinControl::EnabledSet() {
    // enabled_ has already changed when this hook runs, so the search for the next control below
    // sees this one as disabled.
    if (handle_) platform::setEnabled(handle_, Enabled());
    if (!Enabled()) {
        // What it held of the input goes: a press, the pointer, the focus.
        CancelPress();
        if (TForm* f = ParentForm()) {
            if (f == this) f->CancelPresses(nullptr);
            if (f == this || f->HotControl() == this) f->SetHotControl(nullptr);
            if (f != this && f->ActiveControl() == this) f->SetActiveControl(f->FindNextControl(this, true));
        }
    }
    Invalidate();
}

// A child's own FontSet carries the change further down, and it stops at controls that do not take
// their parent's font.
void TWinControl::FontSet() {
    if (handle_) platform::setFont(handle_, DrawingFont().Handle());
    Invalidate();
    // Children that take this font take the change with it.
    for (TControl* c = firstChild_; c; c = c->nextSibling_)
        if (c->ParentFont()) c->FontSet();
}

// Expects a control that is in no child list. Following the address of each link makes an empty
// list no special case, and appending keeps the children in the order they were added.
void TWinControl::InsertChild(TControl* c) {
    c->parent_ = this;
    c->nextSibling_ = nullptr;
    TControl** link = &firstChild_;
    while (*link) link = &(*link)->nextSibling_;
    *link = c;
}

// Looks for the link that points at c, be it firstChild_ or a sibling's, and makes it skip c.
void TWinControl::RemoveChild(TControl* c) {
    for (TControl** link = &firstChild_; *link; link = &(*link)->nextSibling_) {
        if (*link == c) {
            *link = c->nextSibling_;
            break;
        }
    }
    c->parent_ = nullptr;
    c->nextSibling_ = nullptr;
}
