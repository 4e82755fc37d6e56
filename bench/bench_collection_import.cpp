// Importing another program's collection: a generated GCstar software
// collection (XML parsing included) and the same items as a spreadsheet CSV,
// each into an empty database with the proposed field mapping, next to
// SQLite's .import of that CSV into a table of the same columns, in the
// same run. The imports run with the progress window up (offscreen); the
// longest wait between two turns of the window system is printed.
//
//   qb_bench_collection_import [--dir DIR] [SIZE...]     sizes default to 10000 100000
#include "bench_exchange_util.h"
#include "bench_store.h"
#include "collection_import.h"
#include "exchange_dialogs.h"
#include "field_mapping.h"
#include "sort_order_hooks.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <chrono>
#include <cstdio>
#include <stdexcept>

using namespace qb;
using namespace bench_exchange;

namespace {

// The CSV header, every `Item` row and the SQLite table all use this order. The first nine become
// attributes of each GCstar `<item>`, and the last two, genre and description, become nested
// elements.
const char *const kColumns[] = {"name", "editor", "developer", "platform", "version", "serial", "price",
                                "released", "url", "genre", "description"};

// The values of item i, in kColumns order.
QStringList Item(qint64 i)
{
    // The makers include non-ASCII names and an ampersand, and the title an en dash and an accent,
    // so both the UTF-8 paths and XML escaping are exercised. Indexes use i%5 and i%6, matching
    // the array sizes.
    static const char *const platforms[] = {"CD-ROM", "DVD-ROM", "Download", "Floppy", "USB stick"};
    static const char *const genres[] = {"Graphics", "Office", "Games", "Development", "Utilities", "Music"};
    static const char *const makers[] = {"Ölmüller Soft", "Acme Corp", "Nordic Bits", "日本ソフト", "Software & Co"};
    // Days stop at 28 so that every month is valid. For example, i=30 gives day 3, month 7 and
    // year 1990, written as "03/07/1990".
    const int day = int(i % 28) + 1, month = int(i % 12) + 1, year = 1990 + int(i % 30);
    // Price is i%500 plus zero-padded i%100, so i=1234 gives "234.34" and i=5 gives "5.05". The
    // serial for i=3 is "SN-23757-3".
    return {QStringLiteral("Title %1 – édition %2").arg(i).arg(i % 7),
            QString::fromUtf8(makers[i % 5]),
            QString::fromUtf8(makers[(i + 2) % 5]),
            QString::fromLatin1(platforms[i % 5]),
            QStringLiteral("%1.%2").arg(i % 10).arg(i % 100),
            QStringLiteral("SN-%1-%2").arg(i * 7919 % 100000).arg(i % 997),
            QStringLiteral("%1.%2").arg(i % 500).arg(i % 100, 2, 10, QLatin1Char('0')),
            QStringLiteral("%1/%2/%3").arg(day, 2, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0')).arg(year),
            QStringLiteral("https://example.org/p/%1").arg(i),
            QString::fromLatin1(genres[i % 6]),
            QStringLiteral("Item %1 does useful things.\nA second line of notes for item %1.").arg(i)};
}

// The ampersand is replaced first so the entities added after it are not escaped again. Double
// quotes must go because the attribute values are written in double quotes.
QString XmlEscaped(QString s)
{
    s.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    s.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    s.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return s;
}

// Every field is quoted, and inner quotes are doubled, so commas and the description's newline
// stay inside one field. For example, a"b becomes "a""b".
QString CsvQuoted(QString s)
{
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// Writes both sources from the same items in one pass and throws unless both files open. `x`
// buffers the XML and `t` the CSV; each is written out once it passes 1<<20 characters, so memory
// stays bounded for any n.
void WriteSources(qint64 n, const QString &gcs, const QString &csv)
{
    QFile g(gcs), c(csv);
    if (!g.open(QIODevice::WriteOnly) || !c.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the generated collection");
    // The item count and `maxId` are both n, since ids run from 1 to n below.
    QString x = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<collection type=\"GCsoftware\" items=\"%1\" "
                               "version=\"1.7.3\">\n <information>\n  <maxId>%1</maxId>\n </information>\n")
                    .arg(n);
    QString t;
    for (const char *col : kColumns)
        t += (t.isEmpty() ? QString() : QStringLiteral(",")) + QLatin1String(col);
    t += QLatin1Char('\n');
    for (qint64 i = 0; i < n; ++i) {
        const QStringList v = Item(i);
        // Ids start at 1, so the last one equals `maxId`.
        x += QStringLiteral(" <item\n  id=\"%1\"\n").arg(i + 1);
        // Only the first nine columns are written as attributes; genre and description follow as
        // elements.
        for (int k = 0; k < 9; ++k)
            x += QStringLiteral("  %1=\"%2\"\n").arg(QLatin1String(kColumns[k]), XmlEscaped(v[k]));
        x += QStringLiteral(" >\n  <genre>\n   <line>\n    <col>%1</col>\n   </line>\n  </genre>\n"
                            "  <description>%2</description>\n </item>\n")
                 .arg(XmlEscaped(v[9]), XmlEscaped(v[10]));
        QStringList quoted;
        for (const QString &s : v)
            quoted << CsvQuoted(s);
        t += quoted.join(QLatin1Char(',')) + QLatin1Char('\n');
        if (x.size() > (1 << 20)) {
            g.write(x.toUtf8());
            x.clear();
        }
        if (t.size() > (1 << 20)) {
            c.write(t.toUtf8());
            t.clear();
        }
    }
    // Whatever is left in both buffers is written after the loop. With n of 0, the files hold only
    // the XML wrapper and the CSV header.
    x += QStringLiteral("</collection>\n");
    g.write(x.toUtf8());
    c.write(t.toUtf8());
}

// Returns an opened table set for a new database in `dir`, creating the directory first. It throws
// if the tables cannot be opened.
std::unique_ptr<store::TTableSet> OpenFresh(const QString &dir, store::TMessages &messages, store::TViewHooks *hooks)
{
    QDir().mkpath(dir);
    UseFreshDatabase(dir);
    auto tables = store::CreateTableObjects(messages, hooks);
    if (!store::OpenAllTables(*tables))
        throw std::runtime_error("cannot open the database in " + dir.toStdString());
    return tables;
}

// Creates table t with every column as TEXT in an untimed sqlite3 run. Only the `.import` run is
// timed, by `RunProcess`, which throws on a nonzero exit.
double SqliteImport(const QString &csv, const QString &db)
{
    QString create = QStringLiteral("CREATE TABLE t(");
    for (size_t k = 0; k < std::size(kColumns); ++k)
        create += (k ? QStringLiteral(",") : QString()) + QLatin1String(kColumns[k]) + QStringLiteral(" TEXT");
    create += QLatin1Char(')');
    QProcess make;
    make.start(QStringLiteral("/usr/bin/sqlite3"), {db, create});
    // A timeout of -1 waits with no limit, so the table exists before the import starts.
    make.waitForFinished(-1);
    // --skip 1: the header row is not data (the table exists already).
    return RunProcess(QStringLiteral("/usr/bin/sqlite3"),
                      {db, QStringLiteral(".import --csv --skip 1 ") + csv + QStringLiteral(" t")});
}

void RunSize(qint64 n, const QString &dir)
{
    QuietMessages messages;
    store::TRecordViewHooks hooks(&messages);
    store::TLocaleFormats formats;
    // Matches the day/month/year order that `Item` writes its dates in.
    formats.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    const QString gcs = dir + "/collection.gcs", csv = dir + "/collection.csv";
    WriteSources(n, gcs, csv);

    // Measured once, this time is the denominator for both import rows.
    const double theirs = SqliteImport(csv, dir + "/csv.sqlite");
    std::printf("%-36s %8s %13s %13s %6s\n", "work", "items", "Quillbook", "SQLite", "ratio");
    // Each call opens its own fresh database. The probe time covers reading the file's fields and
    // proposing the mapping, which is the work done before the mapping window; the import itself
    // is timed separately with the progress window up.
    auto run = [&](const char *what, const QString &path, const QString &db) {
        auto tables = OpenFresh(db, messages, &hooks);
        // `kind` starts as None and goes to `ProbeCollection` with `fields`; the outcome then
        // feeds `ProposeMapping` and `ImportCollection`.
        exchange::TSourceKind kind = exchange::TSourceKind::None;
        QVector<exchange::TSourceField> fields;
        QString error;
        exchange::TFieldMapping mapping;
        const double probe = TimeMs([&] {
            if (!exchange::ProbeCollection(path, kind, fields, &error))
                throw std::runtime_error(error.toStdString());
            mapping = exchange::ProposeMapping(kind, fields,
                                               exchange::TargetFields(tables->RecordTable.Cursor().fields(), {}));
        });
        // A new progress object per run, so `maxGap_` covers only this import.
        TimedProgress progress;
        exchange::TCollectionResult r;
        const double ours = TimeMs([&] {
            r = exchange::ImportCollection(tables->RecordTable, path, kind, mapping, formats, &progress, messages);
        });
        std::printf("%-36s %8lld %10.1f ms %10.1f ms  %5.2fx   longest wait for events %5.1f ms  (mapping window's read %.1f ms)\n",
                    what, (long long)n, ours, theirs, ours / theirs, progress.maxGap_, probe);
        // Exactly n records with none unreadable is expected; anything else is printed as a
        // mismatch.
        if (r.Records != n || r.Unreadable != 0)
            std::printf("  IMPORT MISMATCH: %lld records, %lld unreadable\n", (long long)r.Records, (long long)r.Unreadable);
    };
    // The reading alone (XML parsing and values), no records written.
    const double readOnly = TimeMs([&] {
        // Drains the GCstar reader with no database involved. If `Open` returns null, the loop
        // does not run.
        QString error;
        auto reader = exchange::TCollectionReader::Open(gcs, exchange::TSourceKind::None, &error);
        exchange::TSourceItem item;
        while (reader && reader->Next(item)) {
        }
    });
    std::printf("%-36s %8lld %10.1f ms\n", "GCstar reading alone", (long long)n, readOnly);
    // The two imports use separate database directories, so the CSV import does not start on top
    // of the GCstar records.
    run("GCstar import / .import of the CSV", gcs, dir + "/gcs");
    run("CSV import / .import of the CSV", csv, dir + "/csvdb");
    // Sizes are printed in decimal megabytes.
    std::printf("  (GCstar file %.1f MB, CSV %.1f MB)\n", QFileInfo(gcs).size() / 1e6, QFileInfo(csv).size() / 1e6);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<char *> args(argv, argv + argc);
    // The arrays are static because `args` stores plain pointers into them.
    static char ten[] = "10000", hundred[] = "100000";
    // The default sizes are added when there are no arguments or only "--dir DIR".
    if (argc == 1 || (argc == 3 && std::string(argv[1]) == "--dir")) {
        args.push_back(ten);
        args.push_back(hundred);
    }
    return RunBenchSizes(int(args.size()), args.data(), "collections", RunSize);
}
