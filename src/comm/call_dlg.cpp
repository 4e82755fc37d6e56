/*
 * Builds the modem entry from stored settings and runs a dial dialog on a serial dialer. DialClick
 * starts the dialer, and dialStarted arms a single-shot timer. Either the timer running out or a
 * connected or voice signal leads to PickUp, which tells the user to lift the receiver and then
 * cancels the dialer. Busy, error, no-tone and retry signals end with a status message. CancelBtn
 * carries the Dial caption and DialBtn the Cancel one, and the two are swapped while a dial runs.
 */
#include "call_dlg.h"

#include "messages.h"
#include "settings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::comm {

serial::TModemEntry ModemFromSettings(const store::TSettings &settings)
{
    serial::TModemEntry entry;
    // Starts from the named modem's entry in the modem database in the program directory.
    serial::ReadModemEntry(settings.ProgramDir + QLatin1Char('/') + QLatin1String(serial::kModemDatabaseFile),
                           settings.ModemName, entry);
    // Empty option strings leave the entry's own: a modem without an init
    // string would never be set up.
    if (!settings.ModemInit.trimmed().isEmpty())
        entry.Init = settings.ModemInit.left(41);
    // The init and hang-up strings are kept to at most 41 characters.
    if (!settings.ModemHangup.trimmed().isEmpty())
        entry.Hangup = settings.ModemHangup.left(41);
    if (!settings.ModemConfig.trimmed().isEmpty())
        entry.Config = settings.ModemConfig;
    // DialType 1 selects pulse dialling (ATDP); any other value selects tone (ATDT).
    entry.Dial = settings.DialType == 1 ? QStringLiteral("ATDP") : QStringLiteral("ATDT");
    return entry;
}

TCallDlg::TCallDlg(const QString &number, const serial::TModemEntry &modem, const QString &portName,
                   store::TMessages &messages, QWidget *parent)
    : QDialog(parent), messages_(messages)
{
    setWindowTitle(QStringLiteral("Dial"));
    dialer_.Modem = modem;
    dialer_.PortName = portName;
    timer_.setSingleShot(true);

    Label1 = new QLabel(QStringLiteral("Number To Dial:"), this);
    Edit1 = new QLineEdit(number, this);
    Edit1->setToolTip(QStringLiteral("Phone Number to Dial - can be modified"));
    Label1->setBuddy(Edit1);
    CancelBtn = new QPushButton(QStringLiteral("&Dial"), this);
    CancelBtn->setToolTip(QStringLiteral("Click Here To Dial The Selected Number"));
    CancelBtn->setDefault(true);
    DialBtn = new QPushButton(QStringLiteral("&Cancel"), this);
    DialBtn->setToolTip(QStringLiteral("Click Here To Cancel Dialing"));
    DialBtn->hide();
    CloseBtn = new QPushButton(QStringLiteral("C&lose"), this);
    CloseBtn->setToolTip(QStringLiteral("Click here to Close the Dial dialog box"));
    Label2 = new QLabel(this);
    Label2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Label2->setMinimumHeight(20);
    Label2->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Edit1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(CancelBtn);
    buttons->addWidget(DialBtn);
    buttons->addWidget(CloseBtn);
    layout->addLayout(buttons);
    layout->addWidget(Label2);
    setMinimumWidth(300);

    connect(CancelBtn, &QPushButton::clicked, this, &TCallDlg::DialClick);
    connect(DialBtn, &QPushButton::clicked, this, &TCallDlg::CancelClick);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(&timer_, &QTimer::timeout, this, &TCallDlg::PickUp);
    connect(&dialer_, &serial::TDialer::dialStarted, this, [this] { timer_.start(); });
    connect(&dialer_, &serial::TDialer::retryEnded, this,
            [this] { SetStatus(QStringLiteral("Redialing: ") + number_); });
    connect(&dialer_, &serial::TDialer::busy, this, [this] { StopWithStatus(QStringLiteral("Busy Signal")); });
    // While still dialing the status just says "Error". Once the dialer has stopped, its last
    // error is shown and the Dial button comes back.
    connect(&dialer_, &serial::TDialer::error, this, [this] {
        // A modem that does not answer at all is worth naming.
        StopWithStatus(dialer_.IsDialing() ? QStringLiteral("Error")
                                           : QStringLiteral("Error - ") + dialer_.LastError());
        if (!dialer_.IsDialing())
            ShowDialButton();
    });
    connect(&dialer_, &serial::TDialer::noDialTone, this, [this] {
        StopWithStatus(QStringLiteral("Error - No Dial Tone"));
        ShowDialButton();
    });
    connect(&dialer_, &serial::TDialer::tooManyTries, this, [this] {
        StopWithStatus(QStringLiteral("Dial Failed - too many retries"));
        ShowDialButton();
    });
    connect(&dialer_, &serial::TDialer::connected, this, &TCallDlg::PickUp);
    connect(&dialer_, &serial::TDialer::voice, this, &TCallDlg::PickUp);
}

// Cancelling stops any dial still running before the dialer is destroyed.
TCallDlg::~TCallDlg() { dialer_.Cancel(); }

void TCallDlg::SetStatus(const QString &text)
{
    Label2->setText(text);
    // A long status (the reason a dial failed) wraps onto further lines; the
    // dialog grows to show it whole rather than cutting it off.
    if (QLayout *l = layout(); l && isVisible()) {
        l->activate();
        const int needed = l->totalHeightForWidth(width());
        if (needed > height())
            resize(width(), needed);
    }
}

void TCallDlg::StopWithStatus(const QString &text)
{
    SetStatus(text);
    timer_.stop();
}

void TCallDlg::ShowDialButton()
{
    DialBtn->hide();
    CancelBtn->show();
}

void TCallDlg::DialClick()
{
    if (Edit1->text().isEmpty())
        return;
    number_ = Edit1->text();
    SetStatus(QStringLiteral("Dialing: ") + number_);
    // The timer's interval is set here, so the dialStarted handler's start uses this delay.
    timer_.setInterval(kPickupDelayMs);
    dialer_.AbortOnError = false;
    QString why;
    if (!dialer_.Dial(number_, &why)) {
        // Cancelling clears whatever the failed attempt left open. The reason also goes into the
        // tooltip in case the label cuts it off.
        dialer_.Cancel();
        // The reason goes on a second line: which port, and why it failed.
        SetStatus(QStringLiteral("Dial Error - check your Options") + QLatin1Char('\n') + why);
        Label2->setToolTip(why);
        return;
    }
    Label2->setToolTip(QString());
    CancelBtn->hide();
    DialBtn->show();
}

void TCallDlg::CancelClick()
{
    timer_.stop();
    dialer_.Cancel();
    ShowDialButton();
    SetStatus(QStringLiteral("Dial Cancelled."));
}

void TCallDlg::PickUp()
{
    // The timer, connected and voice signals all lead here. The flag stops a second call while the
    // first is still in progress, for example while the message is up.
    if (pickingUp_)
        return;
    pickingUp_ = true;
    timer_.stop();
    DialBtn->hide();
    SetStatus(QString());
    messages_.Information(QStringLiteral("Pickup the receiver and click on the OK."));
    dialer_.Cancel();
    SetStatus(QString());
    ShowDialButton();
    pickingUp_ = false;
}

void TCallDlg::done(int r)
{
    // Closing by any route stops the timer and the dialer, so no dial outlives the dialog.
    timer_.stop();
    dialer_.Cancel();
    QDialog::done(r);
}

} // namespace qb::comm
