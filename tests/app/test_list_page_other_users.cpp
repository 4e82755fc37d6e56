// The list page and the record page following another user's process that
// changes the same record table: new, retitled and deleted records show up
// at the next check, the user's place is kept, and the record being edited
// here is never touched.
#include "test_list_page_fixture.h"

#include <QElapsedTimer>
#include <QProcess>

#ifdef QB_OTHER_USER

namespace {

using qb::app::TRecordPageLogic;

class OtherUserTest : public ListPageTest {
protected:
    std::string TablePath() const
    {
        return (qb::store::Settings().DatabaseDir + "/data.dbf").toStdString();
    }

    // Runs one command of the other user's process to its end; its output line.
    QString Other(const QStringList &args)
    {
        QProcess p;
        p.start(QB_OTHER_USER, args.mid(0, 1) + QStringList{QString::fromStdString(TablePath())} + args.mid(1));
        EXPECT_TRUE(p.waitForFinished(20000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        EXPECT_EQ(p.exitCode(), 0) << out.toStdString() << p.readAllStandardError().toStdString();
        return out;
    }

    // Starts a process that holds the record with that entry number.
    void Hold(QProcess &p, qint64 entryNo)
    {
        p.start(QB_OTHER_USER, {"hold", QString::fromStdString(TablePath()), QString::number(entryNo)});
        ASSERT_TRUE(p.waitForStarted(10000));
        ASSERT_TRUE(p.waitForReadyRead(10000));
        ASSERT_EQ(p.readLine().trimmed(), "locked");
    }

    void Release(QProcess &p, const QByteArray &line)
    {
        p.write(line + "\n");
        ASSERT_TRUE(p.waitForReadyRead(10000));
        ASSERT_EQ(p.readLine().trimmed(), "released");
        ASSERT_TRUE(p.waitForFinished(10000));
    }

    // The record page showing the record with that title, found in the view.
    void ShowTitle(const std::string &title)
    {
        for (qint64 n = 0; n < list->ViewCount(); ++n) {
            record->ShowRecord(n);
            if (Shown().toStdString() == title)
                return;
        }
        FAIL() << "no record " << title;
    }
};

} // namespace

TEST_F(OtherUserTest, AppendsRetitlesAndDeletesOfAnotherProcessAppearAtTheNextCheck)
{
    const qint64 apple = Add("Apple");
    Add("Basil");
    const qint64 cherry = Add("Cherry");
    SortBy("TITLE");
    list->SelectLetter('B');
    ShowTitle("Basil");
    controls.SetText(1, "Basil, being typed");
    EXPECT_FALSE(list->FollowOtherUsers()) << "nothing changed yet";

    // A new record: its letter is counted, the list shows it, and the
    // catalog handed it the next entry number.
    const QString appended = Other({"append", "Bramble"});
    ASSERT_TRUE(appended.startsWith("appended "));
    EXPECT_EQ(appended.section(' ', 1).toLongLong(), cherry + 1);
    EXPECT_TRUE(list->FollowOtherUsers());
    EXPECT_EQ(list->CurrentLetter, 'B');
    EXPECT_EQ(Count('B'), 2);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Basil", "Bramble"}));
    EXPECT_EQ(list->SelectedRow, 0);
    EXPECT_FALSE(list->FollowOtherUsers()) << "a change is followed once";

    // A title changed elsewhere moves its record to its new letter.
    Other({"retitle", QString::number(apple), "Blueberry"});
    EXPECT_TRUE(list->FollowOtherUsers());
    EXPECT_EQ(Count('A'), 0);
    EXPECT_EQ(Count('B'), 3);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Basil", "Blueberry", "Bramble"}));

    // A record deleted elsewhere leaves the list and its letter.
    Other({"delete", QString::number(cherry)});
    EXPECT_TRUE(list->FollowOtherUsers());
    EXPECT_EQ(Count('C'), 0);

    // All the while the record being edited here kept its lock and what was typed.
    EXPECT_EQ(Shown(), "Basil, being typed");
    EXPECT_EQ(record->Table1.Cursor().state(), qb::engine::Cursor::State::Edit);
    EXPECT_EQ(record->StatusText(), "Read/Write Access");
    EXPECT_EQ(record->RecordPosition, 1);
    ASSERT_TRUE(record->SettleRecord());
    list->RefreshList();
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Basil, being typed", "Blueberry", "Bramble"}));
    EXPECT_TRUE(messages.shown.empty()) << messages.Texts().join(" | ").toStdString();
}

TEST_F(OtherUserTest, APageBelowTheFirstKeepsItsTopRecordAndANewRecordItsTypedValues)
{
    for (const char *t : {"D1", "D2", "D3", "D4", "D5", "D6", "D7", "D8"})
        Add(t);
    SortBy("TITLE");
    list->SelectLetter('D');
    list->PageDown(); // rows 5..7: D6, D7, D8
    ASSERT_EQ(Titles(), (std::vector<std::string>{"D6", "D7", "D8"}));
    record->NewRecord();
    controls.SetText(1, "Draft");

    Other({"append", "D0"});   // sorts before the page
    EXPECT_TRUE(list->FollowOtherUsers());
    EXPECT_EQ(list->FirstRow, 6);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"D6", "D7", "D8"}));
    EXPECT_TRUE(record->IsNewRecord);
    EXPECT_EQ(Shown(), "Draft");
    EXPECT_EQ(record->RecordPosition, 10) << "a new record follows the count";

    // The first page stays the first: a record at the start shows up there.
    list->FirstPage();
    Other({"append", "D"});
    EXPECT_TRUE(list->FollowOtherUsers());
    EXPECT_EQ(list->FirstRow, 0);
    EXPECT_EQ(Titles().front(), "D");
    EXPECT_EQ(Shown(), "Draft");
}

