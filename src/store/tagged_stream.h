// The tagged-value stream of the template lists, filter files, header files and
// report files. Each value is a tag byte and its data:
//   01 list begin, 00 list end,
//   06 short string: one length byte, the bytes (length below 256),
//   0C long string: 32-bit little-endian length, the bytes,
//   02 integer in one signed byte, 03 in a signed 16-bit LE value,
//   04 in a signed 32-bit LE value (the shortest form that holds it is written).
// Strings are stored as UTF-8. Some files mix in untagged raw bytes, which the
// writer and reader also offer.
#pragma once

#include <QByteArray>
#include <QString>

namespace qb::store {

enum TaggedTag : quint8 {
    TagListEnd = 0x00,
    TagListBegin = 0x01,
    TagInt8 = 0x02,
    TagInt16 = 0x03,
    TagInt32 = 0x04,
    TagString = 0x06,
    TagLongString = 0x0C,
};

class TaggedWriter {
public:
    void WriteListBegin();
    void WriteListEnd();
    void WriteString(const QString &text);
    void WriteInteger(qint32 value);
    void WriteRawByte(quint8 value);
    void WriteRawBytes(const QByteArray &bytes);

    const QByteArray &Bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

// Reads values in order. Any read whose tag or data does not fit fails, and
// after a failure every read fails (Ok() turns false), so a damaged stream ends
// parsing cleanly. A length is never trusted beyond the bytes that remain.
class TaggedReader {
public:
    explicit TaggedReader(const QByteArray &bytes);

    bool Ok() const;
    bool AtEnd() const;

    bool ReadListBegin();
    bool ReadListEnd();
    // True (without consuming) when the next byte is the list-end tag.
    bool AtListEnd() const;
    // Accepts both the short and the long string form.
    bool ReadString(QString &text);
    // Accepts the 1-, 2- and 4-byte integer forms.
    bool ReadInteger(qint32 &value);
    bool ReadRawByte(quint8 &value);
    bool ReadRawBytes(qsizetype count, QByteArray &bytes);

private:
    bool Expect(quint8 tag);

    QByteArray bytes_;
    qsizetype pos_ = 0;
    bool ok_ = true;
};

} // namespace qb::store
