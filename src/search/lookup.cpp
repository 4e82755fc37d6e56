/*
 * Keeps an editable combo box's drop-down in step with a list table on disk. SetSource records the
 * table's name and the database directory and loads its entries through LoadListEntries, which
 * makes the table from the template list.dbf when it will not open; LoadItems sorts them
 * case-sensitively into the drop-down. On leaving the field, a text not among the items, compared
 * without case, is inserted in sorted place and appended to the table through AddListEntry. With
 * Auto-Fill on, each typed character completes the text to the first item beginning with what lies
 * before the caret.
 */
#include "lookup.h"

#include "paths.h"
#include "settings.h"
#include "tables.h"
#include "table.h"

#include <QFile>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace qb::search {

using engine::Cursor;
using engine::EngineError;

namespace {

// When the open fails with NotFound and RestoreMissingIndex puts an index back, the table is
// opened once more; any other failure, or a failed restore, is rethrown to the caller.
std::unique_ptr<Cursor> OpenList(const QString &dir, const QString &fileName)
{
    const QString path = store::JoinPath(dir, fileName);
    try {
        return Cursor::open(path.toStdString());
    } catch (const EngineError &e) {
        // A lost index is put back from the template's, then rebuilt from the list.
        if (e.code() != engine::ErrorCode::NotFound || !store::RestoreMissingIndex(path, "list.mdx"))
            throw;
        return Cursor::open(path.toStdString());
    }
}

} // namespace

// An empty or non-plain file name leaves entries empty and returns false. A table that will not
// open is replaced by a copy of list.dbf from the program directory and opened again, and a
// failure there is reported through messages. Entries come in the cursor's record order; a read
// error returns false with those read so far kept.
bool LoadListEntries(const QString &dir, const QString &fileName, QStringList &entries, store::TMessages &messages)
{
    entries.clear();
    if (fileName.isEmpty() || !store::IsPlainFileName(fileName))
        return false;
    std::unique_ptr<Cursor> c;
    try {
        c = OpenList(dir, fileName);
    } catch (const EngineError &) {
        const QString target = store::JoinPath(dir, fileName);
        try {
            const QString tmpl = store::FindFileNoCase(store::Settings().ProgramDir, QStringLiteral("list.dbf"));
            engine::copyTable(tmpl.toStdString(), target.toStdString());
            c = OpenList(dir, fileName);
        } catch (const EngineError &) {
            messages.Error(QStringLiteral("Error! Could not create a list file: \r") + target);
            return false;
        }
    }
    try {
        for (bool on = c->first(); on && !c->eof(); on = c->next() && !c->eof())
            entries.append(QString::fromStdString(c->getText(0)));
    } catch (const EngineError &) {
        return false;
    }
    return true;
}

// Appends one record holding text; a failed set or post cancels the new record and returns false,
// and a failed open or append also returns false, with no message either way.
bool AddListEntry(const QString &dir, const QString &fileName, const QString &text)
{
    if (text.isEmpty() || fileName.isEmpty())
        return false;
    try {
        auto c = OpenList(dir, fileName);
        c->append();
        try {
            c->setText(0, text.toStdString(), true);
            c->post();
        } catch (const EngineError &) {
            c->cancel();
            return false;
        }
        return true;
    } catch (const EngineError &) {
        return false;
    }
}

TLookup::TLookup(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    // NoInsert keeps Enter from adding the text to the drop-down, so new values come in only
    // through AddCurrentText; the Qt completer is removed so it does not compete with the
    // Auto-Fill in keyPressEvent.
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    setToolTip(QStringLiteral("Click on the down arrow to see the choices"));
    // The default reads the setting at each key press, so a change of the option applies at once.
    AutoFill = [] { return store::Settings().AutoFill; };
}

void TLookup::SetSource(const QString &source)
{
    source_ = source;
    // The directory is taken when the source is set; a later change of DatabaseDir reaches this
    // lookup only through another SetSource.
    dir_ = store::Settings().DatabaseDir;
    LoadItems();
}

void TLookup::LoadItems()
{
    // The typed text is saved and put back after the items are rebuilt, with signals blocked so
    // the rebuild raises no index or text change; index -1 leaves no item chosen.
    const QString text = currentText();
    QStringList entries;
    if (!source_.isEmpty())
        LoadListEntries(dir_, source_, entries, Messages ? *Messages : store::AppMessages());
    entries.sort(Qt::CaseSensitive);
    blockSignals(true);
    clear();
    addItems(entries);
    setCurrentIndex(-1);
    setEditText(text);
    blockSignals(false);
}

void TLookup::AddSorted(const QString &text)
{
    // Inserts before the first item not less than text, case-sensitively, keeping the order
    // LoadItems made: with items "Apple" and "Cherry", "Banana" goes at index 1. The shown text is
    // restored as in LoadItems.
    int i = 0;
    while (i < count() && itemText(i).compare(text, Qt::CaseSensitive) < 0)
        ++i;
    const QString shown = currentText();
    blockSignals(true);
    insertItem(i, text);
    setCurrentIndex(-1);
    setEditText(shown);
    blockSignals(false);
}

void TLookup::AddCurrentText()
{
    const QString text = currentText();
    if (text.isEmpty())
        return;
    AddSorted(text);
    if (!source_.isEmpty())
        AddListEntry(dir_, source_, text);
}

void TLookup::focusInEvent(QFocusEvent *e)
{
    QComboBox::focusInEvent(e);
    // Leaves the text unselected with the caret at its start, whatever the base handling did on
    // entry.
    if (QLineEdit *le = lineEdit()) {
        le->deselect();
        le->setCursorPosition(0);
    }
}

void TLookup::focusOutEvent(QFocusEvent *e)
{
    // The drop-down is closed first. A text matching an item in any case is not added: with
    // "Boston" listed, leaving the field on "boston" adds nothing.
    hidePopup();
    QComboBox::focusOutEvent(e);
    const QString text = currentText();
    if (text.isEmpty())
        return;
    for (int i = 0; i < count(); ++i)
        if (itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return;
    AddCurrentText();
}

void TLookup::keyPressEvent(QKeyEvent *e)
{
    QLineEdit *le = lineEdit();
    const QString typed = e->text();
    // Only printable characters without Ctrl are completed; other keys, Auto-Fill off or a missing
    // line edit take the normal handling.
    const bool character = !typed.isEmpty() && typed[0].unicode() >= 32 && !(e->modifiers() & Qt::ControlModifier);
    if (!le || !character || !(AutoFill && AutoFill())) {
        QComboBox::keyPressEvent(e);
        return;
    }
    // The prefix is what lies before the caret (a selection is replaced by
    // the key) followed by the typed character.
    const int caret = le->hasSelectedText() ? le->selectionStart() : le->cursorPosition();
    const QString prefix = le->text().left(caret) + typed;
    for (int i = 0; i < count(); ++i) {
        // The first item in order that starts with the prefix wins. The selection runs back from
        // the item's end to just after the typed character: with caret 1 in "B", typing "o"
        // against "Boston" (six characters) selects from 6 back by 4, leaving "ston" selected and
        // the caret at 2, so the next key replaces the completion.
        if (itemText(i).startsWith(prefix, Qt::CaseSensitive)) {
            setCurrentIndex(i);
            setEditText(itemText(i));
            le->setSelection(itemText(i).size(), -(itemText(i).size() - (caret + 1)));
            e->accept();
            return;
        }
    }
    // With no matching item the key is typed normally.
    QComboBox::keyPressEvent(e);
}

} // namespace qb::search
