// The summary on generated record tables, next to SQLite's GROUP BY of the
// same records in the same run: by Producer (500 values, spelled in two
// letter cases), by Version Date ("yy/mm", blank dates as 99/12) and by
// Producer under "Normal Filter", and by the serial number (nearly every
// record its own group). Our side is the summary window's work:
// the table read through a second cursor, sorted by name and turned into
// the grid's texts, with the window served every 20 ms. Prints the
// times, the ratio and the longest wait between two turns of the window
// system.
//
//   qb_bench_summary [--dir DIR] [SIZE...]     sizes default to 100000
#include "bench_data.h"
#include "bench_store.h"
#include "summary.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

using namespace qb::summary;
using qb::bench::makeRecord;
using qb::bench::recordLayout;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The generated record with a producer of 500 (one in seven upper-cased).
void MakeSummaryRecord(uint64_t n, std::vector<std::string> &v)
{
    makeRecord(n, v);
    const uint64_t p = (n * 2654435761u) % 500;
    v[3] = "Producer " + std::to_string(p);
    if (n % 7 == 0)
        v[3] = "PRODUCER " + std::to_string(p);
    if (n % 11 == 0)
        v[8].clear(); // a blank version date now and then
}

void FillOurs(const std::string &path, qint64 n)
{
    auto c = qb::engine::Cursor::open(path);
    std::vector<std::string> v;
    c->beginBulk();
    for (qint64 i = 0; i < n; ++i) {
        MakeSummaryRecord(uint64_t(i), v);
        c->append();
        for (int f = 0; f < int(v.size()) && f < c->fieldCount(); ++f) {
            const char type = c->fields()[size_t(f)].type;
            if (v[size_t(f)].empty())
                continue;
            if (type == 'B')
                c->writeBlob(f, v[size_t(f)]);
            else
                c->setText(f, v[size_t(f)], true);
        }
        c->post();
    }
    c->endBulk();
}

void Check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

void Exec(sqlite3 *db, const std::string &sql) { Check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db); }

void FillSqlite(sqlite3 *db, qint64 n)
{
    const auto &layout = recordLayout();
    std::string create = "CREATE TABLE t(", insert = "INSERT INTO t VALUES(";
    for (size_t i = 0; i < layout.size(); ++i) {
        create += std::string(i ? "," : "") + layout[i].name
                  + (layout[i].type == 'N' ? " NUMERIC" : layout[i].type == 'B' ? " BLOB" : " TEXT");
        insert += i ? ",?" : "?";
    }
    Exec(db, create + ")");
    sqlite3_stmt *st = nullptr;
    Check(sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &st, nullptr), db);
    Exec(db, "BEGIN");
    std::vector<std::string> v;
    for (qint64 r = 0; r < n; ++r) {
        MakeSummaryRecord(uint64_t(r), v);
        for (size_t i = 0; i < layout.size(); ++i) {
            const int col = int(i) + 1;
            if (layout[i].type == 'B')
                v[i].empty() ? sqlite3_bind_null(st, col)
                             : sqlite3_bind_blob(st, col, v[i].data(), int(v[i].size()), SQLITE_STATIC);
            else if (layout[i].type == 'N')
                sqlite3_bind_double(st, col, v[i].empty() ? 0.0 : std::stod(v[i]));
            else
                sqlite3_bind_text(st, col, v[i].data(), int(v[i].size()), SQLITE_STATIC);
        }
        Check(sqlite3_step(st), db);
        sqlite3_reset(st);
    }
    Exec(db, "COMMIT");
    sqlite3_finalize(st);
}

// Runs a grouping query to its last row; returns the number of groups.
int Query(sqlite3 *db, const std::string &sql)
{
    sqlite3_stmt *st = nullptr;
    Check(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), db);
    int groups = 0;
    double sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++groups;
        sum += sqlite3_column_double(st, 2);
    }
    sqlite3_finalize(st);
    return groups + int(sum * 0);
}

struct OurRun {
    double ms = 0;
    double longestWaitMs = 0;
    int groups = 0;
};

