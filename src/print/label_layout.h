// The print engine's label layout: sheets of equal labels placed by size,
// pitch (size + gap), page margins and counts across and down. A label run
// draws every label's outline (round rectangle, rectangle or round) on each
// sheet, calls the per-label drawing for label n of the sheet (row by row,
// left to right) with its column, row and rectangle, and asks after each
// label whether to go on.
//
// It knows nothing of records. Logic only (QtGui).
#pragma once

#include <QRectF>
#include <QString>

#include <functional>

class QPainter;

namespace qb::print {

class TPrintDocument;

enum class TLabelShape { RoundRect = 0, Rectangle = 1, Round = 2 };

// A sheet of labels, lengths in inches from the paper's top left corner.
struct TLabelSheet {
    double Width = 0, Height = 0;   // one label
    double PitchX = 0, PitchY = 0;  // left edge to left edge, top to top
    double Left = 0, Top = 0;       // paper edge to the first label
    int Across = 0, Down = 0;
    TLabelShape Shape = TLabelShape::RoundRect;
    bool Outlines = true;
};

inline int LabelsPerSheet(const TLabelSheet &s) { return s.Across > 0 && s.Down > 0 ? s.Across * s.Down : 0; }

// The rectangle (inches) of label `index` of a sheet (0-based, row by row).
QRectF LabelRect(const TLabelSheet &sheet, int index);

// An empty text when the sheet can be printed on paper of `paperWidth` x
// `paperHeight` inches; otherwise what is wrong with it.
QString CheckLabelSheet(const TLabelSheet &sheet, double paperWidth, double paperHeight);

// One label being drawn.
struct TLabelCell {
    int Sheet = 1;   // from 1
    int Number = 1;  // on the sheet, from 1, row by row
    int Column = 0;  // from 0
    int Row = 0;     // from 0
    QRectF Rect;     // document units
};

struct TLabelRunResult {
    int Sheets = 0;
    int Labels = 0;  // labels drawn (including those left blank)
    bool Cancelled = false;
};

// Runs labels onto the document's pages: `printLabel` draws one label and
// returns false when no label follows; `sheetDone` runs after every finished
// sheet with its number and cancels the run when it returns false.
TLabelRunResult RunLabels(TPrintDocument &document, const TLabelSheet &sheet,
                          const std::function<bool(TPrintDocument &, const TLabelCell &)> &printLabel,
                          const std::function<bool(int sheet)> &sheetDone = {});

// Draws a label's outline in its shape (a thin grey line).
void DrawLabelOutline(QPainter &painter, const QRectF &rect, TLabelShape shape, double unitsPerInch);

} // namespace qb::print
