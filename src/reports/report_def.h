// Report definitions: the current definition (rep.dat) and the named report
// templates (report.dat) of the open database, both in SettingsDir, written
// in the component streaming encoding (length-prefixed texts, little-endian
// int32, bytes, lists framed by 0x01 ... 0x00).
//
// Logic only (QtCore and the store's file helpers).
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

namespace qb::store {
class ByteReader;
}

namespace qb::reports {

// A column: field position (0-based in the label list) in the low half,
// width in hundredths of the definition's units in the high half.
using TReportColumn = quint32;
inline quint16 ColumnField(TReportColumn c) { return quint16(c & 0xFFFF); }
inline quint16 ColumnWidth(TReportColumn c) { return quint16(c >> 16); }
inline TReportColumn MakeColumn(int field, int width)
{
    return (quint32(quint16(width)) << 16) | quint16(field);
}

enum : int { kPaperLetter = 0, kPaperLegal, kPaperA4, kPaperEnvelope10, kPaperCustom };
enum : int { kPageNumNone = 0, kPageNumTop = 1, kPageNumBottom = 2 };
enum : quint8 { kStyleBold = 1, kStyleItalic = 2, kStyleUnderline = 4, kStyleStrikeOut = 8 };

struct TReportRec {
    QString Name;
    qint32 FieldNames = 0; // 0 print field names
    qint32 Layout = 0;     // 0 fields in columns, 1 fields in rows
    qint32 Grid = 0;       // 0 print grid
    qint32 Totals = 0;     // 0 total numeric fields
    QString Reserved = QStringLiteral("20");
    QString FontName = QStringLiteral("Arial");
    quint8 FontStyle = 0;
    qint32 FontSize = 10;
    QString LeftMargin = QStringLiteral("1");
    QString RightMargin = QStringLiteral("1");
    QString TopMargin = QStringLiteral("1");
    QString BottomMargin = QStringLiteral("1");
    QString PageHeight = QStringLiteral("8.5");
    QString PageWidth = QStringLiteral("11");
    qint32 PaperSize = kPaperLetter;
    qint32 Orientation = 0; // 0 portrait, 1 landscape
    QString Title;
    qint32 TitleOption = 0;             // 0 first page only, 1 all pages
    qint32 PageNumOption = kPageNumBottom;
    quint8 Units = 0;                   // 0 inches, 1 centimetres
    qint32 FontColor = 0;               // 0x00BBGGRR
    std::vector<TReportColumn> Columns;

    bool operator==(const TReportRec &) const = default;
};

using TReportList = std::vector<std::unique_ptr<TReportRec>>;

// One definition in the stored encoding.
void AppendReport(QByteArray &out, const TReportRec &rec);
QByteArray EncodeReport(const TReportRec &rec);
// Reads one definition into `rec` field by field; the fields read before a
// failure keep their new values. The column list is emptied first.
bool ReadReport(store::ByteReader &in, TReportRec &rec);

QByteArray EncodeTemplates(const TReportList &list);
// The entries read before a failure stay in the list.
bool DecodeTemplates(const QByteArray &bytes, TReportList &list);

// The current definition, alive for the whole run.
TReportRec &CurrentReport();

QString CurrentFilePath();   // SettingsDir/rep.dat
QString TemplateFilePath();  // SettingsDir/report.dat

// Reads rep.dat into the current definition; failures are ignored.
void LoadCurrent();
// Writes rep.dat; false when it could not be written.
bool SaveCurrent();
// Reads report.dat into the list (emptied first); failures are ignored.
void LoadTemplates(TReportList &list);
// Writes the whole list to report.dat; false when it could not be written.
bool SaveTemplates(const TReportList &list);
// Position of the first entry named exactly `name`, or -1.
int FindTemplate(const TReportList &list, const QString &name);
// Removes the entry at `position`; positions outside the list are ignored.
void DeleteTemplate(TReportList &list, int position);
void CopyDefinition(TReportRec &target, const TReportRec &source);

// --- numbers and units ---
inline constexpr double kInchesPerCm = 0.39370078740157480316;
// Rounds to the nearest integer, halves to the even neighbour.
int RoundEven(double value);
// A column width in hundredths converted between units.
int WidthToCentimetres(int width);
int WidthToInches(int width);
// The shortest decimal form, up to 15 significant digits, in the locale's
// decimal notation.
QString FormatUnits(double value, QChar decimalSeparator = QLatin1Char('.'));
// A margin or size text read with the settings' number rule; 0 when it does
// not convert.
double ReadUnits(const QString &text);

} // namespace qb::reports
