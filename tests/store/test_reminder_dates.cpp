// remind.dat bytes, its damaged forms, and the reminder rule.
#include "reminder_dates.h"
#include "store_fixture.h"

using namespace qb::store;

namespace {

class ReminderTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        Settings().SettingsDir = MakeDir("settings");
        ReminderDates() = TReminderDates();
    }
    QString File() const { return Settings().SettingsDir + "/remind.dat"; }
};

// 45000.5, 45001.25, 0, 46000.75 and 46368 as little-endian IEEE doubles.
const char *const k45000_5 = "0000000010f9e540";
const char *const k45001_25 = "0000000028f9e540";
const char *const kZero = "0000000000000000";
const char *const k46000_75 = "000000001876e640";
const char *const k46368 = "0000000000a4e640";

QByteArray Bytes(std::initializer_list<const char *> parts)
{
    QByteArray hex;
    for (const char *p : parts)
        hex += p;
    return QByteArray::fromHex(hex);
}

} // namespace

// Saving writes exactly the 32 bytes, filling the two action dates still 0
// with the time of saving (so a first run starts the two-week count); loading
// reads them back.
TEST_F(ReminderTest, SaveAndLoadAreByteExact)
{
    ReminderDates() = {45000.5, 45001.25, 0, 46000.75};
    ASSERT_TRUE(SaveReminderDates(46368.0));
    EXPECT_EQ(ReadBytes(File()), Bytes({k45000_5, k45001_25, k46368, k46000_75}));

    ReminderDates() = TReminderDates();
    EXPECT_TRUE(LoadReminderDates());
    EXPECT_EQ(ReminderDates(), (TReminderDates{45000.5, 45001.25, 46368.0, 46000.75}));

    // A first run: both action dates become the day of the run, the reminder
    // dates stay 0.
    ReminderDates() = TReminderDates();
    ASSERT_TRUE(SaveReminderDates(46368.0));
    EXPECT_EQ(ReadBytes(File()), Bytes({k46368, kZero, k46368, kZero}));
}

// A missing, short or damaged file leaves zeros where it cannot be read.
TEST_F(ReminderTest, DamagedFiles)
{
    struct Case {
        const char *name;
        QByteArray bytes;   // empty: no file
        bool read;
        TReminderDates dates;
    };
    const Case cases[] = {
        {"missing", {}, false, {}},
        {"short", Bytes({k45000_5, k45001_25, k46368, k46000_75}).left(31), false, {}},
        {"longer", Bytes({k45000_5, k45001_25, k46368, k46000_75, k45000_5}), true, {45000.5, 45001.25, 46368, 46000.75}},
        {"not a number", Bytes({"000000000000f87f", k45001_25, "000000000000f07f", k46000_75}), true, {0, 45001.25, 0, 46000.75}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        QFile::remove(File());
        if (!k.bytes.isEmpty())
            WriteBytes(File(), k.bytes);
        ReminderDates() = {1, 2, 3, 4};
        EXPECT_EQ(LoadReminderDates(), k.read);
        EXPECT_EQ(ReminderDates(), k.dates);
    }

    // A settings directory that cannot be written is skipped.
    Settings().SettingsDir = root + "/no/such/dir";
    EXPECT_FALSE(SaveReminderDates(46368.0));
}

// Whole days count: 14 days since the action and 7 since the last reminder.
TEST_F(ReminderTest, ReminderRule)
{
    struct Case {
        double action, reminder, now;
        bool due;
    };
    const Case cases[] = {
        {46354.99, 46361.5, 46368.1, true},    // 14 and 7 whole days
        {46355.0, 46300.0, 46368.9, false},    // 13 days since the action
        {46300.0, 46362.0, 46368.9, false},    // reminded 6 days ago
        {0, 0, 46368.5, false},                // first run: the two weeks have not begun
        {46360.5, 0, 46374.5, true},           // two weeks after the first run, never reminded
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.now - k.action);
        // The backup and the maintenance dates follow the same rule, apart.
        ReminderDates() = {k.action, k.reminder, 46368.0, 46368.0};
        TRemindersDue due = CheckReminder(k.now);
        EXPECT_EQ(due.Backup, k.due);
        EXPECT_FALSE(due.Maintenance);
        EXPECT_EQ(ReminderDates().LastBackupReminder, k.due ? k.now : k.reminder);

        ReminderDates() = {46368.0, 46368.0, k.action, k.reminder};
        due = CheckReminder(k.now);
        EXPECT_FALSE(due.Backup);
        EXPECT_EQ(due.Maintenance, k.due);
        EXPECT_EQ(due.Any(), k.due);
    }

    ReminderDates() = TReminderDates();
    NoteBackupDone(46368.25);
    NoteMaintenanceDone(46369.5);
    EXPECT_EQ(ReminderDates(), (TReminderDates{46368.25, 46368.25, 46369.5, 46369.5}));
    EXPECT_FALSE(CheckReminder(46381.9).Any());
    const TRemindersDue due = CheckReminder(46382.0);
    EXPECT_TRUE(due.Backup);
    EXPECT_FALSE(due.Maintenance);
}

TEST_F(ReminderTest, DaysSince1899)
{
    EXPECT_EQ(DateTimeToDays(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    EXPECT_EQ(DateTimeToDays(QDateTime(QDate(2026, 12, 12), QTime(18, 0))), 46368.75);
    EXPECT_EQ(DateTimeToDays(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
    EXPECT_EQ(DaysToDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    EXPECT_EQ(DaysToDateTime(46368.75), QDateTime(QDate(2026, 12, 12), QTime(18, 0)));
    const double now = NowAsDays();
    EXPECT_NEAR(DateTimeToDays(DaysToDateTime(now)), now, 1e-7);
}
