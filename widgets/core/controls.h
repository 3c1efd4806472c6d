#pragma once
// Controls: things with a place on a form. A windowed control (TWinControl)
// has a native window of its own; a graphic control is painted by its parent.

#include <cstdint>

#include "accessible.h"
#include "classes.h"
#include "events.h"
#include "theme.h"

namespace platform {
struct Window;
struct Font;
struct Canvas;
}  // namespace platform

class TControl;
class TForm;
class TWinControl;

// A rectangle of pixels, Right and Bottom just outside it.
struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool Empty() const { return Right <= Left || Bottom <= Top; }
    bool Intersects(const TRect& o) const {
        return !Empty() && !o.Empty() && Left < o.Right && o.Left < Right && Top < o.Bottom && o.Top < Bottom;
    }
    bool Contains(const TRect& o) const {
        return Left <= o.Left && Top <= o.Top && o.Right <= Right && o.Bottom <= Bottom;
    }
};

using TFontCharset = std::uint8_t;
enum TFontPitch { fpDefault, fpVariable, fpFixed };
enum TFontQuality {
    fqDefault,
    fqDraft,
    fqProof,
    fqNonAntialiased,
    fqAntialiased,
    fqClearType,
    fqClearTypeNatural
};

// A font request. An empty Name asks for the system's default UI face and a
// Height of 0 for its default size. A negative Height is the character height
// in pixels (without internal leading), a positive one the cell height.
class TFont : public TPersistent {
public:
    static const TClass Class;
    const TClass& ClassType() const override { return Class; }

    TFont() = default;
    ~TFont() override;

    const String& Name() const { return name_; }
    void SetName(StrView name);
    int Height() const { return height_; }
    void SetHeight(int height);
    TFontCharset CharSet() const { return charset_; }
    void SetCharSet(TFontCharset charset);
    TFontPitch Pitch() const { return pitch_; }
    void SetPitch(TFontPitch pitch);
    TFontQuality Quality() const { return quality_; }
    void SetQuality(TFontQuality quality);

    // The loaded font, opened on first use and dropped on any change.
    platform::Font* Handle() const;

private:
    friend class TControl;
    template <class T>
    void Set(T& field, T value);
    void Changed();

    String name_;
    int height_ = 0;
    TFontCharset charset_ = 1;  // DEFAULT_CHARSET
    TFontPitch pitch_ = fpDefault;
    TFontQuality quality_ = fqDefault;
    mutable platform::Font* handle_ = nullptr;
    TControl* control_ = nullptr;  // told of changes
};

class TControl : public TComponent {
public:
    static const TClass Class;
    const TClass& ClassType() const override { return Class; }

    explicit TControl(TComponent* Owner);
    ~TControl() override;

    TWinControl* Parent() const { return parent_; }
    void SetParent(TWinControl* parent);
    TControl* NextSibling() const { return nextSibling_; }
    // The form it stands on (itself, for a form); null when there is none.
    TForm* ParentForm() const;

    // Pixels; Left and Top relative to the parent's client area (the
    // screen's, for a form). Each setter moves the control at once.
    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
    void SetTop(int v) { SetBounds(left_, v, width_, height_); }
    void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
    void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
    virtual void SetBounds(int left, int top, int width, int height);
    TRect BoundsRect() const { return {left_, top_, left_ + width_, top_ + height_}; }

    const String& Caption() const { return caption_; }
    void SetCaption(StrView caption);

    TFont* Font() { return &font_; }
    // The font it is drawn with: its own, or its parent's when ParentFont.
    const TFont& DrawingFont() const;
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool v);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool v) { parentColor_ = v; }

    // A control that is not enabled takes no input and no focus, and looks
    // it. One on a parent that is not enabled takes none either.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);
    bool EnabledWithParents() const;

    TNotifyEvent OnClick;
    TMouseMoveEvent OnMouseMove;

    virtual void Click();
    void MouseMove(TShiftState Shift, std::int32_t X, std::int32_t Y);

    // A change of place made from outside (the user, the window manager);
    // nothing is sent back to the native window.
    void BoundsChanged(int left, int top, int width, int height);

    // Repaints whatever shows this control.
    virtual void Invalidate();
    // Draws the control: a graphic control on its parent's canvas, at its
    // place there; a windowed one the library draws on its own window's.
    virtual void Paint(platform::Canvas& /*canvas*/) {}

    // What assistive technology sees of it (see accessible.h).
    virtual TAccessibleRole AccessibleRole() const { return TAccessibleRole::Unknown; }
    const String& AccessibleName() const { return caption_; }
    virtual TAccessibleStates AccessibleStates() const;
    virtual TTable<TAccessibleAction> AccessibleActions() const { return {}; }
    // Performs action `index` as the user would; false when there is none.
    virtual bool DoAccessibleAction(int index);
    // Its name is also its text, to be read as text (a label's caption).
    virtual bool AccessibleHasText() const { return false; }

