/*
 * Reads GCstar, Tellico (plain or zipped), Data Crow XML and CSV collections one item at a time,
 * each item becoming a list of (field index, value) pairs. Fields are registered the first time
 * their name is met through FieldIndex, which gives them ascending indices, a title and a guessed
 * kind, and NoteSample keeps each field's first value as its sample. Open picks the kind (sniffing
 * the file when asked), builds a TCsvReader or TXmlReader and calls its Start, so a reader it
 * returns is already positioned before the first item. Next is then called until it returns false,
 * after which Error tells a damaged file from a normal end. ProbeCollection uses the same path on
 * the first few items to learn the fields.
 */
#include "collection_reader.h"

#include "codepage.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

namespace qb::exchange {

namespace {

// CRLF pairs become a single LF and the ends are trimmed; inner whitespace stays as it is, and so
// does a lone CR that is not at either end.
QString Simplified(QString s)
{
    if (s.contains(QLatin1Char('\r')))
        s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return s.trimmed();
}

// Underscores and hyphens become spaces and only the first character is upper-cased:
// "release_date" gives "Release date", "box-front" gives "Box front".
QString TitleOf(const QString &name)
{
    QString t = name;
    t.replace(QLatin1Char('_'), QLatin1Char(' ')).replace(QLatin1Char('-'), QLatin1Char(' '));
    if (!t.isEmpty())
        t[0] = t[0].toUpper();
    return t;
}

// Text of a file in memory: UTF-8 (without its mark) when it is valid
// UTF-8, else Windows-1252, the code page spreadsheets on the desktops our
// users come from write (on a Linux desktop the system's own is UTF-8).
QString DecodeCsvBytes(const QByteArray &bytes)
{
    // The copy lets the UTF-8 mark be stripped without touching the caller's bytes; the view below
    // wraps it without another copy for the engine's checks.
    QByteArray b = bytes;
    if (b.startsWith("\xEF\xBB\xBF"))
        b.remove(0, 3);
    const std::string_view view(b.constData(), size_t(b.size()));
    if (engine::isValidUtf8(view))
        return QString::fromUtf8(b);
    return QString::fromStdString(engine::decodeText(engine::CodePage::Cp1252, view));
}

// ---------------------------------------------------------------- XML

// One reader for the three XML forms; they differ in which elements are
// items and in what comes around them.
class TXmlReader : public TCollectionReader {
public:
    bool Start(TSourceKind kind, std::unique_ptr<QIODevice> device, qint64 total);
    bool Next(TSourceItem &item) override;
    // Progress in thousandths of the device read, capped at 1000: 250 of 1000 bytes gives 250. It
    // is 1000 once done and 0 while the size is unknown. For a zipped collection the device is the
    // in-memory XML, so this counts its bytes rather than the archive's.
    int Permille() const override
    {
        if (done_ || total_ <= 0)
            return done_ ? 1000 : 0;
        return int(std::min<qint64>(1000, device_->pos() * 1000 / total_));
    }
    QByteArray ImageData(const QString &ref, bool *laterInFile) override;
    // True once a Tellico images section has been read into images_, which ImageData then serves.
    bool HasLateImages() const override { return !images_.isEmpty(); }

    // Opened by Open only for a zipped Tellico file, and kept open for the whole run so ImageData
    // can read images/<ref> entries from it; fromZip says which of the two image sources applies.
    TZipReader zip;
    bool fromZip = false;

private:
    void ReadTellicoFields();
    void ReadTellicoImages();
    void ReadItem(TSourceItem &item);
    // Reads the element just started and returns its value: its text, or
    // its leaves (a list joined by "; ", a row's columns by " - ", a date of
    // year, month and day as yyyy-mm-dd). `name` may be replaced by the
    // field name of a Tellico list ("genres" of "genre").
    QString ReadValue(QString &name);
    bool Fail(const QString &what);

