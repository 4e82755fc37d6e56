// The printed summary and the printed graph's place on the page, made with
// the print engine's documents.
//
// Logic only (QtGui).
#pragma once

#include "print_document.h"
#include "summary.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace qb::summary {

// The header row of the grid and of the printed table.
QStringList SummaryHeader(const QString &label);

// The printed summary: "Summary By " + label centred in Arial 14 bold
// underlined, two lines down, then in Arial 10 a boxed table (a 4.5-inch
// column one inch from the left, then right-justified columns of 0.5, 1 and
// 0.5 inches, 5 % margins): the header row in bold italic, one row per item
// and a bold "Total :" row. A table longer than a page goes on over further
// pages, each starting with the title and the header row.
void BuildSummaryReport(print::TPrintDocument &document, const TSummaryTable &table);

// Where the printed graph goes: from 1/10 of the paper's width and height,
// 8/10 of its width wide, as tall as the window's proportions make that
// width (and never past the paper's lower edge).
QRectF GraphPrintRect(const QRectF &paper, const QSizeF &window);

} // namespace qb::summary
