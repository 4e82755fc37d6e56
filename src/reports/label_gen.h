// Printing labels: the label definition's paper and sheet for the print
// engine's label layout, and the content of each label (header/footer text,
// the body's lines of field values, the logo) drawn from the records of a
// TRecordSource, the first sheet starting at the definition's first label.
//
// Logic only (QtGui).
#pragma once

#include "label_def.h"
#include "label_layout.h"
#include "report_gen.h"
#include "report_source.h"

#include <QPageLayout>

#include <functional>
#include <vector>

namespace qb::reports {

// The paper (Letter, Legal, A4 or the custom size) in the orientation,
// without margins: labels are placed from the paper's edge.
QPageLayout LabelPageLayout(const TLabelRec &def);
// The paper's width and height in inches as printed (orientation applied).
QSizeF LabelPaperInches(const TLabelRec &def);
// The sheet in inches.
print::TLabelSheet LabelSheet(const TLabelRec &def);
// An empty text when the definition can be printed; otherwise the warning.
QString CheckLabelDefinition(const TLabelRec &def);
inline const QString kNoBodyMessage = QStringLiteral("No fields are included in the label body.");

// What the labels need of one body entry's field.
struct TLabelField {
    TFieldKind Kind = TFieldKind::Text;
    bool Decimals = false;
};

struct TLabelOptions {
    bool OneRecord = false;
    // Called after every finished sheet; false cancels the run after it.
    std::function<bool(int sheet)> SheetDone;
    // Screen pixels per inch for pictures and the logo (natural size).
    double PixelsPerInch = 96;
};

struct TLabelJobResult {
    int Sheets = 0;
    int Records = 0;   // labels printed with a record
    bool Cancelled = false;
};

// Prints labels onto `doc` (made on LabelPageLayout(def)): `fields` holds
// one entry per body entry of `def`; the source's column c is body entry c.
TLabelJobResult PrintLabelRun(print::TPrintDocument &doc, const TLabelRec &def, const std::vector<TLabelField> &fields,
                              TRecordSource &source, const TLabelOptions &options);

// The whole job over the record table of `context` (its view, or its
// current record in one-record mode): every finished sheet goes to `sink`,
// then `sheetDone` (false cancels). Throws engine::EngineError when the
// table cannot be read.
TLabelJobResult RunLabelJob(const TLabelRec &def, const TReportContext &context,
                            const std::function<void(const QPicture &)> &sink,
                            const std::function<bool(int sheet)> &sheetDone);

} // namespace qb::reports
