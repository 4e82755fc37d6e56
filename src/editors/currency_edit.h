#pragma once
// TCurrencyEdit: a right-aligned one-line field showing its value with a number
// picture (",0.00" by default), coloured by sign, with a button that opens the
// calculator. Only digits, "-", the decimal point and backspace can be typed.
#include "currency_text.h"
#include "editor_locale.h"

#include <QColor>
#include <QLineEdit>
#include <QToolButton>

namespace qb::editors {

class TCurrencyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TCurrencyEdit(const TLocaleFormats &locale = TLocaleFormats(), QWidget *parent = nullptr);

    double value() const { return value_; }
    // A different value is shown at once.
    void setValue(double value);
    // Empty when its value is 0.
    bool isEmpty() const { return value_ == 0; }
    // Value 0 and no text, as an empty record shows it.
    void clearValue();
    // No text at all: the field holds no number (a blank field, not 0).
    bool isBlank() const { return text().isEmpty(); }
    // The value the text shows now, read without changing anything: what
    // the user typed counts before the field is left. The last value read
    // when the text is not a number.
    double shownValue() const;
    // Reads and formats the text as leaving the field does.
    void commitText();
    // A field left with no text stays blank instead of showing 0 (the
    // record page's fields, where a blank number is not 0). Off by default.
    void setKeepsBlank(bool keep) { keepsBlank_ = keep; }
    bool keepsBlank() const { return keepsBlank_; }

    const QString &displayFormat() const { return format_; }
    // Cut to 20 characters; a different format is shown at once.
    void setDisplayFormat(const QString &format);

    QColor positiveColor() const { return positive_; }
    QColor negativeColor() const { return negative_; }
    void setPositiveColor(const QColor &c);
    void setNegativeColor(const QColor &c);
    void setBackgroundColor(const QColor &c);

    // Reads the value from the text (a text that is not a number keeps the
    // value and beeps) and shows it formatted, in the colour of its sign.
    void readText();
    void Display();

    // Opens the calculator below the field.
    void openCalculator();

    QToolButton *button() const { return button_; }
    const TLocaleFormats &locale() const { return locale_; }
    // The colour the text is drawn in now.
    QColor textColor() const { return palette().color(QPalette::Text); }

    QSize sizeHint() const override { return QSize(120, 22); }

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void setTextColor(const QColor &c);

    TLocaleFormats locale_;
    double value_ = 0;
    QString format_ = kDefaultCurrencyFormat;
    QColor positive_ = Qt::blue;
    QColor negative_ = Qt::red;
    QToolButton *button_ = nullptr;
    bool inCalculator_ = false;
    bool keepsBlank_ = false;
};

} // namespace qb::editors
