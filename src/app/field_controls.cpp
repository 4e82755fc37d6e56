/*
 * Builds the pop-up menu for either a one-line edit or a memo, and a validator that keeps one-line
 * input within a stored byte length. Each TEditMenu constructor sets exactly one of edit_ or
 * memo_, and every action reads that choice when it fires. Build runs once from the constructor.
 * Each time the menu is about to show, it focuses the field and calls UpdateItems, which enables
 * items from the field's current selection, text, undo and read-only state. Font, colour, help and
 * list editing are only signalled to the owner, while Auto-Fill also writes the global setting.
 * TFieldLengthValidator measures input with StoredTextLength for its code page and trims it with
 * CutToStoredWidth.
 */
#include "field_controls.h"

#include "record_page_logic.h"
#include "settings.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace qb::app {

TEditMenu::TEditMenu(QLineEdit *edit, bool lookup, QWidget *parent) : QMenu(parent), edit_(edit) { Build(lookup); }

TEditMenu::TEditMenu(QPlainTextEdit *memo, QWidget *parent) : QMenu(parent), memo_(memo) { Build(false); }

QWidget *TEditMenu::field() const
{
    // Both branches are cast to QWidget* so the conditional has one type; whichever pointer the
    // constructor set is returned.
    return edit_ ? static_cast<QWidget *>(edit_) : static_cast<QWidget *>(memo_);
}

void TEditMenu::Build(bool lookup)
{
    // Every lambda tests edit_ when it runs, so each item works for both kinds of field without
    // separate menus.
    UndoItem = addAction(QStringLiteral("&Undo"), this, [this] { edit_ ? edit_->undo() : memo_->undo(); });
    undoSeparator_ = addSeparator();
    CutItem = addAction(QStringLiteral("Cu&t"), this, [this] { edit_ ? edit_->cut() : memo_->cut(); });
    CopyItem = addAction(QStringLiteral("&Copy"), this, [this] { edit_ ? edit_->copy() : memo_->copy(); });
    PasteItem = addAction(QStringLiteral("&Paste"), this, [this] { edit_ ? edit_->paste() : memo_->paste(); });
    DeleteItem = addAction(QStringLiteral("&Delete"), this, [this] {
        // QLineEdit has del(); a memo removes its selection through its text cursor instead.
        if (edit_)
            edit_->del();
        else
            memo_->textCursor().removeSelectedText();
    });
    addSeparator();
    SelectAllItem = addAction(QStringLiteral("Select &All"), this,
                              [this] { edit_ ? edit_->selectAll() : memo_->selectAll(); });
    // With no Load and Save items, this separator would sit next to the one above, so a one-line
    // menu hides it.
    fileSeparator_ = addSeparator();
    if (memo_) {
        LoadItem = addAction(QStringLiteral("&Load"), this, [this] {
            const QString path = QFileDialog::getOpenFileName(this, QString(), QStringLiteral("*.txt"),
                                                              QStringLiteral("Text (*.txt);;All (*)"));
            // An empty path means the dialog was cancelled, and nothing is loaded or written.
            if (!path.isEmpty())
                LoadMemo(path);
        });
        SaveItem = addAction(QStringLiteral("&Save"), this, [this] {
            const QString path = QFileDialog::getSaveFileName(this, QString(), QStringLiteral("*.txt"),
                                                              QStringLiteral("Text (*.txt)"));
            if (!path.isEmpty())
                SaveMemo(path);
        });
        addSeparator();
    } else {
        fileSeparator_->setVisible(false);
    }
    // True is passed for a memo and false for a one-line field.
    FontItem = addAction(QStringLiteral("&Font..."), this, [this] { emit fontWanted(memo_ != nullptr); });
    ColorItem = addAction(QStringLiteral("C&olor..."), this, &TEditMenu::colorWanted);
    // Kept so that lookup items can be inserted before it, giving Font, Colour, Edit List,
    // Auto-Fill, separator, Help.
    QAction *helpSeparator = addSeparator();
    HelpItem = addAction(QStringLiteral("&Help"), this, [this] { emit helpRequested(kFieldHelpTopic); });
    // Lookups hide Undo and its separator rather than removing them, so UndoItem stays valid for
    // UpdateItems.
    if (lookup) {
        UndoItem->setVisible(false);
        undoSeparator_->setVisible(false);
        EditListItem = new QAction(QStringLiteral("&Edit List..."), this);
        AutoFillItem = new QAction(QStringLiteral("Auto-F&ill"), this);
        AutoFillItem->setCheckable(true);
        insertAction(helpSeparator, EditListItem);
        insertAction(helpSeparator, AutoFillItem);
        connect(EditListItem, &QAction::triggered, this, &TEditMenu::editListRequested);
        // The checked state is stored in the settings before the signal goes out, so receivers
        // already see the new value.
        connect(AutoFillItem, &QAction::triggered, this, [this](bool on) {
            store::Settings().AutoFill = on;
            emit autoFillToggled(on);
        });
    }
    // Every opening focuses the field and recomputes the item states, so no state carries over
    // from an earlier opening.
    connect(this, &QMenu::aboutToShow, this, [this] {
        field()->setFocus();
        UpdateItems();
    });
}

