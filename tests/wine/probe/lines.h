#pragma once
// How the probes answer: lines of "KIND key=value ...", written to standard
// output, with the spaces and backslashes of a value escaped (\s, \\) so
// that a line splits on blanks. tests/wine/probe.cpp reads them back.

#include <windows.h>

#include <cstdarg>
#include <cstdio>

namespace probe {

inline void out(const char* fmt, ...) {
    char buf[4096];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n <= 0) return;
    DWORD written;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), buf, DWORD(n < int(sizeof buf) ? n : int(sizeof buf) - 1), &written,
              nullptr);
}

// A value in UTF-8, escaped; "?" for no text.
inline void utf8(const wchar_t* text, char* buf, int size) {
    if (!text) {
        std::snprintf(buf, std::size_t(size), "?");
        return;
    }
    char raw[4096];
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, raw, sizeof raw, nullptr, nullptr);
    if (n <= 0) raw[0] = '\0';
    int j = 0;
    for (int i = 0; raw[i] && j < size - 3; ++i) {
        if (raw[i] == ' ' || raw[i] == '\\') {
            buf[j++] = '\\';
            buf[j++] = raw[i] == ' ' ? 's' : '\\';
        } else {
            buf[j++] = raw[i];
        }
    }
    buf[j] = '\0';
}

}  // namespace probe
