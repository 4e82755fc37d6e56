// Maintenance's table-wide copies through the record store next to SQLite
// doing the same copy on the same generated records, in the same run:
//   backup   BackupTable            VACUUM INTO a new file
//   restore  RestoreTable           a new table (two indexes) filled by
//                                   INSERT INTO new SELECT * FROM the backup
//   repair   RepairTable            the same from the table itself
//   pack     PackTable (10% gone)   VACUUM (the same 10% gone)
// Every copy runs with the progress window up (offscreen) and prints the
// longest wait between two turns of the window system.
//
//   qb_bench_maintenance [--dir DIR] [SIZE...]     sizes default to 100000
#include "bench_data.h"
#include "bench_store.h"
#include "filter_progress.h"
#include "maintenance.h"
#include "settings.h"
#include "tables.h"

#include <QApplication>
#include <QDir>

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <stdexcept>
#include <string>

using namespace qb::store;
using qb::bench::makeRecord;
using qb::bench::recordLayout;

namespace {

using Clock = std::chrono::steady_clock;

// Turns a steady-clock span into fractional milliseconds, the unit of every time printed here.
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Processor time of this process, in milliseconds: on a loaded machine the
// wall-clock times of both sides wait for a processor as well.
double CpuMs()
{
    // Counts the processor time of all the process's threads, so work a library does on a thread
    // of its own is counted too.
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

// Wall-clock and processor milliseconds of one step, taken over the same call.
struct Timed {
    double wall = 0, cpu = 0;
};

// Reads the processor clock before and after the wall-clock measurement, so both numbers cover
// exactly one run of `f`.
Timed Time(const std::function<void()> &f)
{
    const double c0 = CpuMs();
    Timed t;
    t.wall = TimeMs(f);
    t.cpu = CpuMs() - c0;
    return t;
}

// The progress window, timing the gaps between the window system's turns.
class TimedProgress : public TPercentProgress {
public:
    using TPercentProgress::TPercentProgress;
    // The gap clock and the turn count restart here, so the first gap is measured from the
    // window's start, not from its construction.
    void Start(const QString &caption, qint64 total) override
    {
        TPercentProgress::Start(caption, total);
        last_ = Clock::now();
        turns_ = Turns();
    }
    // A gap closes only when Turns() returns a value other than the one kept last; steps in
    // between lengthen the same gap. With steps at 0, 5 and 12 ms and a new turn count only at 12
    // ms, the gap is 12 ms.
    void Step(qint64 done, qint64 total) override
    {
        TPercentProgress::Step(done, total);
        const auto now = Clock::now();
        if (Turns() != turns_) {
            maxGap_ = std::max(maxGap_, Ms(now - last_));
            last_ = now;
            turns_ = Turns();
        }
    }
    double MaxGapMs() const { return maxGap_; }

private:
    Clock::time_point last_;
    int turns_ = 0;
    double maxGap_ = 0;
};

// Owns one SQLite connection and closes it on destruction; Exec throws with the statement text and
// SQLite's message on any error.
class Sqlite {
public:
    explicit Sqlite(const std::string &path)
    {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK)
            throw std::runtime_error("sqlite open");
    }
    ~Sqlite() { sqlite3_close(db_); }
    void Exec(const std::string &sql)
    {
        char *err = nullptr;
        // sqlite3_exec runs every statement in `sql` in turn, so one call can carry a whole
        // BEGIN…COMMIT script.
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            const std::string msg = err ? err : "?";
            sqlite3_free(err);
            throw std::runtime_error(sql + ": " + msg);
        }
    }
    sqlite3 *Db() { return db_; }

private:
    sqlite3 *db_ = nullptr;
};

// Column list for CREATE TABLE from the record layout: type 'N' becomes NUMERIC, 'B' BLOB, any
// other type TEXT.
std::string Columns()
{
    std::string sql;
    const auto &layout = recordLayout();
    for (size_t i = 0; i < layout.size(); ++i) {
        if (i)
            sql += ',';
        sql += layout[i].name;
        sql += layout[i].type == 'N' ? " NUMERIC" : layout[i].type == 'B' ? " BLOB" : " TEXT";
    }
    return sql;
}

