/*
 * Proposes, for each field of another program's collection, the record-table field it should be
 * imported into, and keeps the user's last choices per source kind in a tab-separated text file.
 * ProposeTarget reduces the source field's name and title with Key and looks them up first in the
 * synonym table and then in the table's own field names and captions. When neither lookup places
 * the field, it falls back to LOGO or PICTURE for images and to NOTES for fields with a sample
 * value, and a last check keeps image sources and 'B' fields paired. ProposeMapping lets a choice
 * returned by LoadRememberedMapping win whenever its target still exists. RememberMapping rewrites
 * the file and replaces only those lines of its own kind that the new mapping names.
 */
#include "field_mapping.h"

#include "paths.h"
#include "settings.h"
#include "text_file.h"

namespace qb::exchange {

namespace {

const char *const kMappingFile = "mapping.dat";

// Lower case letters and digits only: "Release Date" and "release_date" meet.
QString Key(const QString &s)
{
    QString out;
    out.reserve(s.size());
    // Every character that is not a letter or digit is dropped, so "Serial No." becomes
    // "serialno", a word of the SERIAL row. An input made only of punctuation gives an empty key.
    for (const QChar c : s)
        if (c.isLetterOrNumber())
            out += c.toLower();
    return out;
}

// Words has a fixed size of 16. Aggregate initialisation leaves the unnamed slots null, and
// BySynonym skips those nulls. A row with more than 16 words would not compile.
struct TSynonyms {
    const char *Field;
    const char *Words[16];   // ends at the first null
};

// The words other programs and spreadsheets use for each field of ours.
const TSynonyms kSynonyms[] = {
    {"TITLE", {"title", "name", "applicationname", "application", "program", "software", "game", "gametitle", "product"}},
    {"PRODUCER", {"producer", "publisher", "publishers", "developer", "developers", "editor", "editors", "manufacturer",
                  "company", "studio", "vendor", "maker", "author"}},
    {"CATEGORY", {"category", "categories", "genre", "genres", "type", "kind", "class"}},
    {"VERSION", {"version", "versionnumber", "edition"}},
    {"SERIAL", {"serial", "serialnumber", "serialno", "licensekey", "productkey", "cdkey", "registrationcode",
                "registrationkey", "license", "licence"}},
    {"PRICE", {"price", "cost", "purchaseprice", "pricepaid", "paid", "amount"}},
    {"VDATE", {"released", "releasedate", "versiondate", "publicationdate", "publishdate", "pubdate", "date"}},
    {"IDATE", {"installed", "installdate", "installationdate", "purchased", "purchasedate", "acquired", "added",
               "dateadded", "bought"}},
    {"MEDIA", {"media", "medium", "format", "platform", "platforms", "storage"}},
    {"OPSYSTEM", {"operatingsystem", "os", "system", "systems", "opsystem", "requirements", "systemrequirements"}},
    {"EMAIL", {"email", "mail", "emailaddress", "supportemail", "emailsupport"}},
    {"INTERNET", {"url", "web", "website", "homepage", "webpage", "webaddress", "internet", "link", "site"}},
    {"PHONE", {"phone", "telephone", "phonesupport", "supportphone"}},
    {"STATUS", {"status", "state", "condition", "completion", "completed"}},
    {"NOTES", {"notes", "note", "description", "comments", "comment", "synopsis", "summary", "plot", "remarks",
               "review", "memo"}},
    {"LOGO", {"logo", "icon", "cover", "image", "front", "boxfront", "frontcover", "picturefront", "boxpic",
              "coverfront", "thumbnail"}},
    {"PICTURE", {"picture", "screenshot", "screenshot1", "screenshot2", "screenshots", "backpic", "back", "backcover",
                 "pictureback", "boxback", "photo", "screen"}},
};

// Linear search by case-insensitive name. It returns -1 when the current table has no field of
// that name, so a synonym row whose field the table lacks yields no proposal.
int FieldNamed(const QVector<TTargetField> &targets, const QString &name)
{
    for (const TTargetField &t : targets)
        if (t.Name.compare(name, Qt::CaseInsensitive) == 0)
            return t.Field;
    return -1;
}

// Rows are tried in table order, and the first row that contains the key decides. A hit on a field
// the table lacks returns -1 at once, without trying later rows.
int BySynonym(const QString &key, const QVector<TTargetField> &targets)
{
    // An empty key comes from a name made only of spaces or punctuation, and there is nothing to
    // look up for it.
    if (key.isEmpty())
        return -1;
    for (const TSynonyms &s : kSynonyms)
        for (const char *w : s.Words)
            if (w && key == QLatin1String(w))
                return FieldNamed(targets, QLatin1String(s.Field));
    return -1;
}

} // namespace

QVector<TTargetField> TargetFields(const std::vector<engine::FieldDescriptor> &fields, const QStringList &labels)
{
    QVector<TTargetField> out;
    // Descriptors 0 and 1 are never offered. labels[f - 2] captions field f, so field 5 takes
    // labels[3], and "Price:" becomes "Price". A missing or blank label falls back to the field
    // name.
    for (size_t f = 2; f < fields.size(); ++f) {
        TTargetField t;
        t.Field = int(f);
        t.Name = QString::fromStdString(fields[f].name);
        t.Type = fields[f].type;
        t.Width = fields[f].width;
        QString caption = qsizetype(f - 2) < labels.size() ? labels[qsizetype(f - 2)].trimmed() : QString();
        if (caption.endsWith(QLatin1Char(':')))
            caption.chop(1);
        t.Caption = caption.isEmpty() ? t.Name : caption;
        out.append(t);
    }
    return out;
}

int ProposeTarget(const TSourceField &source, const QVector<TTargetField> &targets)
{
    if (source.Kind == TValueKind::Internal)
        return -1;
    // The name is tried before the title. A source named "Date" and titled "Install Date"
    // therefore lands on VDATE, not on IDATE ("installdate").
    const QString nameKey = Key(source.Name), titleKey = Key(source.Title);
    int field = BySynonym(nameKey, targets);
    if (field < 0)
        field = BySynonym(titleKey, targets);
    // Our own field names and captions (a file written from a database of ours).
    if (field < 0)
        for (const TTargetField &t : targets)
            if (Key(t.Name) == nameKey || Key(t.Caption) == nameKey || Key(t.Caption) == titleKey) {
                field = t.Field;
                break;
            }
    // A field the name does not place: a picture by its kind, else the notes
    // when it holds anything.
    if (field < 0 && source.Kind == TValueKind::Image)
        field = FieldNamed(targets, nameKey.contains(QLatin1String("screen")) || nameKey.contains(QLatin1String("back"))
                                        ? QStringLiteral("PICTURE")
                                        : QStringLiteral("LOGO"));
    // An unplaced field whose sample is empty stays at -1 and is left out.
    if (field < 0 && !source.Sample.isEmpty())
        field = FieldNamed(targets, QStringLiteral("NOTES"));
    // A picture field takes only pictures, and a picture goes only there.
    for (const TTargetField &t : targets)
        if (t.Field == field && ((t.Type == 'B') != (source.Kind == TValueKind::Image)))
            return source.Kind == TValueKind::Image ? -1 : FieldNamed(targets, QStringLiteral("NOTES"));
    return field;
}

TFieldMapping ProposeMapping(TSourceKind kind, const QVector<TSourceField> &fields, const QVector<TTargetField> &targets)
{
    // The remembered lookup uses the exact, case-sensitive source name.
    const QHash<QString, QString> remembered = LoadRememberedMapping(kind);
    TFieldMapping mapping;
    for (const TSourceField &f : fields) {
        const auto it = remembered.constFind(f.Name);
        // A remembered "-" means left out. A remembered field name that the current table no
        // longer has is ignored, and the fresh proposal is used in its place.
        if (it != remembered.constEnd() && (*it == QLatin1String("-") || FieldNamed(targets, *it) >= 0))
            mapping.Set(f.Name, *it == QLatin1String("-") ? -1 : FieldNamed(targets, *it));
        else
            mapping.Set(f.Name, ProposeTarget(f, targets));
    }
    return mapping;
}

QString MappingFilePath()
{
    return store::FindFileNoCase(store::Settings().SettingsDir, QLatin1String(kMappingFile));
}

QHash<QString, QString> LoadRememberedMapping(TSourceKind kind)
{
    // When the file is missing or unreadable, the map is empty and every field gets a fresh
    // proposal.
    QHash<QString, QString> out;
    QStringList lines;
    if (!store::ReadTextLines(MappingFilePath(), lines))
        return out;
    const QString key = SourceKindKey(kind);
    for (const QString &line : lines) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        // Each line is kind TAB source name TAB target field name. Lines of other kinds, lines
        // with the wrong column count and lines with an empty name are skipped. A later duplicate
        // replaces an earlier one.
        if (parts.size() == 3 && parts[0] == key && !parts[1].isEmpty())
            out.insert(parts[1], parts[2]);
    }
    return out;
}

