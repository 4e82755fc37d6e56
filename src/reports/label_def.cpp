/*
 * Stores label definitions as bytes and edits their body field list. AppendLabel and ReadLabel
 * write and read one TLabelRec field by field in a fixed order, and the two must stay in step. The
 * list and file functions pass them to the shared definition_lists templates on label.dat in the
 * settings directory. CurrentLabel holds one record for the whole program. Body entries are stored
 * as line-and-field numbers and edited as TBodyItems, converted both ways by BodyItems and
 * BodyEntries. The unit functions rescale length texts between inches and centimetres.
 */
#include "label_def.h"

#include "byte_io.h"
#include "definition_bytes.h"
#include "definition_lists.h"
#include "paths.h"
#include "report_def.h"
#include "settings.h"
#include "text_file.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace qb::reports {

namespace {

const QString kTemplateFile = QStringLiteral("label.dat");
// Added to each body entry on write and taken off on read; the sums go through quint32, so they
// wrap instead of overflowing.
constexpr qint32 kEntryBias = 20;

using bytes::AppendText;
using bytes::ReadList;
using bytes::ReadI32;
using bytes::ReadText;
using bytes::ReadU8;

} // namespace

void AppendLabel(QByteArray &out, const TLabelRec &r)
{
    AppendText(out, r.Name);
    store::AppendU8(out, 0x01);
    // Body entries form their own 0x01 ... 0x00 list of four-byte values, and ReadList ends at a
    // first byte of 0x00; this is why BodyEntries avoids entries whose biased low byte is 0.
    for (const qint32 e : r.Body)
        store::AppendI32(out, qint32(quint32(e) + quint32(kEntryBias)));
    store::AppendU8(out, 0x00);
    store::AppendI32(out, r.LabelType);
    store::AppendI32(out, r.Shape);
    // The order of these texts is the file format; ReadLabel reads the same fields in the same
    // order.
    for (const QString *t : {&r.StockName, &r.LabelWidth, &r.LabelHeight, &r.PitchX, &r.PitchY, &r.PageLeft,
                             &r.PageTop, &r.Across, &r.Down, &r.FirstLabel, &r.BodyLeft, &r.BodyTop,
                             &r.BodyFontName})
        AppendText(out, *t);
    store::AppendU8(out, r.BodyFontStyle);
    store::AppendI32(out, r.BodyFontSize);
    store::AppendU8(out, 0x01);
    // An empty text's length byte would read as the list's end: an empty
    // line is stored as one blank.
    for (const QString &line : r.HeaderText)
        AppendText(out, line.isEmpty() ? QStringLiteral(" ") : line);
    store::AppendU8(out, 0x00);
    AppendText(out, r.HeaderLeft);
    AppendText(out, r.HeaderTop);
    AppendText(out, r.HeaderFontName);
    store::AppendU8(out, r.HeaderFontStyle);
    store::AppendI32(out, r.HeaderFontSize);
    AppendText(out, r.LogoFile);
    AppendText(out, r.LogoLeft);
    AppendText(out, r.LogoTop);
    store::AppendI32(out, r.Orientation);
    store::AppendU8(out, r.Units);
    store::AppendI32(out, r.HeaderFontColor);
    store::AppendI32(out, r.BodyFontColor);
    AppendText(out, r.PageWidth);
    AppendText(out, r.PageHeight);
    store::AppendI32(out, r.PaperSize);
}

bool ReadLabel(store::ByteReader &in, TLabelRec &r)
{
    // Cleared first because the list readers append. Other fields are overwritten as they are
    // read, so a failure leaves r partly filled.
    r.Body.clear();
    r.HeaderText.clear();
    if (!ReadText(in, r.Name))
        return false;
    const bool bodyOk = ReadList(in, [&] {
        qint32 e = 0;
        if (!in.I32(e))
            return false;
        r.Body.push_back(qint32(quint32(e) - quint32(kEntryBias)));
        return true;
    });
    if (!bodyOk || !ReadI32(in, r.LabelType) || !ReadI32(in, r.Shape))
        return false;
    for (QString *t : {&r.StockName, &r.LabelWidth, &r.LabelHeight, &r.PitchX, &r.PitchY, &r.PageLeft, &r.PageTop,
                       &r.Across, &r.Down, &r.FirstLabel, &r.BodyLeft, &r.BodyTop, &r.BodyFontName})
        if (!ReadText(in, *t))
            return false;
    if (!ReadU8(in, r.BodyFontStyle) || !ReadI32(in, r.BodyFontSize))
        return false;
    const bool textOk = ReadList(in, [&] {
        QString line;
        if (!ReadText(in, line))
            return false;
        r.HeaderText.append(line);
        return true;
    });
    // && stops at the first field that runs out of bytes, and the remaining fields are left as
    // they were.
    return textOk && ReadText(in, r.HeaderLeft) && ReadText(in, r.HeaderTop) && ReadText(in, r.HeaderFontName)
        && ReadU8(in, r.HeaderFontStyle) && ReadI32(in, r.HeaderFontSize) && ReadText(in, r.LogoFile)
        && ReadText(in, r.LogoLeft) && ReadText(in, r.LogoTop) && ReadI32(in, r.Orientation) && ReadU8(in, r.Units)
        && ReadI32(in, r.HeaderFontColor) && ReadI32(in, r.BodyFontColor) && ReadText(in, r.PageWidth)
        && ReadText(in, r.PageHeight) && ReadI32(in, r.PaperSize);
}

