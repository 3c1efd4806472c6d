/*
 * Converts between UTF-8 and UTF-16 in two passes, one call to measure and one to fill a buffer of
 * that size; a failed conversion to UTF-16 is fatal, one to UTF-8 is not.
 */
#include "utf16.h"

#include <climits>
#include <cstdlib>

#include "../core/memory.h"
#include "win32.h"

namespace win32 {

WideString::WideString(StrView utf8) {
    if (utf8.empty()) return;
    if (utf8.size() > std::size_t(INT_MAX)) platform::fatal("a text is too long for Windows");
    int n = int(utf8.size());
    int wide = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), n, nullptr, 0);
    if (wide <= 0) fail("cannot convert a text to UTF-16");
    // Given an explicit length, the call writes no terminator, hence one unit more: the three
    // bytes of U+20AC give wide = 1 and a buffer of two.
    data_ = static_cast<wchar_t*>(checkedRealloc(nullptr, (std::size_t(wide) + 1) * sizeof(wchar_t)));
    if (MultiByteToWideChar(CP_UTF8, 0, utf8.data(), n, data_, wide) != wide)
        fail("cannot convert a text to UTF-16");
    data_[wide] = L'\0';
    size_ = wide;
}

WideString::~WideString() { std::free(data_); }

// A size of -1 gives an empty string too; it does not mean null-terminated here.
String narrow(const wchar_t* text, int size) {
    if (size <= 0) return String();
    int n = WideCharToMultiByte(CP_UTF8, 0, text, size, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return String("?");  // also used while reporting errors: no failing here
    char* buf = static_cast<char*>(checkedRealloc(nullptr, std::size_t(n)));
    int done = WideCharToMultiByte(CP_UTF8, 0, text, size, buf, n, nullptr, nullptr);
    String out(StrView(buf, done > 0 ? std::size_t(done) : 0));
    std::free(buf);
    return out;
}

}  // namespace win32
