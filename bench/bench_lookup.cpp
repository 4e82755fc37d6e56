// Lookup lists: "&Update Lists" over generated record tables next to SQLite
// collecting the distinct values of the same seven fields (SELECT DISTINCT)
// in the same run, and a lookup of 5,000 entries opened and completing a
// typed prefix (offscreen).
//
//   qb_bench_lookup [--dir DIR] [SIZE...]     sizes default to 100000
#include "bench_data.h"
#include "bench_sqlite.h"
#include "bench_store.h"
#include "lookup.h"
#include "lookup_lists.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>

using namespace qb;

namespace {

// The seven lookup fields: (record-table field, list file, SQLite column).
struct LookupField {
    // Field is the record-table field number, List is the list file written in the database
    // directory, and Column is the SQLite column holding the same values.
    int Field;
    const char *List;
    const char *Column;
};
const LookupField kLookups[] = {{3, "list1.dbf", "PRODUCER"}, {4, "list2.dbf", "CATEGORY"},
                                {10, "list3.dbf", "MEDIA"},   {11, "list4.dbf", "OS"},
                                {16, "list5.dbf", "STATUS"},  {17, "list6.dbf", "CUSTOM1"},
                                {21, "list7.dbf", "CUSTOM5"}};

// Empty generated values are skipped. Fields whose layout type is 'B' go through writeBlob; every
// other field goes through setText.
void FillRecords(const QString &path, qint64 n)
{
    const auto &layout = bench::recordLayout();
    auto c = engine::Cursor::open(path.toStdString());
    std::vector<std::string> v;
    c->beginBulk();
    for (qint64 r = 0; r < n; ++r) {
        bench::makeRecord(uint64_t(r), v);
        c->append();
        for (size_t i = 0; i < layout.size(); ++i) {
            if (v[i].empty())
                continue;
            if (layout[i].type == 'B')
                c->writeBlob(int(i), v[i]);
            else
                c->setText(int(i), v[i], true);
        }
        c->post();
    }
    c->endBulk();
}

// Returns the total of the distinct non-empty values over all seven columns. For example, 500
// producers plus 20 categories contribute 520. A row is counted only when its text is not null.
qint64 SqliteDistinct(const std::string &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        throw std::runtime_error("sqlite open");
    qint64 rows = 0;
    for (const LookupField &l : kLookups) {
        // NULL values are left out as well, because NULL <> '' is not true.
        const std::string sql = std::string("SELECT DISTINCT ") + l.Column + " FROM t WHERE " + l.Column + " <> ''";
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char *text = sqlite3_column_text(st, 0);
            rows += text != nullptr;
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

void RunSize(qint64 n, const QString &dir)
{
    QuietMessages messages;
    UseFreshDatabase(dir);
    const QString data = dir + "/data.dbf";
    const double fill = TimeMs([&] { FillRecords(data, n); });
    const std::string sqlitePath = (dir + "/bench.sqlite").toStdString();
    {
        // The braces end the target's lifetime before SqliteDistinct opens the same file again.
        bench::SqliteTarget sqlite(sqlitePath);
        sqlite.bulkAppend(uint64_t(n));
    }
    std::vector<search::TListSource> lists;
    for (const LookupField &l : kLookups)
        lists.push_back({l.Column, l.List, l.Field});

    qint64 distinct = 0;
    std::vector<int> added, again;
    // Warm both the same way: one untimed pass each over the files.
    SqliteDistinct(sqlitePath);
    search::UpdateLists(data, dir, lists, messages);
    for (const LookupField &l : kLookups)
        engine::deleteTable((dir + "/" + l.List).toStdString());

    // The order matters: the first timed UpdateLists creates the lists, so the second one meets
    // lists that already hold every value.
    const double sqliteMs = TimeMs([&] { distinct = SqliteDistinct(sqlitePath); });
    const double firstMs = TimeMs([&] { added = search::UpdateLists(data, dir, lists, messages); });
    const double againMs = TimeMs([&] { again = search::UpdateLists(data, dir, lists, messages); });
    qint64 addedTotal = 0, againTotal = 0;
    for (int a : added)
        addedTotal += a;
    for (int a : again)
        againTotal += a;
    std::printf("%-52s %9lld %10.1f ms\n", "generate records", (long long)n, fill);
    std::printf("%-52s %9lld %10.1f ms   (%lld values)\n", "SQLite SELECT DISTINCT of the 7 lookup fields",
                (long long)n, sqliteMs, (long long)distinct);
    // The ratio is measured against SQLite; for example, 300 ms against 120 ms prints 2.50x.
    std::printf("%-52s %9lld %10.1f ms   (%lld added)  %.2fx\n", "Update Lists, empty lists", (long long)n, firstMs,
                (long long)addedTotal, firstMs / sqliteMs);
    std::printf("%-52s %9lld %10.1f ms   (%lld added)  %.2fx\n", "Update Lists again, all present", (long long)n,
                againMs, (long long)againTotal, againMs / sqliteMs);
}

void RunLookupTyping(const QString &dir)
{
    QuietMessages messages;
    UseFreshDatabase(dir);
    // 5,000 entries.
    {
        QStringList none;
        search::LoadListEntries(dir, "list1.dbf", none, messages);
        auto c = engine::Cursor::open((dir + "/list1.dbf").toStdString());
        c->beginBulk();
        std::vector<std::string> v;
        for (int i = 0; i < 5000; ++i) {
            bench::makeRecord(uint64_t(i) * 7919, v);
            c->append();
            // Appending the loop index keeps all 5,000 entries distinct even when field 3 repeats.
            c->setText(0, v[3] + " " + std::to_string(i), true);
            c->post();
        }
        c->endBulk();
    }
    search::TLookup lookup;
    lookup.Messages = &messages;
    lookup.AutoFill = [] { return true; };
    lookup.show();
    const double open = TimeMs([&] { lookup.SetSource("list1.dbf"); });
    // value() returns an empty string if the list holds 2,500 items or fewer.
    const QString first = lookup.Items().value(2500);
    lookup.setFocus();
    // Only the first three characters are typed. The printed currentText then shows what the
    // lookup completed them to.
    const double typed = TimeMs([&] { QTest::keyClicks(&lookup, first.left(3)); });
    std::printf("%-52s %9d %10.1f ms\n", "lookup of 5,000 entries: open (read, sort, fill)", 5000, open);
    std::printf("%-52s %9d %10.1f ms   (\"%s\" -> \"%s\")\n", "lookup of 5,000 entries: type a 3-letter prefix",
                5000, typed, qPrintable(first.left(3)), qPrintable(lookup.currentText()));
}

} // namespace

int main(int argc, char **argv)
{
    // This must run before QApplication is constructed, because the platform plugin is chosen at
    // that point.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rc = RunBenchSizes(argc, argv, "lookup", RunSize);
    // The typing test always uses its own temporary directory, whatever --dir was given. Its exit
    // code does not affect rc.
    QTemporaryDir tmp;
    qb::store::Settings().ProgramDir = QStringLiteral(QB_BENCH_PROGRAM_DIR);
    RunLookupTyping(tmp.path());
    return rc;
}