QByteArray EncodeLabelTemplates(const TLabelList &list) { return lists::Encode(list, AppendLabel); }

bool DecodeLabelTemplates(const QByteArray &bytes, TLabelList &list)
{
    return lists::Decode(bytes, list, ReadLabel);
}

TLabelRec &CurrentLabel()
{
    // One static record shared by every caller and built on first use.
    static TLabelRec current;
    return current;
}

QString LabelTemplateFilePath() { return lists::SettingsFile(kTemplateFile); }

void LoadLabelTemplates(TLabelList &list) { lists::Load(LabelTemplateFilePath(), list, DecodeLabelTemplates); }

bool SaveLabelTemplates(const TLabelList &list)
{
    return lists::Save(LabelTemplateFilePath(), list, EncodeLabelTemplates);
}

int FindLabelTemplate(const TLabelList &list, const QString &name) { return lists::FindByName(list, name); }

void DeleteLabelTemplate(TLabelList &list, int position) { lists::EraseAt(list, position); }

void CopyLabelDefinition(TLabelRec &target, const TLabelRec &source) { target = source; }

// ------------------------------------------------------------------ body list

TBodyItems BodyItems(const std::vector<qint32> &entries)
{
    TBodyItems items;
    qint32 previousLine = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const qint32 e = entries[i];
        const qint32 line = e >= 0 ? e / 100 : -1 - (-1 - e) / 100;
        const int field = int(e - line * 100);
        // An item continues a line when its line number equals the previous entry's; the first
        // item never continues.
        items.push_back({field, i > 0 && line == previousLine});
        previousLine = line;
    }
    return items;
}

std::vector<qint32> BodyEntries(const TBodyItems &items)
{
    // Only a change of the line number starts a line, so a number may be
    // skipped: one is, where an entry of the line would be stored with a
    // first byte of 0, which a reader takes for the list's end.
    const auto unsafe = [](qint32 entry) { return ((quint32(entry) + quint32(kEntryBias)) & 0xFF) == 0; };
    std::vector<qint32> entries;
    qint32 line = 0;
    for (size_t i = 0; i < items.size();) {
        // Groups an item with the continuing items after it; the group's first item starts a line
        // even if its Continues is set.
        size_t end = i + 1;
        while (end < items.size() && items[end].Continues)
            ++end;
        bool clash = true;
        while (clash) {
            ++line;
            clash = false;
            for (size_t k = i; k < end; ++k)
                clash = clash || unsafe(items[k].Field + 100 * line);
        }
        for (size_t k = i; k < end; ++k)
            entries.push_back(items[k].Field + 100 * line);
        i = end;
    }
    return entries;
}

QString BodyItemText(const TBodyItem &item, const QStringList &labels)
{
    // A field with no label shows as "Field n" counted from 1, so field 7 with five labels gives
    // "Field 8".
    const QString label = item.Field >= 0 && item.Field < labels.size() ? labels[item.Field]
                                                                         : QStringLiteral("Field %1").arg(item.Field + 1);
    // The "+ " prefix marks an item that continues the line above it.
    return item.Continues ? QStringLiteral("+ ") + label : label;
}

bool BodyContains(const TBodyItems &items, int field)
{
    for (const TBodyItem &i : items)
        if (i.Field == field)
            return true;
    return false;
}

std::pair<int, int> BodyLine(const TBodyItems &items, int index)
{
    // Walks back over continuing items to the line's first item, then forward to one past its
    // last; index must lie within items.
    int first = index;
    while (first > 0 && items[size_t(first)].Continues)
        --first;
    int end = index + 1;
    while (end < int(items.size()) && items[size_t(end)].Continues)
        ++end;
    return {first, end};
}

int RemoveBodyItem(TBodyItems &items, int index)
{
    if (index < 0 || index >= int(items.size()))
        return items.empty() ? -1 : 0;
    int end = index + 1;
    // Removing a line's first item removes its continuing items too; removing a continuing item
    // removes only that item.
    if (!items[size_t(index)].Continues)
        while (end < int(items.size()) && items[size_t(end)].Continues)
            ++end;
    items.erase(items.begin() + index, items.begin() + end);
    // A first entry can never continue a line.
    if (!items.empty())
        items.front().Continues = false;
    if (items.empty())
        return -1;
    // The result selects the item now at the removed position, or the last item when the tail was
    // removed.
    return std::min(index, int(items.size()) - 1);
}

