// The records of a report read from the record table: a second, read-only
// cursor on the table's file in the view's order (the tag the record table
// has selected) and filter, over all letter tabs; or only the record table's
// current record (one-record mode).
//
// Logic only (the engine, QtGui).
#pragma once

#include "report_gen.h"

#include <memory>
#include <string>

#include "value.h"

namespace qb::engine {
class Cursor;
}

namespace qb::reports {

// The report's columns' fields from the table's descriptors and the labels
// (labels.dat); a column whose field is missing from the table is dropped
// from `def`.
std::vector<TColumnField> ReportFields(TReportRec &def, const std::vector<engine::FieldDescriptor> &fields,
                                      const QStringList &labels);

// The default column width of a field in hundredths of the units.
int DefaultColumnWidth(char type, bool centimetres);

// Kind of a field by its type letter.
TFieldKind KindOfType(char type);

class TTableSource : public TRecordSource {
public:
    // Opens `tablePath` read-only with `tag` (empty: physical order);
    // `filterState` as store::TFilterState. With `onlyRecord` (a record
    // number) only that record is given. A `range` (the view's key range,
    // both ends alike: the filter mark that begins a filtered tag's keys)
    // skips the records of the other mark without reading them. Throws
    // engine::EngineError.
    TTableSource(const std::string &tablePath, const std::string &tag, int filterState, const TReportRec &def,
                 quint32 onlyRecord = 0, const std::string &range = {});
    ~TTableSource() override;

    bool Next() override;
    QString Text(int c) override;
    long double Number(int c) override;
    QImage Picture(int c) override;

private:
    std::unique_ptr<engine::Cursor> cursor_;
    std::vector<int> fieldOf_;   // per column: the table's field number
    std::vector<QString> dateFormat_;
    int filterState_ = 0;
    quint32 onlyRecord_ = 0;
    bool started_ = false;
};

} // namespace qb::reports

namespace qb::reports {

// Where a report's records come from.
struct TReportContext {
    std::string TablePath;
    std::string Tag;        // the view's tag (empty: physical order)
    int FilterState = 0;    // store::TFilterState
    std::string Range;      // the view's key range on Tag (empty: none)
    quint32 CurrentRecord = 0;
    bool OneRecord = false;
    std::vector<engine::FieldDescriptor> Fields;
    QStringList Labels;
};

// Runs the report of `def` on its own paper: every finished page goes to
// `sink`, then `pageDone` (false cancels). Columns whose fields the table
// lacks, and columns the fitting rule drops, leave `def`. Throws
// engine::EngineError when the table cannot be read.
// `working` (when set) is called after every record read, so that a caller
// on the window thread can let events through inside a long page.
TReportRunResult RunReportJob(TReportRec &def, const TReportContext &context,
                              const std::function<void(const QPicture &)> &sink,
                              const std::function<bool(int page)> &pageDone, const QString &dateText = {},
                              const std::function<void()> &working = {});

} // namespace qb::reports
