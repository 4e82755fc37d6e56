// A backup killed half-way (SIGKILL, in a process of its own) leaves the
// previous backup whole and restorable, and the next backup succeeds.
#include "maintenance.h"
#include "test_tables_fixture.h"

#include <QDir>

using namespace qb::store;

TEST_F(TablesTest, KilledBackupKeepsThePreviousOne)
{
    const QString backupDir = MakeDir("db/BACKUP");
    auto tables = OpenDatabase();
    TTable &records = tables->RecordTable;
    // Appends count records in one bulk run, numbered from 0, so add("old ", 300) ends with title
    // "old 299" and notes "notes of old 299".
    auto add = [&](const std::string &prefix, int count) {
        auto &c = records.Cursor();
        c.beginBulk();
        for (int i = 0; i < count; ++i) {
            c.append();
            c.setText("TITLE", prefix + std::to_string(i));
            c.setText("NOTES", "notes of " + prefix + std::to_string(i));
            c.post();
        }
        c.endBulk();
    };
    add("old ", 300);
    int failures = 0;
    ASSERT_TRUE(BackupTable(records, failures));
    // Byte copies of the first backup, compared after the kill to show the killed run left it
    // unchanged.
    const QByteArray previous = ReadBytes(backupDir + "/data.dbf");
    const QByteArray previousMemo = ReadBytes(backupDir + "/data.dbt");
    // After this the table holds 3300 records, so a backup made from it can be told apart from the
    // 300-record one.
    add("new ", 3000);
    records.Close();

    {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The child process runs a backup of dbDir and prints "half" part-way through.
        child.start(QStringLiteral(QB_MAINTENANCE_CHILD), {"backup", templatesDir, dbDir});
        ASSERT_TRUE(child.waitForReadyRead(60000));
        ASSERT_EQ(QString::fromUtf8(child.readLine()).trimmed(), "half");
        // Killing only after "half" is read stops the child inside its backup.
        child.kill();   // SIGKILL
        ASSERT_TRUE(child.waitForFinished(10000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    }
    EXPECT_EQ(ReadBytes(backupDir + "/data.dbf"), previous);
    EXPECT_EQ(ReadBytes(backupDir + "/data.dbt"), previousMemo);

    // The previous backup restores whole.
    ASSERT_TRUE(EnsureOpen(records));
    ASSERT_TRUE(RestoreTable(records, failures, false, &tables->Catalog));
    EXPECT_EQ(failures, 0);
    const auto titles = Column(DbFile("data.dbf"), "TITLE");
    // 300 titles, not 3300, show the restore used the previous backup.
    ASSERT_EQ(titles.size(), 300u);
    EXPECT_EQ(titles.back(), "old 299");
    EXPECT_EQ(Column(DbFile("data.dbf"), "NOTES").back(), "notes of old 299");

    // The next backup replaces the half-built one and the previous backup.
    ASSERT_TRUE(BackupTable(records, failures));
    EXPECT_EQ(Column((backupDir + "/data.dbf").toStdString(), "TITLE").size(), 300u);
    // No TEMP file left by the killed run stays in BACKUP.
    EXPECT_EQ(QDir(backupDir).entryList({"TEMP*"}), QStringList());
}
