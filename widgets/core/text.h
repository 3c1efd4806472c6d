#pragma once
// UTF-8 text: a borrowed view and an owned string.
//
// The library does not use std::string: in a static link it drags
// libstdc++'s exception runtime (and its demangler) into the program, which
// would double the size of opros and cost start-up time.

#include <cstddef>
#include <cstring>

class StrView {
public:
    constexpr StrView() = default;
    constexpr StrView(const char* s, std::size_t n) : data_(s), size_(n) {}
    StrView(const char* s) : data_(s), size_(s ? std::strlen(s) : 0) {}  // NOLINT: implicit by design

    constexpr const char* data() const { return data_; }
    constexpr std::size_t size() const { return size_; }
    constexpr bool empty() const { return size_ == 0; }
    constexpr char operator[](std::size_t i) const { return data_[i]; }
    constexpr const char* begin() const { return data_; }
    constexpr const char* end() const { return data_ + size_; }

    bool operator==(StrView o) const {
        return size_ == o.size_ && (size_ == 0 || std::memcmp(data_, o.data_, size_) == 0);
    }
    bool operator!=(StrView o) const { return !(*this == o); }

private:
    const char* data_ = nullptr;
    std::size_t size_ = 0;
};

class String {
public:
    String() = default;
    String(StrView s) { append(s); }  // NOLINT: implicit by design
    String(const char* s) : String(StrView(s)) {}  // NOLINT
    String(const String& o) : String(o.view()) {}
    String(String&& o) noexcept : data_(o.data_), size_(o.size_), cap_(o.cap_) {
        o.data_ = nullptr;
        o.size_ = o.cap_ = 0;
    }
    String& operator=(const String& o);
    String& operator=(String&& o) noexcept;
    ~String();

    // Never null: an empty string gives "".
    const char* c_str() const { return data_ ? data_ : ""; }
    StrView view() const { return StrView(c_str(), size_); }
    operator StrView() const { return view(); }  // NOLINT: implicit by design
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    void append(StrView s);
    void push_back(char c) { append(StrView(&c, 1)); }
    void clear() { size_ = 0; if (data_) data_[0] = '\0'; }

    // printf-style formatting into a new string.
    static String format(const char* fmt, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 1, 2)))
#endif
        ;

    bool operator==(StrView o) const { return view() == o; }
    bool operator!=(StrView o) const { return view() != o; }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t cap_ = 0;
};
