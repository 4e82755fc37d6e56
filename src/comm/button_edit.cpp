/*
 * A line edit with a square tool button kept at its right edge; clicks are forwarded as
 * buttonClicked.
 */
#include "button_edit.h"

namespace qb::comm {

TButtonEdit::TButtonEdit(const QString &buttonHint, QWidget *parent) : QLineEdit(parent)
{
    button_ = new QToolButton(this);
    button_->setText(QStringLiteral("..."));
    button_->setToolTip(buttonHint);
    button_->setCursor(Qt::ArrowCursor);
    button_->setFocusPolicy(Qt::NoFocus);
    connect(button_, &QToolButton::clicked, this, &TButtonEdit::buttonClicked);
}

void TButtonEdit::resizeEvent(QResizeEvent *e)
{
    QLineEdit::resizeEvent(e);
    // The button is a square 4 px shorter than the field. The right text margin keeps typed text
    // from running under it.
    const int side = height() - 4;
    button_->setGeometry(width() - side - 2, 2, side, side);
    setTextMargins(0, 0, side + 2, 0);
}

} // namespace qb::comm