// The same two indexes as the record table's permanent tags.
std::string CreateTable(const std::string &name)
{
    // Index names are unique per database in SQLite, and SqliteCopy keeps the old table with its
    // indexes as t_old, so every call numbers its pair afresh (i1_0, i1_1, then i2_0, i2_1 …).
    static int made = 0;
    const std::string index = "i" + std::to_string(++made);
    return "CREATE TABLE " + name + "(" + Columns() + "); CREATE INDEX " + index + "_0 ON " + name
           + "(ENTRYNO); CREATE INDEX " + index + "_1 ON " + name + "(FILTERMARK, ENTRYNO);";
}

// Generates each record once and feeds it to both engines: one bulk section in the record store,
// one transaction in SQLite.
void FillBoth(TTable &table, Sqlite &sql, qint64 n)
{
    const auto &layout = recordLayout();
    std::string insert = "INSERT INTO t VALUES(";
    for (size_t i = 0; i < layout.size(); ++i)
        insert += i ? ",?" : "?";
    insert += ")";
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(sql.Db(), insert.c_str(), -1, &st, nullptr);
    sql.Exec("BEGIN");
    auto &c = table.Cursor();
    c.beginBulk();
    std::vector<std::string> v;
    for (qint64 r = 0; r < n; ++r) {
        makeRecord(uint64_t(r), v);
        // Entry numbers run 1..n, which the deletion step later relies on when it goes to
        // bookmarks 1, 11, 21 ….
        v[0] = std::to_string(r + 1);
        c.append();
        for (size_t i = 0; i < layout.size(); ++i) {
            // Empty values are left unset in the record store but still bound in SQLite, so every
            // column there receives a value.
            if (!v[i].empty()) {
                if (layout[i].type == 'B')
                    c.writeBlob(int(i), v[i]);
                else
                    c.setText(int(i), v[i]);
            }
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since `v` is refilled for the next
            // record.
            if (layout[i].type == 'B')
                sqlite3_bind_blob(st, int(i + 1), v[i].data(), int(v[i].size()), SQLITE_TRANSIENT);
            else
                sqlite3_bind_text(st, int(i + 1), v[i].data(), int(v[i].size()), SQLITE_TRANSIENT);
        }
        c.post();
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    c.endBulk();
    sql.Exec("COMMIT");
    sqlite3_finalize(st);
}

// The new table filled from `from` and switched in, the old one kept.
void SqliteCopy(Sqlite &sql, const std::string &from)
{
    // All in one transaction: any earlier t_old or t_new is dropped first, so restore and repair
    // can both run on the same connection.
    sql.Exec("BEGIN; DROP TABLE IF EXISTS t_old; DROP TABLE IF EXISTS t_new;" + CreateTable("t_new")
             + "INSERT INTO t_new SELECT * FROM " + from
             + "; ALTER TABLE t RENAME TO t_old; ALTER TABLE t_new RENAME TO t; COMMIT;");
}

void RunSize(qint64 n, const QString &dir)
{
    QuietMessages messages;
    UseFreshDatabase(dir);
    QDir().mkpath(dir + "/BACKUP");
    TTable catalog;
    CreateCatalog();
    catalog.DatabaseName = dir;
    catalog.TableName = QStringLiteral("master.dbf");
    catalog.IndexName = QStringLiteral("IDX0");
    catalog.Open();
    TTable table;
    table.DatabaseName = dir;
    table.TableName = QStringLiteral("data.dbf");
    table.Open();
    const std::string sqlitePath = (dir + "/data.sqlite").toStdString();
    const std::string sqliteBackup = (dir + "/BACKUP/data.sqlite").toStdString();
    Sqlite sql(sqlitePath);
    sql.Exec("PRAGMA journal_mode=DELETE;" + CreateTable("t"));
    const double fill = TimeMs([&] { FillBoth(table, sql, n); });
    std::fprintf(stderr, "%lld records in %s (generated both in %.0f ms)\n", (long long)n, qPrintable(dir), fill);

    auto row = [&](const char *what, Timed ours, Timed theirs, double gap, bool ok) {
        std::printf("%-10s %9lld %10.1f ms %10.1f ms %6.2fx %10.1f ms %10.1f ms %6.2fx   longest wait for events %5.1f ms%s\n",
                    what, (long long)n, ours.wall, theirs.wall, ours.wall / theirs.wall, ours.cpu, theirs.cpu,
                    ours.cpu / theirs.cpu, gap, ok ? "" : "   FAILED");
        std::fflush(stdout);
    };
    // The window starts at the first progress call, because only then is the maximum known; work
    // that never reports leaves the window unstarted and the gap at 0.
    auto withProgress = [&](const std::function<bool(const TProgressFn &)> &work, double &gap) {
        QWidget owner;
        TimedProgress progress(&owner);
        bool started = false;
        const TProgressFn fn = [&](qint64 position, qint64 maximum) {
            if (!started) {
                progress.Start(QStringLiteral("Progress"), maximum);
                started = true;
            }
            progress.Step(position, maximum);
        };
        // The wall and processor times taken around this call include the window's own work, as
        // they do for the store's copy.
        const bool ok = work(fn);
        progress.Finish();
        gap = progress.MaxGapMs();
        return ok;
    };

    int failures = 0;
    bool ok = false;
    double gap = 0;
    const Timed backup =
        Time([&] { ok = withProgress([&](const TProgressFn &p) { return BackupTable(table, failures, p); }, gap); });
    // VACUUM INTO refuses a target file that already holds data, so any backup from an earlier
    // step is removed first.
    QFile::remove(QString::fromStdString(sqliteBackup));
    const Timed vacuumInto = Time([&] { sql.Exec("VACUUM INTO '" + sqliteBackup + "'"); });
    row("backup", backup, vacuumInto, gap, ok);

    const Timed restore = Time([&] {
        ok = withProgress([&](const TProgressFn &p) { return RestoreTable(table, failures, false, &catalog, p); }, gap);
    });
    const Timed sqlRestore = Time([&] {
        // The copy reads table t from the backup file attached as `bk`; detaching afterwards
        // leaves the connection's schema as before.
        sql.Exec("ATTACH '" + sqliteBackup + "' AS bk");
        SqliteCopy(sql, "bk.t");
        sql.Exec("DETACH bk");
    });
    row("restore", restore, sqlRestore, gap, ok);

    const Timed repair = Time([&] {
        ok = withProgress([&](const TProgressFn &p) { return RepairTable(table, failures, &catalog, p); }, gap);
    });
    // Repair's counterpart copies the live table onto itself through a new table, as the store
    // does.
    const Timed sqlRepair = Time([&] { SqliteCopy(sql, "t"); });
    row("repair", repair, sqlRepair, gap, ok);

    // Every tenth record deleted in both, then packed.
    {
        auto &c = table.Cursor();
        c.beginBulk();
        // Visits entry numbers 1, 11, 21 …, ceil(n/10) records in all; a bookmark that cannot be
        // reached is skipped.
        for (qint64 r = 1; r <= n; r += 10) {
            if (c.goToBookmark(qb::engine::Cursor::Bookmark(r)))
                c.deleteRecord();
        }
        c.endBulk();
        // Drops t_old so VACUUM does not carry the kept copy, then deletes the rows whose rowid is
        // 1, 11, 21 …, the set deleted in the store.
        sql.Exec("DROP TABLE IF EXISTS t_old; DELETE FROM t WHERE (rowid - 1) % 10 = 0");
    }
    table.IndexName = QStringLiteral("IDX0");
    const Timed pack = Time([&] { ok = PackTable(table, true, messages); });
    const Timed vacuum = Time([&] { sql.Exec("VACUUM"); });
    // A pack counts as passed only if the expected records remain: n - ceil(n/10), e.g. 100000 →
    // 90000, 15 → 13 (1 and 11 gone). No gap is given because the pack runs without the window.
    row("pack", pack, vacuum, 0, ok && RecordCount(table) == n - (n + 9) / 10);
    table.Close();
    catalog.Close();
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform runs without a display; a platform already named in the environment
    // is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The header's columns follow the widths of the lines RunSize prints: wall times, their ratio,
    // then processor times and theirs.
    std::printf("%-10s %9s %13s %13s %7s %13s %13s %7s\n", "operation", "records", "ours", "SQLite", "ratio",
                "ours (cpu)", "SQLite (cpu)", "ratio");
    return RunBenchSizes(argc, argv, "maintenance", RunSize);
}
