// Reports on generated record tables, in the view's order (a tag on the
// title), next to SQLite reading the same rows in the same order:
//
//   preview   the preview window making a columns report (title, producer,
//             price, version date) into its work file while it is open: the
//             time until its first page is on screen, the whole run, and the
//             longest time the window's events waited (offscreen platform);
//   pdf       the same report printed to a PDF file;
//   rows      a rows report with memos to PDF (first size only);
//   engine    the report's record source reading the same four columns in
//             the view's order, without pages;
//   SQLite    SELECT of the same four columns ORDER BY the title index: the
//             time to the first page's rows and to the last row.
//
// Prints one line per measurement with the pages, the pages per second and
// the process's peak resident memory.
//
//   qb_bench_reports [--dir DIR] [SIZE...]     sizes default to 10000 100000
#include "bench_print_util.h"
#include "field_layout.h"
#include "print_document.h"
#include "report_dlg.h"
#include "report_pages.h"
#include "report_source.h"
#include "settings.h"
#include "table.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

using namespace qb::reports;
using bench_print::PeakKb;
using bench_print::Since;

namespace {

using Clock = std::chrono::steady_clock;

std::string Title(int i) { return "Application " + std::to_string((i * 7919) % 1000003); }
std::string Producer(int i) { return "Producer " + std::to_string(i % 500); }
std::string Price(int i) { return std::to_string(i % 1000) + ".25"; }
int Year(int i) { return 2000 + i % 25; }
int Month(int i) { return 1 + i % 12; }
int Day(int i) { return 1 + i % 28; }

// The record table with a tag on the title (the view's order) and the same
// rows in SQLite with an index on the same key.
void Fill(const std::string &path, const std::string &sqlitePath, int count)
{
    qb::engine::createTable(path, qb::store::RecordDescriptors());
    {
        auto c = qb::engine::Cursor::open(path);
        c->beginBulk();
        for (int i = 1; i <= count; ++i) {
            c->append();
            c->setText(0, std::to_string(i));
            c->setText(1, "2");
            c->setText(2, Title(i));
            c->setText(3, Producer(i));
            c->setText(7, Price(i));
            c->setDate(8, qb::engine::julianFromYmd(Year(i), Month(i), Day(i)));
            if (i % 3 == 0)
                c->writeBlob(24, "Notes of record " + std::to_string(i)
                                     + ": installed on the office machines, licence renewed every year, "
                                       "support by mail; see the producer's pages for updates.");
            c->post();
        }
        c->endBulk();
    }
    qb::engine::Cursor::open(path, qb::engine::OpenMode::Exclusive)->addTag({"TITLE", "UPPER(TITLE)", false});
    sqlite3 *db = nullptr;
    if (sqlite3_open(sqlitePath.c_str(), &db) != SQLITE_OK)
        throw std::runtime_error("sqlite open");
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "CREATE TABLE data(entryno INTEGER PRIMARY KEY, title TEXT, producer TEXT, price REAL,"
                     " vdate TEXT, notes TEXT);",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO data VALUES(?,?,?,?,?,?)", -1, &st, nullptr);
    for (int i = 1; i <= count; ++i) {
        const std::string title = Title(i), producer = Producer(i);
        char date[16];
        std::snprintf(date, sizeof date, "%04d%02d%02d", Year(i), Month(i), Day(i));
        sqlite3_bind_int(st, 1, i);
        sqlite3_bind_text(st, 2, title.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, producer.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 4, std::stod(Price(i)));
        sqlite3_bind_text(st, 5, date, -1, SQLITE_TRANSIENT);
        if (i % 3 == 0)
            sqlite3_bind_text(st, 6, "Notes", -1, SQLITE_STATIC);
        else
            sqlite3_bind_null(st, 6);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT; CREATE INDEX title_key ON data(upper(title));", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

TReportContext Context(const std::string &path)
{
    TReportContext context;
    context.TablePath = path;
    context.Tag = "TITLE";
    context.Fields = qb::engine::Cursor::open(path, qb::engine::OpenMode::ReadOnly)->fields();
    for (int i = 0; i < 24; ++i)
        context.Labels << QStringLiteral("Label %1").arg(i + 1);
    return context;
}

void Line(const char *what, int count, int pages, double first, double all, long extra = -1)
{
    std::printf("%-10s %8d records %6d pages  first page %7.3f s  whole %7.2f s %8.1f pages/s", what, count,
                pages, first, all, pages > 0 ? pages / all : 0.0);
    if (extra >= 0)
        std::printf("  longest wait %4ld ms", extra);
    std::printf("  peak %ld MB\n", PeakKb() / 1024);
    std::fflush(stdout);
}

// The preview window running the report: first page on screen, whole run,
// and the longest gap between two turns of the window's event loop.
int Preview(const std::string &path, int count, TReportRec def, const QString &work)
{
    const TReportContext context = Context(path);
    TPageFileWriter writer(work, ReportPageLayout(def));
    TPreviewForm preview(work, [&](const std::function<bool(int)> &pageDone, const std::function<void()> &working) {
        RunReportJob(def, context, [&](const QPicture &page) { writer.Add(page); }, pageDone, QString(), working);
        return true;
    });
    preview.resize(900, 700);
    double first = -1;
    long longest = 0;
    QElapsedTimer turn;
    QTimer beat;
    Clock::time_point start;
    QObject::connect(&beat, &QTimer::timeout, &preview, [&] {
        longest = std::max(longest, long(turn.restart()));
        if (first < 0 && preview.PageCount() > 0)
            first = Since(start);
        if (first >= 0 && !preview.Running())
            preview.accept();
    });
    start = Clock::now();
    turn.start();
    beat.start(0);
    preview.exec();
    const double all = Since(start);
    Line("preview", count, preview.PageCount(), first, all, longest);
    writer.Close();
    return preview.PageCount();
}

void Pdf(const char *what, const std::string &path, int count, TReportRec def, const QString &pdf)
{
    const TReportContext context = Context(path);
    QPdfWriter writer(pdf);
    writer.setResolution(300);
    writer.setPageLayout(ReportPageLayout(def));
    qb::print::TPagePlayer player(writer);
    const Clock::time_point start = Clock::now();
    double first = -1;
    const TReportRunResult r = RunReportJob(
        def, context, [&](const QPicture &page) { player.Add(page); },
        [&](int) {
            if (first < 0)
                first = Since(start);
            return true;
        });
    player.Finish();
    Line(what, count, r.Pages, first, Since(start));
}

// The engine reading the same four columns in the view's order as the
// report reads them (its record source), without laying out pages.
void EngineRead(const std::string &path, int count, const TReportRec &def, int perPage)
{
    const Clock::time_point start = Clock::now();
    TTableSource source(path, "TITLE", 0, def);
    double first = -1;
    int rows = 0;
    size_t bytes = 0;
    while (source.Next()) {
        for (int c = 0; c < 4; ++c)
            bytes += size_t(source.Text(c).size());
        if (++rows == perPage)
            first = Since(start);
    }
    std::printf("%-10s %8d records %6d rows   first page %7.3f s  whole %7.2f s  (%zu characters read)\n",
                "engine", count, rows, first, Since(start), bytes);
    std::fflush(stdout);
}

// SQLite reading the report's four columns in the title order: the first
// page's rows (`perPage`) and all of them.
void Sqlite(const std::string &sqlitePath, int count, int perPage)
{
    sqlite3 *db = nullptr;
    sqlite3_open(sqlitePath.c_str(), &db);
    const Clock::time_point start = Clock::now();
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT title, producer, price, vdate FROM data ORDER BY upper(title)", -1, &st,
                       nullptr);
    double first = -1;
    int rows = 0;
    size_t bytes = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < 4; ++c)
            bytes += size_t(sqlite3_column_bytes(st, c));
        if (++rows == perPage)
            first = Since(start);
    }
    sqlite3_finalize(st);
    const double all = Since(start);
    sqlite3_close(db);
    std::printf("%-10s %8d records %6d rows   first page %7.3f s  whole %7.2f s  (%zu bytes read)\n", "SQLite",
                count, rows, first, all, bytes);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform's notes on window hints are no measurement.
    static const QtMessageHandler standard = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
        if (!text.contains(QLatin1String("propagateSizeHints")))
            standard(type, context, text);
    });
    QApplication app(argc, argv);
    QString dirArg;
    const std::vector<int> sizes = bench_print::ParseSizes(argc, argv, {10000, 100000}, &dirArg);
    QTemporaryDir tmp(dirArg.isEmpty() ? QDir::tempPath() + "/qb_bench_reports_XXXXXX" : dirArg + "/XXXXXX");
    for (size_t k = 0; k < sizes.size(); ++k) {
        const int n = sizes[k];
        const std::string path = tmp.filePath(QStringLiteral("data%1.dbf").arg(n)).toStdString();
        const std::string sqlitePath = tmp.filePath(QStringLiteral("data%1.sqlite").arg(n)).toStdString();
        Fill(path, sqlitePath, n);
        TReportRec columns;
        columns.Title = "Software Inventory";
        columns.Columns = {MakeColumn(0, 200), MakeColumn(1, 150), MakeColumn(5, 100), MakeColumn(6, 100)};
        const int pages = Preview(path, n, columns, tmp.filePath("temp$$$.rpt"));
        Pdf("pdf", path, n, columns, tmp.filePath("columns.pdf"));
        const int perPage = pages > 0 ? (n + pages - 1) / pages : 50;
        EngineRead(path, n, columns, perPage);
        Sqlite(sqlitePath, n, perPage);
        if (k == 0) {
            TReportRec rows = columns;
            rows.Layout = 1;
            rows.Grid = 1;
            rows.Columns.push_back(MakeColumn(22, 300));
            Pdf("rows", path, n, rows, tmp.filePath("rows.pdf"));
        }
    }
    return 0;
}
