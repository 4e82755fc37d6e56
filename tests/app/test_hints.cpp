// The tips window: the first tip, stepping, the file's edge cases and the
// start-up option it stores on close.
#include "hints_dlg.h"
#include "program_state.h"
#include "scripted_messages.h"
#include "settings.h"

#include <QCheckBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <set>
#include <gtest/gtest.h>

using qb::app::THintsDlg;
using qb::app::THintsFile;

namespace {

class HintsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs before each test so every test starts from the same program state, whatever an
        // earlier test changed.
        ResetProgramState();
        ASSERT_TRUE(dir_.isValid());
        // Only names the file; a test that never writes it gets a missing file.
        path = dir_.filePath("hints.txt");
    }

    // A hints file of `count` tips "Tip k." (CR LF lines), headed by `first`.
    void WriteTips(int count, const QByteArray &first = {})
    {
        // The header is the tip count unless `first` replaces it. For example, WriteTips(2) writes
        // "2\r\n[1]\r\nTip 1.\r\n[2]\r\nTip 2.\r\n".
        QByteArray text = first.isEmpty() ? QByteArray::number(count) : first;
        text += "\r\n";
        for (int k = 1; k <= count; ++k)
            text += "[" + QByteArray::number(k) + "]\r\nTip " + QByteArray::number(k) + ".\r\n";
        Write(text);
    }

    void Write(const QByteArray &text)
    {
        QFile file(path);
        // An ASSERT here only leaves Write, so the calling test goes on after a failed open,
        // though it is still marked failed.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // The temporary directory and the hints file in it are removed when the fixture is destroyed.
    QTemporaryDir dir_;
    QString path;
    ScriptedMessages messages;
};

