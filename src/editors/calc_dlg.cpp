/*
 * Builds the pop-up calculator's keypad and forwards every key to a CalcEngine, copying its
 * editorText into the target edit after each one. The twenty keys in kKeys fill five rows of four,
 * and OK and Cancel share a sixth row, each two columns wide. Typed keys reach handleKey either
 * directly or through the event filter put on every button, so a key works the same whichever
 * button has focus.
 */
#include "calc_dlg.h"

#include <QKeyEvent>
#include <QPainter>
#include <qdrawutil.h>

namespace qb::editors {

namespace {
// name becomes the button's object name, key is the character sent to the engine, and hint is an
// optional tool tip.
struct KeyDef {
    const char *name;
    const char *caption;
    char key;
    const char *hint;
};
// Four columns, five rows, in reading order.
const KeyDef kKeys[] = {
    {"B_C", "C", 'C', "Clear"},        {"B_Del", "<-", '\b', "Backspace"},
    {"B_Sign", "+/-", '_', "Switch Sign"}, {"B_Div", "/", '/', "Divide"},
    {"B_7", "7", '7', nullptr},        {"B_8", "8", '8', nullptr},
    {"B_9", "9", '9', nullptr},        {"B_Mult", "*", '*', "Multiply"},
    {"B_4", "4", '4', nullptr},        {"B_5", "5", '5', nullptr},
    {"B_6", "6", '6', nullptr},        {"B_Subt", "-", '-', "Subtract"},
    {"B_1", "1", '1', nullptr},        {"B_2", "2", '2', nullptr},
    {"B_3", "3", '3', nullptr},        {"B_Plus", "+", '+', "Add"},
    {"B_0", "0", '0', nullptr},        {"B_Dot", ".", '.', "Decimal Point"},
    {"B_Perc", "%", '%', "Percent"},   {"B_Equ", "=", '=', "Equals"},
};
const QColor kSilver(0xc0, 0xc0, 0xc0);
constexpr int kMargin = 4, kGap = 2, kColumns = 4, kRows = 6;
} // namespace

TCalcDlg::TCalcDlg(QLineEdit *target, QChar decimalPoint, QWidget *parent)
    : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint), target_(target), engine_(decimalPoint), decimalPoint_(decimalPoint)
{
    setObjectName(QStringLiteral("CalcDlg"));
    setWindowTitle(QStringLiteral("Calculator"));
    setFixedSize(115, 176);
    QFont f = font();
    f.setPointSize(8);
    f.setBold(true);
    setFont(f);

    // Button size and the offsets that centre the grid. At 115 by 176: bw = (115-8-6)/4 = 25, bh =
    // (176-8-10)/6 = 26, x0 = (115-106)/2 = 4, y0 = (176-166)/2 = 5; what rounding leaves over
    // becomes margin.
    const int bw = (width() - 2 * kMargin - (kColumns - 1) * kGap) / kColumns;
    const int bh = (height() - 2 * kMargin - (kRows - 1) * kGap) / kRows;
    const int x0 = (width() - (kColumns * bw + (kColumns - 1) * kGap)) / 2;
    const int y0 = (height() - (kRows * bh + (kRows - 1) * kGap)) / 2;
    auto place = [&](QPushButton *b, int row, int col, int span) {
        b->setGeometry(x0 + col * (bw + kGap), y0 + row * (bh + kGap), span * bw + (span - 1) * kGap, bh);
        b->installEventFilter(this);
    };

    int i = 0;
    for (const KeyDef &k : kKeys) {
        auto *b = new QPushButton(QString::fromLatin1(k.caption), this);
        b->setObjectName(QString::fromLatin1(k.name));
        b->setAutoDefault(false);
        if (k.hint)
            b->setToolTip(QString::fromLatin1(k.hint));
        // Index i follows reading order: kKeys[6], the 9, goes to row 1, column 2.
        place(b, i / kColumns, i % kColumns, 1);
        const QChar key = QLatin1Char(k.key);
        connect(b, &QPushButton::clicked, this, [this, key] { sendKey(key); });
        // These pairs are what buttonFor searches.
        keys_.append({key, b});
        ++i;
    }
    B_OK = new QPushButton(QStringLiteral("OK"), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setToolTip(QStringLiteral("Close and Update the edit field"));
    B_OK->setDefault(true);
    place(B_OK, 5, 0, 2);
    // OK accepts without sending a key, so no pending operator is applied; Enter sends '\r' first.
    connect(B_OK, &QPushButton::clicked, this, &QDialog::accept);
    B_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    B_Cancel->setObjectName(QStringLiteral("B_Cancel"));
    B_Cancel->setToolTip(QStringLiteral("Close and don't Update the edit field"));
    B_Cancel->setAutoDefault(false);
    place(B_Cancel, 5, 2, 2);
    connect(B_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Starts cleared, so the edit shows "0" at once.
    sendKey(QLatin1Char('C'));
}

QPushButton *TCalcDlg::buttonFor(QChar k) const
{
    for (const auto &p : keys_)
        if (p.first == k)
            return p.second;
    return nullptr;
}

void TCalcDlg::sendKey(QChar k)
{
    engine_.key(k);
    if (target_)
        target_->setText(engine_.editorText());
    // Focus returns to OK after each key so it does not stay on the button that was clicked.
    B_OK->setFocus();
}

bool TCalcDlg::handleKey(QKeyEvent *e)
{
    switch (e->key()) {
    // Enter first sends '\r', which the engine treats as '=', so the edit shows the finished
    // result before the dialog closes. Backspace is handled here because its character is not in
    // the key string below.
    case Qt::Key_Escape: reject(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        sendKey(QLatin1Char('\r'));
        accept();
        return true;
    case Qt::Key_Backspace: sendKey(QLatin1Char('\b')); return true;
    default: break;
    }
    const QString t = e->text();
    if (t.isEmpty())
        return false;
    // Upper-cased so a typed c clears; the locale's decimal point is accepted besides '.'.
    const QChar c = t.at(0).toUpper();
    static const QString keys = QStringLiteral("0123456789._C+-*/=%");
    if (keys.contains(c) || c == decimalPoint_) {
        sendKey(c);
        return true;
    }
    // False lets the dialog or the focused button handle the key.
    return false;
}

void TCalcDlg::keyPressEvent(QKeyEvent *e)
{
    if (!handleKey(e))
        QDialog::keyPressEvent(e);
}

bool TCalcDlg::eventFilter(QObject *watched, QEvent *event)
{
    // Key presses sent to a button go through handleKey first, so the button gets only keys the
    // calculator does not use.
    if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent *>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TCalcDlg::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), kSilver);
    qDrawShadePanel(&p, rect(), palette(), false, 2);
}

} // namespace qb::editors
