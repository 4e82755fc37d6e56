/*
 * Filters each typed character of the phone field through accepts, beeping on refusal. Its button
 * emits dialRequested with the current text and gives focus back to the field.
 */
#include "phone_edit.h"

#include <QApplication>
#include <QKeyEvent>

namespace qb::comm {

TPhoneEdit::TPhoneEdit(QWidget *parent) : TButtonEdit(QStringLiteral("Click here to Dial"), parent)
{
    connect(this, &TButtonEdit::buttonClicked, this, [this] {
        emit dialRequested(text());
        setFocus();
    });
}

bool TPhoneEdit::accepts(QChar c) const
{
    // The < 128 test keeps only ASCII 0-9, so digits from other scripts are refused.
    if (c.isDigit() && c.unicode() < 128)
        return true;
    if (QStringLiteral(" ()+-").contains(c))
        return true;
    return letters_ && c >= QLatin1Char('A') && c <= QLatin1Char('Z') && c != QLatin1Char('Q');
}

void TPhoneEdit::keyPressEvent(QKeyEvent *e)
{
    const QString typed = e->text();
    // Control characters and Ctrl chords go to QLineEdit unfiltered, so Backspace, the cursor keys
    // and the clipboard shortcuts keep working.
    if (typed.isEmpty() || typed[0].unicode() < 32 || (e->modifiers() & Qt::ControlModifier)) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    const QChar c = typed[0].toUpper();
    if (!accepts(c)) {
        QApplication::beep();
        e->accept();
        return;
    }
    insert(QString(c));
    e->accept();
}

} // namespace qb::comm
