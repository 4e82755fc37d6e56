// The list page's interactive steps on generated record tables of the
// product's layout, through the real table objects and page rules: reading
// one page of rows, counting the 26 letters, the last page of a letter,
// going to a position near the end of the view (the record page follows),
// the main window's view rebuilds after a display setting or a database
// change, and following another program's changes: the idle check that
// finds nothing, and the refresh after one append or title edit made by a
// second process (this program started again with --other).
//
//   qb_bench_list_page [--dir DIR] [SIZE...]     sizes default to 100000
#include "bench_store.h"
#include "field_layout.h"
#include "filter_list.h"
#include "list_page_logic.h"
#include "record_page_logic.h"
#include "settings.h"
#include "sort_order.h"
#include "sort_order_hooks.h"
#include "tables.h"

#include <QCoreApplication>
#include <QProcess>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace qb::store;
using qb::app::TListPageLogic;
using qb::app::TRecordPageLogic;
using qb::app::TRecordValues;

namespace {

// Median of `repeat` runs, in milliseconds.
double MedianMs(int repeat, const std::function<void()> &f)
{
    std::vector<double> times;
    for (int i = 0; i < repeat; ++i)
        times.push_back(TimeMs(f));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Records with every column kind the list shows: titles spread unevenly over
// the letters, producers, prices and dates.
void Fill(const QString &dir, qint64 n)
{
    static const char *const words[] = {"Office", "Paint", "Studio", "Editor", "Suite", "Player", "Manager",
                                        "Tools", "Pro", "Lite", "Deluxe", "Viewer", "Compiler", "Backup"};
    auto c = qb::engine::Cursor::open((dir + "/data.dbf").toStdString());
    std::mt19937 rng(4711);
    c->beginBulk();
    for (qint64 i = 0; i < n; ++i) {
        std::string title;
        if (rng() % 100 < 3)
            title = std::to_string(rng() % 1000) + " ";
        title += char('A' + std::min<unsigned>(25, unsigned(std::abs(std::normal_distribution<>(8, 6)(rng)))));
        title += words[rng() % 14];
        title += std::string(" ") + words[rng() % 14] + " " + std::to_string(i);
        c->append();
        c->setText(0, std::to_string(i + 2));
        c->setText(1, rng() % 3 == 0 ? "0" : "2");
        c->setText(2, title);
        c->setText(3, std::string("Producer ") + words[rng() % 14]);
        c->setText(7, std::to_string(rng() % 200000) + "." + std::to_string(rng() % 100));
        c->setText(8, std::to_string(1990 + rng() % 35) + "0" + std::to_string(1 + rng() % 9) + "1" +
                          std::to_string(rng() % 10));
        c->post();
    }
    c->endBulk();
    c->close();
}

// The other program's one change: "append" adds a record whose title falls
// in letter 'M', "retitle" gives record `recno` a title in letter 'B'.
int OtherProgram(const std::string &what, const std::string &table, const std::string &recno)
{
    static int serial = 0;
    auto c = qb::engine::Cursor::open(table);
    if (what == "append") {
        c->append();
        c->setText(0, "999999999");
        c->setText(1, "2");
        c->setText(2, "Merged by another user " + recno);
    } else {
        if (!c->goToBookmark(qb::engine::Cursor::Bookmark(std::stoul(recno))))
            return 1;
        c->edit();
        c->setText(2, "Bretitled by another user " + std::to_string(++serial));
    }
    c->post();
    return 0;
}

// Runs the other program's change and waits for its end.
void ChangeElsewhere(const QString &table, const char *what, qint64 arg)
{
    const int rc = QProcess::execute(QCoreApplication::applicationFilePath(),
                                     {"--other", what, table, QString::number(arg)});
    if (rc != 0)
        std::fprintf(stderr, "the other program failed (%d)\n", rc);
}

void RunSize(qint64 n, const QString &dir)
{
    QuietMessages messages;
    UseFreshDatabase(dir);
    auto &s = Settings();
    s.LetterTabs = 0;
    DateFormats() = QStringList{"0", "1", "2"};
    const double fill = TimeMs([&] { Fill(dir, n); });

    SortOrder().Reset();
    FilterList().FilterState = FilterAllRecords;
    SetSortMessagesQuiet(true);
    TRecordViewHooks hooks(&messages);
    auto tables = CreateTableObjects(messages, &hooks);
    if (!OpenAllTables(*tables)) {
        std::fprintf(stderr, "the tables did not open\n");
        return;
    }
    TRecordValues controls;
    TRecordPageLogic record(*tables, messages, controls);
    TListPageLogic list(*tables, messages, record);
    record.Notify.RefreshList = [&] { list.RefreshList(); };
    record.Notify.LetterMoved = [&](char o, char nl) { list.LetterMoved(o, nl); };
    // Title, producer, price, version date: the four kinds of column text.
    list.SetColumns({0, 1, 5, 6});
    list.SetRowCount(30);

    std::fprintf(stderr, "%lld records in %s\n", (long long)n, qPrintable(dir));
    auto row = [&](const char *what, double ms) { std::printf("%-56s %9lld %10.3f ms\n", what, (long long)n, ms); };
    row("generate records (bulk posts)", fill);

    // Title order, the tag made once (the record page's cursor closed around it).
    SortOrder().SetSelection({2, 0, 0, 0});
    row("SelectSortTag, new tag on the title", TimeMs([&] { SelectSortTag(SortOrder(), tables->RecordTable, messages); }));
    record.OpenTable();

    const int repeat = 21;
    row("RecountLetters (26 range counts, letter 'A', its page)", MedianMs(repeat, [&] { list.RecountLetters(); }));
    qint64 total = 0;
    char biggest = 'A';
    for (int i = 0; i < 26; ++i) {
        total += list.LetterCounts[size_t(i)];
        if (list.LetterCounts[size_t(i)] > list.LetterCounts[size_t(biggest - 'A')])
            biggest = char('A' + i);
    }
    list.SelectLetter(biggest);
    row("RefreshList: one page of 30 rows, 4 columns", MedianMs(repeat, [&] { list.RefreshList(); }));
    row("SelectLetter (range, page read)", MedianMs(repeat, [&] { list.SelectLetter(biggest); }));
    row("LastPage of the largest letter", MedianMs(repeat, [&] {
        list.FirstPage();
        list.LastPage();
    }));
    const qint64 letterCount = list.ViewCount();
    row("record page ShowRecord(n) near the letter's end", MedianMs(repeat, [&] { record.ShowRecord(letterCount - 3); }));
    std::fprintf(stderr, "shown: position %lld, entry %lld, row %d, first row %lld\n", (long long)record.RecordPosition,
                 (long long)record.CurrentEntryNo, list.SelectedRow, (long long)list.FirstRow);
    row("Synchronise (find the record's page)", MedianMs(repeat, [&] { list.Synchronise(); }));

    // Another program on the same table. The idle check runs every second
    // while the window waits for the user; the refresh follows a change.
    const QString table = dir + "/data.dbf";
    const int appends = 11;
    list.FollowOtherUsers();
    row("idle check, nothing changed (FollowOtherUsers)", MedianMs(1001, [&] { list.FollowOtherUsers(); }));
    {
        std::vector<double> appendTimes, editTimes;
        int followed = 0;
        std::mt19937 pick(99);
        for (int i = 0; i < appends; ++i) {
            ChangeElsewhere(table, "append", i);
            appendTimes.push_back(TimeMs([&] { followed += list.FollowOtherUsers(); }));
            ChangeElsewhere(table, "retitle", 1 + qint64(pick() % quint32(n)));
            editTimes.push_back(TimeMs([&] { followed += list.FollowOtherUsers(); }));
        }
        std::sort(appendTimes.begin(), appendTimes.end());
        std::sort(editTimes.begin(), editTimes.end());
        row("another program appended 1: view followed", appendTimes[appendTimes.size() / 2]);
        row("another program retitled 1: view followed", editTimes[editTimes.size() / 2]);
        std::printf("  (%d of %d changes seen; letter %c holds %lld)\n", followed, 2 * appends, list.CurrentLetter,
                    (long long)list.ViewCount());
    }

    // Without letter tabs: the whole view, position n near its end.
    s.LetterTabs = 1;
    list.ViewChanged();
    const qint64 all = list.ViewCount();
    row("GoToPosition(n - 5) in the whole view", MedianMs(repeat, [&] { GoToPosition(tables->RecordTable, all - 5); }));
    row("ShowRecord(n - 5) in the whole view (page follows)", MedianMs(repeat, [&] { record.ShowRecord(all - 5); }));
    list.FirstRow = all - 30;
    row("RefreshList of the last page of the whole view", MedianMs(repeat, [&] { list.RefreshList(); }));
    std::printf("  (letters hold %lld of %lld records, letter %c holds %lld; whole view %lld with %d appended "
                "elsewhere; %s)\n", (long long)total,
                (long long)n, biggest, (long long)letterCount, (long long)all, appends,
                total == n && all == n + appends ? "counts agree" : "COUNTS DISAGREE");

    // The main window's reactions that rebuild the view: letter tabs switched
    // on (recount, letter 'A', first record shown) and the database opened
    // again after loading or maintenance (every table closed and reopened,
    // the order's tag selected, the view shown from its start).
    s.LetterTabs = 0;
    row("letter tabs switched on: view rebuilt, record 0 shown", MedianMs(repeat, [&] {
        list.ViewChanged();
        record.ShowRecord(0);
    }));
    row("database opened again: close all, open all, view, record 0", MedianMs(5, [&] {
        record.CloseTable();
        CloseAllTables(*tables);
        OpenAllTables(*tables);
        record.OpenTable();
        list.ViewChanged();
        record.ShowRecord(0);
    }));
    record.CloseTable();
    CloseAllTables(*tables);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && std::string(argv[1]) == "--other")
        return OtherProgram(argv[2], argv[3], argv[4]);
    QCoreApplication app(argc, argv);
    return RunBenchSizes(argc, argv, "list", RunSize);
}
