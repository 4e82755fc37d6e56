// Lookup fields: the list table learns new values once, auto-fill completes.
#include "lookup.h"
#include "scripted_messages.h"
#include "settings.h"
#include "table.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

class LookupTest : public ::testing::Test {
protected:
    // The global settings are rebuilt for each test. Templates come from the directory named by
    // QB_PROGRAM_DIR, and the list files go to the temporary directory.
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        auto &s = qb::store::Settings();
        s = qb::store::TSettings();
        s.ProgramDir = qEnvironmentVariable("QB_PROGRAM_DIR");
        s.DatabaseDir = tmp.path();
    }
    std::vector<std::string> Entries()
    {
        // Read-only and with no index tag, so entries come back in the order the records are
        // stored.
        auto c = qb::engine::Cursor::open((tmp.path() + "/list1.dbf").toStdString(), qb::engine::OpenMode::ReadOnly);
        std::vector<std::string> v;
        // The loop stops when next() fails or the cursor reaches the end.
        for (bool on = c->first(); on && !c->eof(); on = c->next() && !c->eof())
            v.push_back(c->getText(0));
        return v;
    }
    QTemporaryDir tmp;
    ScriptedMessages messages;
};

TEST_F(LookupTest, LeavingTheFieldAddsANewValueOnce)
{
    QWidget host;
    // Both widgets are owned by host. The line edit is there only to take focus away from the
    // lookup.
    auto *lookup = new qb::search::TLookup(&host);
    auto *other = new QLineEdit(&host);
    lookup->Messages = &messages;
    // Auto-fill is off so the typed text is stored exactly as typed.
    lookup->AutoFill = [] { return false; };
    lookup->SetSource("list1.dbf"); // created from the template
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    // "ACME" differs only in case and is not added again, and the empty entry is not added at all.
    // That leaves two entries, in the order they were typed.
    const char *typed[] = {"Acme", "ACME", "", "Beta"};
    for (const char *t : typed) {
        lookup->setFocus();
        lookup->setEditText(QString());
        QTest::keyClicks(lookup, t);
        // Moving focus away from the lookup is what stores the value.
        other->setFocus();
    }
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Acme", "Beta"}));
    EXPECT_EQ(lookup->count(), 2);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(LookupTest, AutoFillCompletesCaseSensitively)
{
    qb::search::TLookup lookup;
    lookup.Messages = &messages;
    lookup.SetSource("list1.dbf");
    // These entries go straight into the file, so LoadItems is needed to bring them into the
    // combo.
    qb::search::AddListEntry(tmp.path(), "list1.dbf", "Apricot");
    qb::search::AddListEntry(tmp.path(), "list1.dbf", "Apple");
    lookup.LoadItems();
    lookup.AutoFill = [] { return true; };
    lookup.show();
    lookup.setFocus();
    // "Apr" completes to the single entry it starts, with the rest selected. A lowercase "a"
    // completes nothing because completion keeps case.
    QTest::keyClicks(&lookup, "Apr");
    EXPECT_EQ(lookup.currentText(), "Apricot");
    EXPECT_EQ(lookup.lineEdit()->selectedText(), "icot");
    lookup.setEditText(QString());
    QTest::keyClicks(&lookup, "a");
    EXPECT_EQ(lookup.currentText(), "a");
}

TEST_F(LookupTest, AMissingTemplateNamesTheListFile)
{
    // With no template reachable, the list cannot be created, and the message names its full path.
    qb::store::Settings().ProgramDir = tmp.path() + "/nowhere";
    QStringList entries;
    EXPECT_FALSE(qb::search::LoadListEntries(tmp.path(), "list3.dbf", entries, messages));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].Text, "Error! Could not create a list file: \r" + tmp.path() + "/list3.dbf");
}

// A list whose index file was lost keeps its entries: the index is put back
// and rebuilt, nothing is replaced.
TEST_F(LookupTest, ListWithoutItsIndexKeepsItsEntries)
{
    QStringList entries;
    ASSERT_TRUE(qb::search::LoadListEntries(tmp.path(), "list1.dbf", entries, messages));
    ASSERT_TRUE(qb::search::AddListEntry(tmp.path(), "list1.dbf", "Acme"));
    ASSERT_TRUE(qb::search::AddListEntry(tmp.path(), "list1.dbf", "Beta"));
    // Only the index file is removed; the table with its two entries stays.
    ASSERT_TRUE(QFile::remove(tmp.path() + "/list1.mdx"));
    ASSERT_TRUE(qb::search::LoadListEntries(tmp.path(), "list1.dbf", entries, messages));
    EXPECT_EQ(entries, (QStringList{"Acme", "Beta"}));
    EXPECT_TRUE(QFile::exists(tmp.path() + "/list1.mdx"));
    EXPECT_TRUE(messages.shown.empty());
}
