// Find on generated record tables of the product's layout, next to SQLite
// doing the same work on the same data in the same run:
//  - the non-stop pass (every record marked by whether TITLE, or the NOTES
//    memo, contains a word), with the window system served as in the
//    program, against UPDATE t SET FILTERMARK = (TITLE LIKE '%word%'), on a
//    plain SQLite table and on one with an index on the marks as ours has;
//  - a step search whose hit lies 50,000 records on (or at the last record
//    of a smaller table), in the view's entry order.
// Prints each time, the ratios to SQLite, the longest wait between two turns
// of the window system, and the processor times (the machine may be shared).
//
//   qb_bench_find [--dir DIR] [SIZE...]     sizes default to 100000
#include "bench_data.h"
#include "bench_sqlite.h"
#include "bench_store.h"
#include "filter_list.h"
#include "find_logic.h"
#include "settings.h"
#include "tables.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <string>
#include <vector>

using namespace qb;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Processor time of the process so far (the machine may be shared: wall
// times then include waits for a processor).
double CpuMs() { return double(std::clock()) * 1000.0 / CLOCKS_PER_SEC; }

const char *const TitleWord = "studio";
const char *const MemoWord = "quartz";
const char *const Needle = "needlework";

void Fill(store::TTable &table, qint64 n, qint64 needleAt)
{
    const auto &layout = bench::recordLayout();
    std::vector<std::string> v;
    engine::Cursor &c = table.Cursor();
    c.beginBulk();
    for (qint64 r = 0; r < n; ++r) {
        bench::makeRecord(uint64_t(r), v);
        if (r == needleAt)
            v[bench::F_TITLE] = std::string("Hidden ") + Needle + " kit";
        c.append();
        for (size_t i = 0; i < layout.size(); ++i) {
            if (v[i].empty())
                continue;
            if (layout[i].type == 'B')
                c.writeBlob(int(i), v[i]);
            else
                c.setText(int(i), v[i], true);
        }
        c.post();
    }
    c.endBulk();
}

struct TPassResult {
    double Ms = 0;
    double Cpu = 0;
    double LongestGapMs = 0;
    qint64 Hits = 0;
};

// One non-stop pass through the find rules, the window system served as the
// window serves it.
TPassResult NonStop(store::TTable &table, QuietMessages &messages, int fieldNo, const char *word)
{
    search::TFindLogic find(table, messages);
    const QVector<search::TFindField> fields = search::FindFieldList(table.Cursor().fields(), {});
    find.SetFieldList(fields);
    find.SetFieldChoice(0);
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].FieldNo == fieldNo)
            find.SetFieldChoice(i + 1);
    TPassResult result;
    Clock::time_point last;
    find.Window.ServeEvents = [&] {
        const auto now = Clock::now();
        result.LongestGapMs = std::max(result.LongestGapMs, Ms(now - last));
        last = now;
        QCoreApplication::processEvents();
    };
    find.SetNonStop(true);
    find.Text = QString::fromLatin1(word);
    const auto start = Clock::now();
    const double cpu0 = CpuMs();
    last = start;
    find.Find();
    const auto end = Clock::now();
    result.Cpu = CpuMs() - cpu0;
    result.LongestGapMs = std::max(result.LongestGapMs, Ms(end - last));
    result.Ms = Ms(end - start);
    result.Hits = find.HitCount;
    return result;
}

struct TStepResult {
    double Ms = 0;
    qint64 Position = -1;
};

TStepResult Step(store::TTable &table, QuietMessages &messages, bool allFields)
{
    // The view as the program has it: the entry-order tag.
    table.Cursor().selectTag("IDX0");
    search::TFindLogic find(table, messages);
    const QVector<search::TFindField> fields = search::FindFieldList(table.Cursor().fields(), {});
    find.SetFieldList(fields);
    find.SetFieldChoice(allFields ? 0 : 1); // 1: TITLE
    find.Window.ServeEvents = [] { QCoreApplication::processEvents(); };
    find.Text = QString::fromLatin1(Needle);
    const auto start = Clock::now();
    find.Find();
    TStepResult r;
    r.Ms = Ms(Clock::now() - start);
    r.Position = find.HitFlag ? find.Position : -1;
    return r;
}

