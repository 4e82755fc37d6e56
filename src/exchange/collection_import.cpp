/*
 * Reads a foreign collection through TCollectionReader and appends each of its items as a new
 * record of the open table, turning foreign dates, numbers, text and pictures into the field
 * formats. Each source field's target comes from the mapping or from ProposeTarget, is worked out
 * once per source index and is then reused. A value that cannot be stored in its field goes,
 * captioned with its source title, into the table's notes memo. Pictures the reader can only
 * deliver later are remembered by bookmark and written in a second pass once the whole source has
 * been read. The counts of records, unreadable values and missing pictures end in one closing
 * message.
 */
#include "collection_import.h"

#include "exchange_scopes.h"

#include "field_layout.h"
#include "settings.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QUrl>

namespace qb::exchange {

using engine::Cursor;
using engine::EngineError;

namespace {

// Compares only the first three letters, lower-cased, so "November", "Nov" and "NOV" all give 11.
// Any other word gives 0.
int MonthOf(const QString &word)
{
    static const char *const names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
    const QString w = word.left(3).toLower();
    for (int i = 0; i < 12; ++i)
        if (w == QLatin1String(names[i]))
            return i + 1;
    return 0;
}

// Two-digit years pivot at 50: 49 becomes 2049 and 50 becomes 1950. Years written with three or
// more digits pass unchanged.
int FullYear(int y, int digits)
{
    if (digits > 2)
        return y;
    return y < 50 ? 2000 + y : 1900 + y;
}

// QDate rejects impossible days such as 31 April or 29 February outside leap years. Years below 1
// are refused as well, matching the lower limit of the engine's date range.
std::optional<QDate> Valid(int y, int m, int d)
{
    const QDate date(y, m, d);
    if (!date.isValid() || y < 1)
        return std::nullopt;
    return date;
}

// A picture file named by a collection: an absolute path, a file: URL, or a
// path relative to the collection's directory. Empty when no such file is
// readable here (remote addresses count as missing: nothing is fetched).
QString ResolveImagePath(const QString &ref, const QString &baseDir)
{
    QString path = ref.trimmed();
    if (path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        path = QUrl(path).toLocalFile();
    else if (path.contains(QLatin1String("://")))
        return {};
    if (path.isEmpty())
        return {};
    // A relative reference is resolved against the collection's directory, not the process's
    // working directory.
    if (!QDir::isAbsolutePath(path))
        path = QDir(baseDir).filePath(path);
    const QFileInfo info(path);
    // Directories and unreadable files give an empty result, which the caller counts as a missing
    // picture.
    if (!info.isFile() || !info.isReadable())
        return {};
    return info.absoluteFilePath();
}

// Words for which a value mapped to the notes needs no caption before it.
bool IsNotesWord(const QString &name)
{
    const QString n = name.toLower();
    return n == QLatin1String("notes") || n == QLatin1String("note") || n == QLatin1String("description")
           || n == QLatin1String("comments") || n == QLatin1String("comment") || n == QLatin1String("synopsis");
}

// Line ends as memos hold them: CR LF (from LF, CR or CR LF), in one pass.
QString MemoText(const QString &s)
{
    // Text without line ends is returned as it is, with no copy.
    if (!s.contains(QLatin1Char('\n')) && !s.contains(QLatin1Char('\r')))
        return s;
    QString out;
    out.reserve(s.size() + 16);
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            out += QLatin1String("\r\n");
            // A CR directly followed by LF consumes both characters, so "a\r\nb" gives one CR LF
            // and not two.
            if (c == QLatin1Char('\r') && i + 1 < n && s[i + 1] == QLatin1Char('\n'))
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// A value for a one-line field: line ends and TABs become spaces.
QString LineText(const QString &s)
{
    // Scans first, so text without control characters is returned unchanged.
    bool plain = true;
    for (const QChar c : s)
        if (c.unicode() < 0x20) {
            plain = false;
            break;
        }
    if (plain)
        return s;
    QString out = s;
    for (QChar &c : out)
        if (c.unicode() < 0x20)
            c = QLatin1Char(' ');
    // simplified() trims the text and collapses runs of spaces, so "a\r\n\tb" becomes "a b" rather
    // than "a   b".
    return out.simplified();
}

// True when the text's UTF-8 form fits `bytes` (cheaply decided for short text).
bool FitsUtf8(const QString &text, int bytes)
{
    // Each UTF-16 unit encodes to at most three UTF-8 bytes and at least one. Ten characters
    // therefore always fit a width of 30, and 31 never fit. Only lengths in between are actually
    // encoded.
    if (text.size() * 3 <= bytes)
        return true;
    if (text.size() > bytes)
        return false;
    return text.toUtf8().size() <= bytes;
}

} // namespace

// Tries three forms in order: ISO year first (a time after T or a space is ignored), then day and
// month as numbers, then words. Any text that matches none of them gives nothing.
std::optional<QDate> ReadForeignDate(const QString &input, bool dayFirst)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})(?:[T ].*)?$"));
    // The backreference requires the same separator twice, so "1/2-2004" does not match.
    static const QRegularExpression numeric(QStringLiteral("^(\\d{1,2})([-/.])(\\d{1,2})\\2(\\d{4}|\\d{2})$"));
    if (const auto m = iso.match(text); m.hasMatch())
        return Valid(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (const auto m = numeric.match(text); m.hasMatch()) {
        const int a = m.captured(1).toInt(), b = m.captured(3).toInt();
        const int y = FullYear(m.captured(4).toInt(), int(m.captured(4).size()));
        bool dmy = dayFirst;
        // A number above 12 can only be a day, and that overrides dayFirst: "25/12/2004" is 25
        // December either way, while "03/04/2004" follows dayFirst.
        if (a > 12 && b <= 12)
            dmy = true;
        else if (b > 12 && a <= 12)
            dmy = false;
        return dmy ? Valid(y, b, a) : Valid(y, a, b);
    }
    // A month's name with a day and a four-digit year, in any order: "Nov 09,
    // 2004", "9 November 2004", "Tuesday, November 9, 2004".
    static const QRegularExpression words(QStringLiteral("[\\s,.]+"));
    const QStringList parts = text.split(words, Qt::SkipEmptyParts);
    int month = 0, day = 0, year = 0, others = 0;
    for (const QString &p : parts) {
        bool number = false;
        QString digits = p;
        // Strips an ordinal suffix only from a part that starts with a digit and is longer than
        // two characters, so "9th" reads as 9.
        for (const char *suffix : {"st", "nd", "rd", "th"})
            if (digits.size() > 2 && digits.endsWith(QLatin1String(suffix)) && digits.at(0).isDigit())
                digits.chop(2);
        const int n = digits.toInt(&number);
        // The first four-digit number becomes the year and the first one- or two-digit number the
        // day. A second number of either kind counts among the others.
        if (number && digits.size() == 4 && !year)
            year = n;
        else if (number && digits.size() <= 2 && !day)
            day = n;
        else if (!number && !month && p.size() >= 3 && MonthOf(p))
            month = MonthOf(p);
        else if (!number && p.size() >= 3 && QStringLiteral("monday tuesday wednesday thursday friday saturday sunday")
                                                  .contains(p.left(3).toLower()))
            continue;
        else
            ++others;
    }
    // Any word left unrecognised, such as "at" or a time "10:30", rejects the whole text.
    if (month && day && year && !others)
        return Valid(year, month, day);
    return std::nullopt;
}

// Keeps only digits, dots, commas and minus signs. Spaces, letters, symbols such as currency
// signs, and apostrophes are dropped; any other character rejects the input.
std::optional<QString> ReadForeignNumber(const QString &input)
{
    QString t;
    for (const QChar c : input)
        if (c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char(',') || c == QLatin1Char('-'))
            t += c;
        else if (!c.isSpace() && !c.isLetter() && !c.isSymbol() && c != QLatin1Char('\''))
            return std::nullopt;
    const bool negative = t.startsWith(QLatin1Char('-'));
    if (negative)
        t.remove(0, 1);
    // A minus sign is accepted only in front, and the number must start with a digit, so ".5" and
    // "12-" are refused.
    if (t.isEmpty() || t.contains(QLatin1Char('-')) || !t.at(0).isDigit())
        return std::nullopt;
    const qsizetype dot = t.lastIndexOf(QLatin1Char('.')), comma = t.lastIndexOf(QLatin1Char(','));
    qsizetype decimalAt = -1;
    // When both separators appear, the later one is the decimal point: "1.234,56" and "1,234.56"
    // both give 1234.56.
    if (dot >= 0 && comma >= 0)
        decimalAt = std::max(dot, comma);
    else if (comma >= 0)   // "12,50" decimal; "1,234" thousands
        decimalAt = (t.count(QLatin1Char(',')) == 1 && t.size() - comma - 1 != 3) ? comma : -1;
    else if (dot >= 0)
        decimalAt = t.count(QLatin1Char('.')) == 1 ? dot : -1;
    const QString whole = decimalAt >= 0 ? t.left(decimalAt) : t;
    const QString fraction = decimalAt >= 0 ? t.mid(decimalAt + 1) : QString();
    for (const QChar c : fraction)
        if (!c.isDigit())
            return std::nullopt;
    // Thousands groups: one to three digits first, then three each.
    static const QRegularExpression separators(QStringLiteral("[.,]"));
    // Groups must be one to three digits, then three each: "12,345,678" passes, while "1234,567"
    // and "1,23,456" are refused.
    const QStringList groups = whole.split(separators);
    if (groups.size() > 1) {
        if (groups[0].isEmpty() || groups[0].size() > 3)
            return std::nullopt;
        for (qsizetype i = 1; i < groups.size(); ++i)
            if (groups[i].size() != 3)
                return std::nullopt;
    }
    // Rebuilt with a dot as the only separator. The final parse refuses anything that Decimal
    // cannot hold.
    QString out = (negative ? QStringLiteral("-") : QString()) + groups.join(QString());
    if (!fraction.isEmpty())
        out += QLatin1Char('.') + fraction;
    if (!engine::Decimal::parse(out.toStdString()))
        return std::nullopt;
    return out;
}

QByteArray ScaledPicture(const QByteArray &bytes, int side)
{
    // QBuffer takes a non-const pointer, so the reader works on a local copy.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Setting the scaled size before read() lets the reader decode a large picture straight to the
    // smaller size. With side 300, a 4000×3000 picture becomes 300×225.
    if (size.isValid() && (size.width() > side || size.height() > side))
        reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Scales again after decoding, for formats whose size was not known in advance.
    if (image.width() > side || image.height() > side)
        image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Pictures with transparency keep it as 32-bit ARGB; all others become 24-bit RGB before being
    // saved as BMP.
    image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB888);
    QByteArray out;
    QBuffer target(&out);
    target.open(QIODevice::WriteOnly);
    if (!image.save(&target, "BMP"))
        return {};
    return out;
}

