#pragma once
// A set of the values of a small enumeration, as one word of bits.

#include <cstdint>

template <class E>
class TSet {
public:
    constexpr TSet() = default;
    constexpr TSet& operator<<(E e) {
        bits_ |= Bit(e);
        return *this;
    }
    constexpr TSet& operator>>(E e) {
        bits_ &= ~Bit(e);
        return *this;
    }
    constexpr bool Contains(E e) const { return (bits_ & Bit(e)) != 0; }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr bool operator==(TSet o) const { return bits_ == o.bits_; }
    constexpr bool operator!=(TSet o) const { return bits_ != o.bits_; }

private:
    static constexpr std::uint32_t Bit(E e) { return std::uint32_t(1) << unsigned(e); }
    std::uint32_t bits_ = 0;
};
