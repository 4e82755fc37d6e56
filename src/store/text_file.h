// Bytes and text files of the settings directory.
// Text is stored as UTF-8; bytes that are not valid UTF-8 (files written by an
// older 8-bit version) are read as Latin-1 so that nothing turns into
// replacement characters. Files are replaced whole through a temporary file, so
// a failed write leaves the previous file intact.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qb::store {

// The UTF-8 form of `text`, cut to at most `maxBytes` bytes at a character
// boundary (so possibly fewer).
QByteArray Utf8Prefix(const QString &text, qsizetype maxBytes);

// Bytes read from a file turned into text: UTF-8, or Latin-1 when not valid UTF-8.
QString DecodeText(const QByteArray &bytes);

// Whole-file read; false when the file cannot be opened or read.
bool ReadFileBytes(const QString &path, QByteArray &bytes);

// Replaces the file with `bytes` (written to a temporary file, then renamed).
bool WriteFileBytes(const QString &path, const QByteArray &bytes);

// Lines of a text file ended by CR LF or LF (a last line without an end counts;
// the empty piece after the final line end does not). False when unreadable;
// `lines` is then left alone.
bool ReadTextLines(const QString &path, QStringList &lines);

// Writes every line followed by CR LF.
bool WriteTextLines(const QString &path, const QStringList &lines);

} // namespace qb::store
