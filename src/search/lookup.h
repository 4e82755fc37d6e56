// TLookup: an editable combo box whose drop-down offers the values entered
// before. Each lookup keeps its entries in a small list table ("list1.dbf"
// ...) in the database directory, made from the template list.dbf when
// missing. A value typed that is not yet in the list is added when the user
// leaves the field; with Auto-Fill on, typing completes the text from the list.
#pragma once

#include "lookup_lists.h"
#include "messages.h"

#include <QComboBox>
#include <QStringList>

#include <functional>

namespace qb::search {

class TLookup : public QComboBox {
    Q_OBJECT
public:
    explicit TLookup(QWidget *parent = nullptr);
    // A value typed and not yet in the list is kept when the control goes.
    ~TLookup() override;

    // The list table's file name; setting it loads the entries from
    // DatabaseDir (nothing when empty).
    QString Source() const { return source_; }
    void SetSource(const QString &source);
    // Reads the entries again from the list table.
    void LoadItems();
    // Adds the current text to the entries and to the list table (not empty).
    void AddCurrentText();
    // Whether the text is among the entries, without regard to case.
    bool HasItem(const QString &text) const;
    // The entries in their (sorted) order.
    const QStringList &Items() const { return items_; }

    // The Auto-Fill option; the default reads the global settings.
    std::function<bool()> AutoFill;
    store::TMessages *Messages = nullptr; // AppMessages() when null

protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void AddSorted(const QString &text);
    void ShowItems();
    // The first entry, in the sorted order, that begins with `prefix`
    // (case-sensitive); -1 when none does.
    int FirstWithPrefix(const QString &prefix) const;

    QString source_;
    QString dir_;
    // The entries, sorted without regard to case (ties by case), mirrored
    // in the drop-down; searched by halving.
    QStringList items_;
};

} // namespace qb::search
