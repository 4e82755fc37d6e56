/*
 * Runs the exchange commands between the current record table and a file: text export and import,
 * and dBase export and import. Exports walk the view through VisitView, one letter range at a time
 * when letter tabs apply, calling TExchangeProgress::Start and Step, where a false Step stops the
 * work. Imports append and post one record for each input record, while TEntryNumbers reserves
 * entry numbers from the catalog in blocks and fills them in through the cursor's after-insert
 * hook. Values that cannot be stored are counted in TExchangeResult::Unreadable and reported as a
 * warning; other failures go to TMessages as errors.
 */
#include "exchange_run.h"

#include "exchange_scopes.h"

#include "codepage.h"
#include "dbf_format.h"
#include "filter_list.h"
#include "paths.h"
#include "settings.h"
#include "table_copy.h"

#include <QFile>

#include <chrono>
#include <optional>
#include <thread>

namespace qb::exchange {

using engine::Cursor;
using engine::EngineError;
using store::TTable;

// Captions and message texts of the commands; kExportedTo ends in a CR, after which callers append
// the directory and table name.
const char *const kExportingCaption = "Exporting. Please Wait...";
const char *const kImportingCaption = "Importing. Please Wait...";
const char *const kOverwriteQuestion = "File Already Exists!!! Do you want to Overwrite it?";
const char *const kCannotCreateExport = "Could Not Create A File For Export!!!";
const char *const kExportedTo = "Data Exported Successfully to: \r";
const char *const kCannotOpenImport = "File Could Not Be Open!!!";
const char *const kImportedOk = "Data Imported Successfully!!!";

namespace {

std::string Std(const QString &s) { return s.toStdString(); }

// Text read from a file: UTF-8 as it is; anything else read as Windows-1252,
// the code page other programs' text files most often use.
std::string AsUtf8(const std::string &bytes)
{
    // Valid UTF-8, plain ASCII included, passes unchanged; any other byte sequence is taken as
    // Windows-1252 and decoded to UTF-8.
    if (engine::isValidUtf8(bytes))
        return bytes;
    return engine::decodeText(engine::CodePage::Cp1252, bytes);
}

std::optional<engine::Decimal> ReadNumber(const std::string &text, const store::TLocaleFormats &formats)
{
    // The thousand separator is removed only when it differs from the decimal separator, and the
    // decimal separator then becomes ".". With "." for thousands and "," for decimals, "1.234,5"
    // becomes "1234.5"; text that is empty after trimming gives no number.
    QString t = QString::fromStdString(text).trimmed();
    if (!formats.ThousandSeparator.isEmpty() && formats.ThousandSeparator != formats.DecimalSeparator)
        t.remove(formats.ThousandSeparator);
    if (!formats.DecimalSeparator.isEmpty() && formats.DecimalSeparator != QLatin1String("."))
        t.replace(formats.DecimalSeparator, QLatin1String("."));
    if (t.isEmpty())
        return std::nullopt;
    return engine::Decimal::parse(t.toStdString());
}

// Stores text into a field of the record being inserted; false when the
// value could not be taken whole.
bool StoreText(Cursor &c, int field, const std::string &text, const store::TLocaleFormats &formats)
{
    const engine::FieldDescriptor &desc = c.fields()[size_t(field)];
    try {
        switch (desc.type) {
        case 'N':
        case 'F': {
            // Blank text leaves the number unset and still counts as read.
            if (store::IsBlankText(QString::fromStdString(text)))
                return true;
            const auto d = ReadNumber(text, formats);
            if (!d)
                return false;
            c.setDecimal(field, *d);
            return true;
        }
        case 'D': {
            if (store::IsBlankText(QString::fromStdString(text)))
                return true;
            // Dates are read with the same routine the filters use, under the locale's formats;
            // text it cannot read counts as unreadable.
            const auto day = store::ReadFilterDate(QString::fromStdString(text), 3, formats);
            if (!day)
                return false;
            c.setDate(field, *day);
            return true;
        }
        case 'C': {
            const std::string value = AsUtf8(text);
            c.setText(field, value, true);
            // The value counts as taken when it fits the width or when the field afterwards holds
            // the value without its trailing spaces; padding beyond the width is therefore not a
            // loss.
            return value.size() <= size_t(desc.width) || c.getText(field) == std::string(engine::dbf::trimRight(value));
        }
        case 'B':
            // Blob fields take no text: an empty value is accepted, and anything else is counted
            // as unreadable without being stored.
            return text.empty();
        default:
            c.setText(field, AsUtf8(text));
            return true;
        }
    } catch (const EngineError &) {
        return false;
    }
}

std::string JoinMemo(const std::vector<std::string> &lines)
{
    // Lines are joined with CR LF and no line end after the last; no lines give an empty string,
    // which ImportText skips.
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += kLineEnd;
        out += lines[i];
    }
    return out;
}

// Copies one field between tables of any layout; false when a value was
// there but could not be taken.
bool CopyField(const Cursor &src, int sf, Cursor &dst, int df)
{
    // A blank source leaves the destination as append left it and counts as copied.
    if (src.isBlank(sf))
        return true;
    const char st = src.fields()[size_t(sf)].type;
    const engine::FieldDescriptor &dd = dst.fields()[size_t(df)];
    try {
        switch (dd.type) {
        case 'B':
            if (st != 'B')
                return false;
            dst.writeBlob(df, src.readBlob(sf));
            return true;
        case 'N':
        case 'F':
            // Numbers pass as decimals between numeric types; from any other type the text is
            // parsed, and text that does not parse is reported as lost.
            if (st == 'N' || st == 'F') {
                dst.setDecimal(df, src.getDecimal(sf));
                return true;
            }
            if (const auto d = engine::Decimal::parse(src.getText(sf))) {
                dst.setDecimal(df, *d);
                return true;
            }
            return false;
        case 'D':
            if (st == 'D') {
                dst.setDate(df, src.getDate(sf));
                return true;
            }
            // From a non-date field the text is handed to the date field without its trailing
            // spaces; a setter error is caught below.
            dst.setText(df, engine::dbf::trimRight(src.getText(sf)));
            return true;
        case 'C': {
            if (st == 'B')
                return false;
            const std::string text = src.getText(sf);
            dst.setText(df, text, true);
            // The same fit test as in StoreText: cut-off trailing spaces do not count as a loss.
            return text.size() <= size_t(dd.width) || dst.getText(df) == std::string(engine::dbf::trimRight(text));
        }
        case 'M':
            if (st == 'B')
                return false;
            // Raw memo bytes are copied only between tables of one code page; otherwise the memo
            // goes through getText and setText.
            if (st == 'M' && src.codePage() == dst.codePage())
                dst.writeBlob(df, src.readBlob(sf));
            else
                dst.setText(df, src.getText(sf));
            return true;
        default:
            if (st == 'B')
                return false;
            dst.setText(df, src.getText(sf));
            return true;
        }
    } catch (const EngineError &) {
        return false;
    }
}

// The table starts with the record table's system fields.
bool HasSystemFields(const Cursor &c)
{
    // The record table's system fields must come first, with the same names in any case, for a
    // table to count as one of this layout.
    if (c.fieldCount() < store::SystemFieldCount)
        return false;
    for (int f = 0; f < store::SystemFieldCount; ++f)
        if (QString::fromStdString(c.fields()[size_t(f)].name)
                .compare(QLatin1String(store::RecordFields[size_t(f)].Name), Qt::CaseInsensitive)
            != 0)
            return false;
    return true;
}

} // namespace

