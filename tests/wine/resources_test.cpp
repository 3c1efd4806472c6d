// What the Windows build carries besides its code, read back from opros.exe
// with icoutils, and what it needs to run.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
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

const std::string& exe() { return e2e::argument("program"); }

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class WindowsExe : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::is_regular_file(exe()))
            << "there is no Windows build at " << exe()
            << ": make it with `cmake --preset windows && cmake --build --preset windows`"
               " (or point OPROS_WINDOWS_EXE at one)";
    }

    // The standard output of a tool that must succeed.
    static std::string tool(std::vector<std::string> argv) {
        std::string path = wine::findInPath(argv[0]);
        EXPECT_FALSE(path.empty()) << argv[0] << " is not in PATH (scripts/deps windows installs it)";
        if (path.empty()) return "";
        argv[0] = path;
        e2e::Process p(argv, e2e::environmentWith({}));
        std::optional<e2e::ExitStatus> s = p.wait();
        EXPECT_TRUE(s && s->success()) << argv[0] << ": " << (s ? s->describe() : "did not end") << "\n"
                                       << p.stderrText();
        return p.stdoutText();
    }

    static std::string resource(const std::string& type, const std::string& name, bool raw) {
        std::vector<std::string> argv = {"wrestool", "-x", "--type=" + type, "--name=" + name, exe()};
        if (raw) argv.insert(argv.begin() + 2, "--raw");
        return tool(argv);
    }
};

TEST_F(WindowsExe, CarriesTheWindowDescriptionAsItIsInTheSources) {
    std::string description = readFile(e2e::argument("description"));
    ASSERT_FALSE(description.empty()) << "cannot read " << e2e::argument("description");
    std::string carried = resource("10", "TFORM1", true);  // RT_RCDATA
    EXPECT_EQ(carried.size(), description.size());
    EXPECT_TRUE(carried == description) << "TFORM1 differs from " << e2e::argument("description");
}

std::uint32_t le32(const std::string& s, std::size_t at) {
    return std::uint32_t(std::uint8_t(s[at])) | std::uint32_t(std::uint8_t(s[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(s[at + 2])) << 16 | std::uint32_t(std::uint8_t(s[at + 3])) << 24;
}

TEST_F(WindowsExe, CarriesTheIconInSixSizesOf32BitsTheLargestAsPng) {
    // wrestool puts the icon group and its images together as an .ico file.
    std::string ico = resource("14", "MAINICON", false);  // RT_GROUP_ICON
    ASSERT_GE(ico.size(), 6u) << "no icon group MAINICON";

    std::filesystem::path file = std::filesystem::temp_directory_path() / ("opros-icon-" + std::to_string(getpid()) + ".ico");
    std::ofstream(file, std::ios::binary) << ico;
    std::string listing = tool({"icotool", "--list", file.string()});
    std::filesystem::remove(file);

    // --icon --index=1 --width=16 --height=16 --bit-depth=32 --palette-size=0
    std::map<int, int> depthBySize;
    std::regex entry(R"(--width=(\d+) --height=(\d+) --bit-depth=(\d+))");
    for (std::sregex_iterator m(listing.begin(), listing.end(), entry), end; m != end; ++m) {
        EXPECT_EQ((*m)[1], (*m)[2]) << "an image that is not square";
        depthBySize[std::stoi((*m)[1])] = std::stoi((*m)[3]);
    }
    EXPECT_EQ(depthBySize, (std::map<int, int>{{16, 32}, {32, 32}, {48, 32}, {64, 32}, {128, 32}, {256, 32}}))
        << listing;

    // The .ico directory: 6 bytes, then 16 per image (width 0 stands for 256)
    // with the image's size and offset at 8 and 12.
    int count = std::uint8_t(ico[4]) | std::uint8_t(ico[5]) << 8;
    ASSERT_GE(ico.size(), 6u + 16u * std::size_t(count));
    for (int i = 0; i < count; ++i) {
        std::size_t at = 6 + 16 * std::size_t(i);
        int width = std::uint8_t(ico[at]) ? std::uint8_t(ico[at]) : 256;
        std::uint32_t offset = le32(ico, at + 12);
        ASSERT_LE(std::size_t(offset) + 8, ico.size());
        bool png = ico.compare(offset, 8, "\x89PNG\r\n\x1a\n") == 0;
        SCOPED_TRACE("the " + std::to_string(width) + "-pixel image");
        if (width == 256) {
            EXPECT_TRUE(png) << "is not stored as PNG";
        } else {
            EXPECT_FALSE(png) << "is stored as PNG, not as a bitmap";
            EXPECT_EQ(le32(ico, offset), 40u) << "has no BITMAPINFOHEADER";
        }
    }
}

TEST_F(WindowsExe, ManifestAsksForThemedControlsAndNoElevation) {
    std::string manifest = resource("24", "1", true);  // RT_MANIFEST, the process's
    ASSERT_FALSE(manifest.empty()) << "no manifest (resource type 24, id 1)";
    // Each element as one string, its attributes in any order.
    auto element = [&](const std::string& name, const std::string& mustHave) {
        std::regex e("<" + name + R"(\b[^>]*>)");
        std::vector<std::string> found;
        for (std::sregex_iterator m(manifest.begin(), manifest.end(), e), end; m != end; ++m)
            if (m->str().find(mustHave) != std::string::npos) found.push_back(m->str());
        return found;
    };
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

    auto level = element("requestedExecutionLevel", "");
    ASSERT_EQ(level.size(), 1u) << manifest;
    EXPECT_TRUE(has(level, "level=\"asInvoker\"")) << level[0];
    EXPECT_TRUE(has(level, "uiAccess=\"false\"")) << level[0];

    // The program's own identity: the first assemblyIdentity, outside any
    // dependency.
    auto identities = element("assemblyIdentity", "");
    ASSERT_FALSE(identities.empty());
    EXPECT_TRUE(has(identities, "version=\"1.0.0.0\"")) << identities[0];
    EXPECT_EQ(identities[0].find("Common-Controls"), std::string::npos) << identities[0];
}

TEST_F(WindowsExe, IsAGuiProgramThatNeedsNoDllBeyondWindows) {
    std::string headers = tool({"x86_64-w64-mingw32-objdump", "-p", exe()});
    EXPECT_NE(headers.find("(Windows GUI)"), std::string::npos) << "not built for the GUI subsystem";

    const std::set<std::string> windows = {"kernel32.dll", "user32.dll", "gdi32.dll", "comctl32.dll", "msvcrt.dll",
                                           "advapi32.dll", "shell32.dll", "ole32.dll", "uxtheme.dll",
                                           "oleacc.dll", "oleaut32.dll"};
    std::regex dll(R"(DLL Name: (\S+))");
    int imports = 0;
    for (std::sregex_iterator m(headers.begin(), headers.end(), dll), end; m != end; ++m, ++imports) {
        std::string name = (*m)[1];
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(windows.count(name)) << name << " is not a DLL of Windows: link it statically";
    }
    EXPECT_GT(imports, 0) << headers;
}

}  // namespace
