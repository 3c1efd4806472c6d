#pragma once
// Event types: a handler is a method bound to the object that publishes it.

#include <cstdint>

class TObject;

enum TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };

// The keys and mouse buttons held during an event.
class TShiftState {
public:
    constexpr TShiftState() = default;
    constexpr TShiftState& operator<<(TShiftStateItem i) {
        bits_ = std::uint16_t(bits_ | (1u << i));
        return *this;
    }
    constexpr TShiftState& operator>>(TShiftStateItem i) {
        bits_ = std::uint16_t(bits_ & ~(1u << i));
        return *this;
    }
    constexpr bool Contains(TShiftStateItem i) const { return (bits_ >> i) & 1u; }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr bool operator==(TShiftState o) const { return bits_ == o.bits_; }
    constexpr bool operator!=(TShiftState o) const { return bits_ != o.bits_; }

private:
    std::uint16_t bits_ = 0;
};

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
