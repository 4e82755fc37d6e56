// TCallDlg ("Dial"): dials the number through the modem of the options and
// tells the user when to pick up the receiver; the modem then hangs up and
// the call goes on over the telephone.
#pragma once

#include "dialer.h"

#include <QDialog>
#include <QTimer>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qb::store {
class TMessages;
struct TSettings;
}

namespace qb::comm {

// The modem entry the options name, from awmodem.ini of the program
// directory, with the options' own init, configuration and hang-up strings
// where they are set (init and hang-up cut to 41 characters) and the tone or
// pulse dial command.
serial::TModemEntry ModemFromSettings(const store::TSettings &settings);

class TCallDlg : public QDialog {
    Q_OBJECT
public:
    TCallDlg(const QString &number, const serial::TModemEntry &modem, const QString &portName,
             store::TMessages &messages, QWidget *parent = nullptr);
    ~TCallDlg() override;

    QLabel *Label1;
    QLineEdit *Edit1;
    // The names are the other way round from the captions: CancelBtn dials.
    QPushButton *CancelBtn;
    QPushButton *DialBtn;
    QPushButton *CloseBtn;
    QLabel *Label2;

    serial::TDialer &dialer() { return dialer_; }
    QTimer &pickupTimer() { return timer_; }
    static constexpr int kPickupDelayMs = 11000;

    void DialClick();
    void CancelClick();

protected:
    void done(int r) override;

private:
    void SetStatus(const QString &text);
    void StopWithStatus(const QString &text);
    void PickUp();
    void ShowDialButton();

    serial::TDialer dialer_;
    QTimer timer_;
    QString number_;
    store::TMessages &messages_;
    bool pickingUp_ = false;
};

} // namespace qb::comm
