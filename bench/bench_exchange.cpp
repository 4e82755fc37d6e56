// Export and import on generated record tables (memos included), next to
// SQLite doing the same work in the same run:
//   text export   vs  sqlite3 -csv SELECT (CSV output of the same columns)
//   text import   vs  sqlite3 .import of that CSV into an empty table
//   dBase export  vs  INSERT INTO ... SELECT into a second SQLite file
//   dBase import  vs  INSERT INTO ... SELECT into a third SQLite file
// The copies run with the progress window up (offscreen); the longest wait
// between two turns of the window system is printed for each.
//
//   qb_bench_exchange [--dir DIR] [SIZE...]     sizes default to 100000
#include "bench_data.h"
#include "bench_exchange_util.h"
#include "bench_store.h"
#include "exchange_dialogs.h"
#include "exchange_run.h"
#include "field_layout.h"
#include "filter_list.h"
#include "sort_order.h"
#include "sort_order_hooks.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

using namespace qb;
using namespace bench_exchange;

namespace {

// Runs one or more statements and throws with SQLite's message and the SQL text. The error string
// is freed before throwing, and a null one shows as "?".
void Sql(sqlite3 *db, const std::string &sql)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string m = err ? err : "?";
        sqlite3_free(err);
        throw std::runtime_error("sqlite: " + m + " in " + sql);
    }
}

// With `withTypes`, appends NUMERIC for N, BLOB for B and TEXT otherwise. `userOnly` drops the
// first two layout fields and every blob field, which matches the columns the exports below write.
std::string Columns(bool withTypes, bool userOnly)
{
    std::string out;
    const auto &layout = bench::recordLayout();
    for (size_t i = userOnly ? 2 : 0; i < layout.size(); ++i) {
        if (userOnly && layout[i].type == 'B')
            continue;
        if (!out.empty())
            out += ',';
        out += layout[i].name;
        if (withTypes)
            out += layout[i].type == 'N' ? " NUMERIC" : layout[i].type == 'B' ? " BLOB" : " TEXT";
    }
    return out;
}

// Points the shared settings at `dir` before opening, so each call moves the global database and
// settings directories to the new place.
std::unique_ptr<store::TTableSet> OpenDatabase(const QString &dir, store::TMessages &messages,
                                               store::TViewHooks *hooks)
{
    auto &s = store::Settings();
    s.DatabaseDir = dir;
    s.SettingsDir = dir;
    s.CurrentTableName = QStringLiteral("data.dbf");
    auto tables = store::CreateTableObjects(messages, hooks);
    if (!store::OpenAllTables(*tables))
        throw std::runtime_error("cannot open the database in " + dir.toStdString());
    return tables;
}

