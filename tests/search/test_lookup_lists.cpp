// The list tables: made from the template, a damaged one kept aside, one held
// by another user left alone; Update Lists; the list editor with its pack.
#include "list_dlg.h"
#include "lookup.h"
#include "lookup_lists.h"
#include "program_state.h"
#include "scripted_messages.h"
#include "settings.h"
#include "table.h"
#include "tables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using qb::engine::Cursor;
using qb::search::TListSource;

class LookupListsTest : public ::testing::Test {
protected:
    // Each test starts from a reset program state, with every directory in the temporary one and
    // data.dbf as the current table.
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        ResetProgramState();
        auto &s = qb::store::Settings();
        s.ProgramDir = qEnvironmentVariable("QB_PROGRAM_DIR");
        s.DatabaseDir = tmp.path();
        s.SettingsDir = tmp.path();
        s.CurrentTableName = "data.dbf";
    }
    QString PathOf(const QString &name) const { return tmp.path() + "/" + name; }
    // Reading through the IDX tag gives the entries sorted. LoadListEntries, as the lost-index
    // test shows, gives them in stored order.
    std::vector<std::string> Entries(const QString &name)
    {
        auto c = Cursor::open(PathOf(name).toStdString(), qb::engine::OpenMode::ReadOnly);
        c->selectTag("IDX");
        std::vector<std::string> v;
        for (bool on = c->first(); on && !c->eof(); on = c->next() && !c->eof())
            v.push_back(c->getText(0));
        return v;
    }
    // The first load creates the list from its template, and the entries are then added in the
    // order given.
    void MakeList(const QString &name, const QStringList &items)
    {
        QStringList dummy;
        ASSERT_TRUE(qb::search::LoadListEntries(tmp.path(), name, dummy, messages));
        for (const QString &i : items)
            ASSERT_TRUE(qb::search::AddListEntry(tmp.path(), name, i));
    }
    // A record table whose PRODUCER (field 3) and CATEGORY (field 4) hold the values given.
    void MakeRecords(const std::vector<std::pair<std::string, std::string>> &rows)
    {
        // The record table comes from its template, and each row sets only fields 3 and 4.
        qb::store::CreateFromTemplate("data.dbf", true, tmp.path());
        auto c = Cursor::open(PathOf("data.dbf").toStdString());
        for (const auto &[producer, category] : rows) {
            c->append();
            c->setText(3, producer);
            c->setText(4, category);
            c->post();
        }
    }
    // Each source pairs a caption and a list file with the record field that feeds it.
    std::vector<TListSource> Sources() const
    {
        return {{"Producer:", "list1.dbf", 3}, {"Category:", "list2.dbf", 4}};
    }

    QTemporaryDir tmp;
    ScriptedMessages messages;
};

