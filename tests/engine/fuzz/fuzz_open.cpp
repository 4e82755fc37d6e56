// libFuzzer target: damaged and hostile table files must give an EngineError,
// never a crash, a hang or a huge allocation. Built with -DQB_FUZZ=ON under
// clang (see run_fuzz.sh).
#include "fuzz_open_check.h"

#include <filesystem>
#include <string>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("qb_fuzz_" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d.string();
    }();
    qb::enginetest::fuzzOpenCheck(data, size, dir);
    return 0;
}
