// The Windows installer under Wine, as a user meets it: `msiexec /i` puts
// opros.exe under Program Files with a Start-menu shortcut and an entry in
// the installed programs, the installed program runs, a later version
// replaces an earlier one, and `msiexec /x` leaves no file and no registry
// key of opros behind.
//
// The MSIs are made from the Windows build as scripts/package makes them
// (cpack -G External), the later one with the next patch version.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "arguments.h"
#include "layout.h"
#include "probe.h"
#include "process.h"
#include "suite.h"
#include "wait.h"
#include "xclient.h"

namespace {

namespace fs = std::filesystem;
using testkit::kForm;
using testkit::kYes;
using wine::FormState;

constexpr std::chrono::seconds kStartTimeout{30};
// msiexec takes a second or two; a loaded machine many more.
constexpr std::chrono::minutes kMsiexecTimeout{2};

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// ASCII as UTF-16LE, as .lnk files and regedit's exports store text.
std::string utf16(const std::string& ascii) {
    std::string out;
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
}

// The registry as `regedit /E` exports it: each key's lines by its name.
struct Registry {
    std::string text;  // lower case, UTF-16 narrowed (what is not ASCII is '?')
    std::map<std::string, std::vector<std::string>> keys;

    // The value `name` of `key`, as exported ("\"...\"" for a string).
    std::string value(const std::string& key, const std::string& name) const {
        auto k = keys.find(key);
        if (k == keys.end()) return "";
        const std::string prefix = "\"" + name + "\"=";
        for (const std::string& line : k->second)
            if (line.compare(0, prefix.size(), prefix) == 0) return line.substr(prefix.size());
        return "";
    }
    std::size_t count(const std::string& needle) const {
        std::size_t n = 0;
        for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
        return n;
    }
    // The keys, and their lines, where the needle (in lower case) is.
    std::string where(const std::string& needle) const {
        std::string out;
        for (const auto& [key, lines] : keys) {
            if (lower(key).find(needle) != std::string::npos) out += "[" + key + "]\n";
            for (const std::string& line : lines)
                if (lower(line).find(needle) != std::string::npos) out += "[" + key + "] " + line + "\n";
        }
        return out;
    }
};

// The compressed form in which Windows Installer names a product in the
// registry: the first three groups of digits reversed, then each byte's two
// digits swapped.
std::string packed(const std::string& guid) {
    std::string hex;
    for (char c : guid)
        if (std::isxdigit(static_cast<unsigned char>(c))) hex += c;
    if (hex.size() != 32) return "";
    std::string out;
    for (auto [from, n] : {std::pair{0, 8}, {8, 4}, {12, 4}}) {
        std::string group = hex.substr(std::size_t(from), std::size_t(n));
        out.append(group.rbegin(), group.rend());
    }
    for (std::size_t i = 16; i < 32; i += 2) out += std::string{hex[i + 1], hex[i]};
    return out;
}

class MsiTest : public wine::PrefixSuite {
protected:
    static const std::string& version() { return e2e::argument("version"); }

    // The next patch version: 1.0.0 gives 1.0.1.
    static std::string later() {
        std::size_t dot = version().rfind('.');
        return version().substr(0, dot + 1) + std::to_string(std::stoi(version().substr(dot + 1)) + 1);
    }

    static void SetUpTestSuite() {
        PrefixSuite::SetUpTestSuite();
        // Wine's menu builder would copy the shortcut into the desktop's
        // menus, in the home folder outside the prefix.
        if (prefix_ && prefix_->ok())
            prefix_->run({"reg", "add", "HKCU\\Software\\Wine\\DllOverrides", "/v", "winemenubuilder.exe", "/d", "",
                          "/f"});
        char dir[] = "/tmp/opros-msi-XXXXXX";
        if (!mkdtemp(dir)) return;
        dir_ = dir;
        first_ = makeMsi(version());
        second_ = makeMsi(later());
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        if (!dir_.empty()) fs::remove_all(dir_, ignored);
        PrefixSuite::TearDownTestSuite();
    }