    std::unique_ptr<QIODevice> device_;
    QXmlStreamReader xml_;
    qint64 total_ = 0;
    bool done_ = false;
    // Nesting level of the element being read, with the root at 1. Start, Next and ReadItem keep
    // it in step with the start and end tokens they consume.
    int itemDepth_ = 0;        // depth of item elements
    QString itemTag_;          // empty: any element at itemDepth_
    int depth_ = 0;
    // Embedded picture id to its base64-decoded bytes.
    QHash<QString, QByteArray> images_;
    // Parallel to attrNames_: slot i holds the name and field index of the i-th attribute as last
    // seen.
    QVector<int> attrFields_;  // field of the n-th attribute of the previous item
    QVector<QString> attrNames_;
};

// done_ is set as well, so every later Next returns false at once and Permille reports 1000.
bool TXmlReader::Fail(const QString &what)
{
    error_ = what;
    done_ = true;
    return false;
}

// Consumes tokens until the element whose children are items is open, leaving depth_ at that level
// so Next counts on from there. GCstar needs a root named collection, with items named item at
// depth 2. Data Crow needs a root whose name starts with data-crow, and any element at depth 2 is
// an item. Tellico skips over a tellico or bookcase root and waits for a collection at depth 2,
// with entry items at depth 3.
bool TXmlReader::Start(TSourceKind kind, std::unique_ptr<QIODevice> device, qint64 total)
{
    kind_ = kind;
    device_ = std::move(device);
    total_ = total;
    xml_.setDevice(device_.get());
    // Find the root and, for the collection forms, the collection element.
    while (!xml_.atEnd()) {
        xml_.readNext();
        if (xml_.isStartElement()) {
            ++depth_;
            const QString name = xml_.name().toString();
            if (depth_ == 1) {
                if (name == QLatin1String("collection") && kind == TSourceKind::GCstar) {
                    collectionType_ = xml_.attributes().value(QLatin1String("type")).toString();
                    itemDepth_ = 2;
                    itemTag_ = QStringLiteral("item");
                    return true;
                }
                if ((name == QLatin1String("tellico") || name == QLatin1String("bookcase")) && kind == TSourceKind::Tellico)
                    continue;
                if (name.startsWith(QLatin1String("data-crow")) && kind == TSourceKind::DataCrow) {
                    collectionType_ = name;
                    itemDepth_ = 2;
                    return true;
                }
                // Any other root, including a root of another kind's form, ends the attempt on the
                // first element.
                return Fail(QStringLiteral("The file is not a %1 collection.").arg(SourceKindCaption(kind)));
            }
            if (depth_ == 2 && kind == TSourceKind::Tellico && name == QLatin1String("collection")) {
                collectionType_ = xml_.attributes().value(QLatin1String("type")).toString();
                itemDepth_ = 3;
                itemTag_ = QStringLiteral("entry");
                return true;
            }
        } else if (xml_.isEndElement()) {
            --depth_;
        }
    }
    // The end was reached without a collection element, either because the XML broke off or
    // because none was there.
    if (xml_.hasError())
        return Fail(QStringLiteral("The file is not well-formed XML: %1 (line %2, column %3).")
                        .arg(xml_.errorString())
                        .arg(xml_.lineNumber())
                        .arg(xml_.columnNumber()));
    return Fail(QStringLiteral("The file holds no %1 collection.").arg(SourceKindCaption(kind)));
}

// Called with <fields> just opened. Each child is consumed whole, and the final
// readNextStartElement consumes </fields>, which is why Next lowers depth_ after the call.
void TXmlReader::ReadTellicoFields()
{
    while (xml_.readNextStartElement()) {
        if (xml_.name() == QLatin1String("field")) {
            const QXmlStreamAttributes a = xml_.attributes();
            const QString name = a.value(QLatin1String("name")).toString();
            if (!name.isEmpty() && name != QLatin1String("_default")) {
                TValueKind kind = GuessKind(name);
                // A name that guesses as Internal keeps that kind whatever its type attribute,
                // because 0 falls through to the default. Otherwise the listed type codes override
                // the guess and every other code keeps it.
                switch (kind == TValueKind::Internal ? 0 : a.value(QLatin1String("type")).toInt()) {
                case 2: kind = TValueKind::LongText; break;
                case 6: kind = name.contains(QLatin1String("year")) ? TValueKind::Year : TValueKind::Number; break;
                case 7: kind = TValueKind::Url; break;
                case 10: kind = TValueKind::Image; break;
                case 12: kind = TValueKind::Date; break;
                default: break;
                }
                // If the name is already known, for example from an entry read earlier, its index
                // comes back unchanged and the kind and title worked out here are dropped.
                FieldIndex(name, kind, a.value(QLatin1String("title")).toString());
            }
        }
        xml_.skipCurrentElement();
    }
}

// Called with <images> open, like ReadTellicoFields. A repeated id replaces the earlier bytes, and
// an image with an empty id or no text is not stored.
void TXmlReader::ReadTellicoImages()
{
    while (xml_.readNextStartElement()) {
        if (xml_.name() == QLatin1String("image")) {
            const QString id = xml_.attributes().value(QLatin1String("id")).toString();
            const QString data = xml_.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
            if (!id.isEmpty() && !data.isEmpty())
                images_.insert(id, QByteArray::fromBase64(data.toLatin1()));
        } else {
            xml_.skipCurrentElement();
        }
    }
}

// Called just after the field's start element. Tokens are consumed until that element's own end,
// tracked as depth 0 below it. A leaf is an element that ends while currentName still holds its
// name, meaning no child started inside it. Leaves directly under the field are values. Deeper
// leaves form a row that closes at the next non-leaf end. So
// <genres><genre>Drama</genre><genre>War</genre></genres> gives "Drama; War" and renames the field
// to genre, and a row <author><name>X</name><role>Y</role></author> gives "X".
QString TXmlReader::ReadValue(QString &name)
{
    QString text;          // own text
    QStringList leaves;    // values, in order
    QString year, month, day;
    int leafCount = 0;
    QString childName;     // of the elements directly inside
    bool sameChildName = true;
    int childCount = 0;
    // One level of rows: a row's leaves are joined by " - ".
    QStringList row;
    QString rowPick;       // a row's "name" or "title" leaf wins over the rest
    int depth = 0;         // below the field element
    QString current;
    QString currentName;
    while (!xml_.atEnd()) {
        // On an Invalid token the loop stops and the error stays on xml_, where Next finds it
        // after ReadItem returns.
        const auto token = xml_.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            current.clear();
            currentName = xml_.name().toString();
            if (depth == 1) {
                if (childCount++ == 0)
                    childName = currentName;
                else if (childName != currentName)
                    sameChildName = false;
            }
        } else if (token == QXmlStreamReader::Characters) {
            if (depth == 0)
                text += xml_.text();
            else
                current += xml_.text();
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == 0)
                break;
            const QString ended = xml_.name().toString();
            const QString value = Simplified(current);
            // Clearing currentName after a leaf makes the enclosing element's end fail this test,
            // and that is how a row end is recognised.
            if (ended == currentName) {   // a leaf
                if (depth == 1) {
                    if (ended == QLatin1String("year"))
                        year = value;
                    else if (ended == QLatin1String("month"))
                        month = value;
                    else if (ended == QLatin1String("day"))
                        day = value;
                    if (!value.isEmpty())
                        leaves << value;
                    ++leafCount;
                } else {
                    if (!value.isEmpty())
                        row << value;
                    if (ended == QLatin1String("name") || ended == QLatin1String("title"))
                        rowPick = value;
                }
                currentName.clear();
            } else if (!row.isEmpty() || !rowPick.isEmpty()) {   // a row ends
                const QString r = !rowPick.isEmpty() ? rowPick : row.join(QLatin1String(" - "));
                if (!r.isEmpty())
                    leaves << r;
                row.clear();
                rowPick.clear();
            }
            current.clear();
            --depth;
        } else if (token == QXmlStreamReader::Invalid) {
            break;
        }
    }
    // Exactly three direct leaves, all of them year, month and day, count as a date, padded with
    // zeros: 2004, 11, 9 gives "2004-11-09". Any further direct child keeps it a list.
    if (!year.isEmpty() && !month.isEmpty() && !day.isEmpty() && leafCount == 3)
        return QStringLiteral("%1-%2-%3").arg(year, 4, QLatin1Char('0')).arg(month, 2, QLatin1Char('0')).arg(day, 2, QLatin1Char('0'));
    // The renaming needs every direct child to share one name: "genres" over genre children, or
    // "addresses" over address children, registers the field under the child's name.
    if (childCount > 0 && sameChildName
        && (name == childName + QLatin1Char('s') || name == childName + QLatin1String("es")))
        name = childName;
    // The element's own text is used only when no leaf value was found.
    if (leaves.isEmpty())
        return Simplified(text);
    return leaves.join(QLatin1String("; "));
}

