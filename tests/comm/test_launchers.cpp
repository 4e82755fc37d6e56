// The e-mail and attachment launchers: the program lists in opt.emf and
// opt.mmf and the commands started from them, as argument lists.
#include "launch_dialogs.h"
#include "email_edit.h"
#include "launchers.h"

#include "scripted_messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace qb::comm;

namespace {

// A file that cannot be opened reads as the marker <missing>, so the comparison fails visibly.
QByteArray FileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// An ASSERT inside a void helper only returns from the helper; the calling test goes on.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A launcher that records what it was asked to start instead of starting it.
struct RecordingLauncher {
    std::vector<TCommand> started;
    QStringList urls;
    bool ok = true;
    // The lambdas capture this, so the recorder must outlive every launcher it hands out; both
    // record their input and return ok.
    TLauncher launcher()
    {
        return {[this](const TCommand &c) {
                    started.push_back(c);
                    return ok;
                },
                [this](const QString &u) {
                    urls << u;
                    return ok;
                }};
    }
};

} // namespace

TEST(LaunchCommands, AreArgumentListsWithThePlayRule)
{
    // A name with spaces, a semicolon and a shell command must stay a single argument.
    const QString file = "/home/ann/My Music/tune; rm -rf ~.wav";
    const struct {
        const char *program;
        QStringList arguments;
    } cases[] = {
        {"/opt/win/sndrec32.exe", {"/PLAY", file}},
        {"/opt/win/mplayer.exe", {"/PLAY", file}},
        {"/opt/win/MPLAYER.EXE", {file}}, // the rule matches the exact letter case only
        {"/usr/bin/vlc", {file}},
        {"/opt/My Player/play", {file}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MediaCommand(c.program, file), (TCommand{c.program, c.arguments})) << c.program;

    // The address is passed as one argument only when the flag is set.
    EXPECT_EQ(EMailCommand("/usr/bin/mailer", "ann o'neil@example.org", true),
              (TCommand{"/usr/bin/mailer", {"ann o'neil@example.org"}}));
    EXPECT_EQ(EMailCommand("/usr/bin/mailer", "ann@example.org", false), (TCommand{"/usr/bin/mailer", {}}));
}

TEST(LaunchLists, EMailFileHoldsProgramsThenTheCheckBox)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("opt.emf");
    // A missing file reads as no programs with the pass-address box checked.
    EXPECT_TRUE(ReadEMailPrograms(path).Programs.isEmpty());
    EXPECT_TRUE(ReadEMailPrograms(path).PassAddress); // missing file: checked

    ASSERT_TRUE(WriteEMailPrograms(path, {{"/a/one", "/b/two words"}, false}));
    // One program per CRLF-ended line, then 0 or 1 for the check box.
    EXPECT_EQ(FileBytes(path), "/a/one\r\n/b/two words\r\n0\r\n");
    const TEMailPrograms back = ReadEMailPrograms(path);
    EXPECT_EQ(back.Programs, QStringList({"/a/one", "/b/two words"}));
    EXPECT_FALSE(back.PassAddress);

    // MoveToTop puts an existing entry first, adds a new one at the top and ignores an empty one.
    EXPECT_EQ(MoveToTop({"a", "b", "c"}, "b"), QStringList({"b", "a", "c"}));
    EXPECT_EQ(MoveToTop({"a", "b"}, "new"), QStringList({"new", "a", "b"}));
    EXPECT_EQ(MoveToTop({"a", "b"}, ""), QStringList({"a", "b"}));
}

