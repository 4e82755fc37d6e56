#pragma once
// The pop-up calculator's state machine: keys in, a display text out.
// Keys are characters: digits, the decimal point, "\b" (backspace), "_" (switch
// sign), "C" (clear), the operators "+", "-", "*", "/", "=", "%" and "\r"
// (Enter, which works as "=").
#include <QChar>
#include <QString>

namespace qb::editors {

class CalcEngine {
public:
    enum class Status { FirstEntry, Valid, Error };

    // decimalPoint is the character the display shows for the decimal point;
    // the key "." is always accepted for it as well.
    explicit CalcEngine(QChar decimalPoint = QLatin1Char('.'));

    // Handles one key (letters are upper-cased first). In the error status
    // only "C" works. Returns false for keys the calculator has no use for.
    bool key(QChar k);

    // The text the editor shows: the display, after "-" when the sign is on.
    QString editorText() const;

    Status status() const { return status_; }
    const QString &display() const { return display_; }
    bool sign() const { return sign_; }
    QChar pendingOperator() const { return pending_; }
    double operand() const { return operand_; }

    static constexpr int kMaxTyped = 15;
    static constexpr int kMaxResult = 26;

private:
    void clear();
    void startEntry();
    double displayValue() const;
    void showResult(double r);
    void operatorKey(QChar k);

    QChar point_;
    Status status_ = Status::FirstEntry;
    QString display_;
    bool sign_ = false;
    QChar pending_ = QLatin1Char('=');
    double operand_ = 0;
};

} // namespace qb::editors
