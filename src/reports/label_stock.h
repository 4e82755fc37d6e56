// Label-stock files of the program directory: "av_na.ini" (North-American
// stock, inches) and "av_eu.ini" (European stock, centimetres). An INI text
// file whose first line is "[Index]", followed by the stock names (up to the
// first empty line or section); each stock has a section of its name with
// the keys Shape, PageOrientation, Width, Height, SpacingWidth,
// SpacingHeight, SpacingLeft, SpacingTop, Across and Down.
//
// Logic only (QtCore).
#pragma once

#include "label_def.h"

#include <QString>
#include <QStringList>

namespace qb::reports {

inline const QString kLabelFileMessage = QStringLiteral("Error! Could not read Label File: ");
inline const QString kLabelParamsMessage = QStringLiteral("Error! Could not read Label Parameters.");

// The stock file of a label type (empty for Custom).
QString StockFileName(int labelType);
QString StockFilePath(int labelType);

struct TLabelStock {
    QString Shape, PageOrientation;
    QString Width, Height, SpacingWidth, SpacingHeight, SpacingLeft, SpacingTop, Across, Down;
};

// The stock names of the file's index, in file order. False when the file
// cannot be read or does not start with "[Index]".
bool ReadStockIndex(const QString &path, QStringList &names);
// The section of one stock. False when the file cannot be read or the
// section is missing or empty.
bool ReadStock(const QString &path, const QString &name, TLabelStock &stock);

// Copies a stock into the definition: shape, orientation and the eight
// stock fields, the six lengths converted from the stock's units
// (centimetres when `stockInCentimetres`) to the definition's.
void ApplyStock(TLabelRec &rec, const TLabelStock &stock, bool stockInCentimetres,
                QChar decimalSeparator = QLatin1Char('.'));

} // namespace qb::reports
