// The copies of the export and import commands, without windows: text
// export in view order (letter by letter while letter tabs are in use), text
// import through TTextReader, dBase export into a table of the record
// table's layout in EXPIMP and dBase import from any dBase table (user
// fields by position). Progress goes to a TExchangeProgress, which can also
// stop the work; messages to the TMessages handed in.
//
// What an import could not take is counted, never dropped without a word:
// values that do not convert (or did not fit their field), records the
// engine refused, memo values of a table whose memo file is missing.
#pragma once

#include "exchange_format.h"
#include "filter_state.h"
#include "messages.h"
#include "sort_order.h"
#include "tables.h"

#include <QString>

#include <functional>

namespace qb::exchange {

// Messages of the commands.
extern const char *const kExportingCaption;      // "Exporting. Please Wait..."
extern const char *const kImportingCaption;      // "Importing. Please Wait..."
extern const char *const kOverwriteQuestion;     // "File Already Exists!!! Do you want to Overwrite it?"
extern const char *const kCannotCreateExport;    // "Could Not Create A File For Export!!!"
extern const char *const kExportedTo;            // "Data Exported Successfully to: \r"
extern const char *const kCannotOpenImport;      // "File Could Not Be Open!!!"
extern const char *const kImportedOk;            // "Data Imported Successfully!!!"

// Progress of one command. The work calls Start for each part (a letter
// tab, or the whole), Step after every record, and Finish once. Step
// returning false stops the work (the user's Stop).
class TExchangeProgress {
public:
    virtual ~TExchangeProgress() = default;
    // total < 0: no bar, the count of records stored is shown instead.
    virtual void Start(const QString &caption, qint64 total) = 0;
    virtual bool Step(qint64 done) = 0;
    virtual void Finish() = 0;
};

// The view the export visits: the record table with its sort order and
// filter state as the main window shows them.
struct TExportView {
    store::TTable *RecordTable = nullptr;
    const store::TIndex *Order = nullptr;
    store::TFilterState State = store::FilterAllRecords;
};

// Visits every record of the view: letter tab by letter tab from A to Z
// (empty letters skipped, caption "Exporting. Please Wait... (X)") when
// letter tabs apply, else the whole view once. `visit` returning false, or
// the progress being stopped, ends the visit. The view's range is left set to
// the last part visited (the caller sets the current letter again). Returns
// the records visited; *stopped is set when the user stopped it. Throws
// engine::EngineError.
qint64 VisitView(const TExportView &view, TExchangeProgress *progress,
                 const std::function<bool(const engine::Cursor &)> &visit, bool *stopped = nullptr);

// Entry numbers for a long import, taken from the catalog in blocks: the
// counter goes up by a whole block under its record lock, so programs
// sharing the catalog still never issue the same number, and numbers not
// used are given back when nobody took any meanwhile. While it lives it is
// the record table's after-insert hook; without a catalog the table keeps
// its own hook.
class TEntryNumbers {
public:
    static constexpr qint64 kBlock = 1024;

    explicit TEntryNumbers(store::TTable &table);
    ~TEntryNumbers();
    TEntryNumbers(const TEntryNumbers &) = delete;
    TEntryNumbers &operator=(const TEntryNumbers &) = delete;

private:
    qint64 Take();
    // Rewrites the counter of the table's catalog entry under its lock.
    bool Change(const std::function<qint64(qint64)> &f);

    store::TTable &table_;
    store::TTable *catalog_ = nullptr;
    qint64 next_ = 0, end_ = 0;
};

// The outcome of an export or import.
struct TExchangeResult {
    bool Done = false;       // the command ran (false: nothing to do, or it failed)
    bool Stopped = false;    // the user stopped it
    qint64 Records = 0;      // records written or imported
    qint64 Unreadable = 0;   // values, records and lines that could not be taken
};

// The end-of-import report when something could not be taken:
// "N records imported, M values could not be read".
QString UnreadableMessage(const TExchangeResult &result);

// Text export to `path` (replaced). Nothing when the format is not usable;
// a file that cannot be written: error message, Done false.
TExchangeResult ExportText(const TExportView &view, const QString &path, const TExchangeFormat &format,
                           const store::TLocaleFormats &formats, TExchangeProgress *progress,
                           store::TMessages &messages);

// Text import from `path` into `table` (open; its after-insert hook gives
// each record its entry number). Nothing when the format is not usable or
// the file cannot be opened. When anything could not be taken, the warning
// UnreadableMessage is shown at the end.
TExchangeResult ImportText(store::TTable &table, const QString &path, const TExchangeFormat &format,
                           const store::TLocaleFormats &formats, TExchangeProgress *progress,
                           store::TMessages &messages);

// dBase export: `typed` is the name the user gave. Asks before replacing a
// table of that name in EXPIMP; creates NAME.DBF from the record table's
// template and copies every record of the view, every field. Shows the
// success or failure message.
TExchangeResult ExportDbf(const TExportView &view, const QString &typed, TExchangeProgress *progress,
                          store::TMessages &messages);

// dBase import of EXPIMP/NAME.DBF into `table`: every record of the source
// in table order, user fields (from SystemFieldCount on) taken by position
// and converted where the types differ. A table written by another program
// (its first fields are not the entry number and the filter mark) gives its
// fields, from the first, to the user fields in order. Records the engine refuses are
// skipped and counted. Shows "Data Imported Successfully!!!" or, when
// something could not be taken, UnreadableMessage.
TExchangeResult ImportDbf(store::TTable &table, const QString &typed, TExchangeProgress *progress,
                          store::TMessages &messages);
// The same from a table anywhere (tests, tools).
TExchangeResult ImportDbfFile(store::TTable &table, const QString &path, TExchangeProgress *progress,
                              store::TMessages &messages);

} // namespace qb::exchange
