#pragma once
// UTF-8 text to and from the UTF-16 of the W functions.

#include <windows.h>

#include "../core/text.h"

namespace win32 {

// An owned, null-terminated UTF-16 copy of a UTF-8 text. Ill-formed bytes
// become U+FFFD.
class WideString {
public:
    explicit WideString(StrView utf8);
    WideString(const WideString&) = delete;
    WideString& operator=(const WideString&) = delete;
    ~WideString();

    const wchar_t* c_str() const { return data_ ? data_ : L""; }
    int size() const { return size_; }

private:
    wchar_t* data_ = nullptr;
    int size_ = 0;
};

// UTF-16 (size code units) to UTF-8.
String narrow(const wchar_t* text, int size);

}  // namespace win32