    // The MSI of the Windows build with that version, as cpack makes it;
    // empty, and why in makeError_, when it cannot.
    static std::string makeMsi(const std::string& v) {
        const std::string out = dir_ + "/" + v;
        e2e::Process cpack({e2e::argument("cpack"), "--config", e2e::argument("cpack-config"), "-G", "External",
                            "-B", out, "-D", "CPACK_PACKAGE_VERSION=" + v, "-D",
                            "CPACK_PACKAGE_FILE_NAME=opros-" + v + "-win64"},
                           e2e::environmentWith({}));
        std::optional<e2e::ExitStatus> s = cpack.started() ? cpack.wait(std::chrono::minutes(2)) : std::nullopt;
        const std::string msi = out + "/opros-" + v + "-win64.msi";
        if (!s || !s->success() || !fs::is_regular_file(msi)) {
            makeError_ += "cpack -G External for " + v + ": " + (s ? s->describe() : "did not end") + "\n" +
                          cpack.stdoutText() + cpack.stderrText();
            return "";
        }
        return msi;
    }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(RequireThem());
        ASSERT_FALSE(first_.empty() || second_.empty()) << makeError_;
        drive_ = unixPath("C:\\");
        ASSERT_FALSE(drive_.empty());
        filesBefore_ = files();
        registryBefore_ = registry();
        ASSERT_FALSE(registryBefore_.keys.empty()) << "regedit exported nothing";
    }

    // What a failed test left installed must not meet the next one.
    void TearDown() override {
        if (!HasFailure()) return;
        for (const std::string& msi : {second_, first_}) msiexec("/x", msi);
    }

    // ---- the prefix

    // winepath's answer; empty when it gives none.
    std::string winepath(const char* way, const std::string& path) {
        std::optional<wine::Run> r = prefix_->run({"winepath", way, path});
        if (!r || !r->status.success()) return "";
        return r->out.substr(0, r->out.find('\n'));
    }
    std::string unixPath(const std::string& windows) { return winepath("-u", windows); }
    std::string windowsPath(const std::string& unix) { return winepath("-w", unix); }

