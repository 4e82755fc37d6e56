// Colour schemes: color.lst and color_t.tml with their damage, TColorDlg's
// Cancel and OK, and TLoadColorsDlg's deletions.
#include "color_dlg.h"
#include "color_scheme.h"
#include "program_state.h"
#include "scripted_messages.h"
#include "settings.h"

#include <QButtonGroup>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qb::app;

namespace {

// Each test starts from the default scheme, with the database and settings directories in a fresh
// temporary directory. color.lst and the template file color_t.tml are therefore written there.
class ColorsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        ColorScheme() = DefaultColorScheme();
        ASSERT_TRUE(dir_.isValid());
        qb::store::Settings().DatabaseDir = dir_.path();
        qb::store::Settings().SettingsDir = dir_.path();
        path = dir_.filePath("color_t.tml");
    }

    // Every role is set to one palette index, so schemes are easy to tell apart and compare.
    static TColorScheme Filled(quint8 value)
    {
        TColorScheme scheme;
        scheme.fill(value);
        return scheme;
    }

    void WriteBytes(const QString &file, const QByteArray &bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir dir_;
    QString path;
    ScriptedMessages messages;
};

TEST_F(ColorsTest, DefaultsAndPalette)
{
    EXPECT_EQ(ColorRoleNames().size(), kColorRoleCount);
    EXPECT_EQ(ColorRoleNames()[22], "DW   - Currency Text (<0)");
    EXPECT_EQ(RoleColor(RowText), QColor(0, 0, 255));
    EXPECT_EQ(RoleColor(LabelsText), QColor(0, 0, 128));
    EXPECT_EQ(PaletteColor(1), QColor(192, 192, 192));
}

// The written color.lst is 27 bytes. Files of 26 or 28 bytes are refused, and so is a 27-byte file
// whose last byte is 16. Each refusal leaves the caller's scheme unchanged.
TEST_F(ColorsTest, ColorFileRoundTripAndDamagedFilesKeepTheScheme)
{
    TColorScheme scheme = DefaultColorScheme();
    scheme[3] = 9;
    ASSERT_TRUE(WriteColorFile(dir_.path(), scheme));
    EXPECT_EQ(QFile(dir_.filePath("color.lst")).size(), 27);
    TColorScheme read = Filled(0);
    ASSERT_TRUE(ReadColorFile(dir_.path(), read));
    EXPECT_EQ(read, scheme);

    for (const QByteArray &bad : {QByteArray(26, 1), QByteArray(28, 1), QByteArray(26, 1) + char(16)}) {
        WriteBytes(dir_.filePath("color.lst"), bad);
        TColorScheme kept = Filled(2);
        EXPECT_FALSE(ReadColorFile(dir_.path(), kept));
        EXPECT_EQ(kept, Filled(2));
    }
}

// A missing file loads as Missing. Add refuses a name already taken and an empty name.
TEST_F(ColorsTest, TemplateListRoundTripAndDamage)
{
    TColorList list;
    EXPECT_EQ(list.LoadFromFile(path), TColorList::TLoad::Missing);
    ASSERT_TRUE(list.Add("Dark", Filled(15)));
    ASSERT_TRUE(list.Add("Sea", Filled(11)));
    EXPECT_FALSE(list.Add("Dark", Filled(1)));
    EXPECT_FALSE(list.Add("", Filled(1)));
    ASSERT_TRUE(list.SaveToFile(path));

    TColorList read;
    ASSERT_EQ(read.LoadFromFile(path), TColorList::TLoad::Read);
    EXPECT_EQ(read.Names(), (QStringList{"Dark", "Sea"}));
    EXPECT_EQ(read.At(1).Scheme, Filled(11));

    // Cut inside the second scheme: the first one is kept.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    f.close();
    // Cutting 10 bytes ends the file inside the second scheme. The load reports Damaged and keeps
    // only the whole first entry.
    WriteBytes(path, whole.left(whole.size() - 10));
    EXPECT_EQ(read.LoadFromFile(path), TColorList::TLoad::Damaged);
    EXPECT_EQ(read.Names(), QStringList{"Dark"});
}

