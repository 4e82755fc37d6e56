/*
 * Encodes and decodes the tagged-value stream. The writer appends tag bytes and data to one
 * growing byte array, choosing the shortest string and integer form. The reader walks the same
 * array with a position and an ok flag that stays false once set. Each typed read parses the whole
 * value before it moves the position; on failure the reader is marked failed, so every later read
 * returns false. Raw byte calls write and read no tag, so writer and reader must use them at the
 * same points.
 */
#include "tagged_stream.h"

#include "byte_io.h"
#include "text_file.h"

#include <limits>

namespace qb::store {

void TaggedWriter::WriteListBegin() { AppendU8(bytes_, TagListBegin); }

void TaggedWriter::WriteListEnd() { AppendU8(bytes_, TagListEnd); }

void TaggedWriter::WriteString(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // The length is counted in UTF-8 bytes, not characters: 100 two-byte characters make 200 bytes
    // and still take the short form, while 128 of them (256 bytes) take the long form.
    if (utf8.size() < 256) {
        AppendU8(bytes_, TagString);
        AppendU8(bytes_, static_cast<quint8>(utf8.size()));
    } else {
        AppendU8(bytes_, TagLongString);
        AppendLE(bytes_, static_cast<quint32>(utf8.size()), 4);
    }
    bytes_ += utf8;
}

void TaggedWriter::WriteInteger(qint32 value)
{
    // Picks the narrowest form: 100 is written as 02 64, -200 as 03 38 FF, and 40000 as 04 40 9C
    // 00 00.
    if (value >= std::numeric_limits<qint8>::min() && value <= std::numeric_limits<qint8>::max()) {
        AppendU8(bytes_, TagInt8);
        AppendU8(bytes_, static_cast<quint8>(static_cast<qint8>(value)));
    } else if (value >= std::numeric_limits<qint16>::min() && value <= std::numeric_limits<qint16>::max()) {
        AppendU8(bytes_, TagInt16);
        AppendI16(bytes_, static_cast<qint16>(value));
    } else {
        AppendU8(bytes_, TagInt32);
        AppendI32(bytes_, value);
    }
}

void TaggedWriter::WriteRawByte(quint8 value) { AppendU8(bytes_, value); }

void TaggedWriter::WriteRawBytes(const QByteArray &bytes) { bytes_ += bytes; }

// The reader keeps its own position and reuses ByteReader for each step, so the
// bounds checks live in one place.
TaggedReader::TaggedReader(const QByteArray &bytes) : bytes_(bytes) {}

bool TaggedReader::Ok() const { return ok_; }

bool TaggedReader::AtEnd() const { return pos_ >= bytes_.size(); }

bool TaggedReader::AtListEnd() const
{
    // Peeks without consuming and leaves ok_ unchanged on a mismatch, so a loop can test for the
    // list end before each item.
    return ok_ && pos_ < bytes_.size() && static_cast<quint8>(bytes_[pos_]) == TagListEnd;
}

bool TaggedReader::Expect(quint8 tag)
{
    if (!ok_ || pos_ >= bytes_.size() || static_cast<quint8>(bytes_[pos_]) != tag) {
        ok_ = false;
        return false;
    }
    ++pos_;
    return true;
}

bool TaggedReader::ReadListBegin() { return Expect(TagListBegin); }

bool TaggedReader::ReadListEnd() { return Expect(TagListEnd); }

bool TaggedReader::ReadString(QString &text)
{
    if (!ok_)
        return false;
    // pos_ stays unchanged until the whole value has parsed, so a failed read never leaves the
    // position partway through a value.
    ByteReader in(bytes_);
    in.Skip(pos_);
    quint8 tag = 0;
    quint32 length = 0;
    if (in.U8(tag)) {
        if (tag == TagString) {
            quint8 shortLength = 0;
            in.U8(shortLength);
            length = shortLength;
        } else if (tag == TagLongString) {
            in.U32(length);
        } else {
            in.Fail();
        }
    }
    QByteArray data;
    // A declared length beyond the remaining bytes fails before any data is taken, so a damaged
    // length such as 0xFFFFFFFF ends parsing.
    if (in.Ok() && static_cast<quint64>(length) <= static_cast<quint64>(in.Remaining()))
        in.Bytes(static_cast<qsizetype>(length), data);
    else
        in.Fail();
    if (!in.Ok()) {
        ok_ = false;
        return false;
    }
    pos_ = in.Position();
    text = DecodeText(data);
    return true;
}

bool TaggedReader::ReadInteger(qint32 &value)
{
    if (!ok_)
        return false;
    ByteReader in(bytes_);
    in.Skip(pos_);
    quint8 tag = 0;
    qint32 result = 0;
    if (in.U8(tag)) {
        // Each narrower form is sign-extended to 32 bits, so 02 FF reads as -1.
        if (tag == TagInt8) {
            qint8 v = 0;
            in.I8(v);
            result = v;
        } else if (tag == TagInt16) {
            qint16 v = 0;
            in.I16(v);
            result = v;
        } else if (tag == TagInt32) {
            in.I32(result);
        } else {
            in.Fail();
        }
    }
    if (!in.Ok()) {
        ok_ = false;
        return false;
    }
    pos_ = in.Position();
    value = result;
    return true;
}

bool TaggedReader::ReadRawByte(quint8 &value)
{
    if (!ok_ || pos_ >= bytes_.size()) {
        ok_ = false;
        return false;
    }
    value = static_cast<quint8>(bytes_[pos_++]);
    return true;
}

bool TaggedReader::ReadRawBytes(qsizetype count, QByteArray &bytes)
{
    // The count is compared with the remaining bytes by subtraction, so a huge count cannot
    // overflow pos_ + count.
    if (!ok_ || count < 0 || count > bytes_.size() - pos_) {
        ok_ = false;
        return false;
    }
    bytes = bytes_.mid(pos_, count);
    pos_ += count;
    return true;
}

} // namespace qb::store
