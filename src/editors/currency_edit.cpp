/*
 * Edits a money value kept in value_ and shown as text formatted by the display format, in the
 * positive or negative colour judged from that text. Typing, pasting and validator input pass
 * through the currency text rules. The value is read back from the text only by commitText, which
 * runs on leaving the field or after the calculator closes. While the calculator is open,
 * inCalculator_ keeps the text black and stops a focus loss from committing.
 */
#include "currency_edit.h"

#include "calc_dlg.h"
#include "calendar_state.h"
#include "editor_button.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QScreen>
#include <QValidator>

namespace qb::editors {

namespace {

// Strips from pasted, dropped or middle-click text what a currency text cannot hold.
class CurrencyValidator : public QValidator {
public:
    CurrencyValidator(const TLocaleFormats &locale, QObject *parent) : QValidator(parent), locale_(locale) {}
    State validate(QString &input, int &pos) const override
    {
        const QString before = input.left(pos);
        input = filterCurrencyText(input, locale_);
        // The cursor goes after the kept characters that stood before it: "1a2b" with the cursor
        // after "2" becomes "12" with the cursor at 2.
        pos = int(filterCurrencyText(before, locale_).size());
        return Acceptable;
    }

private:
    TLocaleFormats locale_;
};

} // namespace

TCurrencyEdit::TCurrencyEdit(const TLocaleFormats &locale, QWidget *parent) : QLineEdit(parent), locale_(locale)
{
    resize(120, 22);
    setAlignment(Qt::AlignRight);
    setAcceptDrops(false);
    setValidator(new CurrencyValidator(locale_, this));
    button_ = makeEditorButton(this, EditorGlyph::Calculator, QStringLiteral("Click here to display a Calculator"));
    connect(button_, &QToolButton::clicked, this, &TCurrencyEdit::openCalculator);
    setTextColor(positive_);
}

void TCurrencyEdit::setTextColor(const QColor &c)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Text, c);
    setPalette(pal);
}

void TCurrencyEdit::setBackgroundColor(const QColor &c)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Base, c);
    setPalette(pal);
}

void TCurrencyEdit::setValue(double value)
{
    // Shown even when the value read last is the same: the text may hold
    // something typed since (undo puts the stored value back).
    if (value == value_ && text() == formatCurrency(value_, format_, locale_))
        return;
    value_ = value;
    Display();
}

void TCurrencyEdit::clearValue()
{
    value_ = 0;
    QLineEdit::setText(QString());
    setTextColor(positive_);
}

void TCurrencyEdit::setDisplayFormat(const QString &format)
{
    const QString f = format.left(20);
    if (f == format_)
        return;
    format_ = f;
    Display();
}

void TCurrencyEdit::setPositiveColor(const QColor &c)
{
    positive_ = c;
    // A colour change shows at once only when the text's sign matches and the calculator, which
    // draws in black, is closed.
    if (!isNegativeCurrencyText(text()) && !inCalculator_)
        setTextColor(c);
}

void TCurrencyEdit::setNegativeColor(const QColor &c)
{
    negative_ = c;
    if (isNegativeCurrencyText(text()) && !inCalculator_)
        setTextColor(c);
}

void TCurrencyEdit::readText()
{
    const auto v = readCurrencyText(text(), locale_);
    if (v)
        value_ = *v;
    else
        QApplication::beep();
}

double TCurrencyEdit::shownValue() const
{
    if (isBlank())
        return 0;
    const auto v = readCurrencyText(text(), locale_);
    return v ? *v : value_;
}

void TCurrencyEdit::commitText()
{
    if (keepsBlank_ && isBlank()) {
        value_ = 0;
        setTextColor(positive_);
        return;
    }
    readText();
    Display();
}

void TCurrencyEdit::Display()
{
    const QString t = formatCurrency(value_, format_, locale_);
    // The sign is judged from the formatted text, so -0.001 with two decimals shows as "0.00" in
    // the positive colour.
    setTextColor(isNegativeCurrencyText(t) ? negative_ : positive_);
    QLineEdit::setText(t);
}

void TCurrencyEdit::openCalculator()
{
    if (!isEnabled() || isReadOnly())
        return;
    // Remembered so that a cancelled calculator puts the field back as it was before opening.
    const QString remembered = text();
    inCalculator_ = true;
    setTextColor(Qt::black);
    int result = QDialog::Rejected;
    {
        // The dialog lives in this block, so it is destroyed before the focus comes back and the
        // text is committed.
        TCalcDlg dlg(this, locale_.DecimalChar(), this);
        const QRect editor(mapToGlobal(QPoint(0, 0)), size());
        // Without a screen, the bounds are large enough that popupPosition keeps the pop-up just
        // below the field.
        const QRect avail = screen() ? screen()->availableGeometry() : QRect(0, 0, 1 << 16, 1 << 16);
        dlg.move(popupPosition(editor, dlg.size(), avail));
        if (window()->windowFlags() & Qt::WindowStaysOnTopHint)
            dlg.setWindowFlag(Qt::WindowStaysOnTopHint);
        result = dlg.exec();
    }
    inCalculator_ = false;
    setFocus(Qt::PopupFocusReason);
    if (result != QDialog::Accepted)
        QLineEdit::setText(remembered);
    // Both outcomes are read and formatted: an accepted result becomes value_, and a cancel reads
    // the remembered text again.
    commitText();
}

void TCurrencyEdit::keyPressEvent(QKeyEvent *e)
{
    // Backspace, and every key in a read-only field, keep the line edit's own handling.
    if (e->key() == Qt::Key_Backspace || isReadOnly()) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    if (e->matches(QKeySequence::Paste)) {
        insert(filterCurrencyText(QGuiApplication::clipboard()->text(), locale_));
        return;
    }
    const QString t = e->text();
    // Printable keys without Ctrl or Alt are narrowed to the allowed characters; other keys, such
    // as arrows, reach the line edit.
    if (!t.isEmpty() && t.at(0).isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        if (const auto c = typedCurrencyChar(t.at(0), locale_))
            insert(QString(*c));
        return;   // anything else is dropped silently
    }
    QLineEdit::keyPressEvent(e);
}

void TCurrencyEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    // A focus loss to the calculator or to a pop-up does not commit, so the typed text survives
    // until the field is really left.
    if (inCalculator_ || e->reason() == Qt::PopupFocusReason)
        return;
    commitText();
}

void TCurrencyEdit::resizeEvent(QResizeEvent *e)
{
    QLineEdit::resizeEvent(e);
    placeEditorButton(this, button_);
}

} // namespace qb::editors