// The rows dialog has four items and starts on list row 6. Picking a row changes the live scheme
// at once: item 0 becomes 7 and item 3 becomes 10. Cancel restores every role and writes no file.
TEST_F(ColorsTest, CancelRestoresEveryRoleAndOkWritesTheFile)
{
    std::unique_ptr<TColorDlg> dlg(TColorDlg::ForRows(messages, nullptr));
    EXPECT_EQ(dlg->RadioGroup1->title(), "Record Buttons");
    ASSERT_EQ(dlg->Items->buttons().size(), 4);
    EXPECT_EQ(dlg->Color_Lst->currentRow(), 6);
    for (int item = 0; item < 4; ++item) {
        dlg->Items->button(item)->click();
        dlg->Color_Lst->setCurrentRow(7 + item);
    }
    EXPECT_EQ(ColorScheme()[0], 7);
    EXPECT_EQ(ColorScheme()[3], 10);
    dlg->reject();
    EXPECT_EQ(ColorScheme(), DefaultColorScheme());
    EXPECT_FALSE(QFile::exists(dir_.filePath("color.lst")));

    // The currency dialog's item 1 shows row 5. OK after choosing 13 writes color.lst, and reading
    // it back gives 13 for CurrencyNegative.
    std::unique_ptr<TColorDlg> ok(TColorDlg::ForCurrency(messages, nullptr));
    ok->Items->button(1)->click();
    EXPECT_EQ(ok->Color_Lst->currentRow(), 5);
    ok->Color_Lst->setCurrentRow(13);
    ok->accept();
    EXPECT_TRUE(ok->Changed());
    TColorScheme read{};
    ASSERT_TRUE(ReadColorFile(dir_.path(), read));
    EXPECT_EQ(read[CurrencyNegative], 13);
}

TEST_F(ColorsTest, DeletedTemplateStaysAfterCancelAndGoesAfterOk)
{
    TColorList list;
    list.Add("Dark", Filled(15));
    list.Add("Sea", Filled(11));
    list.Add("Sand", Filled(3));
    ASSERT_TRUE(list.SaveToFile(path));

    {
        TLoadColorsDlg dlg(path, messages);
        // The scripted answer confirms the deletion question. Cancel then leaves all three
        // templates in the file and the scheme unchanged.
        messages.answers = {true};
        dlg.BitBtn1Click();
        EXPECT_EQ(dlg.ListBox1->count(), 2);
        dlg.CancelBtn->click();
        TColorList read;
        read.LoadFromFile(path);
        EXPECT_EQ(read.Names(), (QStringList{"Dark", "Sea", "Sand"}));
        EXPECT_EQ(ColorScheme(), DefaultColorScheme());
    }
    // Deleting row 1 ("Sea") moves "Sand" into row 1, where it stays selected. OK loads it and
    // rewrites the file with two names.
    TLoadColorsDlg dlg(path, messages);
    dlg.ListBox1->setCurrentRow(1);
    messages.answers = {true};
    dlg.BitBtn1Click();
    // The entry that took its place is selected, and OK loads it.
    EXPECT_EQ(dlg.ListBox1->currentRow(), 1);
    dlg.OKBtn->click();
    EXPECT_EQ(ColorScheme(), Filled(3));
    TColorList read;
    read.LoadFromFile(path);
    EXPECT_EQ(read.Names(), (QStringList{"Dark", "Sand"}));
}

// A second save under the same name is refused with a message. A damaged template file is refused
// with one message and left byte for byte as it was.
TEST_F(ColorsTest, SavingATemplateRefusesTakenNamesAndLeavesADamagedFileAlone)
{
    EXPECT_TRUE(SaveColorTemplate(path, "Mine", messages));
    EXPECT_FALSE(SaveColorTemplate(path, "Mine", messages));
    EXPECT_EQ(messages.Texts(), QStringList{"Duplicate name - template not saved!"});

    WriteBytes(path, QByteArray("\x01\x04Mine", 6));
    messages.shown.clear();
    EXPECT_FALSE(SaveColorTemplate(path, "Other", messages));
    ASSERT_EQ(messages.shown.size(), 1u);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\x01\x04Mine", 6));

    // The chooser warns and does not rewrite the damaged file.
    messages.shown.clear();
    TLoadColorsDlg dlg(path, messages);
    EXPECT_EQ(messages.shown.size(), 1u);
    dlg.OKBtn->click();
    f.seek(0);
    EXPECT_EQ(f.readAll(), QByteArray("\x01\x04Mine", 6));
}

} // namespace