// Called with the item's start element current. It returns on the item's end element and lowers
// depth_ there to undo the rise Next made. Each child element becomes one value through ReadValue,
// and text lying directly in the item is ignored.
void TXmlReader::ReadItem(TSourceItem &item)
{
    // Attributes are fields (GCstar); their order repeats from item to item,
    // so the field of each position is remembered.
    if (kind_ == TSourceKind::GCstar) {
        const QXmlStreamAttributes attrs = xml_.attributes();
        for (qsizetype i = 0; i < attrs.size(); ++i) {
            const QStringView n = attrs[i].name();
            int f;
            // When position i holds the same attribute name as in the previous item, the cached
            // field index is reused without a hash lookup. Otherwise the slot is looked up again
            // and overwritten, so a changed order only costs lookups.
            if (i < attrNames_.size() && attrNames_[i] == n) {
                f = attrFields_[i];
            } else {
                const QString name = n.toString();
                f = FieldIndex(name);
                if (i < attrNames_.size()) {
                    attrNames_[i] = name;
                    attrFields_[i] = f;
                } else {
                    attrNames_.append(name);
                    attrFields_.append(f);
                }
            }
            // The field is registered even when the value is empty, so it still shows in the
            // mapping.
            const QStringView v = attrs[i].value();
            if (v.isEmpty())
                continue;
            QString value = v.trimmed().toString();
            NoteSample(f, value);
            item.Values.append({f, std::move(value)});
        }
    }
    while (!xml_.atEnd()) {
        const auto token = xml_.readNext();
        if (token == QXmlStreamReader::StartElement) {
            QString name = xml_.name().toString();
            const QString value = ReadValue(name);
            // As with attributes, the field is registered before the empty check, so empty
            // elements still appear as fields.
            const int f = FieldIndex(name);
            if (!value.isEmpty()) {
                NoteSample(f, value);
                item.Values.append({f, value});
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth_;
            return;
        }
    }
}

// Returns true for each item, even one with no values. Tellico's fields and images sections are
// read wherever they sit among the entries, and any other element at item level or below is
// skipped whole.
bool TXmlReader::Next(TSourceItem &item)
{
    item.Clear();
    if (done_)
        return false;
    while (!xml_.atEnd()) {
        const auto token = xml_.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth_;
            if (depth_ == itemDepth_) {
                const QStringView name = xml_.name();
                if (kind_ == TSourceKind::Tellico && name == QLatin1String("fields")) {
                    ReadTellicoFields();
                    --depth_;
                    continue;
                }
                if (kind_ == TSourceKind::Tellico && name == QLatin1String("images")) {
                    ReadTellicoImages();
                    --depth_;
                    continue;
                }
                if (itemTag_.isEmpty() || name == itemTag_) {
                    ReadItem(item);
                    // A parse error inside an item drops that item and is reported below as
                    // damage.
                    if (xml_.hasError())
                        break;
                    return true;
                }
            }
            if (depth_ >= itemDepth_) {   // anything else at item level or below
                xml_.skipCurrentElement();
                --depth_;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth_;
        }
    }
    if (xml_.hasError())
        return Fail(QStringLiteral("The file is damaged: %1 (line %2, column %3).")
                        .arg(xml_.errorString())
                        .arg(xml_.lineNumber())
                        .arg(xml_.columnNumber()));
    done_ = true;
    return false;
}

// `ref` is the text of an image field. For a zipped collection the entry images/<ref> is read,
// capped at kMaxImageBytes, and a missing or oversized entry gives empty bytes. Otherwise only the
// embedded images already read are searched. laterInFile is raised only for a plain Tellico file
// that is still being read, because its images section may follow the entries.
QByteArray TXmlReader::ImageData(const QString &ref, bool *laterInFile)
{
    if (laterInFile)
        *laterInFile = false;
    if (ref.isEmpty())
        return {};
    if (fromZip) {
        const TZipReader::Entry *e = zip.Find(QStringLiteral("images/") + ref);
        QByteArray bytes;
        if (e && zip.Read(*e, bytes, kMaxImageBytes))
            return bytes;
        return {};
    }
    const auto it = images_.constFind(ref);
    if (it != images_.constEnd())
        return *it;
    if (laterInFile && kind_ == TSourceKind::Tellico && !done_)
        *laterInFile = true;
    return {};
}

// ---------------------------------------------------------------- CSV

class TCsvReader : public TCollectionReader {
public:
    // The whole file is read and decoded in memory. The separator is guessed from the first
    // physical line, and then the header record is read, which moves pos_ past it. A blank header
    // cell is named after its 1-based position: "Title,,Year" gives Title, Column 2 and Year.
    // Duplicate header names share one field, because FieldIndex returns the existing index.
    bool Start(const QString &path)
    {
        kind_ = TSourceKind::Csv;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return Fail(QStringLiteral("The file could not be opened: ") + file.errorString());
        const QByteArray bytes = file.readAll();
        // A NUL byte marks binary data, which is refused before any decoding.
        if (bytes.contains('\0'))
            return Fail(QStringLiteral("The file is not a text file with a header row."));
        text_ = DecodeCsvBytes(bytes);
        const qsizetype eol = text_.indexOf(QLatin1Char('\n'));
        separator_ = GuessCsvSeparator(text_.left(eol < 0 ? text_.size() : eol));
        QStringList header;
        if (!ReadCsvRecord(text_, pos_, separator_, header) || header.isEmpty())
            return Fail(QStringLiteral("The file is empty."));
        for (const QString &h : header)
            columns_.append(FieldIndex(h.trimmed().isEmpty() ? QStringLiteral("Column %1").arg(columns_.size() + 1) : h.trimmed()));
        return true;
    }
    // A line holding one blank value is skipped, but ",," still yields an item with no values.
    // Cells beyond the header's count are dropped, and a short row simply leaves its last fields
    // out.
    bool Next(TSourceItem &item) override
    {
        item.Clear();
        while (ReadCsvRecord(text_, pos_, separator_, values_)) {
            if (values_.size() == 1 && values_[0].trimmed().isEmpty())
                continue;   // an empty line
            for (qsizetype i = 0; i < values_.size() && i < columns_.size(); ++i) {
                const QString v = values_[i].trimmed();
                if (v.isEmpty())
                    continue;
                NoteSample(columns_[i], v);
                item.Values.append({columns_[i], v});
            }
            return true;
        }
        return false;
    }
    // pos_ counts characters of the decoded text, not bytes of the file.
    int Permille() const override { return text_.isEmpty() ? 1000 : int(pos_ * 1000 / text_.size()); }

private:
    // Unlike TXmlReader there is no done flag. Only Start reports through this, and Open discards
    // the reader when Start fails.
    bool Fail(const QString &text)
    {
        error_ = text;
        return false;
    }
    QString text_;
    qsizetype pos_ = 0;
    QChar separator_;
    QVector<int> columns_;
    QStringList values_;
};

} // namespace

