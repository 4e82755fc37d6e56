// The record page against another program: a record locked by a second
// process is shown read-only and the page writes nothing to it.
#include "record_page_fixture.h"

#include <QProcess>

#ifdef QB_ENGINE_CHILD

TEST_F(RecordPageTest, ARecordHeldByAnotherProcessIsShownReadOnlyAndNotWritten)
{
    AddRecord("Locked");
    QProcess child;
    // "lock TABLE RECNO" edits the record and holds its lock until its input ends.
    child.start(QB_ENGINE_CHILD, {"lock", QString::fromStdString(Path("data.dbf")), "1"});
    ASSERT_TRUE(child.waitForStarted(10000));
    ASSERT_TRUE(child.waitForReadyRead(10000));
    ASSERT_EQ(child.readLine().trimmed(), "locked");

    page->ShowRecord(0);
    EXPECT_TRUE(page->IsRecordInUse);
    EXPECT_EQ(page->StatusText(), "Read Only Access - Record In Use");
    EXPECT_FALSE(page->Buttons().FieldsEnabled);
    EXPECT_FALSE(page->Buttons().Delete);
    controls.SetText(1, "Changed");
    EXPECT_TRUE(page->SettleRecord());

    child.closeWriteChannel(); // the other program ends without posting
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(Column("TITLE"), std::vector<std::string>{"Locked"});

    // Once the other program has let go, the record is editable again.
    page->ShowRecord(0);
    EXPECT_FALSE(page->IsRecordInUse);
    EXPECT_EQ(page->StatusText(), "Read/Write Access");
}

#endif
