// The byte forms report and label definitions share: text as a length byte
// and up to 255 bytes of UTF-8, little-endian numbers read with their
// success told, and lists framed by 0x01 ... 0x00.
#pragma once

#include "byte_io.h"
#include "text_file.h"

#include <QByteArray>
#include <QString>

namespace qb::reports::bytes {

inline void AppendText(QByteArray &out, const QString &text)
{
    const QByteArray bytes = store::Utf8Prefix(text, 255);
    store::AppendU8(out, quint8(bytes.size()));
    out.append(bytes);
}

inline bool ReadText(store::ByteReader &in, QString &text)
{
    quint8 length = 0;
    QByteArray bytes;
    if (!in.U8(length) || !in.Bytes(length, bytes))
        return false;
    text = store::DecodeText(bytes);
    return true;
}

inline bool ReadI32(store::ByteReader &in, qint32 &value)
{
    qint32 v = 0;
    if (!in.I32(v))
        return false;
    value = v;
    return true;
}

inline bool ReadU8(store::ByteReader &in, quint8 &value)
{
    quint8 v = 0;
    if (!in.U8(v))
        return false;
    value = v;
    return true;
}

// A list framed by 0x01 ... 0x00: reads items with `item` until the end byte.
template <typename F> inline bool ReadList(store::ByteReader &in, F item)
{
    quint8 begin = 0;
    if (!in.U8(begin) || begin != 0x01)
        return false;
    for (;;) {
        quint8 next = 0;
        if (!in.Peek(next))
            return false;
        if (next == 0x00)
            return in.Skip(1);
        if (!item())
            return false;
    }
}

} // namespace qb::reports::bytes
