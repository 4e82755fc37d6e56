// The modem database and the dialer, driven against a fake modem on a
// pseudo-terminal.
#include "dialer.h"
#include "modem.h"

#include "fake_modem.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace qb::serial;

TEST(ModemDatabase, EntriesOverrideTheDefaultsAndTheShippedFileReads)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("awmodem.ini");
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The section names match without regard to case ("fancy modem 56k" finds "Fancy Modem 56K"),
    // key names do too ("config" fills Config), and the spaces around "=" in the Init line are
    // dropped from the value.
    f.write("; comment\n[Plain]\n\n[Fancy Modem 56K]\nInit = AT&F1^M\nconfig=ATX4^M\n");
    f.close();
    TModemEntry e;
    ASSERT_TRUE(ReadModemEntry(ini, "fancy modem 56k", e));
    EXPECT_EQ(e.Init, "AT&F1^M");
    EXPECT_EQ(e.Config, "ATX4^M");
    // Hangup and Dial are absent from the section, so they keep their defaults.
    EXPECT_EQ(e.Hangup, "+++~~~ATH0^M");
    EXPECT_EQ(e.Dial, "ATDT");
    // A failed lookup returns false and still resets e: Init is back to the default "ATZ^M", not
    // the "AT&F1^M" read just before.
    EXPECT_FALSE(ReadModemEntry(ini, "Unknown", e));
    EXPECT_EQ(e.Init, "ATZ^M");
    EXPECT_FALSE(ReadModemEntry(dir.filePath("missing.ini"), "Plain", e));
    // Names keep the file's own spelling and order, and a section with no keys, such as [Plain],
    // still counts.
    EXPECT_EQ(ModemNames(ini), QStringList({"Plain", "Fancy Modem 56K"}));

    // The file shipped beside the program.
    const QString shipped = qEnvironmentVariable("QB_SOURCE_DIR") + "/resources/awmodem.ini";
    EXPECT_GE(ModemNames(shipped).size(), 10);
    EXPECT_TRUE(ModemNames(shipped).contains("Custom Settings"));

    // Each "~" ends a piece, so the three tildes leave two empty pieces between "+++" and the
    // command, and "^M" becomes a carriage return.
    EXPECT_EQ(ModemPieces("+++~~~ATH0^M"), QList<QByteArray>({"+++", "", "", "ATH0\r"}));
    EXPECT_EQ(ParseModemReply("CONNECT 9600"), TModemReply::Connect);
    // A leading space and a trailing carriage return do not stop the reply from being recognised.
    EXPECT_EQ(ParseModemReply(" NO DIALTONE\r"), TModemReply::NoDialTone);
    // An echoed command line is not a reply.
    EXPECT_EQ(ParseModemReply("ATDT555"), TModemReply::None);
}

namespace {

// Pairs the fake modem with a dialer on its port and records every dialer signal by name in
// events, so each test can compare the exact order of signals; the short pauses and timeout keep
// the tests quick.
struct DialerRig {
    FakeModem modem;
    TDialer dialer;
    QStringList events;
    DialerRig()
    {
        dialer.PortName = modem.portName();
        dialer.PauseMs = 5;
        dialer.RetryPauseMs = 20;
        dialer.ReplyTimeoutMs = 500;
        // For a signal name, log returns a slot that appends that name; the names are string
        // literals, so capturing the pointer is enough.
        auto log = [this](const char *name) { return [this, name] { events << name; }; };
        QObject::connect(&dialer, &TDialer::dialStarted, log("started"));
        QObject::connect(&dialer, &TDialer::connected, log("connected"));
        QObject::connect(&dialer, &TDialer::voice, log("voice"));
        QObject::connect(&dialer, &TDialer::busy, log("busy"));
        QObject::connect(&dialer, &TDialer::error, log("error"));
        QObject::connect(&dialer, &TDialer::noDialTone, log("no dial tone"));
        QObject::connect(&dialer, &TDialer::retryEnded, log("retry"));
        QObject::connect(&dialer, &TDialer::tooManyTries, log("too many"));
    }
    bool waitFor(const QString &event, int ms = 3000)
    {
        // qWaitFor keeps processing events while it polls, which is what lets the dialer's signals
        // arrive.
        return QTest::qWaitFor([&] { return events.contains(event); }, ms);
    }
};

} // namespace