    ::testing::AssertionResult msiexec(const char* what, const std::string& msi) {
        std::string path = windowsPath(msi);
        if (path.empty()) return ::testing::AssertionFailure() << "winepath gives no Windows path for " << msi;
        std::unique_ptr<e2e::Process> p = prefix_->start({"msiexec", what, path, "/qn"});
        std::optional<e2e::ExitStatus> s = p->started() ? p->wait(kMsiexecTimeout) : std::nullopt;
        if (s && s->success()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "msiexec " << what << " " << path << " (" << msi << "): "
                                             << (s ? s->describe() : "did not end") << "\n" << p->stderrText();
    }

    // Every file and folder of drive C:, relative to it, a folder ending in '/'.
    std::set<std::string> files() {
        std::set<std::string> out;
        std::error_code e;
        for (auto it = fs::recursive_directory_iterator(drive_, e); !e && it != fs::recursive_directory_iterator();
             it.increment(e)) {
            std::string path = it->path().lexically_relative(drive_).string();
            out.insert(it->is_directory() && !it->is_symlink() ? path + "/" : path);
        }
        return out;
    }
    std::vector<std::string> newFiles() {
        std::set<std::string> now = files();
        std::vector<std::string> out;
        std::set_difference(now.begin(), now.end(), filesBefore_.begin(), filesBefore_.end(), std::back_inserter(out));
        return out;
    }

    Registry registry() {
        Registry reg;
        const std::string file = dir_ + "/registry.reg";
        std::optional<wine::Run> r = prefix_->run({"regedit", "/E", windowsPath(file)});
        if (!r || !r->status.success()) return reg;
        std::string raw = readFile(file);
        fs::remove(file);
        std::string narrow;
        for (std::size_t i = 2; i + 1 < raw.size(); i += 2)  // after the byte-order mark
            narrow += raw[i + 1] == '\0' && raw[i] > 0 ? raw[i] : '?';
        std::string key;
        std::size_t start = 0;
        while (start < narrow.size()) {
            std::size_t end = narrow.find('\n', start);
            if (end == std::string::npos) end = narrow.size();
            std::string line = narrow.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            start = end + 1;
            if (line.size() > 2 && line.front() == '[' && line.back() == ']')
                reg.keys[key = line.substr(1, line.size() - 2)];
            else if (!line.empty() && !key.empty())
                reg.keys[key].push_back(line);
        }
        reg.text = lower(narrow);
        return reg;
    }

    // ---- what opros brings

    static constexpr const char* kUninstall =
        "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

    // The product codes of the entries named Opros in the installed programs.
    static std::vector<std::string> entries(const Registry& reg) {
        std::vector<std::string> codes;
        const std::string prefix = kUninstall;
        for (const auto& [key, lines] : reg.keys)
            if (key.compare(0, prefix.size(), prefix) == 0 && reg.value(key, "DisplayName") == "\"Opros\"")
                codes.push_back(key.substr(prefix.size()));
        return codes;
    }

    // Installed as version v: the files, the shortcut, the entry. Its
    // product code.
    std::string expectInstalled(const std::string& v) {
        SCOPED_TRACE("version " + v);
        Registry reg = registry();
        std::vector<std::string> codes = entries(reg);
        EXPECT_EQ(codes.size(), 1u) << "the entries of Opros in the installed programs: "
                                    << ::testing::PrintToString(codes);
        if (codes.size() != 1) return "";
        const std::string code = codes[0];
        const std::string key = kUninstall + code;
        EXPECT_EQ(reg.value(key, "DisplayVersion"), "\"" + v + "\"");
        EXPECT_EQ(reg.value(key, "Publisher"), "\"The opros developers\"");
        EXPECT_FALSE(reg.value(key, "UninstallString").empty()) << "no uninstall command";

        // Its icon, as the installed programs show it.
        const std::string iconValue =
            reg.value("HKEY_LOCAL_MACHINE\\Software\\Classes\\Installer\\Products\\" + packed(code), "ProductIcon");
        EXPECT_GT(iconValue.size(), 2u) << "no icon for the product " << packed(code);
        std::string icon = iconValue.size() > 2 ? iconValue.substr(1, iconValue.size() - 2) : "";
        for (std::size_t at; (at = icon.find("\\\\")) != std::string::npos;) icon.erase(at, 1);
        EXPECT_EQ(readFile(unixPath(icon)), readFile(e2e::argument("icon"))) << "the product's icon " << icon;

        // The program, its licence, the shortcut, and what Windows Installer
        // keeps of the package to remove it: nothing else.
        std::vector<std::string> added = newFiles();
        std::vector<std::string> shortcuts, cached, others;
        for (const std::string& f : added) {
            const std::string lnk = "/Start Menu/Programs/Opros.lnk";
            if (f.size() > lnk.size() && f.compare(f.size() - lnk.size(), lnk.size(), lnk) == 0)
                shortcuts.push_back(f);
            else if (f.compare(0, 18, "windows/Installer/") == 0)
                cached.push_back(f);
            else
                others.push_back(f);
        }
        const std::vector<std::string> program = {"Program Files/Opros/", "Program Files/Opros/LICENSE.txt",
                                                  "Program Files/Opros/opros.exe"};
        EXPECT_EQ(others, program) << "besides the shortcut and the installer's cache";
        EXPECT_EQ(readFile(drive_ + "/Program Files/Opros/opros.exe").compare(0, 2, "MZ"), 0);
        EXPECT_NE(readFile(drive_ + "/Program Files/Opros/LICENSE.txt").find("Permission is hereby granted"),
                  std::string::npos);

        // Wine puts a machine-wide install's shortcut in the user's Start
        // menu, Windows in all users'.
        EXPECT_EQ(shortcuts.size(), 1u) << "the shortcuts: " << ::testing::PrintToString(added);
        if (!shortcuts.empty()) {
            std::string lnk = readFile(drive_ + "/" + shortcuts[0]);
            EXPECT_NE(lnk.find("C:\\Program Files\\Opros\\opros.exe"), std::string::npos) << "not to opros.exe";
            EXPECT_NE(lnk.find(utf16(icon)), std::string::npos) << "not with the product's icon " << icon;
        }
        return code;
    }

    // Everything of opros gone: no file that was not there before (the
    // installer's own empty folder aside), nothing in the registry that
    // names opros or its products.
    void expectNothingLeft(const std::vector<std::string>& codes) {
        for (const std::string& f : newFiles())
            EXPECT_TRUE(f == "windows/Installer/") << "left: C:/" << f;
        Registry reg = registry();
        std::vector<std::string> needles = {"opros"};
        for (const std::string& code : codes) {
            needles.push_back(lower(code.substr(1, code.size() - 2)));
            needles.push_back(lower(packed(code)));
        }
        for (const std::string& n : needles)
            EXPECT_EQ(reg.count(n), registryBefore_.count(n)) << "in the registry: " << n << "\n" << reg.where(n);
    }

    // The installed program opens its window and ends with status 0 on «Да».
    void runInstalledProgram() {
        e2e::XClient x(prefix_->server().display());
        ASSERT_TRUE(x.ok()) << x.error();
        wine::Probe probe(*prefix_, probePath());
        x.moveTo({2, 2});
        std::unique_ptr<e2e::Process> program = prefix_->start({"C:\\Program Files\\Opros\\opros.exe"});
        ASSERT_TRUE(program->started()) << program->error();
        Window window = None;
        ASSERT_TRUE(e2e::waitUntil(
            [&] { return (window = x.findClient(0, "opros.exe")) && x.viewable(window); }, kStartTimeout))
            << "no window of the installed opros.exe; its standard error: " << program->stderrText();
        EXPECT_TRUE(e2e::waitUntil([&] {
            std::optional<FormState> s = probe.state();
            return s && s->form.visible && s->active && s->focus == 0;
        })) << "the window is not shown, active, with the focus on Да";
        EXPECT_EQ(x.onScreen(window), std::optional<testkit::Rect>(kForm));
        x.moveTo({kForm.x + centre(kYes).x, kForm.y + centre(kYes).y});
        x.click();
        std::optional<e2e::ExitStatus> s = program->wait();
        ASSERT_TRUE(s) << "still running after a click on Да";
        EXPECT_TRUE(s->success()) << s->describe() << "; its standard error: " << program->stderrText();
    }

    static inline std::string dir_, first_, second_, makeError_;
    std::string drive_;
    std::set<std::string> filesBefore_;
    Registry registryBefore_;
};

TEST_F(MsiTest, InstallsRunsAndUninstallsLeavingNothing) {
    ASSERT_TRUE(msiexec("/i", first_));
    std::string code = expectInstalled(version());
    ASSERT_FALSE(code.empty());
    runInstalledProgram();
    ASSERT_TRUE(msiexec("/x", first_));
    expectNothingLeft({code});
}

TEST_F(MsiTest, ALaterVersionReplacesTheFirst) {
    ASSERT_TRUE(msiexec("/i", first_));
    std::string first = expectInstalled(version());
    ASSERT_TRUE(msiexec("/i", second_));
    std::string second = expectInstalled(later());
    EXPECT_NE(first, second) << "both versions have one product code";
    // The earlier one does not come back over the later.
    EXPECT_FALSE(msiexec("/i", first_)) << "installed over a later version";
    EXPECT_EQ(entries(registry()), std::vector<std::string>{second});
    ASSERT_TRUE(msiexec("/x", second_));
    expectNothingLeft({first, second});
}

}  // namespace
