// TLookup: an editable combo box whose drop-down offers the values entered
// before. Each lookup keeps its entries in a small list table ("list1.dbf"
// ...) in the database directory, made from the template list.dbf when
// missing. A value typed that is not yet in the list is added when the user
// leaves the field; with Auto-Fill on, typing completes the text from the list.
#pragma once

#include "messages.h"

#include <QComboBox>
#include <QStringList>

#include <functional>

namespace qb::search {

// The list table's entries in their stored order; creates the table from
// ProgramDir/list.dbf when it is missing ("Error! Could not create a list
// file: \r" + path when that fails). False when it cannot be read.
bool LoadListEntries(const QString &dir, const QString &fileName, QStringList &entries, store::TMessages &messages);
// Appends an entry to the list table; false (silently) on failure.
bool AddListEntry(const QString &dir, const QString &fileName, const QString &text);

class TLookup : public QComboBox {
    Q_OBJECT
public:
    explicit TLookup(QWidget *parent = nullptr);

    // The list table's file name; setting it loads the entries from
    // DatabaseDir (nothing when empty).
    QString Source() const { return source_; }
    void SetSource(const QString &source);
    // Reads the entries again from the list table.
    void LoadItems();
    // Adds the current text to the entries and to the list table (not empty).
    void AddCurrentText();

    // The Auto-Fill option; the default reads the global settings.
    std::function<bool()> AutoFill;
    store::TMessages *Messages = nullptr; // AppMessages() when null

protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void AddSorted(const QString &text);

    QString source_;
    QString dir_;
};

} // namespace qb::search
