// What the report and label benchmarks share: the process's peak resident
// memory, seconds since a moment, and the command line (table sizes and an
// optional "--dir DIR" for the generated tables).
#pragma once

#include <QString>

#include <sys/resource.h>

#include <chrono>
#include <string>
#include <vector>

namespace bench_print {

// The process's peak resident memory in KB.
inline long PeakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Seconds from `start` until now.
inline double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The sizes named on the command line (`defaults` when none is); "--dir DIR"
// goes into *dir.
inline std::vector<int> ParseSizes(int argc, char **argv, const std::vector<int> &defaults, QString *dir)
{
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--dir" && i + 1 < argc)
            *dir = argv[++i];
        else
            sizes.push_back(std::stoi(a));
    }
    if (sizes.empty())
        sizes = defaults;
    return sizes;
}

} // namespace bench_print
