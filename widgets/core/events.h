#pragma once
// Event types: a handler is a method bound to the object that publishes it.

#include <cstdint>

#include "sets.h"

class TObject;

enum TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };

// The keys and mouse buttons held during an event.
using TShiftState = TSet<TShiftStateItem>;

// The keys the library's own controls act on; a backend names the others
// Other.
enum class TKey { Tab, Space, Enter, KeypadEnter, Other };

enum class TMouseButton { Left, Middle, Right, Other };

struct TNotifyEvent {
    using Thunk = void (*)(TObject* self, TObject* Sender);
    TObject* Self = nullptr;
    Thunk Code = nullptr;

    explicit operator bool() const { return Code != nullptr; }
    void operator()(TObject* Sender) const {
        if (Code) Code(Self, Sender);
    }
};

struct TMouseMoveEvent {
    using Thunk = void (*)(TObject* self, TObject* Sender, TShiftState Shift, std::int32_t X,
                           std::int32_t Y);
    TObject* Self = nullptr;
    Thunk Code = nullptr;

    explicit operator bool() const { return Code != nullptr; }
    void operator()(TObject* Sender, TShiftState Shift, std::int32_t X, std::int32_t Y) const {
        if (Code) Code(Self, Sender, Shift, X, Y);
    }
};
