#include "controls.h"

#include "../platform.h"
#include "forms.h"

static TForm* FormOf(const TControl* c) {
    while (c && !c->InheritsFrom(TForm::Class)) c = c->Parent();
    return static_cast<TForm*>(const_cast<TControl*>(c));
}

// ---- TFont

TFont::~TFont() {
    if (handle_) platform::closeFont(handle_);
}

void TFont::SetName(StrView name) {
    if (name_ == name) return;
    name_ = name;
    Changed();
}

void TFont::SetHeight(int height) {
    if (height_ == height) return;
    height_ = height;
    Changed();
}

void TFont::SetCharSet(TFontCharset charset) {
    if (charset_ == charset) return;
    charset_ = charset;
    Changed();
}

void TFont::SetPitch(TFontPitch pitch) {
    if (pitch_ == pitch) return;
    pitch_ = pitch;
    Changed();
}

void TFont::SetQuality(TFontQuality quality) {
    if (quality_ == quality) return;
    quality_ = quality;
    Changed();
}

platform::Font* TFont::Handle() const {
    if (!handle_) handle_ = platform::openFont(*this);
    return handle_;
}

void TFont::Changed() {
    if (handle_) {
        platform::closeFont(handle_);
        handle_ = nullptr;
    }
    if (control_) {
        control_->parentFont_ = false;  // a font of its own from now on
        control_->FontSet();
    }
}

// ---- TControl

TControl::TControl(TComponent* Owner) : TComponent(Owner) { font_.control_ = this; }

TControl::~TControl() {
    if (auto* b = accessibility::bridge()) b->Destroyed(*this);
    if (parent_) parent_->RemoveChild(this);
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_) return;
    if (parent_) parent_->RemoveChild(this);
    if (parent) parent->InsertChild(this);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    BoundsSet();
    if (auto* b = accessibility::bridge()) b->BoundsChanged(*this);
}

void TControl::BoundsChanged(int left, int top, int width, int height) {
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    if (auto* b = accessibility::bridge()) b->BoundsChanged(*this);
}

void TControl::SetCaption(StrView caption) {
    if (caption_ == caption) return;
    caption_ = caption;
    CaptionSet();
    if (auto* b = accessibility::bridge()) b->NameChanged(*this);
}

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

void TControl::Invalidate() {
    if (parent_) parent_->Invalidate();
}

TAccessibleStates TControl::AccessibleStates() const {
    TAccessibleStates s;
    s << asEnabled << asSensitive << asVisible;
    if (TForm* f = FormOf(this); f && f->Visible()) s << asShowing;
    return s;
}

bool TControl::DoAccessibleAction(int /*index*/) { return false; }

// ---- TWinControl


TWinControl::~TWinControl() {
    // The form's focus does not stay on a control that is gone.
    if (TForm* f = FormOf(this); f && f->ActiveControl() == this) f->SetActiveControl(nullptr);
    DestroyHandle();
    // Children are owned elsewhere and outlive this part of their parent.
    while (firstChild_) RemoveChild(firstChild_);
}

void TWinControl::DestroyHandle() {
    // Children first, so that each native window is destroyed exactly once.
    for (TControl* c = firstChild_; c; c = c->nextSibling_)
        if (auto* wc = As<TWinControl>(c)) wc->DestroyHandle();
    if (handle_) {
        platform::destroyWindow(handle_);
        handle_ = nullptr;
    }
}

void TWinControl::HandleNeeded() {
    if (!handle_) handle_ = CreateHandle();
    for (TControl* c = firstChild_; c; c = c->nextSibling_)
        if (auto* wc = As<TWinControl>(c)) wc->HandleNeeded();
}

int TWinControl::ControlCount() const {
    int n = 0;
    for (TControl* c = firstChild_; c; c = c->nextSibling_) ++n;
    return n;
}

bool TWinControl::Focused() const {
    TForm* f = FormOf(this);
    return f && f->ActiveControl() == this;
}

void TWinControl::SetFocus() {
    if (TForm* f = FormOf(this)) f->SetActiveControl(this);
}

TAccessibleStates TWinControl::AccessibleStates() const {
    TAccessibleStates s = TControl::AccessibleStates();
    if (TabStop()) s << asFocusable;
    if (TForm* f = FormOf(this); f && f != this && f->Active() && Focused()) s << asFocused;
    return s;
}

void TWinControl::Invalidate() {
    if (handle_) platform::invalidate(handle_);
}

void TWinControl::BoundsSet() {
    if (handle_) platform::setBounds(handle_, Left(), Top(), Width(), Height());
}

void TWinControl::CaptionSet() {
    if (handle_) platform::setText(handle_, Caption());
}

void TWinControl::InsertChild(TControl* c) {
    c->parent_ = this;
    c->nextSibling_ = nullptr;
    TControl** link = &firstChild_;
    while (*link) link = &(*link)->nextSibling_;
    *link = c;
}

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