// ---------------------------------------------------------------- entry numbers

TEntryNumbers::TEntryNumbers(TTable &table) : table_(table)
{
    store::TTableSet *set = store::CurrentTables();
    // Numbering only applies to the current set's record table with an active catalog; otherwise
    // catalog_ stays null, no hook is installed and the destructor does nothing.
    if (!set || &set->RecordTable != &table || !set->Catalog.Active())
        return;
    catalog_ = &set->Catalog;
    table.Cursor().setAfterInsert([this](Cursor &c) {
        // Take runs before the blank check, so a record that already has an entry number still
        // uses one of the block; field 0 is filled only when it is blank and a number was
        // obtained.
        const qint64 n = Take();
        if (n > 0 && c.isBlank(0))
            c.setDecimal(0, engine::Decimal::fromInteger(n));
    });
}

TEntryNumbers::~TEntryNumbers()
{
    if (!catalog_)
        return;
    // The table's own hook is put back only if the table is still active.
    if (table_.Active())
        table_.Cursor().setAfterInsert(table_.AfterInsert);
    // Numbers left in the block are returned only when nobody took numbers since: a block whose
    // last number is 150, with next_ at 121, lowers the catalog's 150 to 120, but leaves a value
    // of 200 unchanged.
    if (next_ < end_) {
        const qint64 unused = end_ - next_;
        Change([&](qint64 last) { return last == end_ - 1 ? last - unused : last; });
    }
}