TEST(EMailDlg, RunsTheStoredProgramAndMovesItToTheTop)
{
    QTemporaryDir dir;
    const QString emf = dir.filePath("opt.emf");
    // The stored 0 leaves the box unchecked, and the first stored program is preselected.
    WriteBytes(emf, "/usr/bin/first\r\n/opt/second mail/run\r\n0\r\n");
    ScriptedMessages messages;
    RecordingLauncher rec;
    {
        TEMailDlg dlg(dir.path(), "ann@example.org", messages, nullptr, rec.launcher());
        EXPECT_EQ(dlg.windowTitle(), "Send E-Mail");
        EXPECT_FALSE(dlg.CheckBox1->isChecked());
        EXPECT_EQ(dlg.ComboBox1->currentText(), "/usr/bin/first");
        EXPECT_TRUE(dlg.Edit1->isReadOnly());
        dlg.ComboBox1->setEditText("/opt/second mail/run");
        // Run copies the address to the clipboard and starts the program without it while
        // unchecked. The list is saved with that program first. Each dialog lives in its own
        // block, so it is closed before the file is read.
        dlg.RunClick();
    }
    ASSERT_EQ(rec.started.size(), 1u);
    EXPECT_EQ(rec.started[0], (TCommand{"/opt/second mail/run", {}}));
    EXPECT_EQ(QApplication::clipboard()->text(), "ann@example.org");
    EXPECT_EQ(FileBytes(emf), "/opt/second mail/run\r\n/usr/bin/first\r\n0\r\n");

    // Checked, the address is passed; Cancel saves nothing; no program named
    // hands a mailto: address to the desktop.
    {
        TEMailDlg dlg(dir.path(), "bob@example.org", messages, nullptr, rec.launcher());
        dlg.CheckBox1->setChecked(true);
        dlg.RunClick();
        EXPECT_EQ(rec.started.back(), (TCommand{"/opt/second mail/run", {"bob@example.org"}}));
    }
    {
        TEMailDlg dlg(dir.path(), "bob@example.org", messages, nullptr, rec.launcher());
        // The final 1 comes from the checked box saved by the previous Run; deleting and then
        // cancelling leaves the file as it was.
        dlg.DeleteProgram();
        dlg.CancelBtn->click();
    }
    EXPECT_EQ(FileBytes(emf), "/opt/second mail/run\r\n/usr/bin/first\r\n1\r\n");
    {
        TEMailDlg dlg(dir.path(), "bob@example.org", messages, nullptr, rec.launcher());
        // With no program named, mailto: plus the address goes to the URL opener instead.
        dlg.ComboBox1->setEditText("");
        dlg.RunClick();
    }
    EXPECT_EQ(rec.urls, QStringList({"mailto:bob@example.org"}));
    EXPECT_TRUE(messages.shown.empty());

    // A program that cannot be started is reported.
    rec.ok = false;
    {
        // With the recorder failing, the stored program's start is reported in one message naming
        // it.
        TEMailDlg dlg(dir.path(), "bob@example.org", messages, nullptr, rec.launcher());
        dlg.RunClick();
    }
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].Text.contains("/opt/second mail/run"));
}

TEST(MultiMediaDlg, CloseStoresTheFileAndRunPlaysIt)
{
    QTemporaryDir dir;
    const QString tune = dir.filePath("sound dir/tune.wav");
    QDir().mkpath(dir.filePath("sound dir"));
    WriteBytes(tune, "RIFF");
    ScriptedMessages messages;
    RecordingLauncher rec;
    {
        // The attachment dialog starts with no program chosen. Close keeps the typed file without
        // starting anything and writes an empty opt.mmf.
        TMultiMediaDlg dlg(dir.path(), "/old/file.avi", messages, nullptr, rec.launcher());
        EXPECT_EQ(dlg.windowTitle(), "Attachment");
        EXPECT_EQ(dlg.ComboBox1->currentText(), "");
        dlg.Edit1->setText(tune);
        dlg.CloseClick();
        EXPECT_EQ(dlg.file(), tune);
    }
    EXPECT_TRUE(rec.started.empty());
    EXPECT_TRUE(rec.urls.isEmpty());
    EXPECT_EQ(FileBytes(dir.filePath("opt.mmf")), ""); // an empty list, no check-box line

    {
        TMultiMediaDlg dlg(dir.path(), tune, messages, nullptr, rec.launcher());
        // An added program is started with /PLAY and the file, then saved as the only line, with
        // no check-box line.
        dlg.AddProgram("/opt/win/sndrec32.exe");
        dlg.RunClick();
    }
    ASSERT_EQ(rec.started.size(), 1u);
    EXPECT_EQ(rec.started[0], (TCommand{"/opt/win/sndrec32.exe", {"/PLAY", tune}}));
    EXPECT_EQ(FileBytes(dir.filePath("opt.mmf")), "/opt/win/sndrec32.exe\r\n");

    // A missing attached file is reported and nothing started.
    {
        // An attached file that no longer exists gives one message naming it, and the launcher is
        // not called again.
        TMultiMediaDlg dlg(dir.path(), dir.filePath("gone.wav"), messages, nullptr, rec.launcher());
        dlg.RunClick();
    }
    EXPECT_EQ(rec.started.size(), 1u);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].Text.contains("gone.wav"));
}

TEST(EMailEdit, TabIntoTheFieldLeavesTheAddressUnselected)
{
    // A line edit placed before the e-mail field, so that Tab moves the focus into it.
    QWidget form;
    auto *before = new QLineEdit(&form);
    auto *mail = new TEMailEdit(&form);
    auto *layout = new QVBoxLayout(&form);
    layout->addWidget(before);
    layout->addWidget(mail);
    mail->setText("ann@example.org");
    form.show();
    QApplication::setActiveWindow(&form);
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(mail->hasFocus());
    // Focus by Tab leaves the address unselected, so typing appends to it instead of replacing it.
    EXPECT_FALSE(mail->hasSelectedText());
    QTest::keyClicks(mail, ".uk");
    EXPECT_EQ(mail->text(), "ann@example.org.uk");
}
