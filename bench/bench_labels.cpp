// Labels to PDF on generated record tables: the 30-up Letter address stock
// (3 lines a label: name; producer and version; price), sheets streamed to
// the PDF writer as they are made. Prints the time, the sheets, the labels
// per second and the process's peak resident memory, then the time our
// engine and SQLite take to read the same rows in the same order (the
// reading part of the job without any drawing).
//
//   qb_bench_labels [--dir DIR] [SIZE...]     sizes default to 10000
#include "bench_print_util.h"
#include "field_layout.h"
#include "label_gen.h"
#include "print_document.h"
#include "report_source.h"
#include "settings.h"
#include "table.h"

#include <QGuiApplication>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

using namespace qb::reports;
using bench_print::PeakKb;
using bench_print::Since;

namespace {

// Each of these four derives its text from the record number alone, so Fill and FillSqlite write
// identical values for every row. For example, i = 1234 gives "Application 1234", "Producer 234",
// version 1 + 1234 % 9 = 2 and 1234 % 10 = 4, so "2.4", and price 1234 % 1000 = 234, so "234.25".
std::string Title(int i) { return "Application " + std::to_string(i); }
std::string Producer(int i) { return "Producer " + std::to_string(i % 500); }
std::string Version(int i) { return std::to_string(1 + i % 9) + "." + std::to_string(i % 10); }
std::string Price(int i) { return std::to_string(i % 1000) + ".25"; }

// Records are numbered from 1 to count, with field 0 holding that number and field 1 always "2".
// Only fields 0, 1, 2, 3, 5 and 7 get text; all other fields keep whatever append leaves in them.
void Fill(const std::string &path, int count)
{
    qb::engine::createTable(path, qb::store::RecordDescriptors());
    auto c = qb::engine::Cursor::open(path);
    c->beginBulk();
    for (int i = 1; i <= count; ++i) {
        c->append();
        c->setText(0, std::to_string(i));
        c->setText(1, "2");
        c->setText(2, Title(i));
        c->setText(3, Producer(i));
        c->setText(5, Version(i));
        c->setText(7, Price(i));
        c->post();
    }
    c->endBulk();
}

// OK, DONE and ROW all count as success, so one check serves open, exec, prepare and step results
// alike. Any other code throws with the connection's current error message.
void Check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// All inserts run inside one BEGIN/COMMIT pair, so they are committed together rather than one by
// one. SQLITE_TRANSIENT makes SQLite copy each string, because t, p and v are destroyed at the end
// of each iteration. The price goes in as a REAL: "234.25" becomes 234.25.
void FillSqlite(sqlite3 *db, int count)
{
    Check(sqlite3_exec(db, "CREATE TABLE data(entryno INTEGER PRIMARY KEY, title TEXT, producer TEXT, "
                           "version TEXT, price REAL)", nullptr, nullptr, nullptr), db);
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt *st = nullptr;
    Check(sqlite3_prepare_v2(db, "INSERT INTO data VALUES(?,?,?,?,?)", -1, &st, nullptr), db);
    for (int i = 1; i <= count; ++i) {
        const std::string t = Title(i), p = Producer(i), v = Version(i);
        sqlite3_bind_int(st, 1, i);
        sqlite3_bind_text(st, 2, t.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, p.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, v.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 5, std::stod(Price(i)));
        Check(sqlite3_step(st), db);
        // The statement must be reset before the next iteration can bind new values and step it
        // again.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
}

// The label body: name; producer and version on one line; price.
TLabelRec AddressLabels()
{
    // 3 across by 10 down gives 30 labels a sheet. PitchX 2.75 against a width of 2.625 leaves
    // 0.125 between columns, while PitchY equals LabelHeight, so rows touch.
    TLabelRec def;
    def.LabelType = kLabelNorthAmerica;
    def.StockName = "AV 30_160";
    def.LabelWidth = "2.625";
    def.LabelHeight = "1";
    def.PitchX = "2.75";
    def.PitchY = "1";
    def.PageLeft = "0.1875";
    def.PageTop = "0.5";
    def.Across = "3";
    def.Down = "10";
    def.BodyLeft = "0.15";
    def.BodyTop = "0.15";
    def.HeaderText = {"Software inventory"};
    def.HeaderTop = "0.02";
    def.Body = {100, 201, 203, 305};
    return def;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QString dirArg;
    const std::vector<int> sizes = bench_print::ParseSizes(argc, argv, {10000}, &dirArg);
    // The XXXXXX template makes a new directory for each run. It is removed, with every data, PDF
    // and SQLite file made in it, when tmp goes out of scope at the end of main.
    QTemporaryDir tmp(dirArg.isEmpty() ? QDir::tempPath() + "/qb_bench_labels_XXXXXX" : dirArg + "/XXXXXX");
    for (const int n : sizes) {
        const std::string path = tmp.filePath(QStringLiteral("data%1.dbf").arg(n)).toStdString();
        Fill(path, n);
        TReportContext context;
        context.TablePath = path;
        // The fields come from a temporary read-only cursor on the table that was just filled.
        context.Fields = qb::engine::Cursor::open(path, qb::engine::OpenMode::ReadOnly)->fields();
        const TLabelRec def = AddressLabels();

        // Labels to PDF.
        {
            // The writer lives only in this block, so the PDF is finished before the reading
            // timings start.
            QPdfWriter writer(tmp.filePath(QStringLiteral("labels%1.pdf").arg(n)));
            writer.setResolution(300);
            writer.setPageLayout(LabelPageLayout(def));
            qb::print::TPagePlayer player(writer);
            const auto start = std::chrono::steady_clock::now();
            // Each finished sheet is handed to the player as soon as it is made, instead of all
            // sheets being collected first. The second callback answers true for every call.
            const TLabelJobResult r = RunLabelJob(
                def, context, [&](const QPicture &page) { player.Add(page); }, [](int) { return true; });
            player.Finish();
            // For example, 10,000 records in 2.0 s print as 5000 labels/s. The peak memory is
            // converted from kilobytes to MB by dividing by 1024.
            const double s = Since(start);
            std::printf("%-26s %8d records %6d sheets %8.2f s %9.0f labels/s  peak %ld MB\n", "labels to PDF", n,
                        r.Sheets, s, r.Records / s, PeakKb() / 1024);
            // The flush puts this line on screen before the two reading passes begin.
            std::fflush(stdout);
        }
        // The same rows read by our engine (the record source of the run)...
        {
            TReportRec columns;
            // Only e % 100 of each body entry is kept, so 305 becomes 5. The four entries give
            // four columns, which matches the bound of 4 in the loop below.
            for (const qint32 e : def.Body)
                columns.Columns.push_back(MakeColumn(e % 100, 0));
            const auto start = std::chrono::steady_clock::now();
            TTableSource source(path, "", 0, columns);
            qint64 chars = 0;
            int rows = 0;
            while (source.Next()) {
                for (int c = 0; c < 4; ++c)
                    chars += source.Text(c).size();
                ++rows;
            }
            std::printf("%-26s %8d records %8.3f s  (%lld characters)\n", "read rows: engine", rows, Since(start),
                        static_cast<long long>(chars));
        }
        // ...and by SQLite.
        {
            sqlite3 *db = nullptr;
            const std::string file = tmp.filePath(QStringLiteral("data%1.sqlite").arg(n)).toStdString();
            Check(sqlite3_open(file.c_str(), &db), db);
            // Building the SQLite table happens before start is taken, so only the query and the
            // reads are timed.
            FillSqlite(db, n);
            const auto start = std::chrono::steady_clock::now();
            sqlite3_stmt *st = nullptr;
            Check(sqlite3_prepare_v2(db, "SELECT title, producer, version, price FROM data ORDER BY entryno", -1,
                                     &st, nullptr), db);
            qint64 chars = 0;
            int rows = 0;
            while (sqlite3_step(st) == SQLITE_ROW) {
                for (int c = 0; c < 4; ++c)
                    chars += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c))).size();
                ++rows;
            }
            sqlite3_finalize(st);
            sqlite3_close(db);
            std::printf("%-26s %8d records %8.3f s  (%lld characters)\n", "read rows: SQLite", rows, Since(start),
                        static_cast<long long>(chars));
        }
    }
    return 0;
}
