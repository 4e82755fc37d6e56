// TEditMenu: the pop-up menu of the record page's text, phone, currency and
// memo fields (and, with "&Edit List..." and "Auto-F&ill", of the lookups):
// the edit operations, loading and saving a memo as a text file, the font
// and colour choices (handed to the owner) and help.
#pragma once

#include "table.h"

#include <QMenu>
#include <QValidator>

class QLineEdit;
class QPlainTextEdit;

namespace qb::app {

class TEditMenu : public QMenu {
    Q_OBJECT
public:
    // For a one-line field (a lookup's line edit with lookup = true) or a memo.
    TEditMenu(QLineEdit *edit, bool lookup, QWidget *parent);
    TEditMenu(QPlainTextEdit *memo, QWidget *parent);

    // Sets the items' visibility and enabled states for the field's state now
    // (run each time the menu opens).
    void UpdateItems();
    // Memo lines from or to a text file.
    bool LoadMemo(const QString &path);
    bool SaveMemo(const QString &path) const;

    QAction *UndoItem, *CutItem, *CopyItem, *PasteItem, *DeleteItem, *SelectAllItem;
    QAction *LoadItem = nullptr, *SaveItem = nullptr;
    QAction *FontItem, *ColorItem, *HelpItem;
    QAction *EditListItem = nullptr, *AutoFillItem = nullptr;

signals:
    void fontWanted(bool multiLine);
    void colorWanted();
    void helpRequested(int topic);
    void editListRequested();
    void autoFillToggled(bool on);

private:
    void Build(bool lookup);
    QWidget *field() const;

    QLineEdit *edit_ = nullptr;
    QPlainTextEdit *memo_ = nullptr;
    QAction *undoSeparator_ = nullptr;
    QAction *fileSeparator_ = nullptr;
};

// Keeps a one-line edit within the bytes its character field stores:
// typing past the end is refused and pasted text is cut to fit, with a beep
// either way, so what the user sees is what is kept.
class TFieldLengthValidator : public QValidator {
    Q_OBJECT
public:
    explicit TFieldLengthValidator(QObject *parent) : QValidator(parent) {}
    // 0: no limit.
    void SetLimit(int bytes, engine::CodePage codePage);
    int Limit() const { return bytes_; }
    State validate(QString &input, int &pos) const override;

private:
    int bytes_ = 0;
    engine::CodePage codePage_ = engine::CodePage::Utf8;
};

} // namespace qb::app
