// Measures the engine against SQLite on the same generated tables and prints
// one table: operation, records, our time, SQLite's time, ratio (ours / SQLite).
//
//   qb_bench [--dir DIR] [--runs N] [--product-only] [SIZE...]   sizes default to 10000 100000
//
// Beside the elapsed times, each step's processor time (user + system) of
// either engine, which a machine busy with other work changes far less.
//
// Every size runs with the product's record layout and then with a small
// 4-column table (not with --product-only). Beside the times: a pack with
// nothing deleted next to its floor (copying the files and building the
// tags), and the peak resident memory of each tag build above the process's
// size before it.
//
// With --runs N every size is measured N times afresh; each time shown is the
// median of the N, the ratio the median of the N runs' ratios (a loaded
// machine makes single runs vary widely).
#include "bench_data.h"
#include "bench_engine.h"
#include "bench_small.h"
#include "bench_sqlite.h"
#include "table.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace fs = std::filesystem;
using namespace qb::bench;

namespace {

struct Row {
    std::string operation;
    uint64_t records;
    double ours, theirs; // milliseconds
    std::string note;
    double ratio = -1;   // with several runs: the median of the runs' ratios
    double oursCpu = 0, theirsCpu = 0;   // processor time (user + system), milliseconds
    double cpuRatio = -1;
};

// Processor time of this process so far (user + system), milliseconds. The
// two engines run one after the other in this process, so the difference
// over a step is that step's own work, whatever else the machine runs.
double cpuMs()
{
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return (double(u.ru_utime.tv_sec) + double(u.ru_stime.tv_sec)) * 1000.0
           + (double(u.ru_utime.tv_usec) + double(u.ru_stime.tv_usec)) / 1000.0;
}

double timeMs(const std::function<void()> &f)
{
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The test an idle window makes every second for another process's changes,
// on a connection of its own: our cursor's look at the file headers next to
// SQLite's PRAGMA data_version. Nothing has changed, as in most seconds.
void changeCheck(uint64_t n, const fs::path &sizeDir, std::vector<Row> &rows)
{
    constexpr int repeat = 2000;
    auto c = qb::engine::Cursor::open((sizeDir / "data.dbf").string());
    uint64_t changed = 0;
    const double ours = timeMs([&] {
        for (int i = 0; i < repeat; ++i)
            changed += c->changedByOthers();
    }) / repeat;
    sqlite3 *db = nullptr;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_open((sizeDir / "data.sqlite").c_str(), &db) != SQLITE_OK
        || sqlite3_prepare_v2(db, "PRAGMA data_version", -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error("SQLite: PRAGMA data_version");
    int64_t version = 0;
    const double theirs = timeMs([&] {
        for (int i = 0; i < repeat; ++i) {
            sqlite3_step(st);
            version += sqlite3_column_int64(st, 0);
            sqlite3_reset(st);
        }
    }) / repeat;
    sqlite3_finalize(st);
    sqlite3_close(db);
    const std::string note = changed == 0 ? "" : "changes seen: " + std::to_string(changed);
    rows.push_back({"change check by an idle window", n, ours, theirs, note});
    std::fprintf(stderr, "  %-40s %10.4f ms %10.4f ms %s\n", "change check by an idle window", ours, theirs, note.c_str());
}

// Resident memory of this process: now, and the peak since resetPeak() (kB).
long statusKb(const char *field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string want = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.compare(0, want.size(), want) == 0)
            return std::atol(line.c_str() + want.size());
    return 0;
}

void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Copies a file with plain reads and writes (the floor of a pack: its bytes
// read and written once).
void copyBytes(const fs::path &from, const fs::path &to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    std::vector<char> buf(1 << 20);
    while (in) {
        in.read(buf.data(), std::streamsize(buf.size()));
        out.write(buf.data(), in.gcount());
    }
}

// One size of one layout: `small` is the 4-column table, else the product's.
// Peak memory rows (MB above the resident size before the step) go to `mem`.
void runSize(uint64_t n, const fs::path &dir, bool small, std::vector<Row> &rows, std::vector<Row> &mem)
{
    fs::path sizeDir = dir / ((small ? "s" : "n") + std::to_string(n));
    fs::remove_all(sizeDir);
    fs::create_directories(sizeDir);
    const fs::path dbf = sizeDir / "data.dbf";
    std::unique_ptr<BenchTarget> ours = small ? makeSmallEngineTarget(dbf.string()) : makeEngineTarget(dbf.string());
    std::unique_ptr<BenchTarget> theirs = small ? makeSmallSqliteTarget((sizeDir / "data.sqlite").string())
                                                : std::make_unique<SqliteTarget>((sizeDir / "data.sqlite").string());
    const std::string prefix = small ? "4-col: " : "";

    auto both = [&](const std::string &opName, const std::function<uint64_t(BenchTarget &)> &f, int repeat = 1,
                    bool peak = false) {
        const std::string op = prefix + opName;
        uint64_t a = 0, b = 0;
        double ma = 0, mb = 0;
        double ca = 0, cb = 0;
        auto timed = [&](BenchTarget &t, uint64_t &result, double &peakMb, double &cpu) {
            const long before = statusKb("VmRSS");
            resetPeak();
            const double c0 = cpuMs();
            const double ms = timeMs([&] { for (int i = 0; i < repeat; ++i) result = f(t); }) / repeat;
            cpu = (cpuMs() - c0) / repeat;
            peakMb = double(statusKb("VmHWM") - before) / 1024.0;
            return ms;
        };
        double ta = timed(*ours, a, ma, ca);
        double tb = timed(*theirs, b, mb, cb);
        std::string note = a == b ? "" : "results differ: " + std::to_string(a) + " vs " + std::to_string(b);
        Row row{op, n, ta, tb, note};
        row.oursCpu = ca;
        row.theirsCpu = cb;
        rows.push_back(row);
        std::fprintf(stderr, "  %-44s %10.3f ms %10.3f ms %s\n", op.c_str(), ta, tb, note.c_str());
        if (peak) {
            mem.push_back({op, n, ma, mb, ""});
            std::fprintf(stderr, "  %-44s %10.1f MB %10.1f MB (peak above the start)\n", op.c_str(), ma, mb);
        }
    };

    std::fprintf(stderr, "%llu records in %s\n", (unsigned long long)n, sizeDir.c_str());
    both("bulk append, one post each", [&](BenchTarget &t) { t.bulkAppend(n); return t.recordCount(); });
    if (!small)
        changeCheck(n, sizeDir, rows);
    both(small ? "add tag UPPER(NAME)" : "add tag UPPER(SUBSTR(TITLE,1,99))", [](BenchTarget &t) { t.addTitleTag(); return 0; },
         1, true);
    both(small ? "add tag UPPER(CITY)+STR(ID,10)" : "add tag UPPER(PRODUCER)+DTOS(VDATE)",
         [](BenchTarget &t) { t.addProducerDateTag(); return 0; }, 1, true);
    both("count 26 letter ranges (all 26)", [](BenchTarget &t) { return t.countLetterRanges(); }, 5);
    if (!small) {
        for (char letter : {'A', 'M', 'S'}) {
            both(std::string("middle of range ") + letter + ", read 20 rows",
                 [letter](BenchTarget &t) { return uint64_t(t.readPageFromMiddle(letter)); }, 20);
        }
    }
    both("full scan with a condition", [](BenchTarget &t) { return t.scanWithCondition(); });
    if (!small)
        both("full scan, a lock per record", [](BenchTarget &t) { return t.scanRecordByRecord(); });

    // A pack with nothing deleted next to its floor: copying the table's
    // files and building both tags on the copy (our engine both times).
    {
        const fs::path copyDir = sizeDir / "copy";
        fs::create_directories(copyDir);
        const double f0 = cpuMs();
        double floorMs = timeMs([&] {
            for (const char *ext : {".dbf", ".dbt", ".mdx", ".cpg"})
                if (fs::exists(sizeDir / ("data" + std::string(ext))))
                    copyBytes(sizeDir / ("data" + std::string(ext)), copyDir / ("data" + std::string(ext)));
            qb::engine::regenerateIndexes((copyDir / "data.dbf").string());
        });
        const double floorCpu = cpuMs() - f0;
        fs::remove_all(copyDir);
        const double p0 = cpuMs();
        double packMs = timeMs([&] { ours->pack(); });
        const double packCpu = cpuMs() - p0;
        const std::string op = prefix + "pack, nothing deleted / copy + build tags";
        Row row{op, n, packMs, floorMs, ""};
        row.oursCpu = packCpu;
        row.theirsCpu = floorCpu;
        rows.push_back(row);
        std::fprintf(stderr, "  %-44s %10.3f ms %10.3f ms\n", op.c_str(), packMs, floorMs);
    }

    both("delete 10% (one by one / one DELETE)", [](BenchTarget &t) { t.deleteTenth(); return t.recordCount(); });
    both("pack / VACUUM", [](BenchTarget &t) { t.pack(); return t.recordCount(); });
    ours.reset();
    theirs.reset();
    fs::remove_all(sizeDir);
}

// Replaces the last rows (one run's worth) by the medians over all runs.
void takeMedians(const std::vector<std::vector<Row>> &all, std::vector<Row> &rows)
{
    if (all.empty() || all[0].empty())
        return;
    const size_t count = all[0].size();
    for (size_t i = 0; i < count; ++i) {
        std::vector<double> ours, theirs, ratios, oc, tc, cr;
        for (const auto &run : all) {
            ours.push_back(run[i].ours);
            theirs.push_back(run[i].theirs);
            if (run[i].theirs > 0)
                ratios.push_back(run[i].ours / run[i].theirs);
            oc.push_back(run[i].oursCpu);
            tc.push_back(run[i].theirsCpu);
            if (run[i].theirsCpu > 0)
                cr.push_back(run[i].oursCpu / run[i].theirsCpu);
        }
        std::sort(oc.begin(), oc.end());
        std::sort(tc.begin(), tc.end());
        std::sort(cr.begin(), cr.end());
        std::sort(ours.begin(), ours.end());
        std::sort(theirs.begin(), theirs.end());
        std::sort(ratios.begin(), ratios.end());
        Row &r = rows[rows.size() - count + i];
        r.ours = ours[ours.size() / 2];
        r.theirs = theirs[theirs.size() / 2];
        if (!ratios.empty())
            r.ratio = ratios[ratios.size() / 2];
        r.oursCpu = oc[oc.size() / 2];
        r.theirsCpu = tc[tc.size() / 2];
        if (!cr.empty())
            r.cpuRatio = cr[cr.size() / 2];
    }
}

} // namespace

int main(int argc, char **argv)
{
    fs::path dir = fs::temp_directory_path() / "qb_bench";
    std::vector<uint64_t> sizes;
    int runs = 1;
    bool noSmall = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--dir" && i + 1 < argc) {
            dir = argv[++i];
        } else if (a == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--product-only") {
            noSmall = true;
        } else if (a == "--help" || a == "-h") {
            std::printf("usage: qb_bench [--dir DIR] [--runs N] [--product-only] [SIZE...]   (default sizes 10000 100000)\n");
            return 0;
        } else {
            char *end = nullptr;
            unsigned long long v = std::strtoull(a.c_str(), &end, 10);
            if (!end || *end || v == 0) {
                std::fprintf(stderr, "qb_bench: not a size: %s\n", a.c_str());
                return 2;
            }
            sizes.push_back(v);
        }
    }
    if (sizes.empty())
        sizes = {10000, 100000};

