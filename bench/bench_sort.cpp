// Sort orders through the record store on generated record tables: making a
// sort tag, switching back to an existing one, the 26 letter counts of the
// letter tabs (unfiltered and within a filtered view), and one letter's
// first page.
//
//   qb_bench_sort [--dir DIR] [SIZE...]     sizes default to 100000
#include "bench_store.h"
#include "field_layout.h"
#include "settings.h"
#include "sort_order.h"
#include "tables.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>

using namespace qb::store;

namespace {

// Titles spread over the letters unevenly (as real catalogues are), some
// beginning with digits or punctuation; about a third of the records fail
// the filter.
void Fill(TTable &table, qint64 n)
{
    // Fourteen words; the two picks below use rng() % 14.
    static const char *const words[] = {"Office", "Paint", "Studio", "Editor", "Suite", "Player", "Manager",
                                        "Tools", "Pro", "Lite", "Deluxe", "Viewer", "Compiler", "Backup"};
    // A fixed seed makes each run produce the same records, and a larger size extends the same
    // sequence.
    std::mt19937 rng(12345);
    auto &c = table.Cursor();
    c.beginBulk();
    for (qint64 i = 0; i < n; ++i) {
        std::string title;
        // With r from 0 to 99, r < 3 prefixes a number and a space (3%), r == 3 prefixes "!" (1%),
        // and the rest start straight with a letter.
        const unsigned r = rng() % 100;
        if (r < 3)
            title = std::to_string(rng() % 1000) + " ";
        else if (r < 4)
            title = "!";
        // A normal draw with mean 8 and spread 6, made positive and cut to a whole number, then
        // capped at 25. A draw of -2.5 becomes 2 ('C') and 31 becomes 25 ('Z'), so letters near
        // 'I' dominate.
        const char first = char('A' + std::min<unsigned>(25, unsigned(std::abs(std::normal_distribution<>(8, 6)(rng)))));
        title += first;
        title += words[rng() % 14];
        // Appending the loop index keeps every title distinct.
        title += std::string(" ") + words[rng() % 14] + " " + std::to_string(i);
        c.append();
        c.setText(0, std::to_string(i + 2));
        // Field 1 is "0" for about one record in three and "2" otherwise; this is what splits the
        // filtered counts from the unfiltered ones.
        c.setText(1, rng() % 3 == 0 ? "0" : "2");
        c.setText(2, title);
        // Field 7 gets a price from -1000 to 198999 with a fraction appended; a draw of 500 with
        // 37 gives "-500.37".
        c.setText(7, std::to_string(int(rng() % 200000) - 1000) + "." + std::to_string(rng() % 100));
        c.post();
    }
    c.endBulk();
}

void RunSize(qint64 n, const QString &dir)
{
    QuietMessages messages;
    UseFreshDatabase(dir);
    auto &s = Settings();
    s.LetterTabs = 0;

    TTable table;
    table.DatabaseName = dir;
    table.TableName = QStringLiteral("data.dbf");
    table.Open();
    // Only the fill is timed; ClassifyFields runs afterwards, outside the timing.
    const double fill = TimeMs([&] { Fill(table, n); });
    ClassifyFields(table);

    std::fprintf(stderr, "%lld records in %s\n", (long long)n, qPrintable(dir));
    auto row = [&](const char *what, double ms) { std::printf("%-52s %9lld %12.3f ms\n", what, (long long)n, ms); };
    row("generate records (bulk posts)", fill);

    TIndex order;
    order.SetSelection({2, 0, 0, 0});
    // ok accumulates with &&. After one failure the later SelectSortTag and CountRecordsPerLetter
    // calls are skipped, yet their rows still print near-zero times.
    bool ok = true;
    row("SelectSortTag, new tag UPPER(SUBSTR(TITLE, 1, 99))", TimeMs([&] { ok = SelectSortTag(order, table, messages); }));
    order.SetSelection({7, 1, 0, 0});
    row("SelectSortTag, new tag on PRICE descending", TimeMs([&] { ok = ok && SelectSortTag(order, table, messages); }));
    order.SetSelection({2, 0, 0, 0});
    // Reselects the first ordering, so this time measures switching to a tag that already exists.
    row("SelectSortTag, existing tag (switch back)", TimeMs([&] { ok = ok && SelectSortTag(order, table, messages); }));

    TLetterCounts counts{};
    // Each letter count runs ten times, and the printed figure is the mean.
    const int repeat = 10;
    const double all = TimeMs([&] {
        for (int i = 0; i < repeat; ++i)
            ok = ok && CountRecordsPerLetter(order, table, FilterAllRecords, counts);
    }) / repeat;
    row("CountRecordsPerLetter, all records (26 counts)", all);
    // Every record should fall under some letter, so the final line checks that this total equals
    // n.
    qint64 total = 0;
    for (qint64 c : counts)
        total += c;

    // With Filtered set, the next SelectSortTag builds a new tag, as its row label says.
    order.Filtered = 1;
    row("SelectSortTag, new filtered tag FILTERMARK+...", TimeMs([&] { ok = ok && SelectSortTag(order, table, messages); }));
    const double filtered = TimeMs([&] {
        for (int i = 0; i < repeat; ++i)
            ok = ok && CountRecordsPerLetter(order, table, FilterNormal, counts);
    }) / repeat;
    row("CountRecordsPerLetter, normal filter (26 counts)", filtered);
    qint64 matching = 0;
    for (qint64 c : counts)
        matching += c;

    int rows = 0;
    // Reads at most 20 records from the M range and counts only those with a non-empty title.
    row("SetLetterRange 'M' and read a page of 20 rows", TimeMs([&] {
        SetLetterRange(order, table, 'M', FilterNormal);
        auto &c = table.Cursor();
        for (bool on = c.first(); on && !c.eof() && rows < 20; on = c.next())
            rows += c.getText(2).empty() ? 0 : 1;
    }));
    std::printf("  (letters hold %lld of %lld records; %lld match the filter; %s)\n", (long long)total, (long long)n,
                (long long)matching, ok && total == n ? "all steps succeeded" : "A STEP FAILED");
    table.Close();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return RunBenchSizes(argc, argv, "sort", RunSize);
}