qint64 TEntryNumbers::Take()
{
    // When the block is used up, the catalog's last entry is raised by kBlock in one edit, and the
    // numbers after the old value become the new block; 0 is returned when the catalog cannot be
    // changed.
    if (next_ >= end_) {
        qint64 first = 0;
        if (!Change([&](qint64 last) {
                first = last + 1;
                return last + kBlock;
            }))
            return 0;
        next_ = first;
        end_ = first + kBlock;
    }
    return next_++;
}

bool TEntryNumbers::Change(const std::function<qint64(qint64)> &f)
{
    Cursor &c = catalog_->Cursor();
    try {
        // When the catalog cursor already rests on this table's entry in Browse it is used as it
        // is; otherwise RegisterInCatalog must succeed first.
        const bool onEntry = c.hasRecord() && c.state() == Cursor::State::Browse
                             && QString::fromStdString(c.getText(store::CatalogFileNameField)) == table_.TableName;
        if (!onEntry && !store::RegisterInCatalog(*catalog_, table_.TableName))
            return false;
        // A locked catalog record is retried: 101 tries with 50 ms pauses, about five seconds in
        // all; any other error, or the last failure, is rethrown.
        for (int attempt = 0;; ++attempt) {
            try {
                c.edit();
                break;
            } catch (const EngineError &e) {
                if (e.code() != engine::ErrorCode::RecordLocked || attempt >= 100)
                    throw;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // The stored last entry is truncated to an integer before f maps it to the new value.
        const qint64 last = c.getDecimal(store::CatalogLastEntryField).truncated();
        c.setDecimal(store::CatalogLastEntryField, engine::Decimal::fromInteger(f(last)));
        c.post();
        return true;
    } catch (const EngineError &) {
        // A failed change cancels any pending edit so the catalog cursor returns to Browse; an
        // error from cancel itself is ignored.
        try {
            if (c.state() != Cursor::State::Browse)
                c.cancel();
        } catch (const EngineError &) {
        }
        return false;
    }
}

QString UnreadableMessage(const TExchangeResult &result)
{
    return QStringLiteral("%1 records imported, %2 values could not be read").arg(result.Records).arg(result.Unreadable);
}

qint64 VisitView(const TExportView &view, TExchangeProgress *progress,
                 const std::function<bool(const Cursor &)> &visit, bool *stopped)
{
    TTable &table = *view.RecordTable;
    const store::TIndex &order = *view.Order;
    Cursor &c = table.Cursor();
    qint64 visited = 0;
    bool going = true;
    // Each range restarts the progress with that range's record count, so with letter tabs the bar
    // starts over for every letter, while visited counts across all ranges.
    auto visitRange = [&](const QString &caption) {
        const qint64 total = qint64(c.recordCount());
        if (progress)
            progress->Start(caption, total);
        qint64 done = 0;
        // The read scope covers one range's walk and ends before the next range is set.
        TReadScope read(c);
        for (bool on = c.first(); on && going; on = c.next()) {
            // A false visit ends the walk without setting *stopped, which keeps a write failure
            // apart from a Stop.
            if (!visit(c)) {
                going = false;
                break;
            }
            ++visited;
            ++done;
            // A refused Step ends the loop at its next test, after this record has already been
            // counted.
            if (progress && !progress->Step(done)) {
                going = false;
                if (stopped)
                    *stopped = true;
            }
        }
    };
    // With letter tabs and a selected tag the view is walked letter by letter from A to Z; a
    // letter with no records is skipped without starting the progress.
    if (store::LetterTabsApply(order) && !c.selectedTag().empty()) {
        for (char letter = 'A'; letter <= 'Z' && going; ++letter) {
            store::SetLetterRange(order, table, letter, view.State);
            if (c.recordCount() == 0)
                continue;
            visitRange(QString::fromLatin1(kExportingCaption) + QStringLiteral(" (") + QLatin1Char(letter)
                       + QLatin1Char(')'));
        }
    } else {
        store::ApplyViewRange(order, table, view.State);
        visitRange(QString::fromLatin1(kExportingCaption));
    }
    return visited;
}

// ---------------------------------------------------------------- text

TExchangeResult ExportText(const TExportView &view, const QString &path, const TExchangeFormat &format,
                           const store::TLocaleFormats &formats, TExchangeProgress *progress,
                           store::TMessages &messages)
{
    TExchangeResult result;
    // An unusable format or an inactive table returns at once with Done false and no message.
    if (!format.Usable() || !view.RecordTable || !view.RecordTable->Active())
        return result;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        messages.Error(QStringLiteral("Could not create the file: ") + path + QStringLiteral("\r") + file.errorString());
        return result;
    }
    TFinish finish{progress};
    std::string out;
    // Lines are gathered in memory and written once 64 KiB have built up; the reserve leaves room
    // for one more long line beyond that.
    out.reserve(1 << 17);
    bool writeFailed = false;
    auto flush = [&] {
        // A short write marks the failure, and the visit then returns false, so the walk stops at
        // the next record.
        if (!out.empty() && file.write(out.data(), qint64(out.size())) != qint64(out.size()))
            writeFailed = true;
        out.clear();
    };
    try {
        result.Records = VisitView(
            view, progress,
            [&](const Cursor &c) {
                AppendRecordLine(out, c, format, formats);
                if (out.size() >= (1 << 16))
                    flush();
                return !writeFailed;
            },
            &result.Stopped);
    } catch (const EngineError &e) {
        // Lines already gathered are written before the engine error is reported; Done stays
        // false.
        flush();
        messages.Error(QString::fromStdString(e.what()));
        return result;
    }
    flush();
    // A failed flush of the file's own buffer counts as a write failure too.
    if (!file.flush())
        writeFailed = true;
    if (writeFailed) {
        messages.Error(QStringLiteral("Could not write the file: ") + path + QStringLiteral("\r") + file.errorString());
        return result;
    }
    // Done is set after a Stop as well; the file then holds the records written so far, and
    // Stopped tells the two cases apart.
    result.Done = true;
    return result;
}

TExchangeResult ImportText(TTable &table, const QString &path, const TExchangeFormat &format,
                           const store::TLocaleFormats &formats, TExchangeProgress *progress,
                           store::TMessages &messages)
{
    TExchangeResult result;
    if (!format.Usable() || !table.Active())
        return result;
    QFile file(path);
    // An import file that cannot be opened returns Done false without a message.
    if (!file.open(QIODevice::ReadOnly))
        return result;
    Cursor &c = table.Cursor();
    std::vector<bool> isMemo;
    // A field number outside the cursor's fields counts as non-memo here and is skipped when
    // values are stored.
    for (const int f : format.Fields)
        isMemo.push_back(f >= 0 && f < c.fieldCount() && c.fields()[size_t(f)].type == 'M');

    TFinish finish{progress};
    // A total of -1 starts the progress without a known total, since the records in a text file
    // are not counted beforehand.
    if (progress)
        progress->Start(QString::fromLatin1(kImportingCaption), -1);
    bool stopped = false;
    TTextReader reader(format.Separator, format.Delimiter, isMemo, [&](std::vector<TReadValue> &record) {
        // After a Stop the rest of the chunk still goes through the reader, but its records are
        // ignored.
        if (stopped)
            return;
        try {
            // A failed append drops the whole record and counts it as one unreadable value.
            c.append();
        } catch (const EngineError &) {
            ++result.Unreadable;
            return;
        }
        for (size_t i = 0; i < record.size(); ++i) {
            const TReadValue &v = record[i];
            const int field = format.Fields[i];
            // Fields the line did not reach keep what append gave them.
            if (!v.Present || field < 0 || field >= c.fieldCount())
                continue;
            if (isMemo[i]) {
                const std::string memo = JoinMemo(v.MemoLines);
                if (memo.empty())
                    continue;
                try {
                    c.setText(field, AsUtf8(memo));
                } catch (const EngineError &) {
                    ++result.Unreadable;
                }
            } else if (!StoreText(c, field, v.Text, formats)) {
                ++result.Unreadable;
            }
        }
        try {
            // Only posted records count; a failed post cancels the insert and adds one unreadable
            // on top of any values already counted for that record.
            c.post();
            ++result.Records;
        } catch (const EngineError &) {
            try {
                c.cancel();
            } catch (const EngineError &) {
            }
            ++result.Unreadable;
        }
        // Step gets the number of posted records, so records that failed to post do not advance
        // it.
        if (progress && !progress->Step(result.Records))
            stopped = true;
    });
    {
        // The numbering hook and the bulk scope live only while the file is read. TEntryNumbers is
        // built first, so it is destroyed after the bulk scope ends.
        TEntryNumbers numbers(table);
        TBulkScope bulk(c);
        // The reader keeps its state between chunks, so a record or a memo may span two 64 KiB
        // reads.
        std::string chunk(1 << 16, '\0');
        while (!stopped) {
            const qint64 n = file.read(chunk.data(), qint64(chunk.size()));
            if (n < 0) {
                ++result.Unreadable;   // the rest of the file cannot be read
                break;
            }
            if (n == 0)
                break;
            reader.Feed(std::string_view(chunk.data(), size_t(n)));
        }
        // After a Stop, Finish is not called, so a partly read last record is not stored.
        if (!stopped)
            reader.Finish();
    }
    result.Stopped = stopped;
    // Done is set after a Stop or a read error too; Unreadable and Stopped tell these runs apart.
    result.Done = true;
    if (result.Unreadable > 0)
        messages.Warning(UnreadableMessage(result));
    return result;
}

// ---------------------------------------------------------------- dBase

namespace {

// The dBase export by the engine's copy of records: the view's record numbers
// are gathered letter by letter, then copied. Empty when the record table does
// not have the template's layout (the caller copies field by field); Done
// false when the export failed, with the reason in `error`.
std::optional<TExchangeResult> ExportDbfCopy(const TExportView &view, const QString &target,
                                             TExchangeProgress *progress, QString &error)
{
    // The data template is looked up in the program directory; its layout decides whether the fast
    // copy can be used.
    const QString like = store::FindFileNoCase(store::Settings().ProgramDir, QString::fromLatin1(store::DataTemplateName));
    TExchangeResult result;
    std::vector<uint32_t> recnos;
    TFinish finish{progress};
    try {
        {
            // The probe is opened in an inner block so it closes before the copy. Any difference
            // in field count, code page, or a field's name, type, width or decimals gives the
            // fallback.
            auto probe = Cursor::open(Std(like), engine::OpenMode::ReadOnly);
            const Cursor &src = view.RecordTable->Cursor();
            if (probe->fieldCount() != src.fieldCount() || probe->codePage() != src.codePage())
                return std::nullopt;
            for (int f = 0; f < src.fieldCount(); ++f) {
                const engine::FieldDescriptor &a = probe->fields()[size_t(f)], &b = src.fields()[size_t(f)];
                if (a.name != b.name || a.type != b.type || a.width != b.width || a.decimals != b.decimals)
                    return std::nullopt;
            }
        }
        recnos.reserve(size_t(view.RecordTable->Cursor().recordCount()));
        // Stopped while the records are gathered: what was gathered is written.
        VisitView(
            view, progress,
            [&recnos](const Cursor &c) {
                recnos.push_back(c.recno());
                return true;
            },
            &result.Stopped);
        // After a Stop the gathered records are copied without asking again.
        bool stopped = result.Stopped;
        // A second progress pass runs only when the gathering was not stopped; otherwise the
        // callback below always returns true and every gathered record is copied.
        const bool ask = progress && !stopped;
        if (ask)
            progress->Start(QString::fromLatin1(kExportingCaption), qint64(recnos.size()));
        const engine::CopyCount count = engine::buildCopyOfRecords(
            Std(view.RecordTable->Path()), Std(like), Std(target), true, recnos,
            [progress, ask, &stopped](uint64_t done, uint64_t) {
                // Once one Step of this pass refuses, the callback keeps returning false.
                if (ask && !stopped && !progress->Step(qint64(done)))
                    stopped = true;
                return !(ask && stopped);
            });
        result.Records = qint64(count.copied);
        result.Unreadable = qint64(count.failed);
        result.Stopped = stopped;
        result.Done = true;
    } catch (const EngineError &e) {
        // An InvalidArgument error also gives the field-by-field fallback; any other engine error
        // ends the export with Done false and its text in error.
        if (e.code() == engine::ErrorCode::InvalidArgument)
            return std::nullopt;
        result.Done = false;
        error = QString::fromStdString(e.what());
    }
    return result;
}

} // namespace

TExchangeResult ExportDbf(const TExportView &view, const QString &typed, TExchangeProgress *progress,
                          store::TMessages &messages)
{
    TExchangeResult result;
    if (!view.RecordTable || !view.RecordTable->Active())
        return result;
    // A name that yields no table name ends the export with the cannot-create message.
    const QString name = DbfNameOf(typed);
    if (name.isEmpty()) {
        messages.Error(QString::fromLatin1(kCannotCreateExport));
        return result;
    }
    const QString dir = EnsureExpImpDir();
    const QString path = store::FindFileNoCase(dir, name);
    // An existing table is replaced only after the user agrees; a refusal or a failed delete ends
    // with the cannot-create message.
    if (engine::findTable(Std(path))) {
        if (!messages.Ask(store::MessageKind::Warning, QString::fromLatin1(kOverwriteQuestion))) {
            messages.Error(QString::fromLatin1(kCannotCreateExport));
            return result;
        }
        try {
            engine::deleteTable(Std(path));
        } catch (const EngineError &) {
            messages.Error(QString::fromLatin1(kCannotCreateExport));
            return result;
        }
    }
    // A record table of the template's layout is copied record bytes as they
    // are, in view order, with the tags built once at the end.
    QString error;
    if (const auto fast = ExportDbfCopy(view, store::FindFileNoCase(dir, name), progress, error)) {
        // A failed fast copy is reported and returned; it does not fall back to the field-by-field
        // copy.
        if (!fast->Done) {
            messages.Error(QString::fromLatin1(kCannotCreateExport) + QStringLiteral("\r") + error);
            return *fast;
        }
        // After a Stop no success message is shown, though the records copied so far remain in the
        // table.
        if (!fast->Stopped)
            messages.Information(QString::fromLatin1(kExportedTo) + dir + QStringLiteral("/") + name.toUpper());
        return *fast;
    }
    std::unique_ptr<Cursor> target;
    try {
        // The fallback creates the table from the template in EXPIMP and opens it exclusively for
        // the copy.
        store::CreateFromTemplate(name, true, dir);
        target = Cursor::open(Std(store::FindFileNoCase(dir, name)), engine::OpenMode::Exclusive);
    } catch (const EngineError &) {
        messages.Error(QString::fromLatin1(kCannotCreateExport));
        return result;
    }
    {
        TFinish finish{progress};
        try {
            const Cursor &src = view.RecordTable->Cursor();
            // Fields are copied by position, up to the smaller field count of the two tables.
            const int fields = std::min(src.fieldCount(), target->fieldCount());
            result.Records = VisitView(
                view, progress,
                [&](const Cursor &c) {
                    // An engine error from append or post ends the whole export with the
                    // cannot-create message; the records posted before it remain.
                    target->append();
                    for (int f = 0; f < fields; ++f)
                        if (!CopyField(c, f, *target, f))
                            ++result.Unreadable;
                    target->post();
                    return true;
                },
                &result.Stopped);
            // The target is closed inside the try block, so an error on close is reported like any
            // other.
            target->close();
        } catch (const EngineError &e) {
            messages.Error(QString::fromLatin1(kCannotCreateExport) + QStringLiteral("\r") + QString::fromStdString(e.what()));
            return result;
        }
    }
    result.Done = true;
    if (result.Stopped)
        return result;
    messages.Information(QString::fromLatin1(kExportedTo) + dir + QStringLiteral("/") + name.toUpper());
    return result;
}

TExchangeResult ImportDbf(TTable &table, const QString &typed, TExchangeProgress *progress, store::TMessages &messages)
{
    const QString name = DbfNameOf(typed);
    // The import only looks in EXPIMP and does not create it; an empty name or a missing table
    // gives the cannot-open message.
    const QString path = name.isEmpty() ? QString() : store::FindFileNoCase(ExpImpDir(), name);
    if (name.isEmpty() || !engine::findTable(Std(path))) {
        messages.Error(QString::fromLatin1(kCannotOpenImport));
        return TExchangeResult();
    }
    return ImportDbfFile(table, path, progress, messages);
}

TExchangeResult ImportDbfFile(TTable &table, const QString &path, TExchangeProgress *progress,
                              store::TMessages &messages)
{
    TExchangeResult result;
    if (!table.Active())
        return result;
    std::unique_ptr<Cursor> src;
    try {
        src = Cursor::open(Std(path), engine::OpenMode::ReadOnly);
    } catch (const EngineError &) {
        messages.Error(QString::fromLatin1(kCannotOpenImport));
        return result;
    }
    Cursor &dst = table.Cursor();
    bool stopped = false;
    {
        TFinish finish{progress};
        try {
            const qint64 total = qint64(src->recordCount());
            if (progress)
                progress->Start(QString::fromLatin1(kImportingCaption), total);
            // A table of the record table's layout gives its user fields by
            // position; a table of another program (no entry number and
            // filter mark in front) gives its fields in order to the user
            // fields.
            const int first = store::SystemFieldCount;
            // With the system fields the source maps field for field; without them source field 0
            // fills destination field SystemFieldCount, and so on.
            const int skip = HasSystemFields(*src) ? 0 : first;
            // The copy stops at whichever table runs out of fields first; destination fields
            // before SystemFieldCount are never copied from the source.
            const int last = std::min(src->fieldCount() + skip, dst.fieldCount());
            TReadScope read(*src);
            // The entry-number hook, rather than the source table, fills the system entry number.
            TEntryNumbers numbers(table);
            TBulkScope bulk(dst);
            qint64 done = 0;
            for (bool on = src->first(); on && !stopped; on = src->next()) {
                ++done;
                dst.append();
                qint64 bad = 0;
                for (int f = first; f < last; ++f)
                    if (!CopyField(*src, f - skip, dst, f))
                        ++bad;
                try {
                    // Bad values are added only for posted records; a record that fails to post is
                    // cancelled and counted once as unreadable.
                    dst.post();
                    ++result.Records;
                    result.Unreadable += bad;
                } catch (const EngineError &) {
                    dst.cancel();
                    ++result.Unreadable;
                }
                // Step counts source records read, including those that failed to post.
                if (progress && !progress->Step(done))
                    stopped = true;
            }
        } catch (const EngineError &e) {
            // An engine error outside the post check cancels any pending insert, reports the error
            // and returns with Done false.
            try {
                if (dst.state() != Cursor::State::Browse)
                    dst.cancel();
            } catch (const EngineError &) {
            }
            messages.Error(QString::fromStdString(e.what()));
            return result;
        }
    }
    result.Stopped = stopped;
    result.Done = true;
    // A warning is shown whenever values were lost; otherwise success is reported only when the
    // import was not stopped.
    if (result.Unreadable > 0)
        messages.Warning(UnreadableMessage(result));
    else if (!stopped)
        messages.Information(QString::fromLatin1(kImportedOk));
    return result;
}

} // namespace qb::exchange
