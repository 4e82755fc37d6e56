// Importing another program's collection into the record table: every item
// of a TCollectionReader becomes a record, its values going where the
// TFieldMapping says. Dates in the forms those programs write ("Nov 09,
// 2004", "24/09/2009", ISO) and prices with currency signs are read; a
// value that cannot be read, or does not fit its field, goes into the notes
// (captioned with the source field's title) instead of being dropped.
// Pictures come from the collection itself (Tellico's zip or embedded
// images) or from image files on this machine; they are decoded in memory,
// scaled down to fit kPictureSide (kLogoSide for the small logo) and stored as BMP,
// the picture fields' form. Picture files that do not exist are counted and
// reported. Nothing is written anywhere but the record table.
//
// Logic only (the engine, the store, QtCore and QtGui's QImage).
#pragma once

#include "collection_reader.h"
#include "exchange_run.h"
#include "field_mapping.h"
#include "locale_formats.h"

#include <QByteArray>
#include <QDate>

#include <optional>

namespace qb::exchange {

// The outcome of a collection import.
struct TCollectionResult : TExchangeResult {
    qint64 MissingPictures = 0;   // picture files (or embedded images) not found
    QString FirstMissing;         // the first of them, for the message
    QString Error;                // why the reading stopped early, if it did
};

constexpr int kPictureSide = 1024;
constexpr int kLogoSide = 128;
// Image files beyond this are not read.
constexpr qint64 kMaxImageFileBytes = 64ll * 1024 * 1024;

// A date as other programs write it: ISO (2004-11-09, with or without a
// time), "Nov 09, 2004", "9 November 2004", "24/09/2009", "09.24.2009". When
// day and month could be either, `dayFirst` decides. Nothing when the text
// is no whole date.
std::optional<QDate> ReadForeignDate(const QString &text, bool dayFirst);
// A price with currency signs or letters around it and either "." or "," as
// decimal separator ("$1,234.50", "12,50 EUR", "1.234,50"). Nothing when no
// number is there.
std::optional<QString> ReadForeignNumber(const QString &text);

// A picture decoded from `bytes`, scaled down to fit `side` pixels, as BMP
// bytes. Empty when the bytes are no picture.
QByteArray ScaledPicture(const QByteArray &bytes, int side);

// The final report: "N records imported, M values could not be read", with
// the missing pictures named before it.
QString CollectionMessage(const TCollectionResult &result);

// Imports the collection at `path` (kind None: detected) into `table`
// (open; its after-insert hook, or the catalog in blocks, gives the entry
// numbers). Fields the mapping does not know (they appeared after the part
// the mapping window saw) get the proposal. Shows an error when the file
// cannot be read and, at the end, CollectionMessage.
TCollectionResult ImportCollection(store::TTable &table, const QString &path, TSourceKind kind,
                                   const TFieldMapping &mapping, const store::TLocaleFormats &formats,
                                   TExchangeProgress *progress, store::TMessages &messages);

} // namespace qb::exchange
