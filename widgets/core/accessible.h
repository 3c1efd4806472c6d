#pragma once
// What a component is to assistive technology (a screen reader, a
// magnifier). Each control class declares its role and its actions; its
// name, states and bounds come from the control as it stands. A platform's
// bridge maps this model onto the platform's protocol and knows no control
// class, so a new control is accessible once it declares its role.

#include "classes.h"
#include "sets.h"

class TControl;
class TForm;

enum class TAccessibleRole { Unknown, Application, Dialog, Label, PushButton };

enum TAccessibleState { asActive, asEnabled, asFocusable, asFocused, asSensitive, asShowing, asVisible };

using TAccessibleStates = TSet<TAccessibleState>;

struct TAccessibleAction {
    const char* Name;         // not translated: "click"
    const char* Description;  // what a screen reader may say of it
};

// Told by the core of what assistive technology must hear. One bridge at
// most, set by a backend once something listens; with none, the core does
// no work for it.
class TAccessibilityBridge {
public:
    // `control` has the keyboard focus now (its form is the active window).
    virtual void FocusChanged(TControl& control) = 0;
    // `form`'s window became the active one, or stopped being it.
    virtual void ActivationChanged(TForm& form, bool active) = 0;
    // Moved or resized, by the program or from outside.
    virtual void BoundsChanged(TControl& control) = 0;
    virtual void NameChanged(TControl& control) = 0;
    // About to go: the bridge lets go of every reference to it.
    virtual void Destroyed(TControl& control) = 0;

protected:
    ~TAccessibilityBridge() = default;
};

namespace accessibility {
TAccessibilityBridge* bridge();
void setBridge(TAccessibilityBridge* b);
}  // namespace accessibility
