#pragma once
// The standard controls: a push button and a text label.

#include "controls.h"

// A push button. Where the library draws it, the core keeps its state,
// draws it, and decides what input does: Space clicks when it is let go,
// Enter and the keypad's Enter when pressed, the pointer when let go over
// the button it was pressed on. A press held is given up when the focus
// leaves the button or the pointer is pressed elsewhere.
class TButton : public TWinControl {
public:
    static const TClass Class;
    const TClass& ClassType() const override { return Class; }

    explicit TButton(TComponent* Owner);

    // It is drawn pressed.
    bool Down() const { return (captured_ && Hot()) || spaceHeld_; }

    // Face, frame, focus mark and caption, in the application's theme.
    void Paint(platform::Canvas& canvas) override;

    bool KeyPressed(TKey key, TShiftState shift) override;
    bool KeyReleased(TKey key, TShiftState shift) override;
    void PointerEntered() override;
    void PointerLeft() override;
    void PointerPressed(TMouseButton button, int x, int y) override;
    void PointerReleased(TMouseButton button, int x, int y) override;
    void CancelPress() override;
    void FocusChanged(bool focused) override;

    TAccessibleRole AccessibleRole() const override { return TAccessibleRole::PushButton; }
    TTable<TAccessibleAction> AccessibleActions() const override;
    // Action 0, "click", is activating the button from the keyboard.
    bool DoAccessibleAction(int index) override;

protected:
    unsigned LookState() const override;

private:
    bool captured_ = false;  // pressed with the pointer, not yet let go
    bool spaceHeld_ = false;
};

// Text painted by its parent, with no background of its own. With AutoSize
// (the default) it takes the size of its caption in its font.
class TLabel : public TControl {
public:
    static const TClass Class;
    const TClass& ClassType() const override { return Class; }

    explicit TLabel(TComponent* Owner) : TControl(Owner) {}

    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v);

    void Paint(platform::Canvas& canvas) override;

    TAccessibleRole AccessibleRole() const override { return TAccessibleRole::Label; }
    bool AccessibleHasText() const override { return true; }

protected:
    void Loaded() override { AdjustBounds(); }
    void CaptionSet() override;
    void FontSet() override;

private:
    void AdjustBounds();
    bool autoSize_ = true;
};
