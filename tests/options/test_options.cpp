// The options dialog: the supervisor pages, the closing order's questions,
// the label checks, the data root, the date page and the modem page.
#include "color_dlg.h"
#include "color_scheme.h"
#include "options_dlg.h"
#include "options_logic.h"
#include "program_state.h"
#include "scripted_messages.h"
#include "settings.h"
#include "settings_files.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace qb::options;
using qb::store::Settings;

namespace {

// Builds 24 labels of the form "Field n:" and renames four. Rows 6 and 7 get date names and are
// among the date rows set in SetUp.
QStringList DesignLabels()
{
    QStringList labels;
    for (int i = 1; i <= 24; ++i)
        labels.append(QStringLiteral("Field %1:").arg(i));
    labels[0] = QStringLiteral("Application Name:");
    labels[1] = QStringLiteral("Producer:");
    labels[6] = QStringLiteral("Version Date:");
    labels[7] = QStringLiteral("Installation Date:");
    return labels;
}

// Only two names have entries. Read gives nothing for "Custom Settings" or any other name, and
// Write records each entry so a test can see what was written back.
class FakeModems : public TModemDatabase {
public:
    QStringList names{QStringLiteral("Custom Settings"), QStringLiteral("Hayes 2400"), QStringLiteral("Fast 56K")};
    QMap<QString, TModemEntry> written;

    QStringList Names() const override { return names; }
    std::optional<TModemEntry> Read(const QString &name) const override
    {
        if (name == QStringLiteral("Hayes 2400"))
            return TModemEntry{"ATZ", "AT&F", "ATH0", "ATDT"};
        if (name == QStringLiteral("Fast 56K"))
            return TModemEntry{"AT&F1", "", "+++ATH", "ATDT"};
        return std::nullopt;
    }
    bool Write(const QString &name, const TModemEntry &entry) override
    {
        written[name] = entry;
        return true;
    }
};

class OptionsTest : public ::testing::Test {
protected:
    // Program state and the colour scheme are reset so each test starts from the same globals.
    // Every directory lies under the temporary directory, and two date formats are stored against
    // three date rows.
    void SetUp() override
    {
        ResetProgramState();
        qb::app::ColorScheme() = qb::app::DefaultColorScheme();
        ASSERT_TRUE(dir_.isValid());
        home = dir_.path() + "/home";
        QDir().mkpath(home + "/DATA");
        auto &s = Settings();
        s.ProgramDir = dir_.path();
        s.HomeDir = home;
        s.SharedDataDir = home + "/DATA";
        s.DatabaseDir = s.SharedDataDir;
        s.SettingsDir = s.SharedDataDir;
        qb::store::DateFormats() = {QStringLiteral("0"), QStringLiteral("2")};
        input.Labels = DesignLabels();
        input.DateFieldRows = {6, 7, 20};
        // Beeps are counted, and InputBox always returns no text, as if cancelled.
        hooks.Beep = [this] { ++beeps; };
        hooks.InputBox = [](const QString &, const QString &) { return std::optional<QString>(); };
    }

    // Every call builds a new dialog from the current input, messages and hooks, with no parent.
    std::unique_ptr<TOptionsDlg> Make()
    {
        return std::make_unique<TOptionsDlg>(input, messages, nullptr, hooks);
    }

    static void Click(QAbstractButton *b) { b->click(); }
    // The index is the button's id in the group's QButtonGroup.
    static void Choose(TRadioGroup *group, int index) { Click(group->Buttons->button(index)); }

