// Which field of ours each field of another program's collection goes to:
// the proposal made from the source field's name and title (title,
// producer, category, version, serial, price, dates, media, operating
// system, web address, e-mail, notes, logo and picture), the user's changes,
// and the last mapping of each source kind, kept in the settings file
// mapping.dat of the settings directory.
//
// Logic only (QtCore and the engine's field descriptors).
#pragma once

#include "collection_reader.h"
#include "table.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

namespace qb::exchange {

// A field of the record table that imported values can go to.
struct TTargetField {
    int Field = -1;       // record-table field number
    QString Name;         // "TITLE"
    QString Caption;      // the user's caption, without the colon
    char Type = 'C';
    int Width = 0;
};

// The user fields of a record table, captioned from `labels` (line k the
// caption of field k + 2).
QVector<TTargetField> TargetFields(const std::vector<engine::FieldDescriptor> &fields, const QStringList &labels);

// The field a source field is proposed to go to: its name or title matched
// against the words other programs use for each of ours, then against our
// own field names and captions; unknown fields holding values go to the
// notes, internal ones (ids, entry dates) nowhere. -1: left out.
int ProposeTarget(const TSourceField &source, const QVector<TTargetField> &targets);

// Source field name -> record-table field number (-1 left out).
class TFieldMapping {
public:
    void Set(const QString &source, int field) { map_.insert(source, field); }
    // The mapping of a field, or `fallback` when it was never set.
    int Target(const QString &source, int fallback = -1) const { return map_.value(source, fallback); }
    bool Has(const QString &source) const { return map_.contains(source); }
    const QHash<QString, int> &All() const { return map_; }

private:
    QHash<QString, int> map_;
};

// The proposal for every field, with what was remembered for this kind of
// source winning over it.
TFieldMapping ProposeMapping(TSourceKind kind, const QVector<TSourceField> &fields,
                             const QVector<TTargetField> &targets);

// The remembered mapping of a kind: source name -> field name ("-": left out).
QHash<QString, QString> LoadRememberedMapping(TSourceKind kind);
// Remembers `mapping` for `kind` (the other kinds' lines, and this kind's
// lines for fields the mapping does not name, are kept). False
// when the file could not be written.
bool RememberMapping(TSourceKind kind, const TFieldMapping &mapping, const QVector<TTargetField> &targets);
// The settings file: SettingsDir/mapping.dat.
QString MappingFilePath();

} // namespace qb::exchange
