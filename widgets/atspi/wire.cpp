/*
 * Turns bus address text into one checked, rebuilt address, and separately tests or repairs UTF-8.
 * parseAddress cuts the text at semicolons and hands the non-empty entries to parseOne, where
 * split yields unescaped pairs and parseUnix or parseTcp checks them. The canonical string is
 * rebuilt from checked values, not copied from the input. A failure travels up as false, with its
 * reason in the shared error string. isValidUtf8 and validUtf8 both walk their text with
 * sequenceAt.
 */
#include "wire.h"

#include <arpa/inet.h>
#include <sys/un.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace atspi {

namespace {

// The first `c` in [p, end), or end.
const char* seek(const char* p, const char* end, char c) {
    while (p < end && *p != c) ++p;
    return p;
}

// What an address may hold unescaped.
bool plain(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_' ||
           c == '/' || c == '.' || c == '*';
}

// `s` quoted for a message: control and other unprintable bytes as \xNN.
String quoted(StrView s) {
    String out("\"");
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') out.append(String::format("\\x%02x", c));
        else out.push_back(ch);
    }
    out.push_back('"');
    return out;
}

// Sets `error` to `what` (a format with one %s) around `piece`, quoted.
bool refuse(String& error, const char* what, StrView piece) {
    // The piece goes in as an argument, already quoted, so a % inside it is not read as a format.
    // The constant false lets a caller refuse and return in one statement.
    error = String::format(what, quoted(piece).c_str());
    return false;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes %XX escapes: %2f gives 2 * 16 + 15 = 47, a slash. A byte outside the plain set has to
// arrive escaped, so a second = in an item, as in path=a=b, is refused here.
bool unescape(StrView v, String& out, String& error) {
    out.clear();
    for (std::size_t i = 0; i < v.size(); ++i) {
        auto c = static_cast<unsigned char>(v[i]);
        if (c == '%') {
            // A missing digit counts as a bad one, so a value ending in % or %4 is refused without
            // reading past its end.
            int hi = i + 1 < v.size() ? hexDigit(v[i + 1]) : -1;
            int lo = i + 2 < v.size() ? hexDigit(v[i + 2]) : -1;
            if (hi < 0 || lo < 0) return refuse(error, "a bad escape in %s", v);
            char b = char(hi * 16 + lo);
            // Values are later read through c_str(), where a NUL would cut them short and the
            // checks would see less than the whole value.
            if (b == '\0') return refuse(error, "a NUL byte in %s", v);
            out.push_back(b);
            i += 2;
        } else if (plain(c)) {
            out.push_back(char(c));
        } else {
            return refuse(error, "a byte that must be escaped in %s", v);
        }
    }
    return true;
}

void appendEscaped(String& out, StrView v) {
    for (char ch : v) {
        auto c = static_cast<unsigned char>(ch);
        if (plain(c)) out.push_back(ch);
        else out.append(String::format("%%%02x", c));
    }
}

// The key is a view into the address text and lives no longer than it; the value is a copy, since
// unescaping changes its bytes.
struct Pair {
    StrView key;
    String value;
};

// parseTcp accepts the most keys, four, so the limit still leaves room for an unknown key to be
// reported by name.
constexpr int kMaxPairs = 8;

// One address: its transport and its key=value pairs, unescaped.
bool split(StrView a, StrView& transport, Pair (&pairs)[kMaxPairs], int& count, String& error) {
    const char* colon = seek(a.begin(), a.end(), ':');
    if (colon == a.end()) return refuse(error, "%s has no transport", a);
    transport = StrView(a.data(), std::size_t(colon - a.data()));
    count = 0;
    const char* p = colon + 1;
    const char* end = a.end();
    while (p < end) {
        // Items are cut at raw commas before unescaping, so %2c in a value stays part of that
        // value.
        const char* comma = seek(p, end, ',');
        StrView item(p, std::size_t(comma - p));
        const char* eq = seek(item.begin(), item.end(), '=');
        if (eq == item.end() || eq == item.begin()) return refuse(error, "%s is not key=value", item);
        StrView key(item.data(), std::size_t(eq - item.data()));
        for (int i = 0; i < count; ++i)
            if (pairs[i].key == key) return refuse(error, "the key %s twice", key);
        // Tested before the write below, which would otherwise run past the array.
        if (count == kMaxPairs) {
            error = "too many keys";
            return false;
        }
        Pair& pair = pairs[count++];
        pair.key = key;
        if (!unescape(StrView(eq + 1, std::size_t(item.end() - eq - 1)), pair.value, error)) return false;
        if (pair.value.empty()) return refuse(error, "the key %s without a value", key);
        p = comma + 1;
        if (comma == end) break;
        // Text that ends right after a comma is refused, while a bare "unix:" leaves the loop with
        // no pairs and fails later for want of a socket name.
        if (p == end) {
            error = "a trailing comma";
            return false;
        }
    }
    return true;
}

const Pair* find(const Pair* pairs, int count, const char* key) {
    for (int i = 0; i < count; ++i)
        if (pairs[i].key == key) return &pairs[i];
    return nullptr;
}

// Refuses unknown keys rather than dropping them, so nothing in the address is ignored silently.
bool only(const Pair* pairs, int count, std::initializer_list<const char*> keys, String& error) {
    for (int i = 0; i < count; ++i) {
        bool known = false;
        for (const char* k : keys) known = known || pairs[i].key == k;
        if (!known) return refuse(error, "the key %s, which a client does not use there", pairs[i].key);
    }
    return true;
}

bool guidOk(const Pair* guid, String& error) {
    if (!guid) return true;
    bool ok = guid->value.size() == 32;
    for (char c : guid->value.view()) ok = ok && hexDigit(c) >= 0;
    return ok || refuse(error, "the guid %s, which is not 32 hexadecimal digits", guid->value);
}

bool parseUnix(const Pair* pairs, int count, BusAddress& out, String& error) {
    if (!only(pairs, count, {"path", "abstract", "guid"}, error)) return false;
    const Pair* path = find(pairs, count, "path");
    const Pair* abstract = find(pairs, count, "abstract");
    // The two sides are equal when both keys are given or neither is; exactly one must be.
    if (!path == !abstract) {
        error = "a unix address names its socket by one path= or abstract=";
        return false;
    }
    // On Linux sun_path has 108 bytes, so a name of 107 passes and one of 108 is refused.
    const Pair* name = path ? path : abstract;
    // sun_path holds the name and its NUL, or the abstract name's leading NUL.
    if (name->value.size() >= sizeof(sockaddr_un::sun_path))
        return refuse(error, "the socket name %s, which is too long", name->value);
    out.kind = path ? BusAddress::UnixPath : BusAddress::UnixAbstract;
    out.path = name->value;
    out.canonical = path ? "unix:path=" : "unix:abstract=";
    appendEscaped(out.canonical, out.path);
    return guidOk(find(pairs, count, "guid"), error);
}

bool parseTcp(const Pair* pairs, int count, BusAddress& out, String& error) {
    if (!only(pairs, count, {"host", "port", "family", "guid"}, error)) return false;
    const Pair* host = find(pairs, count, "host");
    const Pair* port = find(pairs, count, "port");
    const Pair* family = find(pairs, count, "family");
    if (family && family->value != "ipv4" && family->value != "ipv6")
        return refuse(error, "the family %s, neither ipv4 nor ipv6", family->value);
    bool wants6 = family && family->value == "ipv6";
    // No name is looked up: only the loopback's own names and numbers.
    StrView h = host ? host->value.view() : StrView("localhost");
    unsigned char bytes[16];
    String hostText(h);
    if (h == "localhost") {
        out.ipv6 = wants6;
        out.host = wants6 ? "::1" : "127.0.0.1";
    } else if (inet_pton(AF_INET, hostText.c_str(), bytes) == 1 && bytes[0] == 127 && !wants6) {
        out.ipv6 = false;
        out.host = hostText;
    } else if (inet_pton(AF_INET6, hostText.c_str(), bytes) == 1 &&
               IN6_IS_ADDR_LOOPBACK(reinterpret_cast<const in6_addr*>(bytes)) && (!family || wants6)) {
        out.ipv6 = true;
        out.host = hostText;
    } else {
        return refuse(error, "the host %s, which is not this machine's loopback", h);
    }
    char* end = nullptr;
    // strtol alone would skip leading blanks and accept a sign, hence the test of the first
    // character; *end catches a tail, as in 80x. A missing port is tested first because end is
    // then still null. A number too large for long comes back as LONG_MAX and fails the range.
    long n = port ? std::strtol(port->value.c_str(), &end, 10) : 0;
    if (!port || *end || port->value.c_str()[0] < '0' || port->value.c_str()[0] > '9' || n < 1 || n > 65535)
        return refuse(error, "the port %s, which is not one from 1 to 65535", port ? port->value.view() : StrView());
    out.kind = BusAddress::Tcp;
    out.port = int(n);
    out.canonical = "tcp:host=";
    // The colons of ::1 are not plain bytes, so it is written as %3a%3a1.
    appendEscaped(out.canonical, out.host);
    out.canonical.append(String::format(",port=%d,family=%s", out.port, out.ipv6 ? "ipv6" : "ipv4"));
    return guidOk(find(pairs, count, "guid"), error);
}

bool parseOne(StrView a, BusAddress& out, String& error) {
    StrView transport;
    Pair pairs[kMaxPairs];
    int count = 0;
    if (!split(a, transport, pairs, count, error)) return false;
    bool ok = false;
    if (transport == "unix") ok = parseUnix(pairs, count, out, error);
    else if (transport == "tcp") ok = parseTcp(pairs, count, out, error);
    else refuse(error, "the transport %s, which the bridge does not connect to", transport);
    if (!ok) return false;
    // The transport's parser has already held the guid to 32 hexadecimal digits, so it is appended
    // without escaping.
    if (const Pair* guid = find(pairs, count, "guid")) {
        out.canonical.append(",guid=");
        out.canonical.append(guid->value);
    }
    return true;
}

}  // namespace

