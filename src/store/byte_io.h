// Little-endian reading and writing over an in-memory byte buffer. The reader
// never reads past the end: a read that does not fit fails, and once failed
// every later read fails too, so callers check once at the end.
#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace qb::store {

// Keeps its own QByteArray of the bytes and a read position. ok_ latches to false on the first
// failed read and never returns to true.
class ByteReader {
public:
    explicit ByteReader(const QByteArray &bytes) : bytes_(bytes) {}

    bool Ok() const { return ok_; }
    bool AtEnd() const { return pos_ >= bytes_.size(); }
    qsizetype Position() const { return pos_; }
    // Remaining is 0 after a failure even when bytes are left, so a failed reader never looks as
    // if it has data.
    qsizetype Remaining() const { return ok_ ? bytes_.size() - pos_ : 0; }

    // Peek alone never marks the reader failed; U8 turns a missing byte into a failure.
    bool Peek(quint8 &value) const
    {
        if (!ok_ || pos_ >= bytes_.size())
            return false;
        value = static_cast<quint8>(bytes_[pos_]);
        return true;
    }

    bool Bytes(qsizetype count, QByteArray &out)
    {
        // The count is compared with the bytes left rather than pos_ + count, which cannot
        // overflow for a huge count. On failure, out is left unchanged.
        if (!ok_ || count < 0 || count > bytes_.size() - pos_)
            return Fail();
        out = bytes_.mid(pos_, count);
        pos_ += count;
        return true;
    }

    bool Skip(qsizetype count)
    {
        if (!ok_ || count < 0 || count > bytes_.size() - pos_)
            return Fail();
        pos_ += count;
        return true;
    }

    bool U8(quint8 &value)
    {
        if (!Peek(value))
            return Fail();
        ++pos_;
        return true;
    }

    bool I8(qint8 &value)
    {
        quint8 u = 0;
        if (!U8(u))
            return false;
        value = static_cast<qint8>(u);
        return true;
    }

    bool I16(qint16 &value)
    {
        quint32 u = 0;
        if (!Unsigned(2, u))
            return false;
        // Going through quint16 first makes 0xFFFF become -1.
        value = static_cast<qint16>(static_cast<quint16>(u));
        return true;
    }

    bool U32(quint32 &value) { return Unsigned(4, value); }

    bool I32(qint32 &value)
    {
        quint32 u = 0;
        if (!Unsigned(4, u))
            return false;
        value = static_cast<qint32>(u);
        return true;
    }

    bool Fail()
    {
        ok_ = false;
        return false;
    }

private:
    // Assembles from the highest byte down: bytes 0x34 0x12 give (0x12 << 8) | 0x34 = 0x1234.
    // Callers pass a size of 2 or 4.
    bool Unsigned(int size, quint32 &value)
    {
        if (!ok_ || size > bytes_.size() - pos_)
            return Fail();
        quint32 v = 0;
        for (int i = size - 1; i >= 0; --i)
            v = (v << 8) | static_cast<quint8>(bytes_[pos_ + i]);
        pos_ += size;
        value = v;
        return true;
    }

    QByteArray bytes_;
    qsizetype pos_ = 0;
    bool ok_ = true;
};

inline void AppendU8(QByteArray &out, quint8 value) { out.append(static_cast<char>(value)); }

// Writes the low `size` bytes, lowest first; higher bytes of value are dropped, so AppendLE(out,
// 0x1234, 1) adds 0x34 only.
inline void AppendLE(QByteArray &out, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline void AppendI16(QByteArray &out, qint16 value) { AppendLE(out, static_cast<quint16>(value), 2); }
inline void AppendI32(QByteArray &out, qint32 value) { AppendLE(out, static_cast<quint32>(value), 4); }

} // namespace qb::store
