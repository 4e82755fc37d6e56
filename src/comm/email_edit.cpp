/*
 * Builds the e-mail field on TButtonEdit. The button and the "Send E-mail" menu item share one
 * lambda that emits sendRequested with the current text. The other menu items go to QLineEdit's
 * edit slots or re-emit TButtonEdit's fontWanted and colorWanted, so the owner opens those
 * dialogs.
 */
#include "email_edit.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QMenu>

namespace qb::comm {

TEMailEdit::TEMailEdit(QWidget *parent) : TButtonEdit(QStringLiteral("Click Here To Send E-mail"), parent)
{
    setToolTip(QStringLiteral("E-Mail field - see Help on how to link it with E-Mail Applications"));
    menu_ = new QMenu(this);
    // The lambda reads text() each time it runs, so both triggers send the address as it stands at
    // the click, not as it was at construction.
    auto send = [this] { emit sendRequested(text()); };
    connect(this, &TButtonEdit::buttonClicked, this, send);
    menu_->addAction(QStringLiteral("Send E-mail"), this, send);
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("&Undo"), this, &QLineEdit::undo);
    menu_->addAction(QStringLiteral("Cu&t"), this, &QLineEdit::cut);
    menu_->addAction(QStringLiteral("&Copy"), this, &QLineEdit::copy);
    menu_->addAction(QStringLiteral("&Paste"), this, &QLineEdit::paste);
    menu_->addAction(QStringLiteral("Delete"), this, [this] { del(); });
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Set Font..."), this, &TButtonEdit::fontWanted);
    menu_->addAction(QStringLiteral("Set Color..."), this, &TButtonEdit::colorWanted);
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("&Help"), this, [this] { emit helpRequested(36); });
}

void TEMailEdit::focusInEvent(QFocusEvent *e)
{
    // Entering the field by Tab leaves the address unselected, the cursor at
    // its end, so typing adds to it rather than replacing it.
    TButtonEdit::focusInEvent(e);
    if (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason) {
        deselect();
        setCursorPosition(int(text().size()));
    }
}

void TEMailEdit::contextMenuEvent(QContextMenuEvent *e)
{
    // Takes focus before the menu opens, as a left click would. exec blocks until the menu is
    // closed or an item is chosen.
    setFocus();
    menu_->exec(e->globalPos());
}

} // namespace qb::comm
