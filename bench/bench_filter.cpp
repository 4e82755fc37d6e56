// Applying a filter through the record store on generated record tables: every
// record's mark recomputed with the progress window up (offscreen), the
// window system served every few milliseconds. Prints the time of each apply
// and the longest wait between two turns of the window system.
//
//   qb_bench_filter [--dir DIR] [SIZE...]     sizes default to 100000
#include "bench_store.h"
#include "filter_list.h"
#include "filter_progress.h"
#include "settings.h"
#include "sort_order.h"
#include "tables.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>

using namespace qb::store;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The progress window, timing the gaps between the window system's turns.
class TimedProgress : public TPercentProgress {
public:
    using TPercentProgress::TPercentProgress;
    // Resets the baseline at each start and takes the current turn count, so the first gap is
    // measured from the start.
    void Start(const QString &caption, qint64 total) override
    {
        TPercentProgress::Start(caption, total);
        last_ = Clock::now();
        turns_ = Turns();
        maxGap_ = 0;
    }
    // A gap is recorded only when the turn count changed since the last step. It is timed at the
    // step that notices the change, so `maxGap_` is the longest span between such steps.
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

// A fixed generator seed makes every run fill the same titles, prices and dates. Every record
// starts with mark "2" and entry number i+2.
void Fill(TTable &table, qint64 n)
{
    static const char *const words[] = {"Office", "Paint", "Studio", "Editor", "Suite", "Player", "Manager",
                                        "Tools", "Pro", "Lite", "Deluxe", "Viewer", "Compiler", "Backup"};
    std::mt19937 rng(4711);
    auto &c = table.Cursor();
    c.beginBulk();
    for (qint64 i = 0; i < n; ++i) {
        // A random capital letter is joined directly to a word, for example "AOffice", followed by
        // a space, a word, a space and the index.
        std::string title(1, char('A' + rng() % 26));
        title += words[rng() % 14];
        title += std::string(" ") + words[rng() % 14] + " " + std::to_string(i);
        c.append();
        c.setText(0, std::to_string(i + 2));
        c.setText(1, "2");
        c.setText(2, title);
        c.setText(7, std::to_string(rng() % 200000) + "." + std::to_string(rng() % 100));
        // Years 1990..2024 and months 1..9, each on the 15th, for example year 2003 and month 4
        // give "20030415".
        c.setText(8, std::to_string(1990 + rng() % 35) + "0" + std::to_string(1 + rng() % 9) + "15");
        c.post();
    }
    c.endBulk();
}

void RunSize(qint64 n, const QString &dir)
{
    QuietMessages messages;
    UseFreshDatabase(dir);
    auto &s = Settings();
    s.FilterDateFormat = 0;

    TFilterList list;
    TTable table;
    table.DatabaseName = dir;
    table.TableName = QStringLiteral("data.dbf");
    // The hook is set before `Open` and `Fill`, so every post in `Fill` already goes through the
    // filter list.
    table.BeforePost = list.BeforePostHook();
    table.Open();
    const auto t0 = Clock::now();
    Fill(table, n);
    const double fill = Ms(Clock::now() - t0);
    ClassifyFields(table);

    // A filtered title order, so every changed mark moves keys in two tags
    // (this one and the entry-order filtered tag of the template).
    TIndex order;
    order.SetSelection({2, 0, 0, 0});
    order.Filtered = 1;
    bool ok = SelectSortTag(order, table, messages);

    std::fprintf(stderr, "%lld records in %s\n", (long long)n, qPrintable(dir));
    auto row = [&](const char *what, double ms, const TimedProgress &p) {
        std::printf("%-58s %9lld %10.1f ms   longest wait for events %5.1f ms, %d turns\n", what, (long long)n, ms,
                    p.MaxGapMs(), p.Turns());
    };
    std::printf("%-58s %9lld %10.1f ms\n", "generate records (bulk posts)", (long long)n, fill);

    // Each apply gets a fresh owner widget and progress window. `ApplyFilter` is called before `&&
    // ok`, so it runs even after an earlier failure, while `ok` stays false once any step fails.
    auto apply = [&](const char *what) {
        QWidget owner;
        TimedProgress progress(&owner);
        const auto start = Clock::now();
        ok = list.ApplyFilter(table, &progress, messages) && ok;
        const double ms = Ms(Clock::now() - start);
        row(what, ms, progress);
    };
    // Counts records whose mark is "2" by walking the cursor from first to last.
    auto countMatching = [&] {
        qint64 matching = 0;
        auto &c = table.Cursor();
        for (bool on = c.first(); on; on = c.next())
            matching += c.getText(1) == "2";
        return matching;
    };

    list.AddCondition(7);
    list.SetCondition(*list.Condition(0), "100,000", "", FilterTypeFloat, OpGreater);
    // Prices are spread over 0..199999 and all marks start at "2", so about half the marks flip to
    // the other value.
    apply("ApplyFilter PRICE > 100,000 (about half the marks change)");
    const qint64 half = countMatching();
    // Same condition again, so no mark changes and no keys move; this row shows the cost of the
    // pass alone.
    apply("ApplyFilter again (no mark changes)");
    list.AddCondition(2);
    list.SetCondition(*list.Condition(1), "d", "m", FilterTypeText, OpBetween);
    list.AddCondition(8);
    list.SetCondition(*list.Condition(2), "01/01/2000", "", FilterTypeDate, OpGreaterOrEqual);
    // All three conditions now apply together, narrowing the title and date ranges on top of the
    // price.
    apply("ApplyFilter + TITLE Between D and M + VDATE >= 2000");
    const qint64 narrow = countMatching();
    std::printf("  (%lld then %lld of %lld records match; %s)\n", (long long)half, (long long)narrow, (long long)n,
                ok ? "all steps succeeded" : "A STEP FAILED");
    table.Close();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunBenchSizes(argc, argv, "filter", RunSize);
}