int MoveBodyItem(TBodyItems &items, int index, int by)
{
    const int n = int(items.size());
    if (index < 0 || index >= n || (by != -1 && by != 1))
        return index;
    // A continuing item swaps only with a neighbour that also continues, so it stays inside its
    // line and never becomes a line's first item.
    if (items[size_t(index)].Continues) {
        const int to = index + by;
        if (to < 0 || to >= n || !items[size_t(to)].Continues)
            return index;
        std::swap(items[size_t(index)], items[size_t(to)]);
        return to;
    }
    const auto [first, end] = BodyLine(items, index);
    if (by < 0) {
        if (first == 0)
            return index;
        const int previous = BodyLine(items, first - 1).first;
        std::rotate(items.begin() + previous, items.begin() + first, items.begin() + end);
        return previous;
    }
    if (end >= n)
        return index;
    const int nextEnd = BodyLine(items, end).second;
    std::rotate(items.begin() + first, items.begin() + end, items.begin() + nextEnd);
    // The line moved down by the length of the next line; first 0, end 2 and nextEnd 5 give 3.
    return first + (nextEnd - end);
}

// ------------------------------------------------------------------ units

QString ScaleLength(const QString &text, double factor, QChar decimalSeparator)
{
    // Blank texts are returned unchanged rather than turned into a number.
    if (text.trimmed().isEmpty())
        return text;
    return FormatUnits(ReadUnits(text) * factor, decimalSeparator);
}

std::pair<QString, QString> LabelPaperText(int paper, bool cm, QChar sep)
{
    const double f = cm ? 2.54 : 1;
    switch (paper) {
    case kLabelPaperLetter: return {FormatUnits(8.5 * f, sep), FormatUnits(11 * f, sep)};
    case kLabelPaperLegal: return {FormatUnits(8.5 * f, sep), FormatUnits(14 * f, sep)};
    case kLabelPaperA4:
        // A4 uses exact centimetre values; the inch values are those divided by 2.54.
        return cm ? std::pair{FormatUnits(21, sep), FormatUnits(29.7, sep)}
                  : std::pair{FormatUnits(8.26771653543307, sep), FormatUnits(11.6929133858268, sep)};
    default: return {};
    }
}

void ConvertLabelUnits(TLabelRec &r, int units, QChar sep)
{
    // Any units value other than 1 counts as 0; a record already in those units is left unchanged.
    units = units == 1 ? 1 : 0;
    if (int(r.Units) == units)
        return;
    // Going to centimetres multiplies by 2.54, so 1 inch gives 2.54.
    const double f = units == 1 ? 2.54 : kInchesPerCm;
    for (QString *t : {&r.LabelWidth, &r.LabelHeight, &r.PitchX, &r.PitchY, &r.PageLeft, &r.PageTop, &r.BodyLeft,
                       &r.BodyTop, &r.HeaderLeft, &r.HeaderTop, &r.LogoLeft, &r.LogoTop})
        *t = ScaleLength(*t, f, sep);
    if (r.PaperSize == kLabelPaperCustom) {
        r.PageWidth = ScaleLength(r.PageWidth, f, sep);
        r.PageHeight = ScaleLength(r.PageHeight, f, sep);
    } else {
        // Standard papers take their nominal sizes rather than being scaled; an unknown paper id
        // gives empty texts.
        std::tie(r.PageWidth, r.PageHeight) = LabelPaperText(r.PaperSize, units == 1, sep);
    }
    r.Units = quint8(units);
}

void SwapLabelOrientation(TLabelRec &r)
{
    // Header and logo positions and the page size stay as they are; only the label sizes, spacing,
    // page margins and counts swap.
    std::swap(r.LabelWidth, r.LabelHeight);
    std::swap(r.PitchX, r.PitchY);
    std::swap(r.PageLeft, r.PageTop);
    std::swap(r.Across, r.Down);
}

double LabelInches(const TLabelRec &rec, const QString &text)
{
    const double v = ReadUnits(text);
    // Units 1 means centimetres, which are converted to inches; any other value is taken as
    // inches.
    return rec.Units == 1 ? v * kInchesPerCm : v;
}

int LabelCount(const QString &text)
{
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok)
        return 0;
    // Text that is not a number gives 0, and numbers are kept within ±1000000, so "5000000" gives
    // 1000000.
    return int(std::clamp<qlonglong>(v, -1000000, 1000000));
}

} // namespace qb::reports
