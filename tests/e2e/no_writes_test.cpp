// A whole run (start, hovers over "Нет", "Да") under strace: opros creates
// no file and writes to none; its writes go to the X server's socket.
//
// Fontconfig, not opros, writes a cache for a font folder whose cache is
// missing or stale (as root, into the system's cache folder): on a fresh
// machine the X11 font folders' caches may be stale. So the test gives
// fontconfig a cache folder of its own, ahead of the system's, and a font
// folder no cache knows yet, and lets a first run, untraced, fill the cache
// as any first run on the machine would; the traced run must write nothing.

#include "opros_fixture.h"  // before Xlib, whose None would clash with GoogleTest's

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "private_home.h"

namespace e2e {
namespace {

constexpr const char* kStrace = "/usr/bin/strace";

// Calls that make, remove or change a file, whatever they are given.
const std::regex kChanges(
    R"(^\d+ +(creat|mkdir|mkdirat|mknod|mknodat|unlink|unlinkat|rmdir|rename|renameat|renameat2|link|linkat|)"
    R"(symlink|symlinkat|truncate|chmod|fchmodat|chown|lchown|fchownat|utime|utimes|utimensat|)"
    R"(setxattr|lsetxattr|removexattr|lremovexattr)\()");
// An open asking to create or to write.
const std::regex kOpen(R"(^\d+ +(open|openat|openat2)\(.*(O_CREAT|O_WRONLY|O_RDWR|O_TRUNC|O_APPEND))");
// A write to a descriptor that strace (-y) shows as a path: a file.
const std::regex kWriteToFile(
    R"(^\d+ +(write|writev|pwrite64|pwritev|pwritev2|ftruncate|fallocate|sendfile|copy_file_range)\(\d+</)");
const std::regex kWriteToSocket(R"(^\d+ +(write|writev|sendmsg|sendto)\(\d+<socket:)");

struct TempDir {
    std::string path;
    TempDir() {
        std::string tmpl = temporaryPath("opros-trace");
        if (mkdtemp(tmpl.data())) path = tmpl;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

// A fontconfig set-up of the test's own in `dir`: the machine's, with a cache
// folder in `dir` first (fontconfig writes to the first it can) and a font
// folder that no cache knows yet. The environment that selects it.
std::string fontconfigIn(const std::string& dir) {
    const std::string fonts = dir + "/fonts";
    const char* face = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";  // fonts-dejavu-core
    std::error_code e;
    std::filesystem::create_directory(fonts, e);
    if (e || symlink(face, (fonts + "/DejaVuSans.ttf").c_str()) != 0) return "";
    std::ofstream conf(dir + "/fonts.conf");
    conf << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
         << "  <cachedir>" << dir << "/fontconfig</cachedir>\n  <dir>" << fonts << "</dir>\n"
         << "  <include>/etc/fonts/fonts.conf</include>\n</fontconfig>\n";
    conf.close();
    return conf ? "FONTCONFIG_FILE=" + dir + "/fonts.conf" : "";
}

std::optional<Point> uncovered(Rect target, Rect cover) {
    for (int y = target.y + 2; y < target.y + target.height - 2; y += 3)
        for (int x = target.x + 2; x < target.x + target.width - 2; x += 3)
            if (!cover.contains({x, y})) return Point{x, y};
    return std::nullopt;
}

TEST(NoWritesTest, AWholeRunCreatesAndWritesNoFile) {
    ASSERT_FALSE(programPath().empty()) << "no --program=PATH given";
    ASSERT_EQ(access(kStrace, X_OK), 0) << kStrace << " is missing (scripts/deps test)";
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string log = dir.path + "/trace";
    const std::string fontconfig = fontconfigIn(dir.path);
    ASSERT_FALSE(fontconfig.empty()) << "cannot set fontconfig up in " << dir.path;
    {
        Session first(WindowManager::NoWm, {programPath()}, {fontconfig});
        ASSERT_TRUE(first.ok()) << first.error();
        ASSERT_NE(first.waitForWindow("opros"), None) << "no window; " << first.program().stderrText();
        first.program().stop();
    }

    // LeakSanitizer cannot work under a tracer; a sanitizer build is run
    // without it here.
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string asanOptions = std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") +
                              "detect_leaks=0";
    Session session(WindowManager::NoWm,
                    {kStrace, "-f", "-y", "-qq", "-s", "0", "-o", log, "-e",
                     "trace=%file,write,writev,pwrite64,pwritev,pwritev2,sendmsg,sendto,ftruncate,fallocate,"
                     "sendfile,copy_file_range",
                     programPath()},
                    {asanOptions, fontconfig});
    ASSERT_TRUE(session.ok()) << session.error();
    XClient& x = session.x();
    Window form = session.waitForWindow("opros");
    ASSERT_NE(form, None) << "no window; " << session.program().stderrText();
    auto kids = x.children(form);
    ASSERT_EQ(kids.size(), 2u);
    Window button2 = kids[1];
    auto screen = x.onScreen(form);
    ASSERT_TRUE(screen);
    auto moveTo = [&](Point p) { x.moveTo({screen->x + p.x, screen->y + p.y}); };

    for (int i = 0; i < 5; ++i) {
        Rect was = x.geometry(button2).value_or(Rect{});
        moveTo({was.x + 10 + i, was.y + 12});
        ASSERT_TRUE(waitUntil([&] { return x.geometry(button2).value_or(Rect{}) != was; })) << "hover #" << i + 1;
    }
    moveTo({2, 2});  // no button ever covers this
    Rect last = x.geometry(button2).value_or(Rect{});
    auto da = uncovered(kButton1, last);
    ASSERT_TRUE(da) << "Нет covers all of Да";
    moveTo(*da);
    x.click();
    auto status = session.program().wait();
    ASSERT_TRUE(status) << "opros did not end";
    ASSERT_TRUE(status->success()) << status->describe() << "; " << session.program().stderrText();

    std::ifstream in(log);
    ASSERT_TRUE(in) << "no trace at " << log;
    std::string line, faults;
    int lines = 0, execs = 0, fonts = 0, socketWrites = 0;
    while (std::getline(in, line)) {
        ++lines;
        if (line.find("execve(") != std::string::npos && line.find(programPath()) != std::string::npos) ++execs;
        if (line.find(".ttf") != std::string::npos) ++fonts;
        if (std::regex_search(line, kWriteToSocket)) ++socketWrites;
        if (std::regex_search(line, kChanges) || std::regex_search(line, kOpen) ||
            std::regex_search(line, kWriteToFile))
            faults += line + "\n";
    }
    // That the trace saw the program at work: started, reading its fonts,
    // talking to the server.
    EXPECT_EQ(execs, 1) << lines << " lines traced";
    EXPECT_GT(fonts, 0) << "no font file was opened: is the trace of opros at all?";
    EXPECT_GT(socketWrites, 0) << "no write to the X server was seen";
    EXPECT_EQ(faults, "") << "files created or written";
}

}  // namespace
}  // namespace e2e
