// What opros reads of the desktop's settings: an XSETTINGS manager's
// property (bytes any client may have written), Xft.dpi among the root
// window's resources, theme names, and the scale they come to.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "widgets/x11/xsettings.h"

namespace {

using x11::DesktopTheme;
using x11::XSettings;

// An _XSETTINGS_SETTINGS property, written as a manager writes it.
class Blob {
public:
    // The byte order is fixed here, before any setting is added, because each number is laid out
    // as it is appended.
    explicit Blob(bool msbFirst = false) : msb_(msbFirst) {}

    // Type 0: the value follows the head as one 32-bit word. A negative value goes out in two's
    // complement, so -1 is written as 0xFFFFFFFF. Returning the blob lets settings be chained in
    // the order they are to appear.
    Blob& integer(const std::string& name, std::int32_t v) {
        head(0, name);
        card32(std::uint32_t(v));
        return ++count_, *this;
    }
    // Type 1: the length written is that of the text alone, while the bytes after it are filled up
    // to a multiple of four. "196608" is counted as 6 and takes 8 bytes; an empty string is a
    // length of 0 with nothing after it.
    Blob& string(const std::string& name, const std::string& v) {
        head(1, name);
        card32(std::uint32_t(v.size()));
        padded(v);
        return ++count_, *this;
    }
    // Type 2: four 16-bit channels, 8 bytes in all, so no padding is needed. The parser has to
    // step over them to reach whatever follows.
    Blob& colour(const std::string& name) {
        head(2, name);
        for (int i = 0; i < 4; ++i) card16(0xFFFF);
        return ++count_, *this;
    }
    // The settings, behind a header that says `count` of them (by default,
    // as many as there are).
    std::vector<unsigned char> bytes(long count = -1) const {
        // The header is built in a second blob of the same byte order, so this one stays as it
        // was. With a 64-bit long, a count of 0xFFFFFFFF is still positive and is written as given
        // instead of being taken for the default.
        Blob h(msb_);
        h.out_.push_back(msb_ ? 1 : 0);
        h.out_.insert(h.out_.end(), 3, 0);
        h.card32(7);  // serial
        h.card32(std::uint32_t(count < 0 ? count_ : count));
        h.out_.insert(h.out_.end(), out_.begin(), out_.end());
        return h.out_;
    }
    // The settings alone; only the temporary blob in bytes() has a header at its front.
    std::vector<unsigned char> out_;

private:
    // Everything before the value. For "Xft/DPI" that is 4 bytes of type, pad and length, 8 of
    // padded name and 4 of serial: 16, or 20 with an integer's value.
    void head(unsigned char type, const std::string& name) {
        out_.push_back(type);
        out_.push_back(0);
        card16(std::uint16_t(name.size()));
        padded(name);
        card32(1);  // the serial of its last change
    }
    void card16(std::uint16_t v) {
        // Shifts take the low byte first whatever the host's own order, so the swap is needed for
        // MSBFirst alone.
        unsigned char b[2] = {std::uint8_t(v), std::uint8_t(v >> 8)};
        if (msb_) std::swap(b[0], b[1]);
        out_.insert(out_.end(), b, b + 2);
    }
    void card32(std::uint32_t v) {
        unsigned char b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
        if (msb_) std::swap(b[0], b[3]), std::swap(b[1], b[2]);
        out_.insert(out_.end(), b, b + 4);
    }
    void padded(const std::string& s) {
        out_.insert(out_.end(), s.begin(), s.end());
        // The outer remainder turns a fill of 4 into 0: 7 letters get 1 zero, 13 get 3, and 12 get
        // none.
        out_.insert(out_.end(), (4 - s.size() % 4) % 4, 0);
    }
    bool msb_;
    int count_ = 0;
};

// The result struct is passed on untouched, so a test can fill it beforehand and see what parsing
// leaves. An empty vector may give a null pointer along with its size of 0.
bool parse(const std::vector<unsigned char>& b, XSettings& out) { return x11::parseXSettings(b.data(), b.size(), out); }

TEST(XSettingsTest, ReadsTheSettingsItFollowsInEitherByteOrder) {
    for (bool msb : {false, true}) {
        SCOPED_TRACE(msb ? "MSBFirst" : "LSBFirst");
        // Settings that are not followed stand before and between those that are, with names and
        // strings of differing padding, so one wrong step would lose the values after it.
        auto b = Blob(msb)
                     .string("Gtk/FontName", "Cantarell 11")
                     .colour("Gtk/Color")
                     .integer("Xft/DPI", 147456)
                     .integer("Gdk/WindowScalingFactor", 2)
                     .string("Net/ThemeName", "HighContrastInverse")
                     .integer("Xft/Antialias", 1)
                     .bytes();
        XSettings s;
        ASSERT_TRUE(parse(b, s));
        EXPECT_EQ(s.dpi, 147456);
        EXPECT_EQ(s.windowScale, 2);
        EXPECT_EQ(s.theme, DesktopTheme::HighContrastInverse);
    }
}

TEST(XSettingsTest, UnusableValuesAreLeftOutAndTheRestKept) {
    // Zero stands for a value not given. The numbers are in 1024ths of a dot per inch: 98304 is 96
    // and 196608 is 192.
    const struct {
        const char* what;
        Blob blob;
        int dpi, windowScale;
        DesktopTheme theme;
    } cases[] = {
        {"no settings", Blob(), 0, 0, DesktopTheme::Default},
        {"Xft/DPI -1, the toolkit's default", Blob().integer("Xft/DPI", -1).integer("Gdk/WindowScalingFactor", 2), 0,
         2, DesktopTheme::Default},
        {"Xft/DPI 0", Blob().integer("Xft/DPI", 0), 0, 0, DesktopTheme::Default},
        {"Xft/DPI as a string", Blob().string("Xft/DPI", "196608"), 0, 0, DesktopTheme::Default},
        {"the theme as an integer", Blob().integer("Net/ThemeName", 1).integer("Xft/DPI", 98304), 98304, 0,
         DesktopTheme::Default},
        {"a name that only starts alike", Blob().integer("Xft/DPIx", 196608), 0, 0, DesktopTheme::Default},
        {"the later of two", Blob().integer("Xft/DPI", 98304).integer("Xft/DPI", 196608), 196608, 0,
         DesktopTheme::Default},
        {"an empty theme name", Blob().string("Net/ThemeName", ""), 0, 0, DesktopTheme::Default},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        XSettings s;
        // An unusable value is no reason to refuse the property: parsing still succeeds.
        ASSERT_TRUE(parse(c.blob.bytes(), s));
        EXPECT_EQ(s.dpi, c.dpi);
        EXPECT_EQ(s.windowScale, c.windowScale);
        EXPECT_EQ(s.theme, c.theme);
    }
}

TEST(XSettingsTest, MalformedPropertiesAreRefusedWhole) {
    auto good = Blob().integer("Xft/DPI", 196608).string("Net/ThemeName", "HighContrast").bytes();
    // Takes its bytes by value, so `good` stays whole for the next case. The patch must lie inside
    // the property, and multi-byte numbers are given low byte first, as `good` is LSBFirst.
    auto with = [](std::vector<unsigned char> b, std::size_t at, std::vector<unsigned char> bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i) b[at + i] = bytes[i];
        return b;
    };
    // Offsets in `good`: the header is 12 bytes, then Xft/DPI (type, pad,
    // name length at 14, name, serial, value: 20 bytes), then the theme
    // (type at 32, name length at 34, its value's length at 56).
    const struct {
        // In the last case a name length of 9 pads to 12 instead of 8, so the value would be read
        // at 32 and the next setting at 36, where the type byte is the "N" of "Net/ThemeName".
        const char* what;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"nothing", {}},
        {"a header cut short", {0, 0, 0, 0, 7, 0, 0, 0, 1, 0, 0}},
        {"a byte order that is neither", with(good, 0, {2})},
        {"more settings counted than there are", Blob().integer("Xft/DPI", 196608).bytes(2)},
        {"a count of 2^32 - 1", Blob().integer("Xft/DPI", 196608).bytes(0xFFFFFFFF)},
        {"a name running past the end", with(good, 34, {0xFF, 0xFF})},
        {"a string running past the end", with(good, 56, {0xF0, 0xFF, 0xFF, 0xFF})},
        {"a string's length at 2^32 - 1", with(good, 56, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"a type of unknown size", with(good, 32, {3})},
        {"a name longer than it is, into the next setting", with(good, 14, {9})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        XSettings s;
        // A value no case contains, to show that a refusal clears the result and does not merely
        // leave it alone.
        s.dpi = 1;
        EXPECT_FALSE(parse(c.bytes, s));
        EXPECT_EQ(s.dpi, 0) << "a refused property gives nothing";
        EXPECT_EQ(s.theme, DesktopTheme::Default);
    }
    // Any cut of a good one, at every byte.
    for (std::size_t n = 0; n < good.size(); ++n) {
        XSettings s;
        // `good` is 72 bytes and ends on the last letter of "HighContrast", whose 12 letters need
        // no padding, so even a cut to 71 loses a byte that was counted.
        EXPECT_FALSE(x11::parseXSettings(good.data(), n, s)) << "cut to " << n << " bytes";
    }
    XSettings s;
    // Shows that the refusals above came from the damage and not from `good` itself.
    EXPECT_TRUE(parse(good, s));
}

// As Xft itself finds it: the resource manager's rules, wildcards included.
TEST(XSettingsTest, ResourcesGiveXftDpi) {
    // Zero means no usable value. The last of two equal entries counts even when it is not a
    // number, so "big" after 192 gives 0. Blanks around the number are allowed, other text after
    // it is not, and the case of the name matters.
    const struct {
        const char* resources;
        double dpi;
    } cases[] = {
        {"Xft.dpi:\t192\n", 192},
        {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144},
        {"  Xft.dpi :  120  ", 120},
        {"Xft.dpi:\t134.4\n", 134.4},
        {"Xft.dpi: 96\nXft.dpi: 192\n", 192},
        {"Xft.dpi: 192\nXft.dpi: big\n", 0},
        {"*dpi:\t120\n", 120},
        {"Xft*dpi: 100\nXterm*dpi: 200\n", 100},
        {"", 0},
        {"Xft.dpi:\n", 0},
        {"Xft.dpi: abc\n", 0},
        {"Xft.dpi: 192 dots\n", 0},
        {"Xft.dpi: -96\n", 0},
        {"Xft.dpi: 0\n", 0},
        {"Xft.dpi: .\n", 0},
        {"Xft.dpi 192\n", 0},
        {"Xft.dpix: 192\n", 0},
        {"xft.dpi: 192\n", 0},
        {"Xft.dpi", 0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(x11::resourceDpi(c.resources), c.dpi) << '"' << c.resources << '"';
}

// Matching heeds case, and "-dark" counts only at the very end of a name with something before it.
TEST(XSettingsTest, ThemeNames) {
    const struct {
        const char* name;
        DesktopTheme theme;
    } cases[] = {
        {"HighContrast", DesktopTheme::HighContrast},
        {"HighContrastLarge", DesktopTheme::HighContrast},
        {"HighContrastInverse", DesktopTheme::HighContrastInverse},
        {"Adwaita-dark", DesktopTheme::Dark},
        {"Breeze-dark", DesktopTheme::Dark},
        {"Adwaita", DesktopTheme::Default},
        {"-dark", DesktopTheme::Default},
        {"Adwaita-darker", DesktopTheme::Default},
        {"highcontrast", DesktopTheme::Default},
        {"", DesktopTheme::Default},
    };
    for (const auto& c : cases) EXPECT_EQ(x11::themeNamed(c.name), c.theme) << c.name;
}

TEST(XSettingsTest, TheScaleComesFromTheFirstSourceThatGivesOne) {
    // A manager's zero fields mean it gives no such value, so `none` is a manager that is present
    // but silent, unlike the null pointer below.
    XSettings none, dpi, factor, both, huge;
    dpi.dpi = 144 * 1024;
    factor.windowScale = 2;
    both.dpi = 120 * 1024;
    both.windowScale = 2;
    // 9600 dots per inch, a scale of 100 before it is limited.
    huge.dpi = 96 * 1024 * 100;
    const struct {
        const char* what;
        const XSettings* manager;
        // The scale is dots per inch over 96: 144 * 1024 in Xft/DPI is 144, hence 1.5, and
        // resources of 168 give 1.75. With `factor`, the resources' 144 would give 1.5, but the
        // manager's 2 comes before them.
        double resourceDpi, factor;
    } cases[] = {
        {"nothing", nullptr, 0, 1},
        {"the resources alone", nullptr, 192, 2},
        {"fractional", nullptr, 168, 1.75},
        {"the manager's Xft/DPI over the resources", &dpi, 192, 1.5},
        {"Xft/DPI over the scaling factor", &both, 0, 1.25},
        {"the scaling factor without Xft/DPI", &factor, 144, 2},
        {"a manager with neither: the resources", &none, 144, 1.5},
        {"too large: the largest", &huge, 0, TScale::kMax},
        {"too small: the smallest", nullptr, 12, TScale::kMin},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(x11::scaleOf(c.manager, c.resourceDpi).Factor(), c.factor) << c.what;
}

}  // namespace