void RunSize(qint64 n, const QString &dir)
{
    QuietMessages messages;
    UseFreshDatabase(dir);
    store::Settings().FilterDateFormat = 0;
    store::TTable table;
    table.DatabaseName = dir;
    table.TableName = QStringLiteral("data.dbf");
    table.BeforePost = store::FilterList().BeforePostHook();
    table.Open();
    const qint64 needleAt = std::min<qint64>(50000, n - 1);
    double fillMs = 0;
    {
        const auto t0 = Clock::now();
        Fill(table, n, needleAt);
        fillMs = Ms(Clock::now() - t0);
    }
    // SQLite twice on the same data: as the issue states the work (no index
    // on the marks), and keeping an index on the marks as our table does
    // (tag IDX1: FILTERMARK + entry number).
    bench::SqliteTarget sqlite((dir + "/find.sqlite").toStdString());
    sqlite.bulkAppend(uint64_t(n));
    bench::SqliteTarget indexed((dir + "/find_indexed.sqlite").toStdString());
    indexed.bulkAppend(uint64_t(n));
    indexed.addMarkIndex();
    std::printf("\n%lld records (generated in %.0f ms) in %s\n", (long long)n, fillMs, qPrintable(dir));
    std::printf("%-36s %9s %9s %7s %9s %7s %9s %8s   %s\n", "operation", "ours ms", "SQLite", "ratio",
                "SQLite+ix", "ratio", "max wait", "hits", "processor time: ours / SQLite / SQLite+ix");

    auto compare = [&](const char *what, int fieldNo, const char *column, const char *word) {
        const TPassResult ours = NonStop(table, messages, fieldNo, word);
        double cpu0 = CpuMs();
        const double plainMs = TimeMs([&] { sqlite.markContaining(column, word); });
        const double plainCpu = CpuMs() - cpu0;
        cpu0 = CpuMs();
        const double indexedMs = TimeMs([&] { indexed.markContaining(column, word); });
        const double indexedCpu = CpuMs() - cpu0;
        const uint64_t sqliteHits = sqlite.countMarked();
        std::printf("%-36s %9.1f %9.1f %6.2fx %9.1f %6.2fx %6.1f ms %8lld   %.0f / %.0f / %.0f ms%s\n", what, ours.Ms,
                    plainMs, ours.Ms / plainMs, indexedMs, ours.Ms / indexedMs, ours.LongestGapMs,
                    (long long)ours.Hits, ours.Cpu, plainCpu, indexedCpu,
                    uint64_t(ours.Hits) == sqliteHits ? "" : "  (SQLite counts differently)");
    };
    compare("non-stop TITLE contains 'studio'", bench::F_TITLE, "TITLE", TitleWord);
    compare("  again (no mark changes)", bench::F_TITLE, "TITLE", TitleWord);
    compare("non-stop NOTES contains 'quartz'", bench::F_NOTES, "NOTES", MemoWord);
    {
        const TPassResult all = NonStop(table, messages, 0, TitleWord);
        std::printf("%-36s %9.1f %9s %7s %9s %7s %6.1f ms %8lld\n", "non-stop ALL FIELDS contain 'studio'", all.Ms,
                    "-", "-", "-", "-", all.LongestGapMs, (long long)all.Hits);
    }
    for (bool allFields : {false, true}) {
        const TStepResult r = Step(table, messages, allFields);
        char what[80];
        std::snprintf(what, sizeof what, "step search, hit at %lld, %s", (long long)needleAt,
                      allFields ? "ALL FIELDS" : "TITLE");
        std::printf("%-36s %9.1f %9s %7s %9s %7s %9s %8s\n", what, r.Ms, "-", "-", "-", "-", "-",
                    r.Position == needleAt ? "found" : "WRONG");
    }
    table.Close();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return RunBenchSizes(argc, argv, "find", RunSize);
}
