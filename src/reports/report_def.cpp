/*
 * Stores report definitions in a fixed binary layout and keeps the one definition the program
 * works on. AppendReport and ReadReport handle a TReportRec field by field in the same order, so a
 * field added to one must go into the other at the same place; the template list reuses both
 * through the lists helpers. CurrentReport holds the shared definition that LoadCurrent and
 * SaveCurrent move to and from rep.dat. The remaining functions convert column widths and number
 * text between units.
 */
#include "report_def.h"

#include "byte_io.h"
#include "definition_bytes.h"
#include "definition_lists.h"
#include "locale_formats.h"
#include "filter_list.h"
#include "paths.h"
#include "settings.h"
#include "text_file.h"

#include <cmath>

namespace qb::reports {

namespace {

const QString kCurrentFile = QStringLiteral("rep.dat");
const QString kTemplateFile = QStringLiteral("report.dat");

using bytes::AppendText;
using bytes::ReadList;
using bytes::ReadI32;
using bytes::ReadText;
using bytes::ReadU8;

using lists::SettingsFile;

} // namespace

void AppendReport(QByteArray &out, const TReportRec &r)
{
    AppendText(out, r.Name);
    store::AppendI32(out, r.FieldNames);
    store::AppendI32(out, r.Layout);
    store::AppendI32(out, r.Grid);
    store::AppendI32(out, r.Totals);
    AppendText(out, r.Reserved);
    AppendText(out, r.FontName);
    store::AppendU8(out, r.FontStyle);
    store::AppendI32(out, r.FontSize);
    AppendText(out, r.LeftMargin);
    AppendText(out, r.RightMargin);
    AppendText(out, r.TopMargin);
    AppendText(out, r.BottomMargin);
    AppendText(out, r.PageHeight);
    AppendText(out, r.PageWidth);
    store::AppendI32(out, r.PaperSize);
    store::AppendI32(out, r.Orientation);
    AppendText(out, r.Title);
    store::AppendI32(out, r.TitleOption);
    store::AppendI32(out, r.PageNumOption);
    store::AppendU8(out, r.Units);
    store::AppendI32(out, r.FontColor);
    // The column list is framed by 0x01 and 0x00; each column is two little-endian 16-bit values
    // offset by 20, so field 3 with width 150 is stored as 23 and 170.
    store::AppendU8(out, 0x01);
    for (const TReportColumn c : r.Columns) {
        store::AppendLE(out, quint16(ColumnField(c) + 20), 2);
        store::AppendLE(out, quint16(ColumnWidth(c) + 20), 2);
    }
    store::AppendU8(out, 0x00);
}

QByteArray EncodeReport(const TReportRec &rec)
{
    QByteArray out;
    AppendReport(out, rec);
    return out;
}

bool ReadReport(store::ByteReader &in, TReportRec &r)
{
    r.Columns.clear();
    // The chain stops at the first read that fails, leaving every field after it as it was.
    const bool fieldsOk = ReadText(in, r.Name) && ReadI32(in, r.FieldNames) && ReadI32(in, r.Layout)
        && ReadI32(in, r.Grid) && ReadI32(in, r.Totals) && ReadText(in, r.Reserved) && ReadText(in, r.FontName)
        && ReadU8(in, r.FontStyle) && ReadI32(in, r.FontSize) && ReadText(in, r.LeftMargin)
        && ReadText(in, r.RightMargin) && ReadText(in, r.TopMargin) && ReadText(in, r.BottomMargin)
        && ReadText(in, r.PageHeight) && ReadText(in, r.PageWidth) && ReadI32(in, r.PaperSize)
        && ReadI32(in, r.Orientation) && ReadText(in, r.Title) && ReadI32(in, r.TitleOption)
        && ReadI32(in, r.PageNumOption) && ReadU8(in, r.Units) && ReadI32(in, r.FontColor);
    if (!fieldsOk)
        return false;
    return ReadList(in, [&] {
        qint16 field = 0, width = 0;
        if (!in.I16(field) || !in.I16(width))
            return false;
        // Subtracting 20 in 16-bit arithmetic undoes the write's offset modulo 65536, so a width
        // of 65535, stored as 19, reads back as 65535.
        r.Columns.push_back(MakeColumn(quint16(quint16(field) - 20), quint16(quint16(width) - 20)));
        return true;
    });
}

QByteArray EncodeTemplates(const TReportList &list) { return lists::Encode(list, AppendReport); }

bool DecodeTemplates(const QByteArray &bytes, TReportList &list) { return lists::Decode(bytes, list, ReadReport); }

TReportRec &CurrentReport()
{
    // A function-local static, created on first call; every caller gets the same object.
    static TReportRec current;
    return current;
}

QString CurrentFilePath() { return SettingsFile(kCurrentFile); }
QString TemplateFilePath() { return SettingsFile(kTemplateFile); }

void LoadCurrent()
{
    TReportRec &rec = CurrentReport();
    // The columns are emptied even when the file is missing, while the other fields keep their
    // earlier values; a failed read goes unreported.
    rec.Columns.clear();
    QByteArray bytes;
    const QString path = CurrentFilePath();
    if (path.isEmpty() || !store::ReadFileBytes(path, bytes))
        return;
    store::ByteReader in(bytes);
    ReadReport(in, rec);
}

bool SaveCurrent()
{
    const QString path = CurrentFilePath();
    return !path.isEmpty() && store::WriteFileBytes(path, EncodeReport(CurrentReport()));
}

void LoadTemplates(TReportList &list) { lists::Load(TemplateFilePath(), list, DecodeTemplates); }

bool SaveTemplates(const TReportList &list) { return lists::Save(TemplateFilePath(), list, EncodeTemplates); }

int FindTemplate(const TReportList &list, const QString &name) { return lists::FindByName(list, name); }

void DeleteTemplate(TReportList &list, int position) { lists::EraseAt(list, position); }

void CopyDefinition(TReportRec &target, const TReportRec &source) { target = source; }

int RoundEven(double value) { return int(std::nearbyint(value)); }

// Widths are hundredths of a unit, so 150 (1.5 inches) becomes 381 hundredths of a centimetre, and
// 381 converts back to 150.
int WidthToCentimetres(int width) { return RoundEven(width * 0.01 * 2.54 * 100); }
int WidthToInches(int width) { return RoundEven(width * 0.01 * kInchesPerCm * 100); }

QString FormatUnits(double value, QChar decimalSeparator)
{
    // The 'g' format drops trailing zeros, so 8.5 gives "8.5" and 21.0 gives "21" before the
    // separator is swapped in.
    QString text = QString::number(value, 'g', 15);
    if (decimalSeparator != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), decimalSeparator);
    return text;
}

double ReadUnits(const QString &text)
{
    return store::TextToFloat(text, store::FilterList().Formats).value_or(0.0);
}

} // namespace qb::reports
