// The bridge's checks of what the desktop hands it: bus addresses, which
// any client of the display or the environment may set, and the UTF-8 it
// puts on the bus.

#include <gtest/gtest.h>

#include "widgets/atspi/wire.h"

using atspi::BusAddress;

namespace {

// One address that must parse, with what must come out of it. In the unix rows port is expected to
// be 0, and canonical is the string put together from the parsed parts, so it may differ from
// text.
struct Accepted {
    const char* text;
    BusAddress::Kind kind;
    const char* path;  // unix: the socket's name; tcp: the host
    int port;
    const char* canonical;
};

TEST(BusAddress, TheAddressesOfThisMachinesSocketsAreTakenAndGivenToLibdbusAfresh) {
    // Ports 1 and 65535 are the ends of the accepted range; the table of refusals has 0 and 65536,
    // one step beyond each.
    const Accepted rows[] = {
        {"unix:path=/run/user/1000/bus", BusAddress::UnixPath, "/run/user/1000/bus", 0,
         "unix:path=/run/user/1000/bus"},
        {"unix:abstract=/tmp/dbus-XyZ,guid=0123456789abcdef0123456789ABCDEF", BusAddress::UnixAbstract,
         "/tmp/dbus-XyZ", 0, "unix:abstract=/tmp/dbus-XyZ,guid=0123456789abcdef0123456789ABCDEF"},
        // Escapes decoded, and made again for what must be escaped.
        {"unix:path=/tmp/a%2cb%20c%3d%3B", BusAddress::UnixPath, "/tmp/a,b c=;", 0, "unix:path=/tmp/a%2cb%20c%3d%3b"},
        {"unix:path=%2F%74mp/x", BusAddress::UnixPath, "/tmp/x", 0, "unix:path=/tmp/x"},
        {"tcp:host=127.0.0.1,port=4000", BusAddress::Tcp, "127.0.0.1", 4000,
         "tcp:host=127.0.0.1,port=4000,family=ipv4"},
        {"tcp:host=127.1.2.3,port=1,family=ipv4", BusAddress::Tcp, "127.1.2.3", 1,
         "tcp:host=127.1.2.3,port=1,family=ipv4"},
        {"tcp:host=localhost,port=65535", BusAddress::Tcp, "127.0.0.1", 65535,
         "tcp:host=127.0.0.1,port=65535,family=ipv4"},
        {"tcp:host=localhost,port=7,family=ipv6", BusAddress::Tcp, "::1", 7, "tcp:host=%3a%3a1,port=7,family=ipv6"},
        {"tcp:host=%3a%3a1,port=7", BusAddress::Tcp, "::1", 7, "tcp:host=%3a%3a1,port=7,family=ipv6"},
        {"tcp:port=7", BusAddress::Tcp, "127.0.0.1", 7, "tcp:host=127.0.0.1,port=7,family=ipv4"},
        // A list whose every address is good: the first is used.
        {"unix:path=/a;unix:abstract=b;", BusAddress::UnixPath, "/a", 0, "unix:path=/a"},
        {";unix:path=/a", BusAddress::UnixPath, "/a", 0, "unix:path=/a"},
    };
    for (const Accepted& row : rows) {
        SCOPED_TRACE(row.text);
        // Made anew for each row, so that a field the parser leaves alone shows its default and
        // not the value of the row before.
        BusAddress a;
        String error;
        // A refused row ends the test here, because the fields compared below mean nothing unless
        // the parse succeeded.
        ASSERT_TRUE(atspi::parseAddress(row.text, a, error)) << error.c_str();
        EXPECT_EQ(a.kind, row.kind);
        // The name is kept in a different field for each transport: host for tcp, path for both
        // kinds of unix socket.
        EXPECT_STREQ(a.kind == BusAddress::Tcp ? a.host.c_str() : a.path.c_str(), row.path);
        EXPECT_EQ(a.port, row.port);
        EXPECT_STREQ(a.canonical.c_str(), row.canonical);
    }
}

// Each refusal is checked for three things: parseAddress returns false, its message holds the
// fragment given in the row, and every byte of the message is printable ASCII.
TEST(BusAddress, EverythingElseIsRefusedSayingWhatInOnePrintableLine) {
    const char* const sixtyFour = "unix:path=/tmp/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
    // The row that uses this holds only a view of it, so the String has to outlive the table.
    String tooLong = String::format("%s%s", sixtyFour, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
    struct Refused {
        // A view with its own length, so that a row can state exactly how many bytes it hands
        // over, as the one with a newline does with 14.
        StrView text;
        // A fragment to be found anywhere in the message, not the whole of it, so the wording
        // around it may change freely.
        const char* error;
    };
    const Refused rows[] = {
        // Transports that run a program, start a bus or look a name up.
        {"unixexec:path=/bin/sh,argv1=-c,argv2=touch%20/tmp/x", "the transport \"unixexec\""},
        {"autolaunch:", "the transport \"autolaunch\""},
        {"autolaunch:scope=*user", "the transport \"autolaunch\""},
        {"launchd:env=DBUS_LAUNCHD_SESSION_BUS_SOCKET", "the transport \"launchd\""},
        {"nonce-tcp:host=127.0.0.1,port=4000,noncefile=/tmp/n", "the transport \"nonce-tcp\""},
        {"systemd:", "the transport \"systemd\""},
        {"UNIX:path=/a", "the transport \"UNIX\""},
        // One bad address spoils the list.
        {"unix:path=/a;unixexec:path=/bin/sh", "the transport \"unixexec\""},
        {"unix:path=/a;tcp:host=example.com,port=1", "the host \"example.com\""},
        // The keys of a unix address.
        {"unix:", "one path= or abstract="},
        {"unix:path=/a,abstract=b", "one path= or abstract="},
        {"unix:tmpdir=/tmp", "the key \"tmpdir\""},
        {"unix:runtime=yes", "the key \"runtime\""},
        {"unix:path=/a,path=/b", "the key \"path\" twice"},
        {"unix:path=", "the key \"path\" without a value"},
        {"unix:path=/a,", "a trailing comma"},
        {"unix:path", "\"path\" is not key=value"},
        {"unix:=/a", "\"=/a\" is not key=value"},
        {"unix:path=/a,guid=xyz", "the guid \"xyz\""},
        {tooLong.view(), "which is too long"},
        // Escapes.
        {"unix:path=/a%2", "a bad escape in \"/a%2\""},
        {"unix:path=/a%zz", "a bad escape"},
        {"unix:path=/a%00b", "a NUL byte"},
        {"unix:path=/a b", "a byte that must be escaped in \"/a b\""},
        {StrView("unix:path=/a\nb", 14), "\"/a\\x0ab\""},
        {"unix:path=/\xff", "\"/\\xff\""},
        // TCP: the loopback only, no name looked up, a port.
        {"tcp:host=example.com,port=1", "the host \"example.com\""},
        {"tcp:host=10.0.0.1,port=1", "the host \"10.0.0.1\""},
        {"tcp:host=0.0.0.0,port=1", "the host \"0.0.0.0\""},
        {"tcp:host=%3a%3a,port=1", "the host \"::\""},
        {"tcp:host=127.0.0.1,port=1,family=ipv6", "the host \"127.0.0.1\""},
        {"tcp:host=%3a%3a1,port=1,family=ipv4", "the host \"::1\""},
        {"tcp:host=::1,port=1", "a byte that must be escaped in \"::1\""},
        {"tcp:host=127.0.0.1,port=1,family=unix", "the family \"unix\""},
        {"tcp:host=127.0.0.1", "the port \"\""},
        {"tcp:host=127.0.0.1,port=0", "the port \"0\""},
        {"tcp:host=127.0.0.1,port=65536", "the port \"65536\""},
        {"tcp:host=127.0.0.1,port=-1", "the port \"-1\""},
        {"tcp:host=127.0.0.1,port=80x", "the port \"80x\""},
        {"tcp:host=127.0.0.1,port=99999999999999999999", "the port"},
        {"tcp:host=127.0.0.1,port=1,bind=*", "the key \"bind\""},
        // No address at all.
        {"", "the address is empty"},
        {";;", "the address is empty"},
        {"/run/user/1000/bus", "has no transport"},
    };
    for (const Refused& row : rows) {
        // A view need not end in a NUL, and SCOPED_TRACE wants a C string, hence the copy. The
        // parser is still given the view itself.
        String text(row.text);
        SCOPED_TRACE(text.c_str());
        BusAddress a;
        String error;
        ASSERT_FALSE(atspi::parseAddress(row.text, a, error));
        EXPECT_NE(std::strstr(error.c_str(), row.error), nullptr) << error.c_str();
        // The address is quoted in the message, so a raw newline in it would split the line; it
        // must appear as the four characters \x0a instead. A byte such as 0xFF fails the check
        // whether char is signed, when it is below 0x20, or unsigned, when it is above 0x7E.
        for (char c : error.view()) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << error.c_str();
    }
}

// Replacement goes byte by byte for malformed input: the overlong E0 80 AF gives three U+FFFD, not
// one. A noncharacter is well formed, so its three bytes together give a single U+FFFD.
TEST(Utf8, InvalidBytesAndNoncharactersBecomeReplacementCharacters) {
    const char* const fffd = "\xEF\xBF\xBD";
    struct Row {
        StrView in;
        // Owned, not a view, because most expectations are formatted on the spot and would
        // otherwise dangle.
        String out;
    };
    const Row rows[] = {
        {"opros", "opros"},
        {"Да нет ё 𝄞", "Да нет ё 𝄞"},
        {"\xff\xfe", String::format("%s%s", fffd, fffd)},
        {"op\x80ros", String::format("op%sros", fffd)},
        {"\xC0\xAF", String::format("%s%s", fffd, fffd)},              // an overlong '/'
        {"\xE0\x80\xAF", String::format("%s%s%s", fffd, fffd, fffd)},  // overlong again
        {"\xED\xA0\x80", String::format("%s%s%s", fffd, fffd, fffd)},  // a surrogate
        {"\xF4\x90\x80\x80", String::format("%s%s%s%s", fffd, fffd, fffd, fffd)},  // beyond U+10FFFF
        {"\xEF\xBF\xBE", fffd},                                        // U+FFFE, a noncharacter
        {"\xEF\xB7\x90", fffd},                                        // U+FDD0, another
        {"a\xD0", String::format("a%s", fffd)},                        // cut short
        {"\xD0\x94\xD0", String::format("Д%s", fffd)},
    };
    for (const Row& row : rows) {
        String in(row.in);
        SCOPED_TRACE(in.c_str());
        String out = atspi::validUtf8(row.in);
        EXPECT_STREQ(out.c_str(), row.out.c_str());
        // Whatever went in, the result must pass the validator, so U+FFFD itself has to count as
        // valid.
        EXPECT_TRUE(atspi::isValidUtf8(out));
        // The validator must agree with the converter: input is valid exactly when conversion
        // leaves it unchanged. This holds as a test because no input row already contains U+FFFD
        // in place of a bad byte.
        EXPECT_EQ(atspi::isValidUtf8(row.in), row.in == row.out.view());
    }
}

}  // namespace
