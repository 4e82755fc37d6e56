// The Dial dialog against a fake modem on a pseudo-terminal.
#include "call_dlg.h"

#include "fake_modem.h"
#include "scripted_messages.h"
#include "settings.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using qb::comm::TCallDlg;

namespace {

// Members are built in declaration order, so the modem's pseudo-terminal exists before the dialog
// takes its port name.
struct CallRig {
    FakeModem modem;
    ScriptedMessages messages;
    TCallDlg dlg;
    explicit CallRig(const QString &number) : dlg(number, qb::serial::TModemEntry(), modem.portName(), messages)
    {
        // Short pauses and reply timeout let each dial and redial finish within the tests'
        // 3-second waits.
        dlg.dialer().PauseMs = 5;
        dlg.dialer().RetryPauseMs = 20;
        dlg.dialer().ReplyTimeoutMs = 500;
    }
    QString status() const { return dlg.Label2->text(); }
};

} // namespace

TEST(CallDlg, DialsTheEditedNumberAndAsksToPickUpOnVoice)
{
    CallRig rig("555 1234");
    ASSERT_TRUE(rig.modem.ok());
    EXPECT_EQ(rig.dlg.windowTitle(), "Dial");
    EXPECT_EQ(rig.dlg.CancelBtn->text(), "&Dial");
    EXPECT_TRUE(rig.dlg.DialBtn->isHidden());
    // The modem answers VOICE to the dial command and OK to every other line.
    rig.modem.Answer = [](const QString &c) -> QByteArray { return c.startsWith("ATD") ? "VOICE" : "OK"; };

    // The number typed into the edit is dialled, not the one given to the constructor. While
    // dialling, the dial button shows and the other button hides.
    rig.dlg.Edit1->setText("(555) 99");
    rig.dlg.DialClick();
    EXPECT_EQ(rig.status(), "Dialing: (555) 99");
    EXPECT_FALSE(rig.dlg.DialBtn->isHidden());
    EXPECT_TRUE(rig.dlg.CancelBtn->isHidden());
    // After the pick-up prompt the status is empty, the dialer has stopped and the cancel button
    // is back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.messages.shown.empty(); }, 3000));
    EXPECT_EQ(rig.messages.shown[0].Text, "Pickup the receiver and click on the OK.");
    EXPECT_TRUE(rig.modem.commands.contains("ATDT(555) 99"));
    EXPECT_EQ(rig.status(), "");
    EXPECT_FALSE(rig.dlg.dialer().IsDialing());
    EXPECT_FALSE(rig.dlg.CancelBtn->isHidden());
}

TEST(CallDlg, StatusesForBusyNoDialToneCancelAndAMissingPort)
{
    CallRig rig("555");
    rig.dlg.Edit1->clear();
    // An empty number sends nothing and leaves the status blank.
    rig.dlg.DialClick(); // nothing to dial
    EXPECT_EQ(rig.status(), "");
    EXPECT_FALSE(rig.dlg.dialer().IsDialing());

    rig.dlg.Edit1->setText("555");
    rig.modem.Answer = [](const QString &c) -> QByteArray { return c.startsWith("ATD") ? "BUSY" : "OK"; };
    rig.dlg.DialClick();
    // BUSY shows as the status first, then the dialog redials by itself after the retry pause.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.status() == "Busy Signal"; }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.status() == "Redialing: 555"; }, 3000));
    // Cancelling during a redial stops both the dialer and the pick-up timer.
    rig.dlg.CancelClick();
    EXPECT_EQ(rig.status(), "Dial Cancelled.");
    EXPECT_FALSE(rig.dlg.pickupTimer().isActive());
    EXPECT_FALSE(rig.dlg.dialer().IsDialing());

    rig.modem.Answer = [](const QString &c) -> QByteArray { return c.startsWith("ATD") ? "NO DIALTONE" : "OK"; };
    rig.dlg.DialClick();
    // No dial tone is reported only in the status, with no message box.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.status() == "Error - No Dial Tone"; }, 3000));
    EXPECT_FALSE(rig.dlg.CancelBtn->isHidden());
    EXPECT_TRUE(rig.messages.shown.empty());

    ScriptedMessages messages;
    // For a port that does not exist, the status asks to check the options and the tooltip names
    // the port.
    TCallDlg missing("555", {}, "/dev/no-such-port", messages);
    missing.DialClick();
    EXPECT_TRUE(missing.Label2->text().startsWith("Dial Error - check your Options\n"));
    EXPECT_TRUE(missing.Label2->toolTip().contains("/dev/no-such-port"));
}

// The reason a dial failed goes on further lines of the status line: the
// shown dialog grows so that none of it is cut off.
TEST(CallDlg, AFailureReasonIsShownWhole)
{
    ScriptedMessages messages;
    TCallDlg dlg("555", {}, "/dev/no-such-port-with-a-rather-long-name", messages);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    dlg.DialClick();
    QCoreApplication::processEvents();
    // The status label must be at least as tall as its wrapped text needs at its width, and its
    // bottom must lie within the dialog.
    EXPECT_GE(dlg.Label2->height(), dlg.Label2->heightForWidth(dlg.Label2->width()));
    EXPECT_LE(dlg.Label2->geometry().bottom(), dlg.height());
}

TEST(CallDlg, NoAnswerMeansPickUpWhenThePickupTimeRunsOut)
{
    CallRig rig("555");
    EXPECT_EQ(TCallDlg::kPickupDelayMs, 11000);
    // An empty reply to ATD means the modem stays silent; the dialog then starts the 11000 ms
    // pick-up timer instead of reporting a failure.
    rig.modem.Answer = [](const QString &c) -> QByteArray { return c.startsWith("ATD") ? "" : "OK"; };
    rig.dlg.DialClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.dlg.pickupTimer().isActive(); }, 3000));
    EXPECT_EQ(rig.dlg.pickupTimer().interval(), 11000);
    EXPECT_TRUE(rig.messages.shown.empty());
    // Let the 11 seconds pass at once rather than waiting for them.
    rig.dlg.pickupTimer().start(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.messages.shown.empty(); }, 3000));
    EXPECT_EQ(rig.messages.shown[0].Text, "Pickup the receiver and click on the OK.");
    EXPECT_FALSE(rig.dlg.dialer().IsDialing());
}

TEST(CallDlg, ModemFromSettingsUsesTheOptionsStrings)
{
    qb::store::TSettings s;
    // The modem list is read from the repository's resources directory.
    s.ProgramDir = qEnvironmentVariable("QB_SOURCE_DIR") + "/resources";
    s.ModemName = "US Robotics Sportster 56K";
    s.DialType = 1;
    // With no init string in the options the entry's own init is used, and dial type 1 gives the
    // prefix ATDP.
    auto m = qb::comm::ModemFromSettings(s);
    EXPECT_EQ(m.Init, "AT&F1^M"); // no init in the options: the entry's
    EXPECT_EQ(m.Dial, "ATDP");
    s.ModemInit = QString(50, 'X');
    s.ModemHangup = "ATH^M";
    s.ModemConfig = "ATE0^M";
    s.DialType = 0;
    m = qb::comm::ModemFromSettings(s);
    // A 50-character init from the options comes back cut to 41 characters. Hangup and config are
    // taken as given, and dial type 0 gives ATDT.
    EXPECT_EQ(m.Init, QString(41, 'X'));
    EXPECT_EQ(m.Hangup, "ATH^M");
    EXPECT_EQ(m.Config, "ATE0^M");
    EXPECT_EQ(m.Dial, "ATDT");
}
