/*
 * Keeps the calculator as a typed number in display_ with its sign held apart in sign_, plus
 * operand_ and a pending_ operator. key sorts each character: digits, the point and backspace edit
 * display_, and operators go to operatorKey, which applies pending_ to operand_ and the display,
 * shows the result and stores the new operator. status_ tells whether the next digit starts a new
 * number, extends the current one, or is refused.
 */
#include "calc_engine.h"

#include <cmath>

namespace qb::editors {

namespace {
const QString kError = QStringLiteral("Error");
bool isOperator(QChar k)
{
    return k == QLatin1Char('+') || k == QLatin1Char('-') || k == QLatin1Char('*') || k == QLatin1Char('/')
        || k == QLatin1Char('=') || k == QLatin1Char('%') || k == QLatin1Char('\r');
}
} // namespace

CalcEngine::CalcEngine(QChar decimalPoint) : point_(decimalPoint)
{
    clear();
}

void CalcEngine::clear()
{
    status_ = Status::FirstEntry;
    display_ = QStringLiteral("0");
    sign_ = false;
    // Pending '=' makes the first operator take the display as it stands, with no arithmetic.
    pending_ = QLatin1Char('=');
    operand_ = 0;
}

void CalcEngine::startEntry()
{
    if (status_ == Status::FirstEntry) {
        status_ = Status::Valid;
        display_ = QStringLiteral("0");
        sign_ = false;
    }
}

double CalcEngine::displayValue() const
{
    QString t = display_;
    t.replace(point_, QLatin1Char('.'));
    bool ok = false;
    double v = t.toDouble(&ok);
    if (!ok)
        v = 0;
    return sign_ ? -v : v;
}

void CalcEngine::showResult(double r)
{
    // Ten decimals, then trailing zeros and the point are cut: 2.5 gives 2.5000000000 then 2.5,
    // and 10 gives 10 in the end. A result that is not finite becomes 27 nines, so the length
    // check turns it into Error. -0.00000000001 is trimmed to 0 with no sign.
    QString t = std::isfinite(r) ? QString::number(r, 'f', 10) : QString(kMaxResult + 1, QLatin1Char('9'));
    sign_ = t.startsWith(QLatin1Char('-'));
    if (sign_)
        t.remove(0, 1);
    if (t.size() > kMaxResult) {
        status_ = Status::Error;
        display_ = kError;
        sign_ = false;
        return;
    }
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    if (t == QLatin1String("0"))
        sign_ = false;   // no "-0"
    t.replace(QLatin1Char('.'), point_);
    display_ = t;
}

void CalcEngine::operatorKey(QChar k)
{
    if (k == QLatin1Char('\r'))
        k = QLatin1Char('=');
    // Arithmetic runs only when a number was typed since the last operator; two operators in a row
    // only replace pending_.
    if (status_ == Status::Valid) {
        status_ = Status::FirstEntry;
        double r = displayValue();
        // For + and -, percent takes that share of the operand: 200 + 10 % gives 200 + 20 = 220.
        // For * and /, the entry is divided by 100: 200 * 10 % gives 20.
        if (k == QLatin1Char('%')) {
            if (pending_ == QLatin1Char('+') || pending_ == QLatin1Char('-'))
                r = operand_ * r / 100;
            else if (pending_ == QLatin1Char('*') || pending_ == QLatin1Char('/'))
                r = r / 100;
        }
        switch (pending_.unicode()) {
        case '+': r = operand_ + r; break;
        case '-': r = operand_ - r; break;
        case '*': r = operand_ * r; break;
        case '/':
            if (r == 0) {
                status_ = Status::Error;
                display_ = kError;
                sign_ = false;
            } else {
                r = operand_ / r;
            }
            break;
        default: break;
        }
        if (status_ != Status::Error)
            showResult(r);
    }
    pending_ = k;
    // After a division by zero this is 0, since the Error text does not parse.
    operand_ = displayValue();
}

bool CalcEngine::key(QChar k)
{
    k = k.toUpper();
    if (status_ == Status::Error && k != QLatin1Char('C'))
        return false;
    if (k >= QLatin1Char('0') && k <= QLatin1Char('9')) {
        startEntry();
        if (display_ == QLatin1String("0"))
            display_.clear();
        if (display_.size() < kMaxTyped)
            display_ += k;
    } else if (k == QLatin1Char('.') || k == point_) {
        startEntry();
        if (!display_.contains(point_) && display_.size() < kMaxTyped)
            display_ += point_;
    } else if (k == QLatin1Char('\b')) {
        // After a result, backspace resets the display to 0 rather than trimming it.
        startEntry();
        if (display_.size() <= 1)
            display_ = QStringLiteral("0");
        else
            display_.chop(1);
    } else if (k == QLatin1Char('_')) {
        // Switching the sign does not start an entry, so after a result it flips the result, which
        // the next operator reads back as the operand.
        sign_ = !sign_;
    } else if (k == QLatin1Char('C')) {
        clear();
    } else if (isOperator(k)) {
        operatorKey(k);
    } else {
        return false;
    }
    return true;
}

QString CalcEngine::editorText() const
{
    return sign_ ? QLatin1Char('-') + display_ : display_;
}

} // namespace qb::editors
