// What the Windows build carries besides its code, read back from opros.exe
// with icoutils, and what it needs to run.

#include <gtest/gtest.h>
#include <strings.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "arguments.h"
#include "prefix.h"
#include "process.h"

namespace {

// Examines the built program as data, without starting it. Each test has an outside tool take one
// resource or the headers out of the executable, then checks the output, either with regular
// expressions or, for binary formats, with the little-endian readers and the recursive version
// parser below. The fixture stops a test before its body when there is no program to read. The
// tests share no state, so they can run in whatever order. The byte readers do no bounds checks,
// so whoever calls them must check sizes first.
const std::string& exe() { return e2e::argument("program"); }

// A file that cannot be opened gives an empty string, as an empty file does, so callers assert
// that the result is not empty.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class WindowsExe : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test's body, so the tests need not
        // check for the program again.
        ASSERT_TRUE(std::filesystem::is_regular_file(exe()))
            << "there is no Windows build at " << exe()
            << ": make it with `cmake --preset windows && cmake --build --preset windows`"
               " (or point OPROS_WINDOWS_EXE at one)";
    }

    // The standard output of a tool that must succeed.
    static std::string tool(std::vector<std::string> argv) {
        // ASSERT_* works only in functions that return void, so this one records a failure and
        // returns an empty string. Callers that go on to index the output must check its size
        // themselves.
        std::string path = wine::findInPath(argv[0]);
        EXPECT_FALSE(path.empty()) << argv[0] << " is not in PATH (scripts/deps windows installs it)";
        if (path.empty()) return "";
        argv[0] = path;
        e2e::Process p(argv, e2e::environmentWith({}));
        std::optional<e2e::ExitStatus> s = p.wait();
        EXPECT_TRUE(s && s->success()) << argv[0] << ": " << (s ? s->describe() : "did not end") << "\n"
                                       << p.stderrText();
        // Returned even when the tool failed: the failure is already recorded, and the caller's
        // own checks then run on whatever was printed.
        return p.stdoutText();
    }

    static std::string resource(const std::string& type, const std::string& name, bool raw) {
        std::vector<std::string> argv = {"wrestool", "-x", "--type=" + type, "--name=" + name, exe()};
        // Inserted right after -x, among the options. With --raw wrestool gives the resource's
        // bytes as they are stored; without it, it builds a usable file from them, which the icon
        // test needs.
        if (raw) argv.insert(argv.begin() + 2, "--raw");
        return tool(argv);
    }
};

TEST_F(WindowsExe, CarriesTheWindowDescriptionAsItIsInTheSources) {
    std::string description = readFile(e2e::argument("description"));
    ASSERT_FALSE(description.empty()) << "cannot read " << e2e::argument("description");
    std::string carried = resource("10", "TFORM1", true);  // RT_RCDATA
    // The sizes are compared on their own, so that a mismatch reports two numbers. The contents
    // are then compared as a bool, which keeps both of them out of the failure message.
    EXPECT_EQ(carried.size(), description.size());
    EXPECT_TRUE(carried == description) << "TFORM1 differs from " << e2e::argument("description");
}

