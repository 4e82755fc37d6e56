// Readers of other cataloguing programs' collections, item by item, without
// windows: GCstar (.gcs XML: <collection type="GC..."> with <item> attributes
// and child elements), Tellico (.tc: a zip holding tellico.xml and its
// images, or the plain XML), Data Crow XML exports, and CSV files with a
// header row. XML is read as a stream (QXmlStreamReader), so a collection of
// any size is read in constant memory.
//
// A reader gives the source's fields (name, title, kind) as it learns them
// and each item as a list of (field, value) pairs. Image fields carry a
// reference: a file path, or the name of an image the collection holds
// itself (ImageData()).
#pragma once

#include "zip_reader.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class QIODevice;
class QXmlStreamReader;

namespace qb::exchange {

enum class TSourceKind { None, GCstar, Tellico, DataCrow, Csv };

// The stable key of a kind (settings file) and its caption.
QString SourceKindKey(TSourceKind kind);
QString SourceKindCaption(TSourceKind kind);

enum class TValueKind { Text, LongText, Number, Date, Year, Image, Url, Internal };

struct TSourceField {
    QString Name;      // as the file names it ("platform", "Release Date")
    QString Title;     // the caption the program shows, or the name
    TValueKind Kind = TValueKind::Text;
    QString Sample;    // the first non-empty value seen
};

struct TSourceItem {
    QVector<QPair<int, QString>> Values;   // (index into Fields(), value)
    void Clear() { Values.clear(); }
};

// What the first bytes of a file say it is (the extension only decides
// between CSV and nothing).
TSourceKind DetectSourceKind(const QString &path);

class TCollectionReader {
public:
    static constexpr quint64 kMaxXmlBytes = 512ull * 1024 * 1024;   // tellico.xml inside a zip
    static constexpr quint64 kMaxImageBytes = 64ull * 1024 * 1024;   // one image in a zip

    virtual ~TCollectionReader() = default;

    // Opens `path` as `kind` (None: detected). False with Error() when the
    // file is of another kind or cannot be read.
    static std::unique_ptr<TCollectionReader> Open(const QString &path, TSourceKind kind, QString *error);

    TSourceKind Kind() const { return kind_; }
    QString CollectionType() const { return collectionType_; }   // "GCsoftware", "11", ...
    const QVector<TSourceField> &Fields() const { return fields_; }

    // The next item; false at the end or on an error (Error() then set).
    virtual bool Next(TSourceItem &item) = 0;
    const QString &Error() const { return error_; }

    // How far the reading has come, 0..1000.
    virtual int Permille() const = 0;

    // The bytes of an image the collection holds itself (Tellico), found by
    // the reference an image field gave; empty when it holds none of that
    // name. `laterInFile` is set when the image may still come later in the
    // file (images after the entries).
    virtual QByteArray ImageData(const QString &ref, bool *laterInFile = nullptr);
    // Images that arrived after the entries (plain Tellico XML).
    virtual bool HasLateImages() const { return false; }

    // The directory relative image paths are taken from.
    QString BaseDir() const { return baseDir_; }

protected:
    int FieldIndex(const QString &name, TValueKind kind = TValueKind::Text, const QString &title = QString());
    void NoteSample(int field, const QString &value);

    TSourceKind kind_ = TSourceKind::None;
    QString collectionType_;
    QVector<TSourceField> fields_;
    QHash<QString, int> byName_;
    QString error_;
    QString baseDir_;
};

// The kind a field of that name most likely holds, from its name alone
// ("released" a date, "screenshot1" an image, "url" an address).
TValueKind GuessKind(const QString &name);

// Reads the fields and up to `items` items (for the mapping window): the
// fields with a sample each. False with `error` when the file cannot be read.
bool ProbeCollection(const QString &path, TSourceKind &kind, QVector<TSourceField> &fields, QString *error,
                     int items = 500);

// CSV: the values of one record of RFC 4180 text (quoted values with ""
// inside, line ends inside quotes kept), starting at `pos`, which is moved
// past its line end. False at the end of the text.
bool ReadCsvRecord(const QString &text, qsizetype &pos, QChar separator, QStringList &values);
// The separator of a header line: whichever of , ; TAB occurs most outside
// quotes (comma when none does).
QChar GuessCsvSeparator(const QString &headerLine);

} // namespace qb::exchange
