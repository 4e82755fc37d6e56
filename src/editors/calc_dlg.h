#pragma once
// TCalcDlg: the pop-up calculator of a currency edit. It has no display of its
// own: every key writes the calculator's display into the edit's text.
#include "calc_engine.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

namespace qb::editors {

class TCalcDlg : public QDialog {
    Q_OBJECT
public:
    // target is the edit that shows the display; decimalPoint its locale's.
    TCalcDlg(QLineEdit *target, QChar decimalPoint = QLatin1Char('.'), QWidget *parent = nullptr);

    // Handles one calculator key, as the buttons and typed keys do.
    void sendKey(QChar k);
    const CalcEngine &engine() const { return engine_; }
    // The button that sends a key ("C", "\b" for "<-", "_" for "+/-", ...).
    QPushButton *buttonFor(QChar k) const;

    QPushButton *B_OK = nullptr;
    QPushButton *B_Cancel = nullptr;

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool handleKey(QKeyEvent *e);   // true when the key was used

    QLineEdit *target_;
    CalcEngine engine_;
    QChar decimalPoint_;
    QList<QPair<QChar, QPushButton *>> keys_;
};

} // namespace qb::editors
