// Measures the engine against SQLite on the same generated tables and prints
// one table: operation, records, our time, SQLite's time, ratio (ours / SQLite).
//
//   qb_bench [--dir DIR] [--runs N] [SIZE...]   sizes default to 10000 100000
//
// With --runs N every size is measured N times afresh; each time shown is the
// median of the N, the ratio the median of the N runs' ratios (a loaded
// machine makes single runs vary widely).
#include "bench_data.h"
#include "bench_engine.h"
#include "bench_sqlite.h"
#include "table.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace qb::bench;

namespace {

struct Row {
    std::string operation;
    uint64_t records;
    double ours, theirs; // milliseconds
    std::string note;
    double ratio = -1;   // with several runs: the median of the runs' ratios
};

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

void runSize(uint64_t n, const fs::path &dir, std::vector<Row> &rows)
{
    fs::path sizeDir = dir / ("n" + std::to_string(n));
    fs::remove_all(sizeDir);
    fs::create_directories(sizeDir);
    std::unique_ptr<BenchTarget> ours = makeEngineTarget((sizeDir / "data.dbf").string());
    SqliteTarget theirs((sizeDir / "data.sqlite").string());

    auto both = [&](const std::string &op, const std::function<uint64_t(BenchTarget &)> &f, int repeat = 1) {
        uint64_t a = 0, b = 0;
        double ta = timeMs([&] { for (int i = 0; i < repeat; ++i) a = f(*ours); }) / repeat;
        double tb = timeMs([&] { for (int i = 0; i < repeat; ++i) b = f(theirs); }) / repeat;
        std::string note = a == b ? "" : "results differ: " + std::to_string(a) + " vs " + std::to_string(b);
        rows.push_back({op, n, ta, tb, note});
        std::fprintf(stderr, "  %-40s %10.3f ms %10.3f ms %s\n", op.c_str(), ta, tb, note.c_str());
    };

    std::fprintf(stderr, "%llu records in %s\n", (unsigned long long)n, sizeDir.c_str());
    both("bulk append, one post each", [&](BenchTarget &t) { t.bulkAppend(n); return t.recordCount(); });
    changeCheck(n, sizeDir, rows);
    both("add tag UPPER(SUBSTR(TITLE,1,99))", [](BenchTarget &t) { t.addTitleTag(); return 0; });
    both("add tag UPPER(PRODUCER)+DTOS(VDATE)", [](BenchTarget &t) { t.addProducerDateTag(); return 0; });
    both("count 26 letter ranges (all 26)", [](BenchTarget &t) { return t.countLetterRanges(); }, 5);
    for (char letter : {'A', 'M', 'S'}) {
        both(std::string("middle of range ") + letter + ", read 20 rows",
             [letter](BenchTarget &t) { return uint64_t(t.readPageFromMiddle(letter)); }, 20);
    }
    both("full scan with a condition", [](BenchTarget &t) { return t.scanWithCondition(); });
    both("full scan, a lock per record", [](BenchTarget &t) { return t.scanRecordByRecord(); });
    both("delete 10% (one by one / one DELETE)", [](BenchTarget &t) { t.deleteTenth(); return t.recordCount(); });
    both("pack / VACUUM", [](BenchTarget &t) { t.pack(); return t.recordCount(); });
}

// Replaces the last rows (one run's worth) by the medians over all runs.
void takeMedians(const std::vector<std::vector<Row>> &all, std::vector<Row> &rows)
{
    const size_t count = all[0].size();
    for (size_t i = 0; i < count; ++i) {
        std::vector<double> ours, theirs, ratios;
        for (const auto &run : all) {
            ours.push_back(run[i].ours);
            theirs.push_back(run[i].theirs);
            if (run[i].theirs > 0)
                ratios.push_back(run[i].ours / run[i].theirs);
        }
        std::sort(ours.begin(), ours.end());
        std::sort(theirs.begin(), theirs.end());
        std::sort(ratios.begin(), ratios.end());
        Row &r = rows[rows.size() - count + i];
        r.ours = ours[ours.size() / 2];
        r.theirs = theirs[theirs.size() / 2];
        if (!ratios.empty())
            r.ratio = ratios[ratios.size() / 2];
    }
}

} // namespace

int main(int argc, char **argv)
{
    fs::path dir = fs::temp_directory_path() / "qb_bench";
    std::vector<uint64_t> sizes;
    int runs = 1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--dir" && i + 1 < argc) {
            dir = argv[++i];
        } else if (a == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--help" || a == "-h") {
            std::printf("usage: qb_bench [--dir DIR] [--runs N] [SIZE...]   (default sizes 10000 100000)\n");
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

    std::vector<Row> rows;
    try {
        for (uint64_t n : sizes) {
            std::vector<std::vector<Row>> all(static_cast<size_t>(runs));
            for (auto &r : all)
                runSize(n, dir, r);
            rows.insert(rows.end(), all[0].begin(), all[0].end());
            if (runs > 1)
                takeMedians(all, rows);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "qb_bench: %s\n", e.what());
        return 1;
    }
    fs::remove_all(dir);

    std::printf("| %-40s | %9s | %12s | %12s | %7s |\n", "operation", "records", "ours (ms)", "SQLite (ms)",
                "ratio");
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(42, '-').c_str(), std::string(11, '-').c_str(),
                std::string(14, '-').c_str(), std::string(14, '-').c_str(), std::string(9, '-').c_str());
    for (const Row &r : rows) {
        std::printf("| %-40s | %9llu | %12.3f | %12.3f | %7.2f |%s%s\n", r.operation.c_str(),
                    (unsigned long long)r.records, r.ours, r.theirs, r.ratio >= 0 ? r.ratio : r.theirs > 0 ? r.ours / r.theirs : 0.0,
                    r.note.empty() ? "" : " ", r.note.c_str());
    }
    return 0;
}