// Cut and Delete need a selection in a writable field, Copy needs only a selection, and Paste
// needs only writability. Select All needs text with nothing selected. For example, a read-only
// field with a selection enables only Copy and Help-side items.
void TEditMenu::UpdateItems()
{
    bool selected, hasText, canUndo;
    if (edit_) {
        selected = edit_->hasSelectedText();
        hasText = !edit_->text().isEmpty();
        canUndo = edit_->isUndoAvailable();
    } else {
        selected = memo_->textCursor().hasSelection();
        hasText = !memo_->document()->isEmpty();
        canUndo = memo_->document()->isUndoAvailable();
    }
    // The field counts as writable only when it is both enabled and not read-only.
    const bool writable = field()->isEnabled() && !(edit_ ? edit_->isReadOnly() : memo_->isReadOnly());
    CutItem->setEnabled(selected && writable);
    CopyItem->setEnabled(selected);
    DeleteItem->setEnabled(selected && writable);
    PasteItem->setEnabled(writable);
    SelectAllItem->setEnabled(hasText && !selected);
    UndoItem->setEnabled(canUndo && writable);
    // The check mark is refreshed from the setting on each opening.
    if (AutoFillItem)
        AutoFillItem->setChecked(store::Settings().AutoFill);
}

// Returns false for a one-line menu or a file that cannot be opened. Otherwise the whole file is
// read as UTF-8 and replaces the memo's text, which also clears its undo history.
bool TEditMenu::LoadMemo(const QString &path)
{
    if (!memo_)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(file.readAll());
    // Turns "a\r\nb" into "a\nb"; a lone CR is left as it is.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    memo_->setPlainText(text);
    return true;
}

bool TEditMenu::SaveMemo(const QString &path) const
{
    if (!memo_)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QString text = memo_->toPlainText();
    // Line ends are written as CRLF with one more CRLF at the end, so "a\nb" is saved as
    // "a\r\nb\r\n". An empty memo gives an empty file.
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    if (!text.isEmpty())
        text += QLatin1String("\r\n");
    // write returns -1 on failure; any other result counts as saved.
    return file.write(text.toUtf8()) >= 0;
}

void TFieldLengthValidator::SetLimit(int bytes, engine::CodePage codePage)
{
    // A negative limit becomes 0, which means no limit.
    bytes_ = std::max(bytes, 0);
    codePage_ = codePage;
}

// Never returns Invalid or Intermediate. Overlong input is cut in place (pos is passed so it can
// follow the cut), a beep sounds, and the shortened text is accepted.
QValidator::State TFieldLengthValidator::validate(QString &input, int &pos) const
{
    // The length is counted in the field's stored bytes for its code page, not in characters.
    if (bytes_ <= 0 || StoredTextLength(input, codePage_) <= bytes_)
        return Acceptable;
    input = CutToStoredWidth(input, pos, bytes_, codePage_);
    QApplication::beep();
    return Acceptable;
}

} // namespace qb::app