    std::vector<Row> rows, mem;
    try {
        for (bool small : {false, true}) {
            if (small && noSmall)
                continue;
            for (uint64_t n : sizes) {
                std::vector<std::vector<Row>> all(static_cast<size_t>(runs)), allMem(static_cast<size_t>(runs));
                for (size_t r = 0; r < all.size(); ++r)
                    runSize(n, dir, small, all[r], allMem[r]);
                rows.insert(rows.end(), all[0].begin(), all[0].end());
                mem.insert(mem.end(), allMem[0].begin(), allMem[0].end());
                if (runs > 1) {
                    takeMedians(all, rows);
                    takeMedians(allMem, mem);
                }
            }
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "qb_bench: %s\n", e.what());
        return 1;
    }
    fs::remove_all(dir);

    std::printf("| %-48s | %9s | %12s | %12s | %7s | %10s | %10s | %7s |\n", "operation", "records", "ours (ms)",
                "SQLite (ms)", "ratio", "ours CPU", "SQLite CPU", "CPU rat");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|%s|\n", std::string(50, '-').c_str(), std::string(11, '-').c_str(),
                std::string(14, '-').c_str(), std::string(14, '-').c_str(), std::string(9, '-').c_str(),
                std::string(12, '-').c_str(), std::string(12, '-').c_str(), std::string(9, '-').c_str());
    for (const Row &r : rows) {
        const double cpuRatio = r.cpuRatio >= 0 ? r.cpuRatio : r.theirsCpu > 0 ? r.oursCpu / r.theirsCpu : 0.0;
        std::printf("| %-48s | %9llu | %12.3f | %12.3f | %7.2f | %10.1f | %10.1f | %7.2f |%s%s\n", r.operation.c_str(),
                    (unsigned long long)r.records, r.ours, r.theirs, r.ratio >= 0 ? r.ratio : r.theirs > 0 ? r.ours / r.theirs : 0.0,
                    r.oursCpu, r.theirsCpu, cpuRatio, r.note.empty() ? "" : " ", r.note.c_str());
    }
    std::printf("\n(\"pack, nothing deleted / copy + build tags\": the second time column is our engine copying the\n"
                "table's files and building both tags on the copy, not SQLite.)\n\n");
    std::printf("| %-48s | %9s | %12s | %12s |\n", "peak memory above the start of the step", "records", "ours (MB)",
                "SQLite (MB)");
    std::printf("|%s|%s|%s|%s|\n", std::string(50, '-').c_str(), std::string(11, '-').c_str(),
                std::string(14, '-').c_str(), std::string(14, '-').c_str());
    for (const Row &r : mem)
        std::printf("| %-48s | %9llu | %12.1f | %12.1f |\n", r.operation.c_str(), (unsigned long long)r.records, r.ours,
                    r.theirs);
    return 0;
}
