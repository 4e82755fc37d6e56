// The record page over damaged records: a value that does not read is shown
// empty and its record read-only, nothing of it is written back, and a
// damaged or missing memo file is reported once per table in a run.
#include "record_page_fixture.h"

#include <QFileInfo>

using qb::app::TRecordPageLogic;

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Patch(const QString &path, qint64 at, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(at));
    f.write(bytes);
}

} // namespace

class RecordPageDamageTest : public RecordPageTest {
protected:
    // Three records with a producer and a short memo each (memo blocks 1, 2, 3).
    void AddThree()
    {
        auto &c = tables->RecordTable.Cursor();
        for (int i = 1; i <= 3; ++i) {
            c.append();
            c.setText("TITLE", "Title " + std::to_string(i));
            c.setText("PRODUCER", "Acme " + std::to_string(i));
            c.setText("NOTES", "note " + std::to_string(i));
            c.post();
        }
    }
    QString Db(const QString &name) const { return dbDir + "/" + name; }
    // Byte range of record `n` (1-based) of data.dbf.
    std::pair<int, int> RecordBytes(int n)
    {
        const QByteArray all = ReadAll(Db("data.dbf"));
        const int header = quint8(all[8]) | quint8(all[9]) << 8, length = quint8(all[10]) | quint8(all[11]) << 8;
        return {header + (n - 1) * length, length};
    }
    // Shows every record in turn and comes back to the first, leaving each
    // unedited.
    void Walk()
    {
        for (qint64 n : {0, 1, 2, 1, 0})
            page->ShowRecord(n);
        page->SettleRecord();
    }
};

// A dBase IV memo block without its mark is a damaged memo: one message
// (help topic 62), the memo shown empty, the record read-only with its
// other fields, and neither it nor the memo file written.
TEST_F(RecordPageDamageTest, MemoBlockWithoutItsMarkIsShownReadOnlyOnce)
{
    AddThree();
    ASSERT_EQ(ReadAll(Db("data.dbt")).mid(1024, 4), QByteArray("\xFF\xFF\x08\x00", 4));
    Patch(Db("data.dbt"), 1024, "    ");
    const QByteArray memos = ReadAll(Db("data.dbt"));
    const auto [at, length] = RecordBytes(2);
    const QByteArray record = ReadAll(Db("data.dbf")).mid(at, length);

    Walk();
    ASSERT_EQ(messages.shown.size(), 1u) << messages.Texts().join(" | ").toStdString();
    EXPECT_EQ(messages.Texts()[0], "Corrupt Memo Field!!! You should delete record: Acme 2\rYou may have to use "
                                   "Advanced/Maintenance/Repair Data File function.");
    EXPECT_EQ(messages.shown[0].HelpTopic, 62);

    page->ShowRecord(1);
    EXPECT_EQ(controls.Value(1).Text, "Title 2");
    EXPECT_EQ(controls.Value(23).Text, "");
    EXPECT_TRUE(page->IsRecordDamaged);
    EXPECT_EQ(page->StatusText(), qb::app::kStatusDamagedRecord);
    EXPECT_FALSE(page->Buttons().FieldsEnabled);
    EXPECT_TRUE(page->Buttons().Delete);
    controls.SetText(1, "typed over a damaged record");
    EXPECT_TRUE(page->SettleRecord());
    page->ShowRecord(2);
    EXPECT_FALSE(page->IsRecordDamaged);
    EXPECT_EQ(controls.Value(23).Text, "note 3");
    page->SettleRecord();
    page.reset();
    tables.reset();
    EXPECT_EQ(ReadAll(Db("data.dbt")), memos);
    EXPECT_EQ(ReadAll(Db("data.dbf")).mid(at, length), record);
    EXPECT_EQ(messages.shown.size(), 1u);
}

// A missing memo file is said once for the table, naming the file and
// pointing to Repair; records with a memo are read-only with their other
// fields, and no "Could not Update the record!" question follows.
TEST_F(RecordPageDamageTest, MissingMemoFileIsSaidOnce)
{
    AddThree();
    page.reset();
    tables.reset();
    ASSERT_TRUE(QFile::remove(Db("data.dbt")));
    tables = qb::store::CreateTableObjects(messages);
    ASSERT_TRUE(qb::store::OpenAllTables(*tables)) << messages.Texts().join(" | ").toStdString();
    page = std::make_unique<TRecordPageLogic>(*tables, messages, controls);
    ASSERT_TRUE(page->OpenTable());
    const std::size_t before = messages.shown.size();
    Walk();
    Walk();
    const QStringList said = messages.Texts().mid(int(before));
    ASSERT_EQ(said.size(), 1) << said.join(" | ").toStdString();
    EXPECT_TRUE(said[0].contains(Db("data.dbt"))) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains("Repair")) << said[0].toStdString();
    page->ShowRecord(2);
    EXPECT_EQ(controls.Value(1).Text, "Title 3");
    EXPECT_EQ(controls.Value(2).Text, "Acme 3");
    EXPECT_TRUE(page->IsRecordDamaged);
    for (const auto &shown : messages.shown)
        EXPECT_FALSE(shown.Question) << shown.Text.toStdString();
}

// An entry number holding letters does not end the program: the record is
// shown with its fields and read-only, and is not written.
TEST_F(RecordPageDamageTest, EntryNumberHoldingLettersIsShownReadOnly)
{
    AddThree();
    const auto [at, length] = RecordBytes(1);
    Patch(Db("data.dbf"), at + 1, "ABCDEFGHIJ");
    const QByteArray record = ReadAll(Db("data.dbf")).mid(at, length);
    page->ShowRecord(0);
    EXPECT_EQ(controls.Value(1).Text, "Title 1");
    EXPECT_TRUE(page->IsRecordDamaged);
    EXPECT_EQ(page->CurrentEntryNo, -1);
    page->ShowRecord(1);
    EXPECT_FALSE(page->IsRecordDamaged);
    page->ShowRecord(0);
    page->SettleRecord();
    page.reset();
    tables.reset();
    EXPECT_EQ(ReadAll(Db("data.dbf")).mid(at, length), record);
}