// ---------------------------------------------------------------- shared

QString SourceKindKey(TSourceKind kind)
{
    // None gives an empty key, which no other kind shares.
    switch (kind) {
    case TSourceKind::GCstar: return QStringLiteral("GCSTAR");
    case TSourceKind::Tellico: return QStringLiteral("TELLICO");
    case TSourceKind::DataCrow: return QStringLiteral("DATACROW");
    case TSourceKind::Csv: return QStringLiteral("CSV");
    case TSourceKind::None: break;
    }
    return QString();
}

QString SourceKindCaption(TSourceKind kind)
{
    switch (kind) {
    case TSourceKind::GCstar: return QStringLiteral("GCstar");
    case TSourceKind::Tellico: return QStringLiteral("Tellico");
    case TSourceKind::DataCrow: return QStringLiteral("Data Crow");
    case TSourceKind::Csv: return QStringLiteral("CSV spreadsheet");
    case TSourceKind::None: break;
    }
    return QString();
}

// The order of the tests decides the kind. Picture words come first unless the name contains
// "count", so "coverCount" falls through to the later tests. "cdate" and "mdate" become Internal
// before the "date" test could make them dates. The word split works on the original case,
// breaking at non-alphanumerics and at a lower-to-upper change: "frontCover" gives front and
// cover, which is Image, while "discovery" stays one word.
TValueKind GuessKind(const QString &name)
{
    const QString n = name.toLower();
    // Words that name a picture anywhere in the name, and short ones only as
    // a word of their own ("frontCover", "cover_art"; not "discovery" or
    // "background").
    static const char *const images[] = {"image", "backpic", "boxpic", "screenshot", "picture", "logo", "photo",
                                         "thumbnail", "boxfront", "boxback", "frontcover", "backcover"};
    static const char *const words[] = {"cover", "front", "back", "icon"};
    if (!n.contains(QLatin1String("count"))) {
        for (const char *i : images)
            if (n.contains(QLatin1String(i)))
                return TValueKind::Image;
        QStringList parts;
        QString word;
        for (qsizetype i = 0; i < name.size(); ++i) {
            const QChar c = name[i];
            const bool boundary = !c.isLetterOrNumber() || (c.isUpper() && i > 0 && name[i - 1].isLower());
            if (boundary && !word.isEmpty()) {
                parts << word.toLower();
                word.clear();
            }
            if (c.isLetterOrNumber())
                word += c;
        }
        if (!word.isEmpty())
            parts << word.toLower();
        for (const char *w : words)
            if (parts.contains(QLatin1String(w)))
                return TValueKind::Image;
    }
    if (n == QLatin1String("id") || n == QLatin1String("cdate") || n == QLatin1String("mdate")
        || n == QLatin1String("_id") || n == QLatin1String("objectid"))
        return TValueKind::Internal;
    // Any name containing "date", such as "update", counts as a date.
    if (n.contains(QLatin1String("date")) || n == QLatin1String("released") || n == QLatin1String("added")
        || n == QLatin1String("purchased") || n == QLatin1String("installed"))
        return TValueKind::Date;
    if (n == QLatin1String("year"))
        return TValueKind::Year;
    if (n == QLatin1String("url") || n.contains(QLatin1String("web")) || n.contains(QLatin1String("homepage")))
        return TValueKind::Url;
    if (n.contains(QLatin1String("description")) || n.contains(QLatin1String("comment")) || n == QLatin1String("notes")
        || n == QLatin1String("synopsis"))
        return TValueKind::LongText;
    if (n.contains(QLatin1String("price")))
        return TValueKind::Number;
    return TValueKind::Text;
}

