// A small reader of zip archives: the central directory, and entries stored
// or compressed with deflate (through zlib), checked against their CRC-32.
// It reads only what it is asked for, into memory; nothing is ever written
// to disk. Entries whose names are absolute or climb out with "..", that are
// encrypted, or whose sizes pass the caller's bound (or compress suspiciously
// well) are refused, so a damaged or hostile archive gives a clear error and
// never a huge allocation.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QVector>

namespace qb::exchange {

class TZipReader {
public:
    struct Entry {
        QString Name;            // as stored, "/" separated
        quint16 Method = 0;      // 0 stored, 8 deflate
        quint16 Flags = 0;
        quint32 Crc = 0;
        quint64 CompressedSize = 0;
        quint64 Size = 0;
        quint64 LocalOffset = 0;
        bool SafeName = false;   // relative, no ".." and no drive or NUL
    };

    // The largest expansion ratio accepted for a deflated entry: text and
    // pictures stay far below it, a zip bomb goes far beyond.
    static constexpr quint64 kMaxRatio = 250;

    // Opens the archive and reads its central directory; false with Error()
    // when the file is no zip archive or its directory is damaged.
    bool Open(const QString &path);
    const QString &Error() const { return error_; }
    const QVector<Entry> &Entries() const { return entries_; }

    // The entry of that name (compared without regard to case); nullptr when
    // absent or its name is unsafe.
    const Entry *Find(const QString &name) const;

    // The whole content of an entry of at most maxBytes bytes; false with
    // Error() when it is refused, damaged or too large.
    bool Read(const Entry &entry, QByteArray &out, quint64 maxBytes);

    // True for a relative name without "..", drive letter, backslash
    // climbing or NUL.
    static bool IsSafeName(const QString &name);

private:
    bool Fail(const QString &text);

    QFile file_;
    QVector<Entry> entries_;
    QString error_;
};

} // namespace qb::exchange