// What the summary window does for one choice of field.
OurRun RunOurs(const std::string &path, int field, qb::store::TFilterState state)
{
    OurRun run;
    TSummary summary;
    QElapsedTimer sinceTurn;
    auto last = Clock::now();
    const auto start = last;
    auto serve = [&] {
        if (sinceTurn.elapsed() >= 20) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            sinceTurn.restart();
            const auto now = Clock::now();
            run.longestWaitMs = std::max(run.longestWaitMs, Ms(now - last));
            last = now;
        }
    };
    sinceTurn.start();
    ComputeSummary(path, field, state, summary, serve);
    summary.Sort(TSummaryOrder::Name, serve);
    TSummaryTable table;
    summary.FillTable(table, qb::store::TLocaleFormats(), serve);
    const auto end = Clock::now();
    run.longestWaitMs = std::max(run.longestWaitMs, Ms(end - last));
    run.ms = Ms(end - start);
    run.groups = int(table.Keys.size());
    return run;
}

void RunSize(qint64 n, const QString &dir)
{
    UseFreshDatabase(dir);
    const std::string path = (dir + "/data.dbf").toStdString();
    const double fillOurs = TimeMs([&] { FillOurs(path, n); });
    sqlite3 *db = nullptr;
    Check(sqlite3_open((dir + "/bench.sqlite").toStdString().c_str(), &db), db);
    Exec(db, "PRAGMA synchronous=OFF");
    const double fillSqlite = TimeMs([&] { FillSqlite(db, n); });
    std::printf("%lld records: generated in %.0f ms (ours) and %.0f ms (SQLite)\n", (long long)n, fillOurs,
                fillSqlite);

    struct Case {
        const char *what;
        int field;
        qb::store::TFilterState state;
        std::string sql;
    };
    const std::string dateKey = "CASE WHEN VDATE = '' THEN '99/12' ELSE substr(VDATE,3,2)||'/'||substr(VDATE,5,2) END";
    const Case cases[] = {
        {"by Producer", 3, qb::store::FilterAllRecords,
         "SELECT PRODUCER, count(*), total(PRICE) FROM t GROUP BY PRODUCER COLLATE NOCASE "
         "ORDER BY PRODUCER COLLATE NOCASE"},
        {"by Version Date (yy/mm)", 8, qb::store::FilterAllRecords,
         "SELECT " + dateKey + " AS k, count(*), total(PRICE) FROM t GROUP BY k ORDER BY k"},
        {"by Producer, Normal Filter", 3, qb::store::FilterNormal,
         "SELECT PRODUCER, count(*), total(PRICE) FROM t WHERE FILTERMARK > '1' GROUP BY PRODUCER COLLATE NOCASE "
         "ORDER BY PRODUCER COLLATE NOCASE"},
        // The worst case: nearly every value its own group.
        {"by Serial # (nearly all distinct)", 6, qb::store::FilterAllRecords,
         "SELECT SERIAL, count(*), total(PRICE) FROM t GROUP BY SERIAL COLLATE NOCASE ORDER BY SERIAL COLLATE NOCASE"},
    };
    for (const Case &c : cases) {
        // Each side once to warm the caches, then the best of three.
        RunOurs(path, c.field, c.state);
        Query(db, c.sql);
        OurRun best;
        best.ms = 1e18;
        double sqliteMs = 1e18;
        int sqliteGroups = 0;
        for (int i = 0; i < 3; ++i) {
            const OurRun r = RunOurs(path, c.field, c.state);
            if (r.ms < best.ms)
                best = r;
            sqliteMs = std::min(sqliteMs, TimeMs([&] { sqliteGroups = Query(db, c.sql); }));
        }
        std::printf("  summary %-34s %9lld  ours %8.1f ms  SQLite %8.1f ms  %5.2fx  groups %d/%d  longest wait %5.1f ms\n",
                    c.what, (long long)n, best.ms, sqliteMs, best.ms / sqliteMs, best.groups, sqliteGroups,
                    best.longestWaitMs);
    }
    sqlite3_close(db);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return RunBenchSizes(argc, argv, "summary", RunSize);
}