TEST_F(HintsTest, OneTipShowsItWithBothStepButtonsOff)
{
    WriteTips(1);
    THintsDlg dialog(path, messages);
    EXPECT_EQ(dialog.CurrentTip(), 1);
    EXPECT_EQ(dialog.Memo1->toPlainText(), "Tip 1.");
    EXPECT_FALSE(dialog.Button1->isEnabled());
    EXPECT_FALSE(dialog.Button2->isEnabled());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(HintsTest, FiveTipsNeverStartAtTheLastAndNextWalksUpToIt)
{
    WriteTips(5);
    std::set<int> firsts;
    // The fourth argument seeds the choice of the first tip. Over 200 seeds the set must be
    // exactly {1, 2, 3, 4}, so tip 5, the last, never comes first and every other tip does.
    for (unsigned seed = 0; seed < 200; ++seed) {
        THintsDlg dialog(path, messages, nullptr, seed);
        firsts.insert(dialog.CurrentTip());
    }
    EXPECT_EQ(firsts, (std::set<int>{1, 2, 3, 4}));

    // Seed 1 gives a fixed start. Button2 steps forward until it turns off at the last tip, then
    // Button1 steps back until it turns off at the first.
    THintsDlg dialog(path, messages, nullptr, 1u);
    while (dialog.Button2->isEnabled())
        QTest::mouseClick(dialog.Button2, Qt::LeftButton);
    EXPECT_EQ(dialog.CurrentTip(), 5);
    EXPECT_EQ(dialog.Memo1->toPlainText(), "Tip 5.");
    EXPECT_TRUE(dialog.Button1->isEnabled());
    while (dialog.Button1->isEnabled())
        QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    EXPECT_EQ(dialog.CurrentTip(), 1);
    EXPECT_EQ(dialog.Memo1->toPlainText(), "Tip 1.");
    EXPECT_TRUE(dialog.Button2->isEnabled());
}

TEST_F(HintsTest, ClosingStoresTheStartupOptionFromTheCheckBox)
{
    WriteTips(3);
    struct Case {
        bool before;
        bool tick;
        bool after;
    };
    // Each case is the stored value before, whether the box is ticked, and the value expected
    // after close. The box always starts unticked, and the stored value becomes true when unticked
    // and false when ticked, whatever it was before.
    for (const Case c : {Case{false, false, true}, Case{true, false, true}, Case{true, true, false}}) {
        qb::store::Settings().TipsOnStartup = c.before;
        THintsDlg dialog(path, messages);
        EXPECT_FALSE(dialog.CheckBox1->isChecked());
        if (c.tick)
            QTest::mouseClick(dialog.CheckBox1, Qt::LeftButton);
        dialog.show();
        dialog.close(); // the title bar's close counts like "&Close"
        EXPECT_EQ(qb::store::Settings().TipsOnStartup, c.after) << c.before << c.tick;
    }
}

TEST_F(HintsTest, TipTextEndsAtALineBeginningWithABracketAndKeepsEmptyLines)
{
    // Lines end in LF here, not CR LF. "[see also]" starts with a bracket, so it ends tip 1 and
    // "hidden" is dropped, while the empty line inside the tip is kept.
    Write("2\n[1]\nFirst line.\n\nThird line.\n[see also]\nhidden\n[2]\nSecond tip.\n");
    QStringList lines;
    // The arguments are the count from the header, the tip asked for, and the list that receives
    // the lines.
    ASSERT_EQ(THintsFile(path).ReadTip(2, 1, lines), THintsFile::TRead::Found);
    EXPECT_EQ(lines, (QStringList{"First line.", "", "Third line."}));
    // A number above N reads tip N.
    ASSERT_EQ(THintsFile(path).ReadTip(2, 7, lines), THintsFile::TRead::Found);
    EXPECT_EQ(lines, QStringList{"Second tip."});
}

TEST_F(HintsTest, MissingHeadingKeepsThePreviousTip)
{
    // The header promises 3 tips but only [1] and [2] exist. Stepping to 3 keeps tip 2's text, and
    // Button2 turns off there.
    Write("3\n[1]\nOne.\n[2]\nTwo.\n");
    THintsDlg dialog(path, messages);
    while (dialog.CurrentTip() < 3)
        QTest::mouseClick(dialog.Button2, Qt::LeftButton);
    EXPECT_EQ(dialog.CurrentTip(), 3);
    EXPECT_EQ(dialog.Memo1->toPlainText(), "Two.");
    EXPECT_FALSE(dialog.Button2->isEnabled());
}

TEST_F(HintsTest, FirstLineNotANumberShowsNoTip)
{
    // The tips are still written, but the "three" header gives a count of 0 with no message,
    // unlike a missing file.
    WriteTips(3, "three");
    THintsDlg dialog(path, messages);
    EXPECT_EQ(dialog.TipCount(), 0);
    EXPECT_TRUE(dialog.Memo1->toPlainText().isEmpty());
    EXPECT_FALSE(dialog.Button1->isEnabled());
    EXPECT_FALSE(dialog.Button2->isEnabled());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(HintsTest, MissingFileIsReportedAndTheWindowStaysEmpty)
{
    THintsDlg dialog(path, messages);
    EXPECT_EQ(messages.Texts(), QStringList{"Cannot open the Hints file."});
    EXPECT_TRUE(dialog.Memo1->toPlainText().isEmpty());
    EXPECT_FALSE(dialog.Button2->isEnabled());
}

TEST_F(HintsTest, ShippedTipsAllReadable)
{
    // Reads hints.txt from the directory named by QB_PROGRAM_DIR. It needs at least 30 tips, each
    // with text that is not blank.
    const QString shipped = qEnvironmentVariable("QB_PROGRAM_DIR") + "/hints.txt";
    const THintsFile file(shipped);
    const std::optional<int> count = file.ReadCount();
    ASSERT_TRUE(count.has_value());
    EXPECT_GE(*count, 30);
    for (int k = 1; k <= *count; ++k) {
        QStringList lines;
        ASSERT_EQ(file.ReadTip(*count, k, lines), THintsFile::TRead::Found) << k;
        EXPECT_FALSE(lines.join("").trimmed().isEmpty()) << k;
    }
}

} // namespace