protected:
    virtual void BoundsSet() { Invalidate(); }
    virtual void CaptionSet() { Invalidate(); }
    virtual void EnabledSet() { Invalidate(); }
    // The font it is drawn with has changed (its own, or its parent's).
    virtual void FontSet() { Invalidate(); }
    // Its size has changed, by the program or from outside.
    virtual void Resized() {}

private:
    friend class TFont;
    friend class TWinControl;
    void Place(int left, int top, int width, int height);

    TWinControl* parent_ = nullptr;
    TControl* nextSibling_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    String caption_;
    TFont font_;
    bool parentFont_ = true;
    bool parentColor_ = true;
    bool enabled_ = true;
};

class TWinControl : public TControl {
public:
    static const TClass Class;
    const TClass& ClassType() const override { return Class; }

    explicit TWinControl(TComponent* Owner) : TControl(Owner) {}
    ~TWinControl() override;

    platform::Window* Handle() const { return handle_; }
    bool HandleAllocated() const { return handle_ != nullptr; }
    // Creates the native window of this control and of its windowed children.
    void HandleNeeded();
    // Destroys them again, children first.
    void DestroyHandle();

    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int order) { tabOrder_ = order; }
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool v) { tabStop_ = v; }

    TControl* FirstChild() const { return firstChild_; }
    int ControlCount() const;

    bool Focused() const;
    // Takes the focus of its form, unless it is not enabled.
    void SetFocus();
    // The pointer is over it: its form's one control under the pointer.
    bool Hot() const;

    void Invalidate() override;
    TAccessibleStates AccessibleStates() const override;

    // What the windowing system fills its window with before it is painted.
    virtual TColor BackgroundColor() const;

    // Paints its window where `dirty` (in the client area) needs it: the
    // control itself, where the library draws it (Paint, over the whole
    // client area), then the graphic children that meet `dirty`.
    void PaintWindow(platform::Canvas& canvas, TRect dirty);
    // Its window shows its present look: since it was last painted, only
    // InvalidateLook was called, and what changed has changed back.
    bool LooksAsPainted() const;
    // The theme changed: its window and its windowed children's take the
    // new background and are repainted.
    void ThemeChanged();

    // Input, where the core routes it (see upcalls.h). A key reaches the
    // focused control; true when it acted on it.
    virtual bool KeyPressed(TKey /*key*/, TShiftState /*shift*/) { return false; }
    virtual bool KeyReleased(TKey /*key*/, TShiftState /*shift*/) { return false; }
    // Its form's pointer rule made it the control under the pointer, or
    // took that from it.
    virtual void PointerEntered() {}
    virtual void PointerLeft() {}
    virtual void PointerPressed(TMouseButton /*button*/, int /*x*/, int /*y*/) {}
    virtual void PointerReleased(TMouseButton /*button*/, int /*x*/, int /*y*/) {}
    // Lets go of a press held by the keyboard or the pointer, without
    // activating anything: the focus went elsewhere, or the pointer was
    // pressed elsewhere.
    virtual void CancelPress() {}
    // Took or lost the focus of its form.
    virtual void FocusChanged(bool /*focused*/) { Invalidate(); }

protected:
    // A child window of its parent's, by default: where the library draws
    // its controls, any class of them has one; a native backend makes the
    // system's own control for the class.
    virtual platform::Window* CreateHandle();
    void BoundsSet() override;
    void CaptionSet() override;
    void FontSet() override;
    void EnabledSet() override;

    // What its look is drawn from (Hot, Down, Focused, ...), in bits of the
    // control's own choosing; see InvalidateLook.
    virtual unsigned LookState() const { return 0; }
    // LookState changed: a repaint, which is saved if the state is back to
    // the painted one by the time the backend paints.
    void InvalidateLook();

private:
    friend class TControl;
    void InsertChild(TControl* c);
    void RemoveChild(TControl* c);

    platform::Window* handle_ = nullptr;
    TControl* firstChild_ = nullptr;
    int tabOrder_ = -1;  // -1: after the ordered ones, in creation order
    bool tabStop_ = false;
    // As last painted: its look, and its size then. Stale until the first
    // paint, and after any Invalidate.
    bool lookPainted_ = false;
    unsigned paintedLook_ = 0;
    int paintedWidth_ = 0, paintedHeight_ = 0;
};
