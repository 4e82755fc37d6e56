/*
 * Implements the character-limited edit: keyPressEvent refuses typed characters outside the set
 * with a beep and CharRefused, while CharSetValidator rejects pasted or dropped text the set does
 * not fully allow. SetValidChars swaps the set and trims the current text to it, and both checks
 * read the set through CharSet().
 */
#include "filter_edit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QValidator>

namespace qb::store {

namespace {

// Keeps pasted or dropped text inside the set as well.
class CharSetValidator : public QValidator {
public:
    // The edit is the validator's parent, so the validator is deleted with it; the const_cast only
    // serves the QObject parent.
    CharSetValidator(const TFilterEdit *edit) : QValidator(const_cast<TFilterEdit *>(edit)), edit_(edit) {}
    State validate(QString &input, int &) const override
    {
        // One character the set drops makes the whole input Invalid, so such a paste is refused
        // entirely.
        return edit_->CharSet().Filter(input) == input ? Acceptable : Invalid;
    }

private:
    const TFilterEdit *edit_;
};

} // namespace

TFilterEdit::TFilterEdit(QWidget *parent) : QLineEdit(parent)
{
    setValidator(new CharSetValidator(this));
    resize(120, 22);
}

bool TFilterEdit::SetValidChars(const QString &validChars)
{
    const auto parsed = TFilterCharSet::Parse(validChars);
    if (!parsed)
        return false;
    // The text is kept as given, for ValidChars().
    validChars_ = validChars;
    set_ = *parsed;
    const QString kept = set_.Filter(text());
    if (kept != text())
        setText(kept);
    return true;
}

void TFilterEdit::SetAlignment(Qt::Alignment alignment)
{
    // AlignRight|AlignTop becomes AlignRight|AlignVCenter; no horizontal bit gives AlignLeft.
    const Qt::Alignment h = alignment & (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter);
    setAlignment((h ? h : Qt::AlignLeft) | Qt::AlignVCenter);
}

QSize TFilterEdit::sizeHint() const
{
    // 120 wide; the height follows the font.
    return QSize(120, std::max(22, QLineEdit::sizeHint().height()));
}

void TFilterEdit::keyPressEvent(QKeyEvent *event)
{
    // Accepted without passing it on, so Enter reaches neither QLineEdit nor the dialog's default
    // button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    const QString typed = event->text();
    // Only single printable characters without Ctrl or Alt are checked, so shortcuts and editing
    // keys such as Backspace pass through.
    if (!set_.AllowsAll() && typed.size() == 1 && typed.at(0).isPrint() && !set_.Allows(typed.at(0))
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QApplication::beep();
        emit CharRefused(typed.at(0));
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace qb::store
