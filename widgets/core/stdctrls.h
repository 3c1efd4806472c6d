#pragma once
// The standard controls: a push button and a text label.

#include "controls.h"

class TButton : public TWinControl {
public:
    static const TClass Class;
    const TClass& ClassType() const override { return Class; }

    explicit TButton(TComponent* Owner);

    TAccessibleRole AccessibleRole() const override { return TAccessibleRole::PushButton; }
    TTable<TAccessibleAction> AccessibleActions() const override;
    // Action 0, "click", is activating the button from the keyboard.
    bool DoAccessibleAction(int index) override;

protected:
    platform::Window* CreateHandle() override;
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
