/*
 * Reads a zip archive's central directory on Open and extracts single entries on request into
 * memory. Open finds the end record by scanning backward from the end of the file and reads the
 * whole directory in one block. It then parses each fixed 46-byte header and its name, extra and
 * comment fields into an Entry. Read refuses an entry by name, encryption, declared size,
 * expansion ratio or method before touching its data, then follows the local header to the data.
 * It copies stored bytes or inflates raw deflate, then checks the exact length and the CRC-32.
 * Each refusal stores its text through Fail and returns false.
 */
#include "zip_reader.h"

#include <zlib.h>

#include <cstring>

namespace qb::exchange {

namespace {

// Record signatures as the zip format stores them, read little-endian. The sizes are the fixed
// parts of the end, central and local headers.
constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint32 kCentralSignature = 0x02014b50;
constexpr quint32 kLocalSignature = 0x04034b50;
constexpr int kEndSize = 22;
constexpr int kCentralSize = 46;
constexpr int kLocalSize = 30;

quint16 U16(const char *p)
{
    // Bytes are read little-endian whatever the host order. Casting through quint8 stops a
    // negative char from sign-extending into the high bits, so bytes 50 4b 05 06 give 0x06054b50.
    return quint16(quint8(p[0]) | quint8(p[1]) << 8);
}

quint32 U32(const char *p)
{
    return quint32(quint8(p[0])) | quint32(quint8(p[1])) << 8 | quint32(quint8(p[2])) << 16
           | quint32(quint8(p[3])) << 24;
}

} // namespace

bool TZipReader::Fail(const QString &text)
{
    error_ = text;
    return false;
}

bool TZipReader::IsSafeName(const QString &name)
{
    // An empty name, or one holding a NUL, is refused.
    if (name.isEmpty() || name.contains(QChar(0)))
        return false;
    QString n = name;
    // Backslashes become slashes first, so "..\x" and "\x" are caught by the same checks as "../x"
    // and "/x".
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A leading slash or a colon in the second place, as in "C:/x", is refused.
    if (n.startsWith(QLatin1Char('/')) || (n.size() >= 2 && n[1] == QLatin1Char(':')))
        return false;
    // Only a whole ".." part is refused. "a..b" and "..x" pass.
    for (const QString &part : n.split(QLatin1Char('/')))
        if (part == QLatin1String(".."))
            return false;
    return true;
}

bool TZipReader::Open(const QString &path)
{
    // The old state is cleared first, so a failed Open leaves no entries of an earlier archive.
    entries_.clear();
    file_.close();
    file_.setFileName(path);
    if (!file_.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("The file could not be opened: ") + file_.errorString());
    const qint64 size = file_.size();
    if (size < kEndSize)
        return Fail(QStringLiteral("The file is not a zip archive."));
    // The end record lies in the last 64 KiB + 22 bytes (its comment is at
    // most 65535 bytes).
    const qint64 tail = std::min<qint64>(size, 65535 + kEndSize);
    file_.seek(size - tail);
    const QByteArray end = file_.read(tail);
    if (end.size() != tail)
        return Fail(QStringLiteral("The archive could not be read."));
    qint64 at = -1;
    // The scan starts at the last offset where a 22-byte record still fits, so the signature
    // nearest the end wins.
    for (qint64 i = tail - kEndSize; i >= 0; --i)
        if (U32(end.constData() + i) == kEndSignature) {
            at = i;
            break;
        }
    if (at < 0)
        return Fail(QStringLiteral("The file is not a zip archive, or its end is missing."));
    const char *e = end.constData() + at;
    // Entry count, directory size and directory offset sit at bytes 10, 12 and 16 of the end
    // record. All-ones values there are refused as zip64.
    const quint16 count = U16(e + 10);
    const quint32 dirSize = U32(e + 12);
    const quint32 dirOffset = U32(e + 16);
    if (count == 0xffff || dirOffset == 0xffffffffu)
        return Fail(QStringLiteral("Archives in the zip64 form are not supported."));
    // The sum is taken in 64 bits, so a huge offset plus size cannot wrap past the check.
    if (quint64(dirOffset) + dirSize > quint64(size))
        return Fail(QStringLiteral("The archive's directory is damaged."));
    file_.seek(dirOffset);
    const QByteArray dir = file_.read(dirSize);
    if (dir.size() != qint64(dirSize))
        return Fail(QStringLiteral("The archive's directory could not be read."));
    qint64 pos = 0;
    for (int i = 0; i < count; ++i) {
        // Before any field of a header is read, the fixed part must fit in the directory block and
        // must start with the central signature.
        if (pos + kCentralSize > dir.size() || U32(dir.constData() + pos) != kCentralSignature)
            return Fail(QStringLiteral("The archive's directory is damaged."));
        const char *c = dir.constData() + pos;
        Entry entry;
        entry.Flags = U16(c + 8);
        entry.Method = U16(c + 10);
        entry.Crc = U32(c + 16);
        entry.CompressedSize = U32(c + 20);
        entry.Size = U32(c + 24);
        const quint16 nameLen = U16(c + 28), extraLen = U16(c + 30), commentLen = U16(c + 32);
        entry.LocalOffset = U32(c + 42);
        // The name, extra and comment lengths must also fit, or reading the name would run past
        // the block.
        if (pos + kCentralSize + nameLen + extraLen + commentLen > dir.size())
            return Fail(QStringLiteral("The archive's directory is damaged."));
        const QByteArray rawName(c + kCentralSize, nameLen);
        // With flag bit 0x800 set the name is decoded as UTF-8, otherwise as Latin-1.
        entry.Name = (entry.Flags & 0x800) ? QString::fromUtf8(rawName) : QString::fromLatin1(rawName);
        entry.SafeName = IsSafeName(entry.Name);
        entries_.append(entry);
        pos += kCentralSize + nameLen + extraLen + commentLen;
    }
    return true;
}

const TZipReader::Entry *TZipReader::Find(const QString &name) const
{
    // Entries whose names failed IsSafeName are never found. Among duplicates, the first in
    // directory order wins.
    for (const Entry &e : entries_)
        if (e.SafeName && e.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

bool TZipReader::Read(const Entry &entry, QByteArray &out, quint64 maxBytes)
{
    out.clear();
    // The cheap refusals come before any file access.
    if (!entry.SafeName)
        return Fail(QStringLiteral("The archive entry \"%1\" has a name that reaches outside the archive.").arg(entry.Name));
    if (entry.Flags & 1)
        return Fail(QStringLiteral("The archive entry \"%1\" is encrypted.").arg(entry.Name));
    if (entry.Size > maxBytes)
        return Fail(QStringLiteral("The archive entry \"%1\" is too large (%2 bytes).").arg(entry.Name).arg(entry.Size));
    // Example: 1000 compressed bytes allow at most 250000 unpacked. The max with 1 stops a zero
    // compressed size from making every entry fail the bound.
    if (entry.Method == 8 && entry.Size > kMaxRatio * std::max<quint64>(entry.CompressedSize, 1))
        return Fail(QStringLiteral("The archive entry \"%1\" expands suspiciously much.").arg(entry.Name));
    if (entry.Method != 0 && entry.Method != 8)
        return Fail(QStringLiteral("The archive entry \"%1\" uses a compression that is not supported.").arg(entry.Name));
    char local[kLocalSize];
    if (!file_.seek(qint64(entry.LocalOffset)) || file_.read(local, kLocalSize) != kLocalSize
        || U32(local) != kLocalSignature)
        return Fail(QStringLiteral("The archive entry \"%1\" is damaged.").arg(entry.Name));
    // The data begins after the 30-byte local header and the local name and extra fields. Their
    // lengths are read from the local header because they may differ from the central ones.
    const qint64 dataAt = qint64(entry.LocalOffset) + kLocalSize + U16(local + 26) + U16(local + 28);
    if (quint64(dataAt) + entry.CompressedSize > quint64(file_.size()) || !file_.seek(dataAt))
        return Fail(QStringLiteral("The archive entry \"%1\" is cut short.").arg(entry.Name));
    const QByteArray packed = file_.read(qint64(entry.CompressedSize));
    if (quint64(packed.size()) != entry.CompressedSize)
        return Fail(QStringLiteral("The archive entry \"%1\" could not be read.").arg(entry.Name));
    if (entry.Method == 0) {
        // A stored entry must have equal sizes, since nothing is unpacked.
        if (entry.CompressedSize != entry.Size)
            return Fail(QStringLiteral("The archive entry \"%1\" is damaged.").arg(entry.Name));
        out = packed;
    } else {
        // The output is sized to exactly the declared size, so inflate cannot write past it.
        out.resize(qsizetype(entry.Size));
        z_stream z;
        std::memset(&z, 0, sizeof z);
        // Negative window bits select raw deflate with no zlib header, the form zip entries use.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
            return Fail(QStringLiteral("The archive could not be unpacked."));
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
        z.avail_in = uInt(packed.size());
        z.next_out = reinterpret_cast<Bytef *>(out.data());
        z.avail_out = uInt(out.size());
        int rc = inflate(&z, Z_FINISH);
        // Output beyond the declared size means the directory lies.
        if (rc != Z_STREAM_END && z.avail_out == 0) {
            unsigned char probe;
            z.next_out = &probe;
            z.avail_out = 1;
            rc = inflate(&z, Z_FINISH);
            if (z.avail_out == 0)
                rc = Z_DATA_ERROR;
        }
        const uLong produced = z.total_out;
        inflateEnd(&z);
        // Both the stream's end and the exact declared count are required, so short output fails
        // too.
        if (rc != Z_STREAM_END || produced != entry.Size) {
            out.clear();
            return Fail(QStringLiteral("The archive entry \"%1\" is damaged.").arg(entry.Name));
        }
    }
    // The CRC covers the final bytes for both methods, and a mismatch empties out.
    const quint32 crc = quint32(crc32(0L, reinterpret_cast<const Bytef *>(out.constData()), uInt(out.size())));
    if (crc != entry.Crc) {
        out.clear();
        return Fail(QStringLiteral("The archive entry \"%1\" is damaged (its checksum does not match).").arg(entry.Name));
    }
    return true;
}

} // namespace qb::exchange