bool RememberMapping(TSourceKind kind, const TFieldMapping &mapping, const QVector<TTargetField> &targets)
{
    const QString key = SourceKindKey(kind);
    QStringList lines, kept;
    // A file that cannot be read leaves lines empty, so writing starts from nothing.
    store::ReadTextLines(MappingFilePath(), lines);
    // A field of this kind that the new mapping does not name (a column of
    // another file) keeps what was chosen for it before.
    for (const QString &line : lines) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        // Malformed lines, lines of other kinds and this kind's lines for unnamed fields are all
        // carried over unchanged.
        if (parts.size() != 3 || parts[0] != key || !mapping.Has(parts[1]))
            kept << line;
    }
    QStringList names = mapping.All().keys();
    // The names are sorted, so the same mapping always writes the same line order.
    names.sort();
    for (const QString &name : names) {
        // A name that contains a tab or a line break would split into wrong columns or lines when
        // read back, so it is not stored.
        if (name.contains(QLatin1Char('\t')) || name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r')))
            continue;
        const int field = mapping.Target(name);
        QString target = QStringLiteral("-");
        // A field number found in no target, -1 included, is written as "-".
        for (const TTargetField &t : targets)
            if (t.Field == field)
                target = t.Name;
        kept << key + QLatin1Char('\t') + name + QLatin1Char('\t') + target;
    }
    return store::WriteTextLines(MappingFilePath(), kept);
}

} // namespace qb::exchange