void RunSize(qint64 n, const QString &dir)
{
    QuietMessages messages;
    store::TRecordViewHooks hooks(&messages);
    store::TLocaleFormats formats;
    QDir().mkpath(dir + "/src");
    QDir().mkpath(dir + "/text");
    QDir().mkpath(dir + "/dbf");

    // The source database and SQLite's copy of the same records.
    auto src = OpenDatabase(dir + "/src", messages, &hooks);
    const std::string sqlitePath = (dir + "/src.sqlite").toStdString();
    sqlite3 *db = nullptr;
    sqlite3_open(sqlitePath.c_str(), &db);
    // The source copy holds every layout field, system fields and blobs included.
    Sql(db, "CREATE TABLE t(" + Columns(true, false) + ")");
    {
        engine::Cursor &c = src->RecordTable.Cursor();
        std::vector<std::string> v;
        sqlite3_stmt *st = nullptr;
        // One placeholder per layout field, 26 in all.
        std::string q = "INSERT INTO t VALUES(";
        for (size_t i = 0; i < bench::recordLayout().size(); ++i)
            q += i ? ",?" : "?";
        sqlite3_prepare_v2(db, (q + ")").c_str(), -1, &st, nullptr);
        Sql(db, "BEGIN");
        c.beginBulk();
        for (qint64 i = 0; i < n; ++i) {
            bench::makeRecord(uint64_t(i), v);
            c.append();
            for (size_t f = 0; f < v.size(); ++f) {
                const char type = bench::recordLayout()[f].type;
                // The engine skips empty values, while SQLite gets NULL for them, so both hold the
                // same emptiness.
                if (!v[f].empty()) {
                    if (type == 'B')
                        c.writeBlob(int(f), v[f]);
                    else
                        c.setText(int(f), v[f]);
                }
                if (v[f].empty())
                    sqlite3_bind_null(st, int(f) + 1);
                else if (type == 'B')
                    sqlite3_bind_blob(st, int(f) + 1, v[f].data(), int(v[f].size()), SQLITE_STATIC);
                else
                    sqlite3_bind_text(st, int(f) + 1, v[f].data(), int(v[f].size()), SQLITE_STATIC);
            }
            c.post();
            sqlite3_step(st);
            // The reset lets the one prepared statement serve every row inside the single
            // transaction.
            sqlite3_reset(st);
        }
        c.endBulk();
        Sql(db, "COMMIT");
        sqlite3_finalize(st);
    }
    store::ClassifyFields(src->RecordTable);

    // Export fields start after the system fields and leave out blobs, the same set that
    // `Columns(false, true)` names for SQLite.
    std::vector<int> fields;
    for (int f = store::SystemFieldCount; f < src->RecordTable.Cursor().fieldCount(); ++f)
        if (src->RecordTable.Cursor().fields()[size_t(f)].type != 'B')
            fields.push_back(f);
    const exchange::TExchangeFormat format{fields, '\t', 0};
    // The view covers the whole table in the current sort order with no filter.
    const exchange::TExportView view{&src->RecordTable, &store::SortOrder(), store::FilterAllRecords};

    // The ratio is ours over theirs, so values above 1 mean slower than SQLite.
    auto row = [&](const char *what, double ours, double theirs, const TimedProgress *p) {
        std::printf("%-34s %8lld %10.1f ms %10.1f ms  %5.2fx", what, (long long)n, ours, theirs, ours / theirs);
        if (p)
            std::printf("   longest wait for events %5.1f ms", p->maxGap_);
        std::printf("\n");
    };
    std::printf("%-34s %8s %13s %13s %6s\n", "work", "records", "Quillbook", "SQLite", "ratio");

    // Text export vs CSV output.
    const QString textPath = dir + "/export.txt";
    TimedProgress exportProgress;
    const double textOut = TimeMs([&] {
        exchange::ExportText(view, textPath, format, formats, &exportProgress, messages);
    });
    const QString csvPath = dir + "/export.csv";
    // This CSV file is also the input of the text import comparison below.
    const double csvOut = RunProcess("/usr/bin/sqlite3", {"-csv", QString::fromStdString(sqlitePath),
                                                           QString::fromStdString("SELECT " + Columns(false, true) + " FROM t")},
                                     csvPath);
    row("text export / CSV output", textOut, csvOut, &exportProgress);

    // Text import vs .import.
    {
        auto target = OpenDatabase(dir + "/text", messages, &hooks);
        // Setting NOHOOK clears the after-insert hook, so the import can be timed without it.
        if (qEnvironmentVariableIsSet("NOHOOK")) target->RecordTable.Cursor().setAfterInsert({});
        TimedProgress p;
        exchange::TExchangeResult r;
        const double ours = TimeMs([&] {
            r = exchange::ImportText(target->RecordTable, textPath, format, formats, &p, messages);
        });
        // The target table is created in a separate, untimed sqlite3 session with the user columns
        // only, matching the exported CSV.
        const std::string csvDb = (dir + "/csv.sqlite").toStdString();
        sqlite3 *c2 = nullptr;
        sqlite3_open(csvDb.c_str(), &c2);
        Sql(c2, "CREATE TABLE t(" + Columns(true, true) + ")");
        sqlite3_close(c2);
        const double theirs = RunProcess("/usr/bin/sqlite3", {QString::fromStdString(csvDb), ".mode csv",
                                                               ".import " + csvPath + " t"});
        row("text import / .import", ours, theirs, &p);
        if (r.Records != n || r.Unreadable != 0)
            std::printf("  IMPORT MISMATCH: %lld records, %lld unreadable\n", (long long)r.Records,
                        (long long)r.Unreadable);
    }

    // dBase export and import vs INSERT INTO ... SELECT.
    auto insertSelect = [&](const QString &file) {
        const std::string path = (dir + "/" + file).toStdString();
        sqlite3 *d = nullptr;
        sqlite3_open(path.c_str(), &d);
        Sql(d, "CREATE TABLE t(" + Columns(true, false) + ")");
        const double ms = TimeMs([&] {
            Sql(d, "ATTACH '" + sqlitePath + "' AS s");
            Sql(d, "BEGIN");
            Sql(d, "INSERT INTO t SELECT * FROM s.t");
            Sql(d, "COMMIT");
        });
        sqlite3_close(d);
        return ms;
    };
    // `OpenDatabase` moved the settings directory to the text target, so it is pointed back at the
    // source before the dBase export. The import below reads the result from src/EXPIMP/BENCH.DBF.
    store::Settings().SettingsDir = dir + "/src";
    TimedProgress dbfOutProgress;
    const double dbfOut = TimeMs([&] { exchange::ExportDbf(view, "BENCH", &dbfOutProgress, messages); });
    row("dBase export / INSERT..SELECT", dbfOut, insertSelect("copy1.sqlite"), &dbfOutProgress);
    const QString exported = dir + "/src/EXPIMP/BENCH.DBF";
    {
        auto target = OpenDatabase(dir + "/dbf", messages, &hooks);
        TimedProgress p;
        const double ours = TimeMs([&] {
            exchange::ImportDbfFile(target->RecordTable, exported, &p, messages);
        });
        row("dBase import / INSERT..SELECT", ours, insertSelect("copy2.sqlite"), &p);
    }
    std::printf("  (text file %.1f MB, CSV %.1f MB)\n", QFileInfo(textPath).size() / 1e6,
                QFileInfo(csvPath).size() / 1e6);
    // The source SQLite handle stays open until here because `insertSelect` attaches its file by
    // path for both dBase rows.
    sqlite3_close(db);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunBenchSizes(argc, argv, "exchange", RunSize);
}