TEST_F(LookupListsTest, AMissingListIsMadeFromTheTemplateOnFirstUse)
{
    // The stale entry shows that the list is replaced by the file's contents, which are empty for
    // a newly made list.
    QStringList entries{"stale"};
    EXPECT_TRUE(qb::search::LoadListEntries(tmp.path(), "list5.dbf", entries, messages));
    EXPECT_TRUE(entries.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(PathOf("list5.dbf")));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(LookupListsTest, ADamagedListIsKeptAsideOnceAndANewOneMade)
{
    MakeList("list1.dbf", {"Acme"});
    QFile f(PathOf("list1.dbf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // These bytes overwrite the table with content the engine cannot read as a list.
    const QByteArray garbage(40, '\x7f');
    f.write(garbage);
    f.close();

    QStringList entries;
    EXPECT_TRUE(qb::search::LoadListEntries(tmp.path(), "list1.dbf", entries, messages));
    EXPECT_TRUE(entries.isEmpty());
    ASSERT_EQ(messages.shown.size(), 1u);
    // One message names both the damaged file and the .bad copy it was moved to.
    EXPECT_TRUE(messages.shown[0].Text.startsWith("The list file " + PathOf("list1.dbf") + " could not be read"))
        << messages.shown[0].Text.toStdString();
    EXPECT_TRUE(messages.shown[0].Text.contains(PathOf("list1.dbf.bad")));
    // The damaged bytes are kept whole; the new list works and says nothing more.
    QFile bad(PathOf("list1.dbf.bad"));
    ASSERT_TRUE(bad.open(QIODevice::ReadOnly));
    EXPECT_EQ(bad.readAll(), garbage);
    // The new list takes an entry, and loading it adds no message: the count stays at 1.
    EXPECT_TRUE(qb::search::AddListEntry(tmp.path(), "list1.dbf", "Beta"));
    EXPECT_TRUE(qb::search::LoadListEntries(tmp.path(), "list1.dbf", entries, messages));
    EXPECT_EQ(entries, QStringList{"Beta"});
    EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(LookupListsTest, AListHeldByAnotherUserIsNeitherReadNorReplaced)
{
    MakeList("list1.dbf", {"Acme", "Beta"});
    // Holding the file exclusively makes the open fail. The scripted answer declines the retry, so
    // the load returns false and the file is left unchanged.
    auto held = Cursor::open(PathOf("list1.dbf").toStdString(), qb::engine::OpenMode::Exclusive);
    messages.answers = {false};
    QStringList entries;
    EXPECT_FALSE(qb::search::LoadListEntries(tmp.path(), "list1.dbf", entries, messages));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].Text, "Cannot open the file: list1.dbf\rRetry?");
    held.reset();
    EXPECT_EQ(Entries("list1.dbf"), (std::vector<std::string>{"Acme", "Beta"}));
}

TEST_F(LookupListsTest, ALostIndexIsRebuiltWithTheEntries)
{
    // Stored order is Zeta then Acme. After the index is removed, the load still returns stored
    // order, while the sorted read through IDX shows the index was rebuilt.
    MakeList("list1.dbf", {"Zeta", "Acme"});
    ASSERT_TRUE(QFile::remove(PathOf("list1.mdx")));
    QStringList entries;
    EXPECT_TRUE(qb::search::LoadListEntries(tmp.path(), "list1.dbf", entries, messages));
    EXPECT_EQ(entries, (QStringList{"Zeta", "Acme"}));
    EXPECT_EQ(Entries("list1.dbf"), (std::vector<std::string>{"Acme", "Zeta"}));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(LookupListsTest, UpdateListsAddsEachValueOnce)
{
    MakeList("list1.dbf", {"Acme"});
    // list1 gains "Beta" and "beta" (2), since the comparison keeps case, "Acme" is already there
    // and empty values are skipped. list2 gains "Games" and "Tools" (2).
    MakeRecords({{"Beta", "Games"}, {"Acme", ""}, {"Beta", "Games"}, {"", "Tools"}, {"beta", "Games"}});
    const std::vector<int> added = qb::search::UpdateLists(PathOf("data.dbf"), tmp.path(), Sources(), messages);
    EXPECT_EQ(added, (std::vector<int>{2, 2}));
    EXPECT_EQ(Entries("list1.dbf"), (std::vector<std::string>{"Acme", "Beta", "beta"}));
    EXPECT_EQ(Entries("list2.dbf"), (std::vector<std::string>{"Games", "Tools"}));
    // A second run finds everything present.
    EXPECT_EQ(qb::search::UpdateLists(PathOf("data.dbf"), tmp.path(), Sources(), messages),
              (std::vector<int>{0, 0}));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(LookupListsTest, UpdateListsGoesOnPastAListThatWillNotOpen)
{
    MakeRecords({{"Beta", "Games"}});
    MakeList("list2.dbf", {});
    // list1 cannot be made, so its count is -1 with two messages. list2 still gains "Games",
    // giving 1.
    qb::store::Settings().ProgramDir = tmp.path() + "/nowhere"; // no template: list1 cannot be made
    const std::vector<int> added = qb::search::UpdateLists(PathOf("data.dbf"), tmp.path(), Sources(), messages);
    EXPECT_EQ(added, (std::vector<int>{-1, 1}));
    EXPECT_EQ(messages.Texts(), (QStringList{"Error! Could not create a list file: \r" + PathOf("list1.dbf"),
                                             "Could not open file: list1.dbf"}));
    EXPECT_EQ(Entries("list2.dbf"), std::vector<std::string>{"Games"});
}

TEST_F(LookupListsTest, TheEditorChangesEntriesAndPacksOnClose)
{
    MakeList("list1.dbf", {"Acme", "Beta", "Gamma"});
    MakeList("list2.dbf", {"Tools"});
    // The size is taken with three entries, to compare after the edits and the pack.
    const qint64 before = QFileInfo(PathOf("list1.dbf")).size();
    {
        // The last argument opens the editor on the second list.
        qb::search::TListDlg dlg(Sources(), tmp.path(), PathOf("data.dbf"), messages, 1);
        EXPECT_EQ(dlg.windowTitle(), "Edit Lists");
        EXPECT_EQ(dlg.CurrentList(), 1);
        EXPECT_EQ(dlg.Shown(), QStringList{"Tools"});
        dlg.SelectList(0);
        EXPECT_EQ(dlg.Shown(), (QStringList{"Acme", "Beta", "Gamma"}));

        QStringList asked;
        QString answer;
        // The input box is replaced so each prompt is recorded as title|prompt|text and answered
        // without a dialog.
        dlg.InputBox = [&](const QString &title, const QString &prompt, const QString &text, bool *ok) {
            asked << title + "|" + prompt + "|" + text;
            *ok = true;
            return answer;
        };
        // Row 1 is "Beta", which is edited to "Bravo". The list is then shown sorted, with the new
        // "Alpha" in row 1.
        dlg.SelectRow(1);
        answer = "Bravo";
        dlg.Edit_BtnClick();
        answer = "Alpha";
        dlg.New_BtnClick();
        EXPECT_EQ(asked, (QStringList{"Edit Item|Modify List Item:|Beta", "Add New Item|New List Item:|"}));
        EXPECT_EQ(dlg.Shown(), (QStringList{"Acme", "Alpha", "Bravo", "Gamma"}));
        EXPECT_EQ(dlg.DBGrid1->currentRow(), 1); // the new entry is selected

        dlg.SelectRow(3);
        // The answers are used in order: No for the first delete, Yes for the second.
        messages.answers = {false, true};
        dlg.Delete_BtnClick(); // No: nothing happens
        EXPECT_EQ(dlg.Shown().size(), 4);
        dlg.Delete_BtnClick();
        EXPECT_EQ(dlg.Shown(), (QStringList{"Acme", "Alpha", "Bravo"}));
        EXPECT_EQ(messages.Texts(), (QStringList{"Are you sure you want to Delete this Item?",
                                                 "Are you sure you want to Delete this Item?"}));
    }
    // Closed: the deleted entry is gone for good and the file is smaller.
    EXPECT_EQ(Entries("list1.dbf"), (std::vector<std::string>{"Acme", "Alpha", "Bravo"}));
    auto c = Cursor::open(PathOf("list1.dbf").toStdString(), qb::engine::OpenMode::ReadOnly);
    // After the dialog's destructor the pack leaves exactly three physical records, as many as at
    // the start, so the file is back to its earlier size.
    EXPECT_EQ(c->info().physicalRecords, 3u);
    EXPECT_EQ(QFileInfo(PathOf("list1.dbf")).size(), before);
    // Only the two delete confirmations were shown.
    EXPECT_EQ(messages.shown.size(), 2u);
}

TEST_F(LookupListsTest, APackRefusedByAnotherUserSaysSoAndKeepsTheList)
{
    MakeList("list1.dbf", {"Acme"});
    MakeList("list2.dbf", {"Tools"});
    // A second, shared open of list2 is enough to make the pack fail with the exclusive-use
    // message, and list2 keeps its entry.
    auto other = Cursor::open(PathOf("list2.dbf").toStdString());
    EXPECT_FALSE(qb::search::PackLists(tmp.path(), Sources(), messages));
    EXPECT_EQ(messages.Texts(), QStringList{QString::fromLatin1(qb::store::ExclusiveUseMessage)});
    other.reset();
    EXPECT_EQ(Entries("list2.dbf"), std::vector<std::string>{"Tools"});
}

TEST_F(LookupListsTest, TheEditorsUpdateListsShowsTheFirstListAgain)
{
    MakeRecords({{"Beta", "Games"}, {"Acme", "Games"}});
    qb::search::TListDlg dlg(Sources(), tmp.path(), PathOf("data.dbf"), messages, 1);
    // Update Lists fills both lists from the records and switches the editor back to the first
    // list.
    dlg.UpdateBtnClick();
    EXPECT_EQ(dlg.CurrentList(), 0);
    EXPECT_EQ(dlg.Shown(), (QStringList{"Acme", "Beta"}));
    dlg.SelectList(1);
    EXPECT_EQ(dlg.Shown(), QStringList{"Games"});
}

TEST_F(LookupListsTest, DamageIsSaidAtMostOnceAndNothingStoredIsLost)
{
    struct Damage {
        const char *what;
        std::function<void(const QString &path)> make;
    };
    const std::vector<Damage> damages = {
        {"cut short", [](const QString &p) { QFile::resize(p, 20); }},
        {"header counts more records than there are",
         [](const QString &p) {
             // The four bytes at offset 4 hold the dBase header's record count, set here far above
             // the real count.
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.seek(4);
             f.write("\xff\xff\xff\x7f", 4);
         }},
        {"a directory in its place",
         [](const QString &p) {
             // The file is replaced by a directory of the same name.
             QFile::remove(p);
             QDir().mkpath(p);
         }},
    };
    int n = 0;
    for (const Damage &d : damages) {
        // Each kind of damage gets its own list file, list1 to list3, so the cases do not affect
        // each other.
        const QString name = QString("list%1.dbf").arg(++n);
        MakeList(name, {"Acme", "Beta"});
        QFile original(PathOf(name));
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        const QByteArray before = original.readAll();
        original.close();
        d.make(PathOf(name));
        QByteArray damaged;
        // The damaged bytes are read only if a file is still there. For the directory case they
        // stay empty, and the else branch below checks for the directory.
        if (QFileInfo(PathOf(name)).isFile()) {
            QFile f(PathOf(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            damaged = f.readAll();
        }
        messages.shown.clear();
        QStringList entries;
        // Loading twice checks that a second load adds no further message.
        qb::search::LoadListEntries(tmp.path(), name, entries, messages);
        qb::search::LoadListEntries(tmp.path(), name, entries, messages);
        // Said at most once; a list the engine still reads keeps its entries.
        EXPECT_LE(messages.shown.size(), 1u) << d.what << ": " << messages.Texts().join("|").toStdString();
        if (messages.shown.empty()) {
            EXPECT_EQ(entries, (QStringList{"Acme", "Beta"})) << d.what;
        }
        // The damaged file is kept, in its place or beside it as .bad.
        const QString kept = QFileInfo::exists(PathOf(name + ".bad")) ? PathOf(name + ".bad") : PathOf(name);
        if (!damaged.isEmpty()) {
            QFile f(kept);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << d.what;
            EXPECT_EQ(f.readAll(), damaged) << d.what;
        } else {
            EXPECT_TRUE(QFileInfo(kept).isDir()) << d.what;
        }
    }
}