// The first sight of a name fixes its index, title and kind, and later calls with the same name
// return that index whatever they pass. A kind of Text stands for "guess from the name". The index
// is the field's position in fields_, so the fields are numbered 0, 1, 2 in the order they are
// first met.
int TCollectionReader::FieldIndex(const QString &name, TValueKind kind, const QString &title)
{
    const auto it = byName_.constFind(name);
    if (it != byName_.constEnd())
        return *it;
    TSourceField f;
    f.Name = name;
    f.Title = title.isEmpty() ? TitleOf(name) : title;
    f.Kind = kind == TValueKind::Text ? GuessKind(name) : kind;
    fields_.append(f);
    byName_.insert(name, int(fields_.size() - 1));
    return int(fields_.size() - 1);
}

void TCollectionReader::NoteSample(int field, const QString &value)
{
    // Only the first value is kept, cut to 200 characters. The callers shown here pass only
    // non-empty values.
    TSourceField &f = fields_[field];
    if (f.Sample.isEmpty())
        f.Sample = value.left(200);
}

// The base reader holds no pictures, so nothing is ever found and nothing is waiting later in the
// file.
QByteArray TCollectionReader::ImageData(const QString &, bool *laterInFile)
{
    if (laterInFile)
        *laterInFile = false;
    return {};
}

