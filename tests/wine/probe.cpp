/*
 * Runs a helper program in the Wine prefix once per call and turns its printed text into structs,
 * or its exit status into a bool. Output is a first word and then space-separated key=value
 * fields, which probeFields splits and unescape decodes. Nothing is kept between calls, so two
 * calls may see the window at different moments. A run that timed out and one that failed look the
 * same to the caller: nullopt or false.
 */
#include "probe.h"

#include <map>
#include <sstream>

namespace wine {

namespace {

// Values carry a space as \s so that >> can split fields on whitespace; any other escaped
// character stands for itself. So a\sb\\s becomes "a b\s", and a lone backslash at the end stays.
std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            out += s[i + 1] == 's' ? ' ' : s[i + 1];
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

std::map<std::string, std::string> probeFields(std::istringstream& in) {
    std::map<std::string, std::string> f;
    for (std::string field; in >> field;) {
        // The first '=' splits, so a value may contain more of them; a repeated key keeps its last
        // value.
        std::size_t eq = field.find('=');
        if (eq != std::string::npos) f[field.substr(0, eq)] = unescape(field.substr(eq + 1));
    }
    return f;
}

namespace {

NativeWindow parseWindow(std::istringstream& in) {
    std::map<std::string, std::string> f = probeFields(in);
    // A missing key reads as 0, but a value that is present must begin with a number, or std::stoi
    // throws.
    auto number = [&](const char* key) { return f.count(key) ? std::stoi(f[key]) : 0; };
    auto bits = [&](const char* key) { return f.count(key) ? std::stoul(f[key], nullptr, 16) : 0ul; };
    NativeWindow w;
    w.className = f["class"];
    w.text = f["text"];
    w.rect = {number("x"), number("y"), number("width"), number("height")};
    w.style = bits("style");
    w.exStyle = bits("exstyle");
    w.visible = f["visible"] == "1";
    return w;
}

}  // namespace

std::optional<FormState> Probe::state() {
    std::optional<Run> r = prefix_.run({path_, "state"});
    if (!r || !r->status.success()) return std::nullopt;
    FormState s;
    bool found = false;
    std::istringstream lines(r->out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "window") {
            s.form = parseWindow(in);
            found = true;
        } else if (kind == "child") {
            s.children.push_back(parseWindow(in));
        } else if (kind == "focus") {
            in >> s.focus;
        } else if (kind == "active") {
            int a = 0;
            in >> a;
            s.active = a == 1;
        } else if (kind == "module") {
            // These are bare words, not key=value, so the path has to be unescaped here.
            std::string name, path;
            in >> name >> path;
            s.comctl32.push_back(unescape(path));
        }
    }
    if (!found) return std::nullopt;
    return s;
}

bool Probe::click(int index) {
    std::optional<Run> r = prefix_.run({path_, "click", std::to_string(index)});
    return r && r->status.success();
}

bool Probe::stillMotion(int index) {
    std::optional<Run> r = prefix_.run({path_, "still", std::to_string(index)});
    return r && r->status.success();
}

std::optional<std::map<std::string, std::string>> Probe::answer(const std::string& command, const std::string& kind) {
    std::optional<Run> r = prefix_.run({path_, command});
    if (!r || !r->status.success()) return std::nullopt;
    std::istringstream in(r->out);
    std::string first;
    in >> first;
    // Empty output leaves `first` empty and ends here too.
    if (first != kind) return std::nullopt;
    return probeFields(in);
}

std::optional<MessageBox> Probe::messageBox() {
    auto f = answer("dialog", "dialog");
    if (!f) return std::nullopt;
    return MessageBox{(*f)["title"], (*f)["text"]};
}

std::optional<Dpis> Probe::dpi() {
    auto f = answer("dpi", "dpi");
    // Checked first because [] would yield an empty string, on which std::stoi throws.
    if (!f || !f->count("monitor") || !f->count("system")) return std::nullopt;
    return Dpis{std::stoi((*f)["monitor"]), std::stoi((*f)["system"])};
}

bool Probe::send(const std::string& message, std::optional<int> index) {
    std::vector<std::string> argv = {path_, "send", message};
    // Tests presence, not value: index 0 is passed on.
    if (index) argv.push_back(std::to_string(*index));
    std::optional<Run> r = prefix_.run(argv);
    return r && r->status.success();
}

bool Probe::close() {
    std::optional<Run> r = prefix_.run({path_, "close"});
    return r && r->status.success();
}

}  // namespace wine