// Later addresses are parsed too, though the first is the one kept: a bad second entry fails the
// whole text. By then `out` may already be filled, so go by the return value. Empty entries, as in
// ";;", are skipped.
bool parseAddress(StrView text, BusAddress& out, String& error) {
    bool any = false;
    const char* p = text.begin();
    while (p < text.end()) {
        const char* semi = seek(p, text.end(), ';');
        StrView a(p, std::size_t(semi - p));
        p = semi + 1;
        if (a.empty()) continue;
        BusAddress parsed;
        if (!parseOne(a, parsed, error)) return false;
        if (!any) out = parsed;
        any = true;
    }
    if (!any) error = "the address is empty";
    return any;
}

namespace {

// The length of the well-formed UTF-8 sequence at s[i], or 0; `character`
// false for a noncharacter (U+FFFE, U+FDD0, ...), which libdbus may refuse.
std::size_t sequenceAt(StrView s, std::size_t i, bool& character) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    unsigned char c = b(0);
    character = true;
    // NUL counts as invalid, since a D-Bus string cannot contain it.
    if (c < 0x80) return c ? 1 : 0;
    // C0 and C1 could only start overlong forms, and F5 upward would pass U+10FFFF, so neither is
    // a lead byte.
    std::size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (!n || i + n > s.size()) return 0;
    // The mask keeps the lead byte's payload bits. For E2 82 AC, n is 3 and the mask 0x0F: u goes
    // 0x2, 0x82, 0x20AC.
    std::uint32_t u = c & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(k) & 0xC0) != 0x80) return 0;
        u = (u << 6) | (b(k) & 0x3F);
    }
    // Two-byte forms need no test because leads start at C2. E0 80 80 would decode to 0, below
    // 0x800, and is refused as overlong.
    bool shortest = n == 2 || (n == 3 && u >= 0x800) || (n == 4 && u >= 0x10000);
    if (!shortest || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return 0;
    // The second test catches the last two code points of each plane: 0x1FFFE & 0xFFFE is 0xFFFE.
    character = !(u >= 0xFDD0 && u <= 0xFDEF) && (u & 0xFFFE) != 0xFFFE;
    return n;
}

}  // namespace

bool isValidUtf8(StrView s) {
    bool character = true;
    for (std::size_t i = 0, n; i < s.size(); i += n)
        if (!(n = sequenceAt(s, i, character)) || !character) return false;
    return true;
}

String validUtf8(StrView s) {
    String out;
    bool character = true;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = sequenceAt(s, i, character);
        if (n && character) out.append(StrView(s.data() + i, n));
        else out.append("\xEF\xBF\xBD");  // U+FFFD: for a noncharacter, or for each byte of what is not UTF-8
        // Stepping one byte after a failure finds the next good sequence: E2 82 41 becomes two
        // U+FFFD and then A. A noncharacter is stepped over whole and leaves one U+FFFD.
        i += n ? n : 1;
    }
    return out;
}

}  // namespace atspi