// Only the first 4096 bytes are looked at. A zip signature means Tellico. Otherwise the first XML
// start element decides, and an unknown one gives None. If the XML breaks off before any element,
// text starting with '<' is still treated as markup and gives None. Anything else counts as CSV
// only with a csv, txt or tsv suffix and no NUL in those bytes.
TSourceKind DetectSourceKind(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return TSourceKind::None;
    const QByteArray head = file.read(4096);
    if (head.startsWith("PK\x03\x04"))
        return TSourceKind::Tellico;   // the only zipped form read here
    // The first element of an XML file names it.
    QXmlStreamReader xml(head);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringView n = xml.name();
            if (n == QLatin1String("collection"))
                return TSourceKind::GCstar;
            if (n == QLatin1String("tellico") || n == QLatin1String("bookcase"))
                return TSourceKind::Tellico;
            if (n.startsWith(QLatin1String("data-crow")))
                return TSourceKind::DataCrow;
            return TSourceKind::None;
        }
    }
    // Markup whose first element lies beyond the first bytes: not a form read here.
    if (head.trimmed().startsWith("<") || head.startsWith("\xEF\xBB\xBF<"))
        return TSourceKind::None;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if ((suffix == QLatin1String("csv") || suffix == QLatin1String("txt") || suffix == QLatin1String("tsv"))
        && !head.contains('\0'))
        return TSourceKind::Csv;
    return TSourceKind::None;
}

