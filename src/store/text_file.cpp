/*
 * Provides whole-file reads, and writes through QSaveFile. Text is handled as UTF-8 lines, with a
 * Latin-1 fallback applied per line, and UTF-8 text can be cut at a character boundary.
 */
#include "text_file.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace qb::store {

QByteArray Utf8Prefix(const QString &text, qsizetype maxBytes)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= maxBytes)
        return bytes;
    qsizetype cut = maxBytes < 0 ? 0 : maxBytes;
    // Step back over continuation bytes (10xxxxxx) to the start of a character.
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
        --cut;
    bytes.truncate(cut);
    return bytes;
}

QString DecodeText(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    // Any decoding error makes the whole piece Latin-1, which maps each byte to one character.
    if (decoder.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

bool ReadFileBytes(const QString &path, QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    // bytes is assigned only after a clean read, so it is untouched on failure.
    bytes = std::move(data);
    return true;
}

bool WriteFileBytes(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        // Cancelling discards the temporary file, so the previous file stays as it was.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool ReadTextLines(const QString &path, QStringList &lines)
{
    QByteArray bytes;
    if (!ReadFileBytes(path, bytes))
        return false;
    QStringList result;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0)
            end = bytes.size();
        qsizetype stop = end;
        if (stop > start && bytes[stop - 1] == '\r')
            --stop;
        // Each line is decoded on its own, so a Latin-1 line does not change how the others read.
        // For example, "a\r\nb\n" gives "a" and "b".
        result.append(DecodeText(bytes.mid(start, stop - start)));
        start = next;
    }
    lines = result;
    return true;
}

bool WriteTextLines(const QString &path, const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += line.toUtf8();
        // The last line also gets CR LF, and an empty list writes an empty file.
        bytes += "\r\n";
    }
    return WriteFileBytes(path, bytes);
}

} // namespace qb::store
