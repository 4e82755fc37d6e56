// Reports to PDF on generated record tables: a columns report (title,
// producer, price, version date) of each size, and a rows report with memos
// of the first size. Pages stream to the PDF writer as they are made, so the
// peak memory stays flat with the record count. Prints the time, the pages,
// the pages per second and the process's peak resident memory after each.
//
//   qb_bench_reports [--dir DIR] [SIZE...]     sizes default to 10000 100000
#include "field_layout.h"
#include "print_document.h"
#include "report_source.h"
#include "settings.h"
#include "table.h"

#include <QGuiApplication>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

using namespace qb::reports;

namespace {

long PeakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void Fill(const std::string &path, int count)
{
    qb::engine::createTable(path, qb::store::RecordDescriptors());
    auto c = qb::engine::Cursor::open(path);
    c->beginBulk();
    for (int i = 1; i <= count; ++i) {
        c->append();
        c->setText(0, std::to_string(i));
        c->setText(1, "2");
        c->setText(2, "Application " + std::to_string(i));
        c->setText(3, "Producer " + std::to_string(i % 500));
        c->setText(7, std::to_string(i % 1000) + ".25");
        c->setDate(8, qb::engine::julianFromYmd(2000 + i % 25, 1 + i % 12, 1 + i % 28));
        if (i % 3 == 0)
            c->writeBlob(24, "Notes of record " + std::to_string(i)
                                 + ": installed on the office machines, licence renewed every year, "
                                   "support by mail; see the producer's pages for updates.");
        c->post();
    }
    c->endBulk();
}

void Run(const char *what, const std::string &path, int count, TReportRec def, const QString &pdf)
{
    TReportContext context;
    context.TablePath = path;
    context.Fields = qb::engine::Cursor::open(path, qb::engine::OpenMode::ReadOnly)->fields();
    for (int i = 0; i < 24; ++i)
        context.Labels << QStringLiteral("Label %1").arg(i + 1);
    QPdfWriter writer(pdf);
    writer.setResolution(300);
    writer.setPageLayout(ReportPageLayout(def));
    qb::print::TPagePlayer player(writer);
    const auto start = std::chrono::steady_clock::now();
    const TReportRunResult r = RunReportJob(
        def, context, [&](const QPicture &page) { player.Add(page); }, [](int) { return true; });
    player.Finish();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-22s %8d records %7d pages %8.2f s %8.1f pages/s  peak %ld MB\n", what, count, r.Pages, s,
                r.Pages / s, PeakKb() / 1024);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QString dirArg;
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--dir" && i + 1 < argc)
            dirArg = argv[++i];
        else
            sizes.push_back(std::stoi(a));
    }
    if (sizes.empty())
        sizes = {10000, 100000};
    QTemporaryDir tmp(dirArg.isEmpty() ? QDir::tempPath() + "/qb_bench_reports_XXXXXX" : dirArg + "/XXXXXX");
    for (size_t k = 0; k < sizes.size(); ++k) {
        const int n = sizes[k];
        const std::string path = tmp.filePath(QStringLiteral("data%1.dbf").arg(n)).toStdString();
        Fill(path, n);
        TReportRec columns;
        columns.Title = "Software Inventory";
        columns.Columns = {MakeColumn(0, 200), MakeColumn(1, 150), MakeColumn(5, 100), MakeColumn(6, 100)};
        Run("columns", path, n, columns, tmp.filePath("columns.pdf"));
        if (k == 0) {
            TReportRec rows = columns;
            rows.Layout = 1;
            rows.Grid = 1;
            rows.Columns.push_back(MakeColumn(22, 300));
            Run("rows with memos", path, n, rows, tmp.filePath("rows.pdf"));
        }
    }
    return 0;
}
