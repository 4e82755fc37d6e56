// Replays the fuzz corpus without libFuzzer: each input once, built with the
// normal compiler as a ctest test. Any crash, hang or exception other than the
// engine's own errors fails it.
//   fuzz_replay CORPUS_DIR_OR_FILE...
#include "fuzz_open_check.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

int main(int argc, char **argv)
{
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        if (fs::is_directory(argv[i])) {
            for (const auto &e : fs::directory_iterator(argv[i]))
                if (e.is_regular_file())
                    inputs.push_back(e.path());
        } else {
            inputs.push_back(argv[i]);
        }
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty()) {
        std::fprintf(stderr, "fuzz_replay: no inputs\n");
        return 1;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // a hang shows which input it was
    fs::path dir = fs::temp_directory_path() / ("qb_fuzz_replay_" + std::to_string(getpid()));
    fs::create_directories(dir);
    int failed = 0;
    for (const fs::path &p : inputs) {
        std::ifstream in(p, std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::printf("%s: ", p.filename().c_str());
        std::fflush(stdout);
        try {
            std::string what = qb::enginetest::fuzzOpenCheck(reinterpret_cast<const uint8_t *>(data.data()),
                                                             data.size(), dir.string());
            std::printf("%s\n", what.c_str());
        } catch (const std::exception &e) {
            std::printf("FAILED: %s\n", e.what());
            ++failed;
        }
    }
    fs::remove_all(dir);
    std::printf("%d passed, %d failed\n", int(inputs.size()) - failed, failed);
    return failed ? 1 : 0;
}
