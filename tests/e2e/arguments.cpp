/*
 * Keeps the options given as --name=value in one table, filled by parseArguments and read by
 * argument.
 */
#include "arguments.h"

#include <map>

namespace e2e {

namespace {
std::map<std::string, std::string>& table() {
    static std::map<std::string, std::string> t;
    return t;
}
}  // namespace

void parseArguments(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--", 0) != 0) continue;
        auto eq = a.find('=');
        // A bare --name is stored with an empty value, so argument cannot tell it from an absent
        // one.
        if (eq == std::string::npos) table()[a.substr(2)] = "";
        else table()[a.substr(2, eq - 2)] = a.substr(eq + 1);
    }
}

const std::string& argument(const std::string& name) {
    // Static, since a reference to it is returned.
    static const std::string none;
    auto it = table().find(name);
    return it == table().end() ? none : it->second;
}

}  // namespace e2e
