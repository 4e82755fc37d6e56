#include "lookup.h"

#include "paths.h"
#include "settings.h"
#include "table.h"

#include <QFile>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace qb::search {

namespace {

// The drop-down's order: without regard to case, ties by case.
bool ItemLess(const QString &a, const QString &b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a.compare(b, Qt::CaseSensitive) < 0;
}

} // namespace

TLookup::TLookup(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    setToolTip(QStringLiteral("Click on the down arrow to see the choices"));
    AutoFill = [] { return store::Settings().AutoFill; };
}

TLookup::~TLookup()
{
    const QString text = currentText();
    if (!text.isEmpty() && !source_.isEmpty() && !HasItem(text))
        AddListEntry(dir_, source_, text);
}

void TLookup::SetSource(const QString &source)
{
    source_ = source;
    dir_ = store::Settings().DatabaseDir;
    LoadItems();
}

void TLookup::LoadItems()
{
    items_.clear();
    if (!source_.isEmpty())
        LoadListEntries(dir_, source_, items_, Messages ? *Messages : store::AppMessages());
    std::sort(items_.begin(), items_.end(), ItemLess);
    ShowItems();
}

void TLookup::ShowItems()
{
    const QString text = currentText();
    const bool blocked = blockSignals(true);
    clear();
    addItems(items_);
    setCurrentIndex(-1);
    setEditText(text);
    blockSignals(blocked);
}

void TLookup::AddSorted(const QString &text)
{
    const auto at = std::upper_bound(items_.begin(), items_.end(), text, ItemLess);
    const int i = int(at - items_.begin());
    items_.insert(i, text);
    const QString shown = currentText();
    const bool blocked = blockSignals(true);
    insertItem(i, text);
    setCurrentIndex(-1);
    setEditText(shown);
    blockSignals(blocked);
}

bool TLookup::HasItem(const QString &text) const
{
    const auto at = std::lower_bound(items_.begin(), items_.end(), text, [](const QString &item, const QString &t) {
        return item.compare(t, Qt::CaseInsensitive) < 0;
    });
    return at != items_.end() && at->compare(text, Qt::CaseInsensitive) == 0;
}

int TLookup::FirstWithPrefix(const QString &prefix) const
{
    // Entries that begin with the prefix in any case lie together in the
    // sorted order; the first of them that matches it in case is the answer.
    auto at = std::lower_bound(items_.begin(), items_.end(), prefix, [](const QString &item, const QString &p) {
        return item.compare(p, Qt::CaseInsensitive) < 0;
    });
    for (; at != items_.end() && at->startsWith(prefix, Qt::CaseInsensitive); ++at)
        if (at->startsWith(prefix, Qt::CaseSensitive))
            return int(at - items_.begin());
    return -1;
}

void TLookup::AddCurrentText()
{
    const QString text = currentText();
    if (text.isEmpty())
        return;
    AddSorted(text);
    // The list reads itself again after the post, so entries other users
    // added meanwhile show too.
    if (!source_.isEmpty() && AddListEntry(dir_, source_, text))
        LoadItems();
}

void TLookup::focusInEvent(QFocusEvent *e)
{
    QComboBox::focusInEvent(e);
    if (e->reason() == Qt::PopupFocusReason)
        return;
    if (QLineEdit *le = lineEdit()) {
        le->deselect();
        le->setCursorPosition(0);
    }
}

void TLookup::focusOutEvent(QFocusEvent *e)
{
    // The drop-down and the field's menu take the focus for a moment: the
    // user has not left the field.
    if (e->reason() == Qt::PopupFocusReason) {
        QComboBox::focusOutEvent(e);
        return;
    }
    hidePopup();
    QComboBox::focusOutEvent(e);
    const QString text = currentText();
    if (!text.isEmpty() && !HasItem(text))
        AddCurrentText();
}

void TLookup::keyPressEvent(QKeyEvent *e)
{
    QLineEdit *le = lineEdit();
    const QString typed = e->text();
    const bool character = !typed.isEmpty() && typed[0].unicode() >= 32 &&
                           !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!le || !character || !(AutoFill && AutoFill())) {
        QComboBox::keyPressEvent(e);
        return;
    }
    // The prefix is what lies before the caret (a selection is replaced by
    // the key) followed by the typed character.
    const int caret = le->hasSelectedText() ? le->selectionStart() : le->cursorPosition();
    const QString prefix = le->text().left(caret) + typed;
    const int i = FirstWithPrefix(prefix);
    if (i < 0) {
        QComboBox::keyPressEvent(e);
        return;
    }
    const QString item = items_.at(i);
    const bool blocked = blockSignals(true);
    setCurrentIndex(i);
    blockSignals(blocked);
    // Setting the text notifies a change, as typing does.
    setEditText(item);
    le->setSelection(int(item.size()), -(int(item.size()) - int(prefix.size())));
    e->accept();
}

} // namespace qb::search
