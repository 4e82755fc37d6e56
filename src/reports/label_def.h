// Label definitions: the current label definition (in memory for the whole
// run) and the named label templates of "label.dat" in SettingsDir, written
// in the same component streaming encoding as the report definitions. Also
// the body list's rules (lines, "+ " continuations, moving), the units
// switch and the orientation swap, which the label window applies.
//
// Logic only (QtCore and the store's file helpers).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <vector>

namespace qb::store {
class ByteReader;
}

namespace qb::reports {

enum : int { kLabelNorthAmerica = 0, kLabelEurope = 1, kLabelCustom = 2 };
enum : int { kShapeRoundRect = 0, kShapeRectangle = 1, kShapeRound = 2 };
enum : int { kLabelPaperLetter = 0, kLabelPaperLegal = 1, kLabelPaperA4 = 2, kLabelPaperCustom = 3 };

struct TLabelRec {
    QString Name;
    std::vector<qint32> Body;            // field position + 100 x line number (from 1)
    qint32 LabelType = kLabelNorthAmerica;
    qint32 Shape = kShapeRoundRect;
    QString StockName = QStringLiteral("AV 12_294");
    QString LabelWidth, LabelHeight;
    QString PitchX, PitchY;              // size + gap
    QString PageLeft, PageTop;           // paper edge to the first label
    QString Across, Down;
    QString FirstLabel = QStringLiteral("1");
    QString BodyLeft = QStringLiteral("0.5");
    QString BodyTop = QStringLiteral("0.5");
    QString BodyFontName = QStringLiteral("Arial");
    quint8 BodyFontStyle = 1;            // bold
    qint32 BodyFontSize = 10;
    QStringList HeaderText;
    QString HeaderLeft = QStringLiteral("0.2");
    QString HeaderTop = QStringLiteral("0.2");
    QString HeaderFontName = QStringLiteral("Arial");
    quint8 HeaderFontStyle = 0;
    qint32 HeaderFontSize = 8;
    QString LogoFile;
    QString LogoLeft = QStringLiteral("2.0");
    QString LogoTop = QStringLiteral("0.2");
    qint32 Orientation = 0;              // 0 portrait, 1 landscape
    quint8 Units = 0;                    // 0 inches, 1 centimetres
    qint32 HeaderFontColor = 0;          // 0x00BBGGRR
    qint32 BodyFontColor = 0;
    QString PageWidth, PageHeight;
    qint32 PaperSize = kLabelPaperLetter;

    bool operator==(const TLabelRec &) const = default;
};

using TLabelList = std::vector<std::unique_ptr<TLabelRec>>;

void AppendLabel(QByteArray &out, const TLabelRec &rec);
// Reads one definition field by field; the lists are emptied first and the
// fields read before a failure keep their new values.
bool ReadLabel(store::ByteReader &in, TLabelRec &rec);
QByteArray EncodeLabelTemplates(const TLabelList &list);
// The entries read before a failure stay in the list.
bool DecodeLabelTemplates(const QByteArray &bytes, TLabelList &list);

// The current label definition, alive for the whole run.
TLabelRec &CurrentLabel();

QString LabelTemplateFilePath(); // SettingsDir/label.dat
// Reads label.dat into the list (emptied first); failures are ignored.
void LoadLabelTemplates(TLabelList &list);
// Writes the whole list to label.dat; false when it could not be written.
bool SaveLabelTemplates(const TLabelList &list);
int FindLabelTemplate(const TLabelList &list, const QString &name);
void DeleteLabelTemplate(TLabelList &list, int position);
void CopyLabelDefinition(TLabelRec &target, const TLabelRec &source);

// --- the body list ---
// One entry of the body list as the window shows it: a field that starts a
// line, or one that continues the line above ("+ " before its label).
struct TBodyItem {
    int Field = 0;           // position in the field label list
    bool Continues = false;

    bool operator==(const TBodyItem &) const = default;
};
using TBodyItems = std::vector<TBodyItem>;

TBodyItems BodyItems(const std::vector<qint32> &entries);
std::vector<qint32> BodyEntries(const TBodyItems &items);
// The text shown for an item: the label, or "+ " and the label.
QString BodyItemText(const TBodyItem &item, const QStringList &labels);
// True when the field (as a line or a continuation) is in the list.
bool BodyContains(const TBodyItems &items, int field);
// Removes the item; a line-starting item takes its continuations with it.
// Gives the row to select afterwards (-1 when the list is empty).
int RemoveBodyItem(TBodyItems &items, int index);
// Moves the item up (by -1) or down (by +1): a continuation swaps only with
// a neighbouring continuation; a line-starting item moves its whole line
// above the previous line or below the next one. Gives the item's new row.
int MoveBodyItem(TBodyItems &items, int index, int by);
// The rows [first, end) of the line that holds row `index`.
std::pair<int, int> BodyLine(const TBodyItems &items, int index);

// --- units and orientation ---
// A length text multiplied by `factor` and shown with up to 15 significant
// digits (an empty text stays empty).
QString ScaleLength(const QString &text, double factor, QChar decimalSeparator = QLatin1Char('.'));
// The paper's width and height texts in the units (exact Letter, Legal and
// A4 values); empty for Custom.
std::pair<QString, QString> LabelPaperText(int paper, bool centimetres, QChar decimalSeparator = QLatin1Char('.'));
// Converts every length of the definition (the six stock lengths, the page
// size, the body, header/footer and logo positions) to `units`.
void ConvertLabelUnits(TLabelRec &rec, int units, QChar decimalSeparator = QLatin1Char('.'));
// Swaps label width/height, the pitches, the page margins and across/down.
void SwapLabelOrientation(TLabelRec &rec);

// A length of the definition in inches (0 when it does not convert).
double LabelInches(const TLabelRec &rec, const QString &text);
// A whole number (counts, first label); 0 when it does not convert.
int LabelCount(const QString &text);

} // namespace qb::reports