// Returns a started reader, or null with *error set. The zip check is repeated here because the
// caller may have named the kind itself.
std::unique_ptr<TCollectionReader> TCollectionReader::Open(const QString &path, TSourceKind kind, QString *error)
{
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return std::unique_ptr<TCollectionReader>();
    };
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("The file %1 does not exist.").arg(path));
    if (kind == TSourceKind::None)
        kind = DetectSourceKind(path);
    if (kind == TSourceKind::None)
        return fail(QStringLiteral("%1 is not a collection that can be imported: a GCstar (.gcs), Tellico (.tc), "
                                   "Data Crow XML or CSV file with a header row is needed.")
                        .arg(QFileInfo(path).fileName()));
    const QString baseDir = QFileInfo(path).absolutePath();
    if (kind == TSourceKind::Csv) {
        auto csv = std::make_unique<TCsvReader>();
        csv->baseDir_ = baseDir;
        if (!csv->Start(path))
            return fail(csv->Error());
        return csv;
    }
    auto xml = std::make_unique<TXmlReader>();
    xml->baseDir_ = baseDir;
    std::unique_ptr<QIODevice> device;
    qint64 total = 0;
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("The file could not be opened: ") + probe.errorString());
    const bool zipped = probe.peek(4) == QByteArray("PK\x03\x04");
    probe.close();
    // For a zipped file the XML entry is read fully into memory, capped at kMaxXmlBytes, and
    // served from a QBuffer. The archive stays open in the reader for pictures. A plain file is
    // streamed from a QFile that the reader owns.
    if (zipped) {
        if (kind != TSourceKind::Tellico)
            return fail(QStringLiteral("The file is a zip archive, not a %1 collection.").arg(SourceKindCaption(kind)));
        if (!xml->zip.Open(path))
            return fail(QStringLiteral("The archive could not be read: ") + xml->zip.Error());
        // tellico.xml is looked for first, then bookcase.xml.
        const TZipReader::Entry *entry = xml->zip.Find(QStringLiteral("tellico.xml"));
        if (!entry)
            entry = xml->zip.Find(QStringLiteral("bookcase.xml"));
        if (!entry)
            return fail(QStringLiteral("The archive holds no tellico.xml: it is no Tellico collection."));
        auto buffer = std::make_unique<QBuffer>();
        QByteArray bytes;
        if (!xml->zip.Read(*entry, bytes, kMaxXmlBytes))
            return fail(QStringLiteral("The archive could not be read: ") + xml->zip.Error());
        total = bytes.size();
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly);
        device = std::move(buffer);
        xml->fromZip = true;
    } else {
        auto file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::ReadOnly))
            return fail(QStringLiteral("The file could not be opened: ") + file->errorString());
        total = file->size();
        device = std::move(file);
    }
    if (!xml->Start(kind, std::move(device), total))
        return fail(xml->Error());
    return xml;
}