TEST_F(OtherUserTest, ARecordHeldElsewhereBecomesEditableWhenLetGoAndShowsWhatWasStored)
{
    const qint64 fig = Add("Fig");
    const qint64 grape = Add("Grape");
    SortBy("TITLE");
    QProcess holder;
    Hold(holder, fig);
    list->SelectLetter('F');
    record->ShowRecord(0);
    ASSERT_TRUE(record->IsRecordInUse);
    EXPECT_EQ(record->StatusText(), "Read Only Access - Record In Use");
    EXPECT_FALSE(list->FollowOtherUsers());
    EXPECT_TRUE(record->IsRecordInUse) << "still held";

    Release(holder, "Fig Tree");
    list->FollowOtherUsers();
    EXPECT_FALSE(record->IsRecordInUse);
    EXPECT_EQ(record->StatusText(), "Read/Write Access");
    EXPECT_TRUE(record->Buttons().FieldsEnabled);
    EXPECT_EQ(Shown(), "Fig Tree");
    EXPECT_EQ(record->Table1.Cursor().state(), qb::engine::Cursor::State::Edit) << "locked here now";

    // Let go without a change: editable at the next check all the same.
    QProcess second;
    Hold(second, grape);
    list->SelectLetter('G');
    record->ShowRecord(0);
    ASSERT_EQ(Shown(), "Grape");
    ASSERT_TRUE(record->IsRecordInUse);
    Release(second, "");
    EXPECT_FALSE(list->FollowOtherUsers());
    EXPECT_FALSE(record->IsRecordInUse);
    EXPECT_EQ(Shown(), "Grape");
}

TEST_F(OtherUserTest, NothingWaitsWhileAnotherProgramHoldsTheTableForWriting)
{
    const qint64 pear = Add("Pear");
    SortBy("TITLE");
    list->SelectLetter('P');
    QProcess holder;
    Hold(holder, pear);
    record->ShowRecord(0);
    ASSERT_TRUE(record->IsRecordInUse);
    Release(holder, ""); // let go, and at once another program imports
    QProcess importer;
    importer.start(QB_OTHER_USER, {"import", QString::fromStdString(TablePath()), "Plum"});
    ASSERT_TRUE(importer.waitForReadyRead(10000));
    ASSERT_EQ(importer.readLine().trimmed(), "importing");

    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(list->FollowOtherUsers());
    EXPECT_LT(t.elapsed(), 500) << "the check waited for the import";
    EXPECT_TRUE(record->IsRecordInUse) << "looked at again once the table is free";

    importer.write("\n");
    ASSERT_TRUE(importer.waitForFinished(10000));
    EXPECT_TRUE(list->FollowOtherUsers());
    EXPECT_FALSE(record->IsRecordInUse);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Pear", "Plum"}));
}