TEST(ModemDatabase, WritingAnEntryKeepsEveryOtherLineAndAddsWhatIsMissing)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("awmodem.ini");
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("; comment\n[Plain]\nInit=ATZ^M\n\n[Fancy]\nconfig=ATX4^M\n");
    f.close();

    // The existing [Plain] section keeps its spelling: Init is replaced in place, and the missing
    // Dial key goes after its last key and before the blank line. The unknown "New One" becomes a
    // new section, preceded by a blank line, at the end.
    ASSERT_TRUE(WriteModemKeys(ini, "plain", {{"Init", "AT&F^M"}, {"Dial", "ATDP"}}));
    ASSERT_TRUE(WriteModemKeys(ini, "New One", {{"Init", "ATZ9^M"}}));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("; comment\n[Plain]\nInit=AT&F^M\nDial=ATDP\n\n[Fancy]\nconfig=ATX4^M\n\n"
                                      "[New One]\nInit=ATZ9^M\n"));
    f.close();
    TModemEntry e;
    ASSERT_TRUE(ReadModemEntry(ini, "Fancy", e));
    EXPECT_EQ(e.Config, "ATX4^M");
    // A directory that cannot hold the file: nothing written, false.
    EXPECT_FALSE(WriteModemKeys(dir.filePath("no/such/awmodem.ini"), "Plain", {{"Init", "X"}}));
}

TEST(Dialer, SetsUpTheModemDialsAndReportsItsReplies)
{
    DialerRig rig;
    ASSERT_TRUE(rig.modem.ok());
    rig.modem.Answer = [](const QString &c) -> QByteArray {
        if (c.startsWith("ATDT"))
            return "VOICE";
        return "OK";
    };
    QString error;
    // The number is passed on exactly as given, with its brackets, spaces, dash and letters (see
    // the ATDT command below).
    ASSERT_TRUE(rig.dialer.Dial("(555) 12-34 AB", &error)) << error.toStdString();
    ASSERT_TRUE(rig.waitFor("voice"));
    EXPECT_EQ(rig.events, QStringList({"started", "voice"}));
    // The setup commands come before the dial; the "^M" of the entries does not show in the logged
    // commands.
    EXPECT_EQ(rig.modem.commands.mid(0, 3), QStringList({"ATZ", "ATE1Q0X1V1", "ATDT(555) 12-34 AB"}));
    rig.dialer.Cancel();
    EXPECT_FALSE(rig.dialer.IsDialing());
    QTest::qWait(50);
    // The hang-up pieces reach the modem after Cancel; the 50 ms wait gives them time to be
    // written.
    EXPECT_TRUE(rig.modem.received.endsWith("+++ATH0\r")) << rig.modem.received.toStdString();
}

TEST(Dialer, BusyIsRedialledUntilTheAttemptsRunOut)
{
    DialerRig rig;
    rig.dialer.MaxAttempts = 3;
    rig.modem.Answer = [](const QString &c) -> QByteArray { return c.startsWith("ATD") ? "BUSY" : "OK"; };
    ASSERT_TRUE(rig.dialer.Dial("555"));
    ASSERT_TRUE(rig.waitFor("too many"));
    // With three attempts, "retry" comes between attempts only, and after the third "busy" the run
    // ends with "too many".
    EXPECT_EQ(rig.events, QStringList({"started", "busy", "retry", "started", "busy", "retry", "started", "busy",
                                       "too many"}));
    EXPECT_FALSE(rig.dialer.IsDialing());
}

TEST(Dialer, NoDialToneStopsAtOnceAndASilentOrMissingModemIsAnError)
{
    DialerRig rig;
    rig.modem.Answer = [](const QString &c) -> QByteArray { return c.startsWith("ATD") ? "NO DIALTONE" : "OK"; };
    ASSERT_TRUE(rig.dialer.Dial("555"));
    ASSERT_TRUE(rig.waitFor("no dial tone"));
    // This extra wait shows that no retry follows "no dial tone".
    QTest::qWait(100);
    EXPECT_EQ(rig.events, QStringList({"started", "no dial tone"}));
    EXPECT_FALSE(rig.dialer.IsDialing());

    // Garbage instead of OK: the setup times out.
    rig.events.clear();
    // Nothing ever answers OK, so the setup waits for the 500 ms reply timeout and then reports an
    // error.
    rig.modem.Answer = [](const QString &) -> QByteArray { return "#$%garbage"; };
    ASSERT_TRUE(rig.dialer.Dial("555"));
    ASSERT_TRUE(rig.waitFor("error"));
    EXPECT_TRUE(rig.dialer.LastError().contains("does not answer"));
    EXPECT_FALSE(rig.dialer.IsDialing());
    EXPECT_FALSE(rig.modem.commands.contains("ATDT555") && rig.events.contains("started"));

    TDialer missing;
    missing.PortName = "/dev/no-such-port";
    QString error;
    // Dial fails at once for a port that does not exist, and its message names the port.
    EXPECT_FALSE(missing.Dial("555", &error));
    EXPECT_TRUE(error.contains("/dev/no-such-port"));
}
