// Fuzz target of the description reader: any input is read into a TForm1,
// the program's own form. Besides what the sanitizers catch, a rejected
// input must give one clean line "TFORM1:LINE:COLUMN: message" whose place
// lies within the input; anything else aborts.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "unit1.h"
#include "widgets/core/description.h"

namespace {

[[noreturn]] void reject(const char* why, const String& error) {
    std::fprintf(stderr, "bad error message (%s): \"%s\"\n", why, error.c_str());
    std::abort();
}

// Reads a decimal number at p, which must be followed by `stop`.
bool number(const char*& p, char stop, long& out) {
    if (*p < '0' || *p > '9') return false;
    out = std::strtol(p, const_cast<char**>(&p), 10);
    return *p++ == stop;
}

bool validUtf8(const unsigned char* s, std::size_t n) {
    for (std::size_t i = 0; i < n;) {
        unsigned c = s[i];
        std::size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (!len || i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((s[i + k] & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

void check(const String& error, const char* text, std::size_t size) {
    const char* p = error.c_str();
    if (std::strncmp(p, "TFORM1:", 7) != 0) reject("no resource name", error);
    p += 7;
    long line = 0, col = 0;
    if (!number(p, ':', line) || !number(p, ':', col)) reject("no line and column", error);
    if (*p++ != ' ' || !*p) reject("no message", error);
    for (const char* q = error.c_str(); *q; ++q)
        if (static_cast<unsigned char>(*q) < 0x20 || *q == 0x7F) reject("a control character", error);
    if (!validUtf8(reinterpret_cast<const unsigned char*>(error.c_str()), error.size()))
        reject("not UTF-8", error);

    // The place: a line of the input, and at most one past its last byte.
    long lines = 1, length = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (text[i] != '\n') {
            if (lines == line) ++length;
        } else {
            ++lines;
        }
    }
    if (line < 1 || line > lines) reject("line out of the input", error);
    if (col < 1 || col > length + 1) reject("column out of the line", error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    auto* form = new TForm1(nullptr);
    String error;
    if (!ReadDescription(*form, "TFORM1", StrView(text, size), error)) check(error, text, size);
    delete form;
    return 0;
}