QString CollectionMessage(const TCollectionResult &result)
{
    QString text;
    // The missing-picture line appears only when at least one picture was missing. The unreadable
    // part always follows it.
    if (result.MissingPictures > 0)
        text = QStringLiteral("%1 picture files were not found (the first: %2).\r")
                   .arg(result.MissingPictures)
                   .arg(result.FirstMissing);
    return text + UnreadableMessage(result);
}

TCollectionResult ImportCollection(store::TTable &table, const QString &path, TSourceKind kind,
                                   const TFieldMapping &mapping, const store::TLocaleFormats &formats,
                                   TExchangeProgress *progress, store::TMessages &messages)
{
    TCollectionResult result;
    // An inactive table returns an empty result and posts no message.
    if (!table.Active())
        return result;
    QString error;
    auto reader = TCollectionReader::Open(path, kind, &error);
    if (!reader) {
        result.Error = error;
        messages.Error(error);
        return result;
    }
    Cursor &c = table.Cursor();
    const QVector<TTargetField> targets = TargetFields(c.fields(), store::FieldLabels());
    // The notes field is the first memo among the targets, unless a memo named NOTES exists, which
    // then wins wherever it stands.
    int notesField = -1;
    for (const TTargetField &t : targets)
        if (t.Type == 'M' && (notesField < 0 || t.Name == QLatin1String("NOTES")))
            notesField = t.Field;
    // Sources other than CSV are always read day first. CSV follows the locale's short date
    // format, taken as day first when that format starts with "d".
    const bool dayFirst = reader->Kind() != TSourceKind::Csv
                          || formats.ShortDateFormat.trimmed().startsWith(QLatin1Char('d'), Qt::CaseInsensitive);

    // The target of every source field, worked out when first met.
    std::vector<int> targetOf;
    // Fills targetOf in source order up to the index asked for. A target outside the table, or
    // among the system fields, becomes -1, and values for that source are then skipped.
    auto target = [&](int source) {
        while (targetOf.size() <= size_t(source)) {
            const TSourceField &f = reader->Fields()[qsizetype(targetOf.size())];
            int t = mapping.Has(f.Name) ? mapping.Target(f.Name) : ProposeTarget(f, targets);
            if (t >= c.fieldCount() || t < store::SystemFieldCount)
                t = -1;
            targetOf.push_back(t);
        }
        return targetOf[size_t(source)];
    };

    // A picture to write after the import: the posted record, the blob field and the reference the
    // reader resolves later.
    struct TLate {
        Cursor::Bookmark Record;
        int Field;
        QString Ref;
    };
    std::vector<TLate> late;
    // Per-field buffers are cleared only for the fields listed in touched, so the reset cost per
    // item follows the fields it used, not the table's width.
    std::vector<QString> texts(size_t(c.fieldCount()));
    std::vector<char> filled(size_t(c.fieldCount()));
    std::vector<int> touched;
    QStringList plainNotes, captionedNotes;
    std::vector<std::pair<int, QString>> lateHere;

    TFinish finish{progress};
    if (progress)
        progress->Start(QString::fromLatin1(kImportingCaption), 1000);
    bool stopped = false;
    {
        TEntryNumbers numbers(table);
        TBulkScope bulk(c);
        TSourceItem item;
        while (!stopped && reader->Next(item)) {
            for (const int f : touched) {
                texts[size_t(f)].clear();
                filled[size_t(f)] = 0;
            }
            touched.clear();
            plainNotes.clear();
            captionedNotes.clear();
            lateHere.clear();
            // Counts unreadable values of this item. They are added to the result only after post
            // succeeds; a failed item counts as one unreadable instead.
            qint64 bad = 0;
            try {
                c.append();
                for (const auto &[source, value] : item.Values) {
                    const int f = target(source);
                    if (f < 0 || value.isEmpty())
                        continue;
                    const TSourceField &sf = reader->Fields()[source];
                    const engine::FieldDescriptor &desc = c.fields()[size_t(f)];
                    auto toNotes = [&](const QString &v) { captionedNotes << sf.Title + QStringLiteral(": ") + MemoText(v); };
                    // Only the first value mapped to a field fills it. A later date or number for
                    // the same field goes to the notes, and later text is appended.
                    const bool first = !filled[size_t(f)];
                    if (first) {
                        filled[size_t(f)] = 1;
                        touched.push_back(f);
                    }
                    switch (desc.type) {
                    case 'B': {
                        // Only the first picture per field is taken; later ones are dropped.
                        if (!first)
                            break;
                        bool later = false;
                        QByteArray bytes = reader->ImageData(value, &later);
                        // The reader may only be able to give the image further on in the source.
                        // The reference is then kept with this field and resolved after the loop.
                        if (bytes.isEmpty() && later) {
                            lateHere.emplace_back(f, value);
                            break;
                        }
                        if (bytes.isEmpty()) {
                            const QString file = ResolveImagePath(value, reader->BaseDir());
                            QFile in(file);
                            // A missing, unopenable or oversized file counts as a missing picture.
                            // filled is reset so that a later source mapped to the same field can
                            // still supply one.
                            if (file.isEmpty() || in.size() > kMaxImageFileBytes || !in.open(QIODevice::ReadOnly)) {
                                if (result.MissingPictures++ == 0)
                                    result.FirstMissing = value;
                                filled[size_t(f)] = 0;
                                break;
                            }
                            bytes = in.readAll();
                        }
                        const QByteArray bmp = ScaledPicture(bytes, QLatin1String(desc.name.c_str()) == QLatin1String("LOGO") ? kLogoSide : kPictureSide);
                        if (bmp.isEmpty()) {
                            ++bad;
                            filled[size_t(f)] = 0;
                            break;
                        }
                        c.writeBlob(f, std::string_view(bmp.constData(), size_t(bmp.size())));
                        break;
                    }
                    case 'D': {
                        const auto date = ReadForeignDate(value, dayFirst);
                        if (!date)
                            ++bad;
                        // An unreadable date, or a second date for the same field, goes whole into
                        // the notes, captioned with its source title.
                        if (date && first)
                            c.setDate(f, engine::julianFromYmd(date->year(), date->month(), date->day()));
                        else
                            toNotes(value);
                        break;
                    }
                    case 'N':
                    case 'F': {
                        const auto number = ReadForeignNumber(value);
                        std::optional<engine::Decimal> d;
                        if (number)
                            d = engine::Decimal::parse(number->toStdString());
                        bool stored = false;
                        // setDecimal throws when the value does not fit the field. The error is
                        // caught so the text can go to the notes instead.
                        if (d && first) {
                            try {
                                c.setDecimal(f, *d);
                                stored = true;
                            } catch (const EngineError &) {
                            }
                        }
                        // Counted as unreadable when the text does not parse, or when it was the
                        // field's first value and still could not be stored. A later number that
                        // merely had no room is not counted.
                        if (!d || (first && !stored))
                            ++bad;
                        if (!stored)
                            toNotes(value);
                        break;
                    }
                    case 'M':
                        // In the notes field, values from notes-like source names go in without a
                        // caption. Other memo fields join their values with CR LF.
                        if (f == notesField && IsNotesWord(sf.Name))
                            plainNotes << MemoText(value);
                        else if (f == notesField)
                            toNotes(value);
                        else
                            texts[size_t(f)] += (texts[size_t(f)].isEmpty() ? QString() : QStringLiteral("\r\n")) + MemoText(value);
                        break;
                    case 'C': {
                        const QString line = LineText(value);
                        QString &cur = texts[size_t(f)];
                        const QString joined = cur.isEmpty() ? line : cur + QStringLiteral(", ") + line;
                        // Values are joined with ", " while their UTF-8 form fits the width. A
                        // first value that is too long stays in the field and also goes whole into
                        // the notes.
                        if (FitsUtf8(joined, desc.width))
                            cur = joined;
                        else if (cur.isEmpty()) {   // too long: cut here, whole in the notes
                            cur = line;
                            toNotes(value);
                        } else
                            toNotes(value);
                        break;
                    }
                    default:
                        // Other types, such as logical fields, keep the last value as one line.
                        texts[size_t(f)] = LineText(value);
                        break;
                    }
                }
                for (const int f : touched) {
                    const char type = c.fields()[size_t(f)].type;
                    // Only text-carrying fields are written here. Dates, numbers and pictures were
                    // set above, and the notes field is assembled next.
                    if ((type == 'C' || type == 'M' || type == 'L') && !texts[size_t(f)].isEmpty() && f != notesField)
                        c.setText(f, texts[size_t(f)].toStdString(), true);
                }
                if (notesField >= 0 && (!plainNotes.isEmpty() || !captionedNotes.isEmpty()))
                    c.setText(notesField, (plainNotes + captionedNotes).join(QStringLiteral("\r\n")).toStdString());
                c.post();
                ++result.Records;
                result.Unreadable += bad;
                // Bookmarks are taken after post, so they refer to the stored record.
                for (const auto &[f, ref] : lateHere)
                    late.push_back({c.bookmark(), f, ref});
            } catch (const EngineError &) {
                try {
                    // An item that failed is cancelled if it is still being edited. A failing
                    // cancel is ignored so the import can go on.
                    if (c.state() != Cursor::State::Browse)
                        c.cancel();
                } catch (const EngineError &) {
                }
                ++result.Unreadable;
            }
            // When Step returns false, the import stops after this item.
            if (progress && !progress->Step(reader->Permille()))
                stopped = true;
        }
    }
    // Images that came after the entries (plain Tellico XML): read to the
    // end, then given to the records that name them.
    if (!late.empty()) {
        TSourceItem rest;
        // Reads the rest of the source, so that the reader has met every deferred image before any
        // is asked for.
        while (!stopped && reader->Next(rest)) {
        }
        // A cursor of its own in physical order, so the view's range of the
        // record table never hides a record from the bookmark.
        std::unique_ptr<Cursor> own;
        try {
            // If a separate cursor cannot be opened, the table's own cursor is used instead.
            own = Cursor::open(c.path(), engine::OpenMode::Shared);
        } catch (const EngineError &) {
        }
        Cursor &target = own ? *own : c;
        for (const TLate &l : late) {
            const QByteArray bytes = reader->ImageData(l.Ref, nullptr);
            // A reference that still yields no bytes counts as a missing picture.
            if (bytes.isEmpty()) {
                if (result.MissingPictures++ == 0)
                    result.FirstMissing = l.Ref;
                continue;
            }
            const bool logo = QLatin1String(c.fields()[size_t(l.Field)].name.c_str()) == QLatin1String("LOGO");
            const QByteArray bmp = ScaledPicture(bytes, logo ? kLogoSide : kPictureSide);
            if (bmp.isEmpty()) {
                ++result.Unreadable;
                continue;
            }
            try {
                // A record that can no longer be found counts as unreadable.
                if (!target.goToBookmark(l.Record)) {
                    ++result.Unreadable;
                    continue;
                }
                target.edit();
                target.writeBlob(l.Field, std::string_view(bmp.constData(), size_t(bmp.size())));
                target.post();
            } catch (const EngineError &) {
                try {
                    if (target.state() != Cursor::State::Browse)
                        target.cancel();
                } catch (const EngineError &) {
                }
                ++result.Unreadable;
            }
        }
    }
    result.Stopped = stopped;
    result.Done = true;
    // The progress window goes before the closing message.
    if (progress)
        progress->Finish();
    // A reader error gives an Error message, with the counts added. Unreadable values or missing
    // pictures give a Warning. Otherwise the summary is posted as Information.
    if (!reader->Error().isEmpty()) {
        result.Error = reader->Error();
        messages.Error(result.Error + QStringLiteral("\r") + CollectionMessage(result));
    } else if (result.Unreadable > 0 || result.MissingPictures > 0) {
        messages.Warning(CollectionMessage(result));
    } else {
        messages.Information(CollectionMessage(result));
    }
    return result;
}

} // namespace qb::exchange