// Reads at most `items` items, and none when it is zero or less. An error raised while reading
// fails the probe even if some items were read. `kind` is in and out: None asks for detection, and
// the detected kind is written back only on success. The fields are all those met so far,
// including a Tellico fields section if it was reached.
bool ProbeCollection(const QString &path, TSourceKind &kind, QVector<TSourceField> &fields, QString *error, int items)
{
    auto reader = TCollectionReader::Open(path, kind, error);
    if (!reader)
        return false;
    TSourceItem item;
    for (int i = 0; i < items && reader->Next(item); ++i) {
    }
    if (!reader->Error().isEmpty()) {
        if (error)
            *error = reader->Error();
        return false;
    }
    kind = reader->Kind();
    fields = reader->Fields();
    return true;
}

// Reads one record starting at pos and leaves pos just past its line end. It returns false only
// when pos is already at the end. A quote opens a quoted run only at the very start of a value.
// Inside a quoted run separators and line breaks are kept, and a doubled quote stands for one
// quote. Text after a closing quote is appended up to the next separator. An empty line gives one
// empty value. Example: a,"b ""x"", y", gives a, b "x", y, and a final empty value.
bool ReadCsvRecord(const QString &text, qsizetype &pos, QChar separator, QStringList &values)
{
    values.clear();
    const qsizetype n = text.size();
    if (pos >= n)
        return false;
    const QChar *data = text.constData();
    QString value;
    bool quoted = false;
    bool wasQuoted = false;
    while (pos < n) {
        if (quoted) {
            // Up to the next quote in one piece.
            qsizetype end = pos;
            while (end < n && data[end] != QLatin1Char('"'))
                ++end;
            value.append(data + pos, end - pos);
            pos = end + 1;
            // An unterminated quote takes the rest of the text into the value and ends the record
            // there.
            if (end >= n)
                break;
            if (pos < n && data[pos] == QLatin1Char('"')) {
                value += QLatin1Char('"');
                ++pos;
            } else {
                quoted = false;
            }
            continue;
        }
        // An unquoted run up to a separator, quote or line end.
        qsizetype end = pos;
        while (end < n && data[end] != separator && data[end] != QLatin1Char('\n') && data[end] != QLatin1Char('\r')
               && !(data[end] == QLatin1Char('"') && end == pos && value.isEmpty() && !wasQuoted))
            ++end;
        value.append(data + pos, end - pos);
        pos = end;
        if (pos >= n)
            break;
        const QChar c = data[pos++];
        if (c == separator) {
            values << value;
            value.clear();
            wasQuoted = false;
        } else if (c == QLatin1Char('\n')) {
            break;
        } else if (c == QLatin1Char('\r')) {
            if (pos < n && data[pos] == QLatin1Char('\n'))
                ++pos;
            break;
        } else {   // an opening quote
            quoted = wasQuoted = true;
        }
    }
    values << value;
    return true;
}

// Counts commas, semicolons and tabs outside quotes, and the largest count wins. Ties go to the
// earlier of comma, semicolon and tab, so a line with none of them gives a comma.
// "Title;Year;Price,EUR" has two semicolons against one comma, which gives ';'. A doubled quote
// toggles the state twice, so it changes nothing.
QChar GuessCsvSeparator(const QString &headerLine)
{
    int counts[3] = {0, 0, 0};
    const QChar seps[3] = {QLatin1Char(','), QLatin1Char(';'), QLatin1Char('\t')};
    bool quoted = false;
    for (const QChar c : headerLine) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted)
            for (int i = 0; i < 3; ++i)
                if (c == seps[i])
                    ++counts[i];
    }
    int best = 0;
    for (int i = 1; i < 3; ++i)
        if (counts[i] > counts[best])
            best = i;
    return seps[best];
}

} // namespace qb::exchange
