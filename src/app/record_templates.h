// Record templates: named sets of field values saved from the record page and
// used to start a new record or to replace the values shown. The names live
// in records.tml in the settings directory (one per line, CR LF, in the
// order of creation); template k's values live in the copy buffer (copy.dbf)
// at record position k + 1, after the copy buffer itself. A date field of a
// template holding day 1.0 (31 December 1899) loads as the day it is used.
//
// Keeping names and records in step: every template record carries a stamp
// of its name in ENTRYNO (unused in the copy buffer). A load finds the
// record at position k + 1 when its stamp is the name's (or it has none, as
// records written by older versions), else the record with the name's stamp
// elsewhere; a record of another name is never loaded: the template counts as
// missing ("Template could not be loaded!..."). A deleted template's record
// is marked deleted before the copy buffer is packed, and marked records are
// never visited, so the following templates move up with their names even
// when another user holds copy.dbf and the pack is refused (only the space
// stays taken until a later pack). records.tml may thus be shared by
// databases of several directories, or out of date, without a wrong load.
//
// Logic only (QtCore, the store and the record page's rules).
#pragma once

#include "messages.h"
#include "record_page_logic.h"
#include "tables.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <set>

namespace qb::app {

// The names in records.tml.
class TRecordTemplateList {
public:
    // A missing or unreadable file gives an empty list.
    void Load(const QString &path);
    bool Save(const QString &path) const;

    // Exact, case-sensitive match: the index, or nullopt.
    std::optional<int> Find(const QString &name) const;
    void Add(const QString &name) { names_.append(name); }
    void Delete(int k);

    const QStringList &Names() const { return names_; }
    int Count() const { return int(names_.size()); }

private:
    QStringList names_;
};

// The name "Blank": no template.
extern const char *const kBlankTemplate;
constexpr int kTemplateNameMaxLength = 64;
// The stamp a template record carries in ENTRYNO: 1 .. 2^32.
qint64 TemplateStamp(const QString &name);
// Why a name cannot be saved, or empty when it can: empty or "Blank" gives
// "You must enter Template Name ("Blank" is not allowed)!"; a name longer
// than kTemplateNameMaxLength, or holding a character a file name cannot
// hold (\ / : * ? " < > | or a control character), its own message.
QString CheckTemplateName(const QString &name);

// A date field of the copy buffer: its field number and caption.
struct TTemplateDateField {
    int Field;
    QString Caption;
};

class TRecordTemplates {
public:
    TRecordTemplates(store::TTableSet &tables, TRecordPageLogic &page, store::TMessages &messages);

    TRecordTemplateList List;
    // records.tml in the settings directory.
    static QString ListPath();
    void LoadList() { List.Load(ListPath()); }
    bool SaveList() const { return List.Save(ListPath()); }

    // Loads template k into the record page (the today marker giving today's
    // date). False when its record is missing; with `report` the message
    // "Template could not be loaded!\rYou should delete this template".
    bool LoadTemplate(int k, bool report);
    // Replace Record With Template by name: "Blank" clears the controls, a
    // name not in the list gives the message above.
    bool ReplaceWith(const QString &name);

    // The copy buffer's date fields with their captions.
    std::vector<TTemplateDateField> DateFields() const;
    // The date fields of template k's record holding the today marker.
    std::set<int> TickedDateFields(int k);

    // Saves the record page's controls as template `name` (checked first: the
    // message of CheckTemplateName is shown as a warning and false returned).
    // An existing name is overwritten in its place; a new one is appended to
    // the list ("Could not create New Template!" when records.tml cannot be
    // written; the list is left as it was). The ticked date fields get the
    // today marker. A record that cannot be written shows its message; a new
    // name is then taken off the list again. records.tml is written again
    // whatever the outcome.
    bool SaveTemplate(const QString &name, const std::set<int> &tickedDateFields);

    // Deletes template k: its record is deleted, the name taken off the list
    // (records.tml written) and the copy buffer packed (the exclusive-use
    // message when another user has it open; the template is gone all the
    // same). A record that cannot be deleted (in use) gives "Could not
    // Delete the Template!" and changes nothing.
    bool DeleteTemplate(int k);

    // Called after every change of the list (menus rebuild).
    std::function<void()> ListChanged;

private:
    // Moves the copy buffer to template k's record; false when there is none.
    bool GoToTemplate(int k);
    void Changed();

    store::TTableSet &tables_;
    TRecordPageLogic &page_;
    store::TMessages &messages_;
};

} // namespace qb::app
