// Another program's collection through the Import command: the third
// choice of "Import Source", the "Import Fields" window with the user's
// changes, the import over the disabled main window, and the mapping
// offered again the next time.
#include "collection_fixtures.h"
#include "exchange_command_fixture.h"
#include "exchange_commands.h"
#include "mapping_dlg.h"
#include "sort_order_hooks.h"
#include "test_tables_fixture.h"

#include <QComboBox>
#include <QGroupBox>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

using namespace qb;
using exchange::TImportMappingDlg;

namespace {

// The source dialog built with false offers three radio buttons with Text File checked first, and
// checking the collection button turns CollectionChosen on and DbfChosen off. Built with true, it
// has no collection button and only two choices, and CollectionChosen still answers false.
TEST(ImportSourceDlg, CollectionIsTheThirdImportChoice)
{
    exchange::TImportSourceDlg import(false, {});
    const auto buttons = import.RadioGroup1->findChildren<QRadioButton *>();
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(import.TextFileBtn->text(), "Text File");
    EXPECT_EQ(import.DbfFileBtn->text(), "DBF File");
    ASSERT_NE(import.CollectionBtn, nullptr);
    EXPECT_EQ(import.CollectionBtn->text(), "Another Program's Collection");
    EXPECT_TRUE(import.TextFileBtn->isChecked());
    import.CollectionBtn->setChecked(true);
    EXPECT_TRUE(import.CollectionChosen());
    EXPECT_FALSE(import.DbfChosen());

    exchange::TImportSourceDlg exportDlg(true, {});
    EXPECT_EQ(exportDlg.CollectionBtn, nullptr);
    EXPECT_EQ(exportDlg.RadioGroup1->findChildren<QRadioButton *>().size(), 2);
    EXPECT_FALSE(exportDlg.CollectionChosen());
}

class CollectionCommandTest : public ExchangeCommandFixture {
protected:
    // Finds the mapping table row by the tooltip of its title column, which holds the source
    // field's name. Returns -1 when no row matches, which the callers' EXPECT_GE checks then
    // report.
    static int Row(TImportMappingDlg &dlg, const QString &name)
    {
        for (int r = 0; r < dlg.FieldTable->rowCount(); ++r)
            if (dlg.FieldTable->item(r, TImportMappingDlg::kTitleColumn)->toolTip() == name)
                return r;
        return -1;
    }
};

TEST_F(CollectionCommandTest, MappingWindowChangesWhereFieldsGoAndIsRemembered)
{
    const QString gcs = root + "/games.gcs";
    ASSERT_TRUE(fixtures::Write(gcs, fixtures::GCstarGames()));
    // The chooser hook hands back the fixture path, so no file dialog opens.
    env.ChooseCollectionFile = [&]() -> std::optional<QString> { return gcs; };
    QStringList dialogs;
    QString platformTarget, ratingTarget;
    bool windowDisabled = false;
    // Stands in for running each dialog. It records the titles in order and picks the collection
    // source. In the mapping window it reads the proposed targets before changing them, then
    // accepts every dialog.
    env.RunDialog = [&](QDialog &dlg) {
        dialogs << dlg.windowTitle();
        if (auto *source = qobject_cast<exchange::TImportSourceDlg *>(&dlg))
            source->CollectionBtn->setChecked(true);
        if (auto *map = qobject_cast<TImportMappingDlg *>(&dlg)) {
            const int platform = Row(*map, "platform"), rating = Row(*map, "rating");
            EXPECT_GE(platform, 0);
            EXPECT_GE(rating, 0);
            platformTarget = map->TargetBox(platform)->currentText();
            ratingTarget = map->TargetBox(rating)->currentText();
            EXPECT_EQ(map->FieldTable->item(platform, TImportMappingDlg::kSampleColumn)->text(), "PC");
            // Pictures only go to picture fields.
            const QComboBox *name = map->TargetBox(Row(*map, "name"));
            EXPECT_EQ(name->findText("PICTURE"), -1);
            map->SetTarget(platform, 11);   // OPSYSTEM
            // A target of -1 leaves the rating field out of the import.
            map->SetTarget(rating, -1);
        }
        return int(QDialog::Accepted);
    };
    env.OnProgress = [&](exchange::TExchangeProgressDlg &p) {
        p.OnTurn = [&] { windowDisabled = windowDisabled || !window.isEnabled(); };
    };
    exchange::RunImport(env);
    EXPECT_EQ(dialogs, QStringList({"Import Source", "Import Fields"}));
    EXPECT_EQ(platformTarget, "MEDIA");   // the proposal (no captions loaded: field names)
    EXPECT_EQ(ratingTarget, "NOTES");
    EXPECT_TRUE(windowDisabled);
    EXPECT_TRUE(window.isEnabled());
    EXPECT_EQ(messages.Texts(), QStringList({"1 records imported, 0 values could not be read"}));
    engine::Cursor &c = tables->RecordTable.Cursor();
    // clearRange lifts any range left on the cursor so first() reaches the one imported record.
    c.clearRange();
    ASSERT_TRUE(c.first());
    EXPECT_EQ(c.getText("OPSYSTEM"), "PC");
    // MEDIA and NOTES stay blank because the user's changes replaced the proposal that pointed
    // platform and rating at them.
    EXPECT_TRUE(c.isBlank("MEDIA"));
    EXPECT_TRUE(c.isBlank("NOTES"));
    EXPECT_GT(c.getDecimal(0).truncated(), 0);   // an entry number from the catalog

    // The next import of a GCstar collection opens with those choices;
    // "Propose Again" brings back the proposal; Cancel imports nothing.
    messages.shown.clear();
    // Second run, with the same file and source: the mapping window must open with the remembered
    // choices.
    env.RunDialog = [&](QDialog &dlg) {
        if (auto *source = qobject_cast<exchange::TImportSourceDlg *>(&dlg))
            source->CollectionBtn->setChecked(true);
        if (auto *map = qobject_cast<TImportMappingDlg *>(&dlg)) {
            EXPECT_EQ(map->TargetBox(Row(*map, "platform"))->currentText(), "OPSYSTEM");
            EXPECT_EQ(map->TargetBox(Row(*map, "rating"))->currentText(), "(left out)");
            // The click goes through QTest, so ProposeBtn's real handler resets every target to
            // the proposal before the dialog is rejected.
            QTest::mouseClick(map->ProposeBtn, Qt::LeftButton);
            EXPECT_EQ(map->TargetBox(Row(*map, "platform"))->currentText(), "MEDIA");
            return int(QDialog::Rejected);
        }
        return int(QDialog::Accepted);
    };
    exchange::RunImport(env);
    // Still the single record from the first run, and no result message appears because nothing
    // was imported.
    EXPECT_EQ(store::RecordCount(tables->RecordTable), 1);
    EXPECT_TRUE(messages.shown.empty());
    // The proposal shown before Cancel is not remembered in place of the choices.
    const auto remembered = exchange::LoadRememberedMapping(exchange::TSourceKind::GCstar);
    EXPECT_EQ(remembered.value("platform"), "OPSYSTEM");
    // A field left out is remembered as "-".
    EXPECT_EQ(remembered.value("rating"), "-");
}

// The file has the collection extension but plain words inside. The run must stop after the source
// dialog with one error, so the mapping window never opens.
TEST_F(CollectionCommandTest, AFileOfAnotherKindIsRefusedBeforeTheMapping)
{
    const QString path = root + "/notes.gcs";
    ASSERT_TRUE(fixtures::Write(path, "just some words"));
    env.ChooseCollectionFile = [&]() -> std::optional<QString> { return path; };
    QStringList dialogs;
    env.RunDialog = [&](QDialog &dlg) {
        dialogs << dlg.windowTitle();
        if (auto *source = qobject_cast<exchange::TImportSourceDlg *>(&dlg))
            source->CollectionBtn->setChecked(true);
        return int(QDialog::Accepted);
    };
    exchange::RunImport(env);
    EXPECT_EQ(dialogs, QStringList({"Import Source"}));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].Kind, store::MessageKind::Error);
    EXPECT_TRUE(messages.shown[0].Text.contains("is not a collection that can be imported"));
}

} // namespace
