/*
 * Finds a label type's stock file and reads it in two steps: ReadStockIndex returns the names
 * listed under the leading [Index] section, and ReadStock collects the keys of one named section
 * as text. ApplyStock then copies those texts into a TLabelRec, mapping the shape and orientation
 * words to codes and converting the six lengths into the definition's units. No state is kept
 * between calls, so each read opens the file again.
 */
#include "label_stock.h"

#include "paths.h"
#include "report_def.h"
#include "settings.h"
#include "text_file.h"

namespace qb::reports {

QString StockFileName(int labelType)
{
    // Only the two stock types have a file; every other value, Custom included, yields an empty
    // name, which becomes an empty path that both readers refuse.
    switch (labelType) {
    case kLabelNorthAmerica: return QStringLiteral("av_na.ini");
    case kLabelEurope: return QStringLiteral("av_eu.ini");
    default: return QString();
    }
}

QString StockFilePath(int labelType)
{
    const QString name = StockFileName(labelType);
    if (name.isEmpty())
        return QString();
    // Without a program directory the bare name is returned as a relative path; otherwise the file
    // is looked up in that directory through store::FindFileNoCase.
    const QString dir = store::Settings().ProgramDir;
    return dir.isEmpty() ? name : store::FindFileNoCase(dir, name);
}

namespace {

bool IsSection(const QString &line) { return line.startsWith(QLatin1Char('[')); }

QString SectionName(const QString &line)
{
    const int close = line.indexOf(QLatin1Char(']'));
    // For "[Abc]", close is 4 and mid(1, 3) gives "Abc"; a line with no ']' keeps everything after
    // the '['.
    return line.mid(1, close < 0 ? -1 : close - 1);
}

} // namespace

bool ReadStockIndex(const QString &path, QStringList &names)
{
    // Cleared first, so every false return leaves the list empty; a file holding only "[Index]"
    // returns true with no names.
    names.clear();
    QStringList lines;
    if (path.isEmpty() || !store::ReadTextLines(path, lines) || lines.isEmpty())
        return false;
    QString first = lines.first();
    // A leading U+FEFF byte-order mark would stop the first line from matching "[Index]", so it is
    // dropped.
    if (first.startsWith(QChar(0xFEFF)))
        first.remove(0, 1);
    if (first.trimmed() != QLatin1String("[Index]"))
        return false;
    for (int i = 1; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || IsSection(line))
            break;
        names.append(line);
    }
    return true;
}

bool ReadStock(const QString &path, const QString &name, TLabelStock &stock)
{
    QStringList lines;
    if (path.isEmpty() || name.isEmpty() || !store::ReadTextLines(path, lines))
        return false;
    // Only the first section whose name matches case-insensitively is read: the next header after
    // it ends the scan, so a later section of the same name is never reached, and a repeated key
    // keeps its last value.
    bool inSection = false, found = false;
    TLabelStock s;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (IsSection(line)) {
            if (inSection)
                break;
            inSection = SectionName(line).compare(name, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection || line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        // An '=' at position 0 would give an empty key, so such lines are skipped along with lines
        // that have no '='.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        QString *target = nullptr;
        if (key.compare(QLatin1String("Shape"), Qt::CaseInsensitive) == 0) target = &s.Shape;
        else if (key.compare(QLatin1String("PageOrientation"), Qt::CaseInsensitive) == 0) target = &s.PageOrientation;
        else if (key.compare(QLatin1String("Width"), Qt::CaseInsensitive) == 0) target = &s.Width;
        else if (key.compare(QLatin1String("Height"), Qt::CaseInsensitive) == 0) target = &s.Height;
        else if (key.compare(QLatin1String("SpacingWidth"), Qt::CaseInsensitive) == 0) target = &s.SpacingWidth;
        else if (key.compare(QLatin1String("SpacingHeight"), Qt::CaseInsensitive) == 0) target = &s.SpacingHeight;
        else if (key.compare(QLatin1String("SpacingLeft"), Qt::CaseInsensitive) == 0) target = &s.SpacingLeft;
        else if (key.compare(QLatin1String("SpacingTop"), Qt::CaseInsensitive) == 0) target = &s.SpacingTop;
        else if (key.compare(QLatin1String("Across"), Qt::CaseInsensitive) == 0) target = &s.Across;
        else if (key.compare(QLatin1String("Down"), Qt::CaseInsensitive) == 0) target = &s.Down;
        if (target) {
            *target = value;
            found = true;
        }
    }
    // With no matching section, or none of the ten keys in it, `stock` is left untouched.
    if (!found)
        return false;
    stock = s;
    return true;
}

void ApplyStock(TLabelRec &rec, const TLabelStock &stock, bool stockInCentimetres, QChar sep)
{
    // The words are compared exactly, case included: anything but "Round" or "Rectangle" becomes
    // the rounded rectangle.
    rec.Shape = stock.Shape == QLatin1String("Round")       ? kShapeRound
        : stock.Shape == QLatin1String("Rectangle")          ? kShapeRectangle
                                                             : kShapeRoundRect;
    rec.Orientation = stock.PageOrientation == QLatin1String("Landscape") ? 1 : 0;
    const bool recCm = rec.Units == 1;
    // The factor is 1 when both use the same units, 2.54 for inch stock in a centimetre definition
    // and kInchesPerCm the other way: an inch width of "2.625" becomes "6.6675", or "6,6675" with
    // a ',' separator.
    const double f = stockInCentimetres == recCm ? 1.0 : (recCm ? 2.54 : kInchesPerCm);
    // Stock files are written with a "." whatever the locale.
    const auto length = [&](const QString &v) {
        // Text needing no conversion, and text that does not parse as a number, is copied
        // unchanged.
        if (f == 1.0 && sep == QLatin1Char('.'))
            return v;
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? FormatUnits(d * f, sep) : v;
    };
    rec.LabelWidth = length(stock.Width);
    rec.LabelHeight = length(stock.Height);
    rec.PitchX = length(stock.SpacingWidth);
    rec.PitchY = length(stock.SpacingHeight);
    rec.PageLeft = length(stock.SpacingLeft);
    rec.PageTop = length(stock.SpacingTop);
    rec.Across = stock.Across;
    rec.Down = stock.Down;
}

} // namespace qb::reports