TEST_F(OtherUserTest, InReadOnlyModeTheShownRecordFollowsWhatOthersStore)
{
    const qint64 quince = Add("Quince");
    Add("Quinoa");
    SortBy("TITLE");
    auto &s = qb::store::Settings();
    s.PublicAccess = 2;
    s.SharedDataDir = s.DatabaseDir;
    ASSERT_TRUE(TRecordPageLogic::ReadOnlyMode());
    list->SelectLetter('Q');
    record->ShowRecord(0);
    ASSERT_EQ(record->StatusText(), "Read Only Access");

    Other({"retitle", QString::number(quince), "Quincunx"});
    EXPECT_TRUE(list->FollowOtherUsers());
    EXPECT_EQ(Shown(), "Quincunx");
    EXPECT_EQ(record->RecordPosition, 1);
    EXPECT_EQ(record->StatusText(), "Read Only Access");

    Other({"delete", QString::number(quince)});
    EXPECT_TRUE(list->FollowOtherUsers());
    EXPECT_EQ(record->StatusText(), "Record Deleted by Another User");
    EXPECT_EQ(Titles(), std::vector<std::string>{"Quinoa"});
}

TEST_F(OtherUserTest, ARecordDeletedElsewhereWhileShownSaysSoAndGivesWayToItsNeighbour)
{
    Add("Kiwi");
    const qint64 lemon = Add("Lemon");
    Add("Lime");
    Add("Lychee");
    SortBy("TITLE");
    list->SelectLetter('L');
    QProcess holder;
    Hold(holder, lemon);
    record->ShowRecord(0);
    ASSERT_TRUE(record->IsRecordInUse);
    ASSERT_EQ(Shown(), "Lemon");

    Release(holder, "delete");
    EXPECT_TRUE(list->FollowOtherUsers());
    EXPECT_TRUE(record->IsRecordDeleted);
    EXPECT_EQ(record->StatusText(), "Record Deleted by Another User");
    EXPECT_FALSE(record->Buttons().FieldsEnabled);
    EXPECT_FALSE(record->Buttons().Delete);
    EXPECT_EQ(Shown(), "Lemon") << "its values stay in sight until the user leaves";
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Lime", "Lychee"}));
    EXPECT_EQ(list->SelectedRow, -1);
    EXPECT_TRUE(list->NextEnabled());

    // Synchronise goes to the record that took its place, and so does Next
    // (not past it).
    list->Synchronise();
    EXPECT_EQ(Shown(), "Lime");
    EXPECT_EQ(list->SelectedRow, 0);
    QProcess again;
    record->ShowRecord(1); // lets go of Lime
    Hold(again, lemon + 1);
    record->ShowRecord(0);
    ASSERT_TRUE(record->IsRecordInUse);
    Release(again, "delete");
    list->FollowOtherUsers();
    ASSERT_TRUE(record->IsRecordDeleted);
    list->NextRecord();
    EXPECT_FALSE(record->IsRecordDeleted);
    EXPECT_EQ(Shown(), "Lychee");
    EXPECT_EQ(record->RecordPosition, 1);
    EXPECT_EQ(record->StatusText(), "Read/Write Access");
}

TEST_F(OtherUserTest, ACommandOnARecordDeletedElsewhereMovesToTheNearestRecord)
{
    // No letter tabs: the whole view.
    qb::store::Settings().LetterTabs = 1;
    Add("Mango");
    const qint64 nectarine = Add("Nectarine");
    Add("Olive");
    SortBy("TITLE");
    QProcess holder;
    Hold(holder, nectarine);
    record->ShowRecord(1);
    ASSERT_EQ(Shown(), "Nectarine");
    Release(holder, "delete");
    EXPECT_TRUE(list->FollowOtherUsers());
    ASSERT_TRUE(record->IsRecordDeleted);
    EXPECT_TRUE(record->SettleRecord()) << "nothing of it is written";

    ASSERT_TRUE(record->PrepareForDialog());
    EXPECT_FALSE(record->IsRecordDeleted);
    EXPECT_EQ(Shown(), "Olive");
    EXPECT_EQ(record->RecordPosition, 2);
    EXPECT_EQ(list->ViewCount(), 2);

    // Previous from a deleted record goes to the one before it.
    record->ShowRecord(0); // lets go of Olive
    QProcess second;
    Hold(second, nectarine + 1);
    record->ShowRecord(1);
    ASSERT_EQ(Shown(), "Olive");
    Release(second, "delete");
    list->FollowOtherUsers();
    ASSERT_TRUE(record->IsRecordDeleted);
    EXPECT_FALSE(list->NextEnabled()) << "it was the last";
    list->PreviousRecord();
    EXPECT_EQ(Shown(), "Mango");
}

#endif
