// Runs the fuzz target once on each input named (a file, or every file in a
// folder), as the fuzzer would: an input that once found a fault stays a
// test of every build. A fault aborts; otherwise the status is 0.

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// The files a name stands for, in order; empty when it names nothing.
std::vector<std::string> inputsOf(const std::string& name) {
    struct stat st;
    if (stat(name.c_str(), &st) != 0) return {};
    if (!S_ISDIR(st.st_mode)) return {name};
    std::vector<std::string> files;
    if (DIR* d = opendir(name.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string path = name + "/" + e->d_name;
            if (e->d_name[0] != '.' && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) files.push_back(path);
        }
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 0;
    for (int i = 1; i < argc; ++i) {
        std::vector<std::string> inputs = inputsOf(argv[i]);
        if (inputs.empty()) {
            std::fprintf(stderr, "replay: %s: no such input\n", argv[i]);
            return 2;
        }
        for (const std::string& path : inputs) {
            std::ifstream in(path, std::ios::binary);
            std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (!in.good() && !in.eof()) {
                std::fprintf(stderr, "replay: %s: cannot read it\n", path.c_str());
                return 2;
            }
            std::fprintf(stderr, "replay: %s\n", path.c_str());
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
            ++runs;
        }
    }
    std::printf("replay: %d inputs, no fault\n", runs);
    return 0;
}
