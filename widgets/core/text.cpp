/*
 * Manages the owned string's buffer, which comes from checkedRealloc and is released with free.
 * Growth goes through append, which keeps a zero byte after the text; assignment by copy reuses
 * the buffer that way, while format allocates its exact size.
 */
#include "text.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "memory.h"

String& String::operator=(const String& o) {
    if (this != &o) {
        clear();
        append(o.view());
    }
    return *this;
}

String& String::operator=(String&& o) noexcept {
    if (this != &o) {
        std::free(data_);
        data_ = o.data_;
        size_ = o.size_;
        cap_ = o.cap_;
        o.data_ = nullptr;
        o.size_ = o.cap_ = 0;
    }
    return *this;
}

String::~String() { std::free(data_); }

void String::append(StrView s) {
    if (s.empty() && data_) return;
    // One more for the terminator: 20 characters in an empty string need 21, so the capacity
    // doubles from 16 to 32.
    std::size_t need = size_ + s.size() + 1;
    if (need > cap_) {
        std::size_t cap = cap_ ? cap_ : 16;
        while (cap < need) cap *= 2;
        data_ = static_cast<char*>(checkedRealloc(data_, cap));
        cap_ = cap;
    }
    if (!s.empty()) std::memcpy(data_ + size_, s.data(), s.size());
    size_ += s.size();
    data_[size_] = '\0';
}

String String::format(const char* fmt, ...) {
    char small[256];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    if (n < 0) return String();
    if (static_cast<std::size_t>(n) < sizeof small) return String(StrView(small, std::size_t(n)));

    String out;
    out.data_ = static_cast<char*>(checkedRealloc(nullptr, std::size_t(n) + 1));
    out.cap_ = std::size_t(n) + 1;
    // The first pass used up ap, so the arguments are started afresh.
    va_start(ap, fmt);
    std::vsnprintf(out.data_, out.cap_, fmt, ap);
    va_end(ap);
    out.size_ = std::size_t(n);
    return out;
}