// Each byte goes through uint8_t first: where char is signed, a byte from 0x80 up would otherwise
// extend its sign over the higher bytes. The bytes 28 00 00 00 give 40. The caller must ensure
// that at + 4 is within the string.
std::uint32_t le32(const std::string& s, std::size_t at) {
    return std::uint32_t(std::uint8_t(s[at])) | std::uint32_t(std::uint8_t(s[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(s[at + 2])) << 16 | std::uint32_t(std::uint8_t(s[at + 3])) << 24;
}

TEST_F(WindowsExe, CarriesTheIconInSixSizesOf32BitsTheLargestAsPng) {
    // wrestool puts the icon group and its images together as an .ico file.
    std::string ico = resource("14", "MAINICON", false);  // RT_GROUP_ICON
    // The image count is read from bytes 4 and 5 below, so the six-byte header has to be there.
    ASSERT_GE(ico.size(), 6u) << "no icon group MAINICON";

    // The process id in the name keeps test processes running at the same time from overwriting
    // each other's icon.
    std::filesystem::path file = std::filesystem::temp_directory_path() / ("opros-icon-" + std::to_string(getpid()) + ".ico");
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before icotool opens it.
    std::ofstream(file, std::ios::binary) << ico;
    std::string listing = tool({"icotool", "--list", file.string()});
    std::filesystem::remove(file);

    // --icon --index=1 --width=16 --height=16 --bit-depth=32 --palette-size=0
    std::map<int, int> depthBySize;
    std::regex entry(R"(--width=(\d+) --height=(\d+) --bit-depth=(\d+))");
    // The sample line above gives the groups 16, 16 and 32, and so the entry {16, 32}.
    for (std::sregex_iterator m(listing.begin(), listing.end(), entry), end; m != end; ++m) {
        EXPECT_EQ((*m)[1], (*m)[2]) << "an image that is not square";
        depthBySize[std::stoi((*m)[1])] = std::stoi((*m)[3]);
    }
    // Comparing whole maps makes an absent size, an additional one and a wrong depth all fail, and
    // the order of the images does not matter.
    EXPECT_EQ(depthBySize, (std::map<int, int>{{16, 32}, {32, 32}, {48, 32}, {64, 32}, {128, 32}, {256, 32}}))
        << listing;

    // The .ico directory: 6 bytes, then 16 per image (width 0 stands for 256)
    // with the image's size and offset at 8 and 12.
    int count = std::uint8_t(ico[4]) | std::uint8_t(ico[5]) << 8;
    // Covers the reads of the directory in the loop. With six images it asks for 102 bytes: the
    // last entry starts at 86, and its offset field takes bytes 98 to 101.
    ASSERT_GE(ico.size(), 6u + 16u * std::size_t(count));
    for (int i = 0; i < count; ++i) {
        std::size_t at = 6 + 16 * std::size_t(i);
        int width = std::uint8_t(ico[at]) ? std::uint8_t(ico[at]) : 256;
        std::uint32_t offset = le32(ico, at + 12);
        // Room for the eight signature bytes, and so for the four that le32 reads further down.
        // The offset is widened before the addition, so that a huge one does not wrap around in 32
        // bits.
        ASSERT_LE(std::size_t(offset) + 8, ico.size());
        bool png = ico.compare(offset, 8, "\x89PNG\r\n\x1a\n") == 0;
        SCOPED_TRACE("the " + std::to_string(width) + "-pixel image");
        if (width == 256) {
            EXPECT_TRUE(png) << "is not stored as PNG";
        } else {
            EXPECT_FALSE(png) << "is stored as PNG, not as a bitmap";
            // A bitmap in an icon has no file header: it starts with its BITMAPINFOHEADER, whose
            // first field is that structure's own size, 40.
            EXPECT_EQ(le32(ico, offset), 40u) << "has no BITMAPINFOHEADER";
        }
    }
}

TEST_F(WindowsExe, ManifestAsksForThemedControlsPerMonitorDpiAndNoElevation) {
    std::string manifest = resource("24", "1", true);  // RT_MANIFEST, the process's
    ASSERT_FALSE(manifest.empty()) << "no manifest (resource type 24, id 1)";
    // Each element as one string, its attributes in any order.
    auto element = [&](const std::string& name, const std::string& mustHave) {
        // The \b keeps a name from matching a longer one that begins with it, and [^>]* also runs
        // across line breaks, so an element may span lines. The name must directly follow the "<",
        // so a tag with a namespace prefix is not found.
        std::regex e("<" + name + R"(\b[^>]*>)");
        std::vector<std::string> found;
        for (std::sregex_iterator m(manifest.begin(), manifest.end(), e), end; m != end; ++m)
            if (m->str().find(mustHave) != std::string::npos) found.push_back(m->str());
        return found;
    };
    // Looks at the first element alone, and is false when there is none. The failure messages
    // index element 0 themselves, which is why each use comes after an assertion on the list's
    // size.
    auto has = [](const std::vector<std::string>& elements, const std::string& attribute) {
        return !elements.empty() && elements[0].find(attribute) != std::string::npos;
    };

    auto controls = element("assemblyIdentity", "name=\"Microsoft.Windows.Common-Controls\"");
    ASSERT_EQ(controls.size(), 1u) << manifest;
    EXPECT_TRUE(has(controls, "version=\"6.0.0.0\"")) << controls[0];
    EXPECT_TRUE(has(controls, "publicKeyToken=\"6595b64144ccf1df\"")) << controls[0];
    EXPECT_TRUE(has(controls, "processorArchitecture=\"*\"")) << controls[0];
    EXPECT_TRUE(has(controls, "type=\"win32\"")) << controls[0];
    EXPECT_NE(manifest.find("<dependentAssembly>"), std::string::npos) << "the common controls are no dependency";

    // Each window at its monitor's DPI, scaled by the program itself: the
    // setting of Windows 10, and the older one that systems before it read.
    // Each counts only in its own namespace.
    struct {
        const char* name;
        const char* xmlns;
        const char* value;
    } const dpi[] = {
        {"dpiAwareness", "http://schemas.microsoft.com/SMI/2016/WindowsSettings", "PerMonitorV2"},
        {"dpiAware", "http://schemas.microsoft.com/SMI/2005/WindowsSettings", "true/pm"},
    };
    for (const auto& d : dpi) {
        std::smatch m;
        std::string name = d.name;
        // Group 1 is the attributes, group 2 the text between the tags. Without the \b, a search
        // for dpiAware could start at the dpiAwareness tag. The groups are iterators into
        // manifest, which must stay unchanged while m is in use.
        ASSERT_TRUE(std::regex_search(manifest, m, std::regex("<" + name + R"(\b([^>]*)>([^<]*)</)" + name + ">")))
            << "no " << name << " in " << manifest;
        EXPECT_NE(m[1].str().find(std::string("xmlns=\"") + d.xmlns + "\""), std::string::npos) << m[0];
        // rfind from position 0 tests for a prefix, so a list that starts with the wanted value,
        // such as "PerMonitorV2, PerMonitor", passes too.
        EXPECT_EQ(m[2].str().rfind(d.value, 0), 0u) << m[0];
    }
    EXPECT_NE(manifest.find("<windowsSettings>"), std::string::npos);

    // An empty mustHave is found in every string, so this collects all elements of that name.
    auto level = element("requestedExecutionLevel", "");
    ASSERT_EQ(level.size(), 1u) << manifest;
    EXPECT_TRUE(has(level, "level=\"asInvoker\"")) << level[0];
    EXPECT_TRUE(has(level, "uiAccess=\"false\"")) << level[0];

    // The program's own identity: the first assemblyIdentity, outside any
    // dependency.
    auto identities = element("assemblyIdentity", "");
    ASSERT_FALSE(identities.empty());
    EXPECT_TRUE(has(identities, "version=\"1.0.0.0\"")) << identities[0];
    // If the program had no identity of its own, the first one found would be that of the common
    // controls, and this check would fail.
    EXPECT_EQ(identities[0].find("Common-Controls"), std::string::npos) << identities[0];
}

// A node of a version resource: wLength, wValueLength, wType, the key in
// UTF-16 up to its null, padding to 4 bytes, the value, padding, children.
struct VersionNode {
    std::string key;  // in UTF-8
    bool text = false;
    std::string value;  // raw bytes; UTF-16 when text
    // A std::vector may be declared with the type still being defined as its element since C++17.
    std::vector<VersionNode> children;

    // The first child of that name, or null. Case is ignored, so a string table keyed 040904B0 is
    // found by the lower-case name that the version test builds. The pointer goes into children
    // and lasts only as long as that vector is unchanged.
    const VersionNode* child(const std::string& name) const {
        for (const VersionNode& c : children)
            if (strcasecmp(c.key.c_str(), name.c_str()) == 0) return &c;
        return nullptr;
    }
};

std::uint16_t le16(const std::string& s, std::size_t at) {
    return std::uint16_t(std::uint8_t(s[at]) | std::uint8_t(s[at + 1]) << 8);
}

// UTF-16LE, up to a null if there is one, as UTF-8.
std::string utf8(const std::string& utf16) {
    std::string out;
    for (std::size_t i = 0; i + 1 < utf16.size(); i += 2) {
        std::uint32_t c = le16(utf16, i);
        if (c == 0) break;
        // Two surrogates make one character: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        // The extra step of i skips the second unit, and the bound keeps that unit inside the
        // string.
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < utf16.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (le16(utf16, i + 2) - 0xDC00);
            i += 2;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            // For ©, U+00A9, this gives C2 and the next line A9.
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | c >> 18);
            out += char(0x80 | (c >> 12 & 0x3F));
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8. The parser applies it to offsets
// from the start of the resource, so the data handed to it must begin at the root node.
std::size_t align4(std::size_t n) { return (n + 3) & ~std::size_t(3); }

// The node at `at`, which must end by `end`; an empty string or what is wrong.
std::string parseVersionNode(const std::string& data, std::size_t at, std::size_t end, VersionNode& node) {
    // The three 16-bit header fields must lie within the parent before they are read.
    if (at + 6 > end) return "a node at " + std::to_string(at) + " runs past its parent";
    std::size_t length = le16(data, at), valueLength = le16(data, at + 2);
    node.text = le16(data, at + 4) == 1;
    // A length under 6 could not even hold the header, and a length of 0 would keep the loop over
    // the children from ever advancing.
    if (length < 6 || at + length > end)
        return "the node at " + std::to_string(at) + " has length " + std::to_string(length) + ", past its parent";
    // From here on the limit is this node's own end, so its key, value and children are all held
    // within it.
    end = at + length;
    std::size_t key = at + 6, p = key;
    while (p + 1 < end && le16(data, p) != 0) p += 2;
    if (p + 1 >= end) return "the key at " + std::to_string(key) + " has no null";
    node.key = utf8(data.substr(key, p - key));
    // Skips the null and the padding. For the root, the 15 letters of VS_VERSION_INFO take bytes 6
    // to 35 and the null 36 and 37, so the value starts at 40; its 52 bytes end at 92, where the
    // first child starts.
    p = align4(p + 2);
    // A text value's length counts UTF-16 units, a binary one's bytes.
    std::size_t valueBytes = node.text ? 2 * valueLength : valueLength;
    if (p + valueBytes > end) return node.key + ": its value runs past the node";
    node.value = data.substr(p, valueBytes);
    // A node's length leaves out the padding after it, so p is aligned again before each sibling.
    for (p = align4(p + valueBytes); p < end; p = align4(p)) {
        VersionNode c;
        std::string error = parseVersionNode(data, p, end, c);
        // Each level puts its key in front, so the message ends up as the path from the root to
        // the faulty node.
        if (!error.empty()) return node.key + ": " + error;
        p += le16(data, p);
        node.children.push_back(std::move(c));
    }
    return "";
}

TEST_F(WindowsExe, CarriesVersionInformationInTheBlockExplorerShows) {
    const std::string version = e2e::argument("version");
    ASSERT_FALSE(version.empty()) << "no --version=X.Y.Z given";
    unsigned major = 0, minor = 0, patch = 0;
    // Two numbers are enough: for X.Y the patch stays 0.
    ASSERT_GE(std::sscanf(version.c_str(), "%u.%u.%u", &major, &minor, &patch), 2) << version;

    std::string data = resource("16", "1", true);  // RT_VERSION, VS_VERSION_INFO
    ASSERT_FALSE(data.empty()) << "no version resource (type 16, id 1)";
    VersionNode root;
    std::string error = parseVersionNode(data, 0, data.size(), root);
    ASSERT_EQ(error, "") << "the version resource is malformed";
    ASSERT_EQ(root.key, "VS_VERSION_INFO");

    // VS_FIXEDFILEINFO: what Properties shows as the file's version.
    ASSERT_EQ(root.value.size(), 52u);
    EXPECT_EQ(le32(root.value, 0), 0xFEEF04BDu) << "no VS_FIXEDFILEINFO signature";
    // Two 16-bit halves in each word: 1.2.3 gives 0x00010002 and 0x00030000.
    const std::uint32_t ms = major << 16 | minor, ls = patch << 16;
    EXPECT_EQ(le32(root.value, 8), ms) << "file version";
    EXPECT_EQ(le32(root.value, 12), ls) << "file version";
    EXPECT_EQ(le32(root.value, 16), ms) << "product version";
    EXPECT_EQ(le32(root.value, 20), ls) << "product version";
    EXPECT_EQ(le32(root.value, 32), 0x40004u) << "FILEOS: VOS_NT_WINDOWS32";
    EXPECT_EQ(le32(root.value, 36), 1u) << "FILETYPE: VFT_APP";

    // Windows reads the strings of the block that the first translation
    // names; US English in UTF-16 is the one it falls back to.
    const VersionNode* vars = root.child("VarFileInfo");
    ASSERT_TRUE(vars) << "no VarFileInfo";
    const VersionNode* translation = vars->child("Translation");
    ASSERT_TRUE(translation && translation->value.size() >= 4) << "no Translation";
    // Eight hexadecimal digits and the null: the language first, then the code page.
    char block[9];
    std::snprintf(block, sizeof block, "%04x%04x", unsigned(le16(translation->value, 0)),
                  unsigned(le16(translation->value, 2)));
    EXPECT_STREQ(block, "040904b0") << "US English, UTF-16";
    const VersionNode* strings = root.child("StringFileInfo");
    ASSERT_TRUE(strings) << "no StringFileInfo";
    const VersionNode* table = strings->child(block);
    ASSERT_TRUE(table) << "no string table " << block << ", which the translation names";

    std::map<std::string, std::string> values;
    for (const VersionNode& v : table->children) {
        EXPECT_TRUE(v.text) << v.key << " is not text";
        values[v.key] = utf8(v.value);
    }
    // Indexing the map with a key it lacks gives an empty string, so an absent entry fails its
    // comparison instead of stopping the test.
    EXPECT_EQ(values["FileVersion"], version);
    EXPECT_EQ(values["ProductVersion"], version);
    EXPECT_EQ(values["ProductName"], "Opros");
    // Compared with the name of the file under test, so a renamed copy of the program fails here.
    EXPECT_EQ(values["OriginalFilename"], std::filesystem::path(exe()).filename().string());
    EXPECT_NE(values["FileDescription"].find("poll"), std::string::npos) << values["FileDescription"];
    // UTF-8 in the script, read as such: one ©, not "Â©" or a "?".
    const std::string& copyright = values["LegalCopyright"];
    EXPECT_EQ(copyright.rfind("\u00A9 ", 0), 0u) << copyright;
    EXPECT_NE(copyright.find("The opros developers"), std::string::npos) << copyright;
}

// And not even those of Windows that only a screen reader needs: they are
// loaded when one asks.
TEST_F(WindowsExe, IsAGuiProgramThatNeedsNoDllBeyondWindows) {
    std::string headers = tool({"x86_64-w64-mingw32-objdump", "-p", exe()});
    EXPECT_NE(headers.find("(Windows GUI)"), std::string::npos) << "not built for the GUI subsystem";

    const std::set<std::string> windows = {"kernel32.dll", "user32.dll", "gdi32.dll", "comctl32.dll", "msvcrt.dll",
                                           "advapi32.dll", "shell32.dll", "uxtheme.dll"};
    const std::set<std::string> onDemand = {"ole32.dll", "oleacc.dll", "oleaut32.dll"};
    std::regex dll(R"(DLL Name: (\S+))");
    int imports = 0;
    for (std::sregex_iterator m(headers.begin(), headers.end(), dll), end; m != end; ++m, ++imports) {
        // Names of DLLs ignore case on Windows and the sets are in lower case, so KERNEL32.dll has
        // to become kernel32.dll before the lookup.
        std::string name = (*m)[1];
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        // Checked first, to give these DLLs a message of their own. Neither branch ends the test,
        // so one run reports all unwanted imports.
        if (onDemand.count(name)) ADD_FAILURE() << name << " is imported: it is to be loaded when a screen reader asks";
        else EXPECT_TRUE(windows.count(name)) << name << " is not a DLL of Windows: link it statically";
    }
    // Without a single match the loop would have checked nothing and the test would pass, for
    // instance if objdump worded its listing differently.
    EXPECT_GT(imports, 0) << headers;
}

}  // namespace