    QTemporaryDir dir_;
    QString home;
    TOptionsInput input;
    TOptionsHooks hooks;
    ScriptedMessages messages;
    int beeps = 0;
};

// Runs once without and once with supervisor rights. The step cap of 10 ends the walk even if Next
// never hides.
TEST_F(OptionsTest, NonSupervisorStopsAtFontsAndIsTurnedAwayFromTheLastPages)
{
    for (const bool supervisor : {false, true}) {
        Settings().IsSupervisor = supervisor;
        messages.shown.clear();
        auto dlg = Make();
        dlg->show();
        EXPECT_FALSE(dlg->PreviousBtn->isVisible());
        int steps = 0;
        while (dlg->NextBtn->isVisible() && steps++ < 10)
            Click(dlg->NextBtn);
        EXPECT_EQ(dlg->CurrentPage(), supervisor ? TOptionsDlg::Users : TOptionsDlg::Fonts);
        EXPECT_TRUE(dlg->PreviousBtn->isVisible());
        // As a non-supervisor, asking for Security leaves both the page and the tab bar on Fonts,
        // shows one warning and beeps once.
        dlg->ChoosePage(TOptionsDlg::Security);
        if (supervisor) {
            EXPECT_EQ(dlg->CurrentPage(), TOptionsDlg::Security);
            EXPECT_TRUE(messages.shown.empty());
        } else {
            EXPECT_EQ(dlg->CurrentPage(), TOptionsDlg::Fonts);
            EXPECT_EQ(dlg->TabSet->currentIndex(), TOptionsDlg::Fonts);
            EXPECT_EQ(messages.Texts(),
                      QStringList{"You have to be logged in as Supervisor to access this options page!"});
            EXPECT_EQ(messages.shown[0].Kind, qb::store::MessageKind::Warning);
            EXPECT_EQ(beeps, 1);
        }
        // Closing asks one question, so a "no" answer is queued before close.
        messages.answers = {false};
        dlg->close();
    }
}

// Clicking "Next >>" again and again walks through the pages: the button must
// not move when "<< Previous" appears beside it, or the next click lands on
// "<< Previous" and goes back.
TEST_F(OptionsTest, NextStaysWherePreviousAppears)
{
    Settings().IsSupervisor = true;
    auto dlg = Make();
    dlg->show();
    // activate() forces the layout, so positions are measured after geometry is settled both
    // times.
    dlg->layout()->activate();
    const QPoint next = dlg->NextBtn->pos();
    Click(dlg->NextBtn);
    dlg->layout()->activate();
    EXPECT_TRUE(dlg->PreviousBtn->isVisible());
    EXPECT_EQ(dlg->NextBtn->pos(), next);
    messages.answers = {false};
    dlg->close();
}

TEST_F(OptionsTest, BecomingMultiUserAsksForPasswords)
{
    struct Case {
        int passwordMode;
        bool answer;
        int after;
        bool asked;
    };
    // With PasswordMode 1 the question comes up: yes ends with 0, no keeps 1. With PasswordMode 0
    // nothing is asked and it stays 0.
    for (const Case c : {Case{1, true, 0, true}, Case{1, false, 1, true}, Case{0, true, 0, false}}) {
        Settings().UserCountMode = 0;
        Settings().PasswordMode = qint16(c.passwordMode);
        messages.shown.clear();
        auto dlg = Make();
        // While single-user, the accounts button and access-mode group are disabled. Choosing the
        // second user-count option enables both.
        EXPECT_FALSE(dlg->UserAccts_Btn->isEnabled());
        EXPECT_FALSE(dlg->AccessMode_GB->isEnabled());
        Choose(dlg->UserCount_GB, 1);
        EXPECT_TRUE(dlg->UserAccts_Btn->isEnabled());
        EXPECT_TRUE(dlg->AccessMode_GB->isEnabled());
        if (c.asked)
            messages.answers = {c.answer};
        Click(dlg->OKBtn);
        EXPECT_EQ(dlg->result(), QDialog::Accepted);
        EXPECT_EQ(Settings().UserCountMode, 1);
        EXPECT_EQ(Settings().PasswordMode, c.after) << c.passwordMode << c.answer;
        EXPECT_EQ(messages.Texts().contains("Do you want to protect user accounts by Passwords?"), c.asked);
    }
}

TEST_F(OptionsTest, LabelChecks)
{
    const QStringList labels = DesignLabels();
    struct Case {
        int row;
        QString text;
        QString error;
    };
    // An empty string means accepted. Duplicates are matched regardless of case, except against
    // the row's own label. Blank text counts as empty, a tab counts as a control character, and
    // row -1 means nothing is selected.
    const Case cases[] = {
        {1, "APPLICATION NAME:", "Duplicate Labels are not Allowed!"},
        {1, "application name:", "Duplicate Labels are not Allowed!"},
        {0, "APPLICATION NAME:", ""}, // its own label in other case
        {1, "   ", "Empty Labels are not Allowed!"},
        {1, "", "Empty Labels are not Allowed!"},
        {1, "Maker\tName", "Labels cannot contain control characters!"},
        {-1, "Maker:", "Please select the Label first!"},
        {1, "Maker:", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckLabelChange(labels, c.row, c.text), c.error) << c.text.toStdString();
}

TEST_F(OptionsTest, DuplicateLabelInOtherCaseIsRefusedInTheDialogAndAChangeIsWrittenOnClose)
{
    auto dlg = Make();
    dlg->Labels_Lst->setCurrentRow(1);
    dlg->Label_Ed->setText("APPLICATION name:");
    // A refused update leaves both Labels() and the list row unchanged.
    Click(dlg->Update_Btn);
    EXPECT_EQ(messages.Texts(), QStringList{"Duplicate Labels are not Allowed!"});
    EXPECT_EQ(dlg->Labels()[1], "Producer:");
    EXPECT_EQ(dlg->Labels_Lst->item(1)->text(), "Producer:");

    // A rename of a date field shows on the date page too.
    messages.shown.clear();
    dlg->Labels_Lst->setCurrentRow(6);
    dlg->Label_Ed->setText("Released:");
    Click(dlg->Update_Btn);
    EXPECT_TRUE(messages.shown.empty());
    // Row 6 is the first date button, so its caption follows the rename at once.
    EXPECT_EQ(dlg->DateFields_GB->Buttons->button(0)->text(), "Released:");
    Click(dlg->OKBtn);
    EXPECT_EQ(qb::store::FieldLabels().value(6), "Released:");
    QStringList lines;
    // Reloading from disk checks that closing wrote the renamed label, not just kept it in memory.
    ASSERT_TRUE(qb::store::LoadFieldLabels());
    EXPECT_EQ(qb::store::FieldLabels().value(6), "Released:");
}

TEST_F(OptionsTest, DatePageStoresTheFormatOfTheChosenFieldAndIsOffWithoutDateFields)
{
    {
        auto dlg = Make();
        // The date page shows two fields. The first field's stored format is "0", and choosing the
        // second shows its stored "2".
        EXPECT_EQ(dlg->DateFields_GB->Count(), 2);
        EXPECT_EQ(dlg->DateFields_GB->ItemIndex(), 0);
        EXPECT_EQ(dlg->DateFormat_GB->ItemIndex(), 0);
        Choose(dlg->DateFields_GB, 1);
        EXPECT_EQ(dlg->DateFormat_GB->ItemIndex(), 2);
        Choose(dlg->DateFormat_GB, 3);
        Click(dlg->OKBtn);
        // Only the chosen field's entry changes, from "2" to "3".
        EXPECT_EQ(qb::store::DateFormats(), (QStringList{"0", "3"}));
    }
    // With no stored formats, both date groups are disabled.
    qb::store::DateFormats().clear();
    auto dlg = Make();
    EXPECT_FALSE(dlg->DateFields_GB->isEnabled());
    EXPECT_FALSE(dlg->DateFormat_GB->isEnabled());
}

TEST_F(OptionsTest, DataRootThatCannotBeUsedKeepsTheOldOne)
{
    const QString other = dir_.path() + "/other";
    QDir().mkpath(other);
    struct Case {
        QString dir;
        bool asked;
        bool answer;
        QString homeAfter;
    };
    // A missing directory is refused with a message and no question. An existing one is asked
    // about: no keeps the old root, and yes switches to it and clears InitialDataFile.
    const Case cases[] = {
        {dir_.path() + "/missing", false, false, home},
        {other, true, false, home},
        {other, true, true, other},
    };
    for (const Case &c : cases) {
        Settings().HomeDir = home;
        Settings().InitialDataFile = 1;
        messages.shown.clear();
        auto dlg = Make();
        dlg->DataDir_Ed->setText(c.dir);
        if (c.asked)
            messages.answers = {c.answer};
        Click(dlg->OKBtn);
        EXPECT_EQ(Settings().HomeDir, c.homeAfter) << c.dir.toStdString();
        EXPECT_EQ(Settings().InitialDataFile, c.homeAfter == home ? 1 : 0);
        if (!c.asked) {
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_TRUE(messages.shown[0].Text.startsWith("The directory"));
        } else if (c.answer) {
            EXPECT_EQ(messages.Texts().last(),
                      "Data Root Directory changed.\rYou have to restart the program for the change to take effect.");
        }
    }
}

TEST_F(OptionsTest, ModemPageChoosesTheSecondNameWhenTheRememberedOneIsMissingAndWritesTheEntryBack)
{
    FakeModems modems;
    input.Modems = &modems;
    Settings().ModemName = "Gone Modem";
    auto dlg = Make();
    // "Gone Modem" is not among the names, so index 1, "Hayes 2400", is chosen. Its stored entry
    // fills the edits read-only.
    EXPECT_EQ(dlg->ModemCB->currentText(), "Hayes 2400");
    EXPECT_FALSE(dlg->InitEd->isEnabled());
    EXPECT_EQ(dlg->InitEd->text(), "ATZ");
    dlg->ModemCB->setCurrentIndex(0);
    // Index 0, "Custom Settings", has no entry and makes the edits editable.
    EXPECT_TRUE(dlg->InitEd->isEnabled());
    dlg->ModemCB->setCurrentIndex(2);
    Choose(dlg->DialType_GB, 1);
    Click(dlg->OKBtn);
    EXPECT_EQ(Settings().ModemName, "Fast 56K");
    EXPECT_EQ(Settings().ModemHangup, "+++ATH");
    ASSERT_TRUE(modems.written.contains("Fast 56K"));
    // The second dial-type choice turns the last string from ATDT to ATDP, and the whole entry is
    // written back under its name.
    EXPECT_EQ(modems.written["Fast 56K"], (TModemEntry{"AT&F1", "", "+++ATH", "ATDP"}));
}

TEST_F(OptionsTest, ClosingStoresThePagesAndWritesTheColours)
{
    auto dlg = Make();
    Choose(dlg->MenusAndSpeedBars_GB, 2);
    Choose(dlg->SpeedBar_GB, 0);
    // Both boxes start checked after the reset, so one click each leaves them false.
    Click(dlg->Remind_CB);
    Click(dlg->Tips_CB);
    dlg->Elements_Lst->setCurrentRow(5);
    dlg->Color_Lst->setCurrentRow(11);
    // Escape closes like "&Close": there is no cancel.
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(Settings().MenusAndSpeedBars, 2);
    EXPECT_EQ(Settings().SpeedBarLocation, 0);
    EXPECT_FALSE(Settings().Reminders);
    EXPECT_FALSE(Settings().TipsOnStartup);
    // OpenedScheme keeps element 5 as it was when the dialog opened (1), while the colour file
    // receives the new 11.
    EXPECT_EQ(dlg->OpenedScheme()[5], 1);
    qb::app::TColorScheme read{};
    ASSERT_TRUE(qb::app::ReadColorFile(Settings().DatabaseDir, read));
    EXPECT_EQ(read[5], 11);
}

TEST_F(OptionsTest, FontStyleTextAndACancelledFontDialog)
{
    EXPECT_EQ(FontStyleText(0), "Regular");
    EXPECT_EQ(FontStyleText(qb::store::TFontRecord::Bold | qb::store::TFontRecord::StrikeOut), "Bold Strikeout");
    // Style names are joined with spaces in the order Bold, Italic, Underline, Strikeout; 0x0f
    // sets all four.
    EXPECT_EQ(FontStyleText(0x0f), "Bold Italic Underline Strikeout");

    hooks.ChooseFont = [](const QFont &) { return std::optional<QFont>(); };
    auto dlg = Make();
    dlg->FontComponent_CB->setCurrentIndex(2);
    // Component index 2 shows its style text as "Bold " with a trailing space.
    EXPECT_EQ(dlg->StyleEd->text(), "Bold ");
    Click(dlg->FontBtn);
    // A cancelled font chooser shows no message and changes nothing.
    EXPECT_TRUE(messages.shown.empty());

    // A font that is not installed is refused; the old one stays.
    hooks.ChooseFont = [](const QFont &) { return std::optional<QFont>(QFont("No Such Font Family 7")); };
    auto refused = Make();
    Click(refused->FontBtn);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].Text.startsWith("The font \"No Such Font Family 7\" is not installed."));
    EXPECT_EQ(refused->FontEd->text(), "Arial");
    Click(refused->OKBtn);
    Click(dlg->OKBtn);
    // Neither dialog changed a font, so both settings still equal a default TFontRecord.
    EXPECT_EQ(Settings().RecordButtonsFont, qb::store::TFontRecord());
    EXPECT_EQ(Settings().MultiLineFieldsFont, qb::store::TFontRecord());
}

} // namespace
