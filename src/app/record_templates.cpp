/*
 * Implements the template store. TRecordTemplateList holds the names from records.tml, and
 * TRecordTemplates ties each name's index k to a copy-buffer record. GoToTemplate finds that
 * record at position k + 1, or else by the stamp TemplateStamp writes into field 0. Loading,
 * reading the ticked dates, saving and deleting all position the cursor through GoToTemplate
 * first, then work on the record it stands on. Once a save or delete reaches the copy buffer,
 * records.tml is written and ListChanged is called.
 */
#include "record_templates.h"

#include "paths.h"
#include "settings.h"
#include "text_file.h"

namespace qb::app {

using engine::Cursor;
using engine::EngineError;

const char *const kBlankTemplate = "Blank";

namespace {

const char *const kCouldNotLoad = "Template could not be loaded!\rYou should delete this template";

// The copy buffer's record at position n (0 is the copy buffer itself).
bool AtPosition(Cursor &c, qint64 n)
{
    // first() fails or reports eof on an empty table. moveBy must cover all n steps, so k = 2
    // needs at least four records to reach position 3.
    if (!c.first() || c.eof())
        return false;
    return c.moveBy(n) == n && c.hasRecord() && !c.eof();
}

qint64 StampOf(const Cursor &c)
{
    try {
        // A blank field 0 reads as 0, meaning unstamped. The -1 returned on an error never equals
        // a stamp, which is at least 1.
        return c.isBlank(0) ? 0 : c.getDecimal(0).truncated();
    } catch (const EngineError &) {
        return -1; // unreadable: belongs to no name
    }
}

void CancelPending(Cursor &c)
{
    try {
        // Leaves any pending append or edit, so navigation starts from browse state. Errors here
        // are ignored.
        if (c.state() != Cursor::State::Browse)
            c.cancel();
    } catch (const EngineError &) {
    }
}

} // namespace

// ---------------------------------------------------------------- the names

void TRecordTemplateList::Load(const QString &path)
{
    // The list is cleared first, so a failed read leaves it empty rather than stale.
    names_.clear();
    QStringList lines;
    if (store::ReadTextLines(path, lines))
        names_ = lines;
}

bool TRecordTemplateList::Save(const QString &path) const { return store::WriteTextLines(path, names_); }

std::optional<int> TRecordTemplateList::Find(const QString &name) const
{
    const qsizetype i = names_.indexOf(name);
    if (i < 0)
        return std::nullopt;
    return int(i);
}

void TRecordTemplateList::Delete(int k)
{
    // An index out of range is ignored.
    if (k >= 0 && k < names_.size())
        names_.removeAt(k);
}

qint64 TemplateStamp(const QString &name)
{
    // FNV-1a over the UTF-8 bytes, so the stamp is the same in every run.
    quint32 h = 2166136261u;
    for (const char ch : name.toUtf8()) {
        h ^= quint8(ch);
        h *= 16777619u;
    }
    // Adding 1 maps the hash range to 1 .. 2^32, so no stamp equals 0, the value of an unstamped
    // record.
    return qint64(h) + 1;
}

QString CheckTemplateName(const QString &name)
{
    // The comparison is case-sensitive, so "blank" passes.
    if (name.isEmpty() || name == QLatin1String(kBlankTemplate))
        return QStringLiteral("You must enter Template Name (\"Blank\" is not allowed)!");
    if (name.size() > kTemplateNameMaxLength)
        return QStringLiteral("The Template Name is too long (at most %1 characters)!").arg(kTemplateNameMaxLength);
    // Rejects characters below 32, code 127 and the listed file-name characters.
    for (const QChar ch : name)
        if (ch.unicode() < 32 || ch.unicode() == 127 || QStringLiteral("\\/:*?\"<>|").contains(ch))
            return QStringLiteral("The Template Name may not hold any of these characters:\r\\ / : * ? \" < > |");
    return QString();
}

// ---------------------------------------------------------------- templates

TRecordTemplates::TRecordTemplates(store::TTableSet &tables, TRecordPageLogic &page, store::TMessages &messages)
    : tables_(tables), page_(page), messages_(messages)
{
}

QString TRecordTemplates::ListPath() { return store::JoinPath(store::Settings().SettingsDir, QStringLiteral("records.tml")); }

void TRecordTemplates::Changed()
{
    if (ListChanged)
        ListChanged();
}

bool TRecordTemplates::GoToTemplate(int k)
{
    store::TTable &cb = tables_.CopyBuffer;
    // Returns false without touching the cursor when k is outside the list or the copy buffer is
    // closed.
    if (k < 0 || k >= List.Count() || !cb.Active())
        return false;
    const qint64 stamp = TemplateStamp(List.Names().at(k));
    try {
        Cursor &c = cb.Cursor();
        CancelPending(c);
        // The quick case takes the record at k + 1 when it carries this name's stamp or no stamp
        // at all.
        if (AtPosition(c, k + 1)) {
            const qint64 there = StampOf(c);
            if (there == stamp || there == 0)
                return true;
        }
        // Out of step: the record with this name's stamp, wherever it is.
        qint64 position = 0;
        // Scans from the start, skipping position 0, and leaves the cursor on the match. Example:
        // with names [A, B] and A's record gone, B's record is at position 1, so k = 1 fails at
        // position 2 and the scan finds it at 1. An unstamped record is accepted only at k + 1.
        for (bool on = c.first(); on && !c.eof(); on = c.next() && !c.eof(), ++position)
            if (position > 0 && StampOf(c) == stamp)
                return true;
    } catch (const EngineError &) {
    }
    // Any engine error during the search counts as not found.
    return false;
}

bool TRecordTemplates::LoadTemplate(int k, bool report)
{
    if (!GoToTemplate(k)) {
        if (report)
            messages_.Error(QString::fromLatin1(kCouldNotLoad));
        return false;
    }
    // The previous flag is restored rather than set false, so a caller that already had it set
    // keeps it.
    const bool was = page_.TemplateLoad;
    page_.TemplateLoad = true;
    page_.LoadControls(tables_.CopyBuffer);
    page_.TemplateLoad = was;
    return true;
}

bool TRecordTemplates::ReplaceWith(const QString &name)
{
    // Blank needs no record, so the controls are just cleared.
    if (name == QLatin1String(kBlankTemplate)) {
        page_.ClearControls();
        return true;
    }
    const std::optional<int> k = List.Find(name);
    if (!k) {
        // A name missing from the list gets the same message as a missing record.
        messages_.Error(QString::fromLatin1(kCouldNotLoad));
        return false;
    }
    return LoadTemplate(*k, true);
}

std::vector<TTemplateDateField> TRecordTemplates::DateFields() const
{
    std::vector<TTemplateDateField> fields;
    const store::TTable &cb = tables_.CopyBuffer;
    if (!cb.Active())
        return fields;
    const auto &descs = cb.Cursor().fields();
    // Only fields from SystemFieldCount on are offered, and field f is captioned LabelText(f - 1).
    for (int f = store::SystemFieldCount; f < int(descs.size()); ++f)
        if (descs[size_t(f)].type == 'D')
            fields.push_back({f, LabelText(f - 1)});
    return fields;
}

std::set<int> TRecordTemplates::TickedDateFields(int k)
{
    std::set<int> ticked;
    if (!GoToTemplate(k))
        return ticked;
    // Reads the record GoToTemplate left the cursor on. A field that cannot be read stays
    // unticked.
    const Cursor &c = tables_.CopyBuffer.Cursor();
    for (const TTemplateDateField &d : DateFields()) {
        try {
            if (c.getDate(d.Field) == TemplateTodayMarker())
                ticked.insert(d.Field);
        } catch (const EngineError &) {
        }
    }
    return ticked;
}

bool TRecordTemplates::SaveTemplate(const QString &name, const std::set<int> &tickedDateFields)
{
    // The name is validated here too, so callers other than the form cannot store a bad name.
    const QString problem = CheckTemplateName(name);
    if (!problem.isEmpty()) {
        messages_.Warning(problem);
        return false;
    }
    store::TTable &cb = tables_.CopyBuffer;
    if (!cb.Active()) {
        messages_.Error(QStringLiteral("Could not Open the Copy/Paste file!"));
        return false;
    }
    std::optional<int> k = List.Find(name);
    const bool isNew = !k;
    // A new name is appended and records.tml written before any record exists, so a name that
    // cannot be stored never gets a record. On failure the name is taken back off.
    if (isNew) {
        List.Add(name);
        if (!SaveList()) {
            List.Delete(List.Count() - 1);
            messages_.Warning(QStringLiteral("Could not create New Template!"));
            return false;
        }
        // The new template's index is its last place in the list.
        k = List.Count() - 1;
    }

    bool ok = false;
    bool appended = false;
    Cursor &c = cb.Cursor();
    try {
        // When this name already has a record, the cursor lands on it and that record is
        // overwritten in place.
        if (!GoToTemplate(*k)) {
            // A record of its own, at the end: a record standing at k + 1
            // belongs to another name and is never overwritten.
            c.append();
            c.post();
            appended = true;
        }
        // The page's controls are written first. The stamp and today markers go in with a second
        // edit, so they replace whatever WriteRecord put in those fields.
        if (page_.WriteRecord(cb)) {
            c.edit();
            c.setDecimal(0, engine::Decimal::fromInteger(TemplateStamp(name)));
            // Ticked fields outside the user range, or not of date type, are skipped.
            for (int field : tickedDateFields)
                if (field >= store::SystemFieldCount && field < c.fieldCount() &&
                    c.fields()[size_t(field)].type == 'D')
                    c.setDate(field, TemplateTodayMarker());
            c.post();
            ok = true;
        }
    } catch (const EngineError &e) {
        // An engine error shows its own text, then also falls into the general failure below.
        CancelPending(c);
        messages_.Error(QString::fromStdString(e.what()));
    }
    // A failure undoes what this call added: the appended record is deleted and a new name
    // removed, so the list and the copy buffer stay in step.
    if (!ok) {
        CancelPending(c);
        messages_.Error(QStringLiteral("Template could not be saved!"));
        if (appended) {
            try {
                c.deleteRecord();
            } catch (const EngineError &) {
            }
        }
        if (isNew)
            List.Delete(*k);
    }
    // The list is written and announced whatever the outcome, so records.tml and the menus match
    // the list as it now stands.
    SaveList();
    Changed();
    return ok;
}

bool TRecordTemplates::DeleteTemplate(int k)
{
    if (k < 0 || k >= List.Count())
        return false;
    // found is false when the record is already missing. The name is removed anyway.
    const bool found = GoToTemplate(k);
    if (found) {
        try {
            tables_.CopyBuffer.Cursor().deleteRecord();
        } catch (const EngineError &) {
            // A record that cannot be deleted stops the call here, before the list is touched.
            messages_.Error(QStringLiteral("Could not Delete the Template!"));
            return false;
        }
    }
    // records.tml is written and the menus rebuilt before the pack, so a refused pack still leaves
    // the template gone.
    List.Delete(k);
    SaveList();
    Changed();
    // The marked record is skipped from now on; the pack only gives its room back.
    if (found)
        store::PackTable(tables_.CopyBuffer, true, messages_);
    return true;
}

} // namespace qb::app
