/*
 * Keeps the reminder dates in one process-wide record, converts date-times to and from day
 * numbers, and stores the dates as four raw doubles. LoadReminderDates resets the record and fills
 * it from the file. The Note functions stamp finished actions, and CheckReminder decides what is
 * due and stamps the reminders it reports. SaveReminderDates fills unset action dates before
 * writing, so the two-week count starts at the end of the first run.
 */
#include "reminder_dates.h"

#include "paths.h"
#include "settings.h"
#include "text_file.h"

#include <cmath>
#include <cstring>

namespace qb::store {

namespace {

const QString kRemindFile = QStringLiteral("remind.dat");
constexpr qsizetype kFileSize = 32;
const QDate kEpoch(1899, 12, 30);

void AppendDouble(QByteArray &out, double value)
{
    quint64 bits = 0;
    // The bits are copied, not converted, then emitted low byte first, so the output is
    // little-endian on any host.
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i)
        out.append(char((bits >> (8 * i)) & 0xFF));
}

double ReadDouble(const QByteArray &bytes, qsizetype at)
{
    quint64 bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | quint8(bytes[at + i]);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    // A NaN or infinity becomes 0: as an action date that means not yet recorded; as a reminder
    // date it lies far enough back to allow a reminder.
    return std::isfinite(value) ? value : 0.0;
}

double WholeDays(double days) { return std::trunc(days); }

// An action date of 0 has not been recorded yet (the first run writes the
// day of that run at its end): the two weeks have not begun, so nothing is due.
bool Due(double today, double lastAction, double lastReminder)
{
    if (lastAction == 0)
        return false;
    // Both dates are cut to whole days: with an action at day 100.9 and today 114 the gap is 14,
    // so the reminder is due if the last one was on day 107 or earlier.
    return today - WholeDays(lastAction) >= 14 && today - WholeDays(lastReminder) >= 7;
}

} // namespace

TReminderDates &ReminderDates()
{
    static TReminderDates dates;
    return dates;
}

// Before the epoch the whole part counts the days back and the fraction is
// still the time of day: 29 December 1899, 06:00 is -1.25.
double DateTimeToDays(const QDateTime &when)
{
    const double day = double(kEpoch.daysTo(when.date()));
    const double time = double(when.time().msecsSinceStartOfDay()) / 86400000.0;
    return day >= 0 ? day + time : day - time;
}

QDateTime DaysToDateTime(double days)
{
    const double whole = std::trunc(days);
    // fabs undoes the subtraction made for dates before the epoch: -1.25 becomes one day back plus
    // 6 hours.
    const int msecs = int(std::lround(std::fabs(days - whole) * 86400000.0));
    return QDateTime(kEpoch.addDays(qint64(whole)), QTime(0, 0)).addMSecs(msecs);
}

double NowAsDays() { return DateTimeToDays(QDateTime::currentDateTime()); }

QByteArray EncodeReminderDates(const TReminderDates &dates)
{
    QByteArray out;
    for (double d : {dates.LastBackup, dates.LastBackupReminder, dates.LastMaintenance, dates.LastMaintenanceReminder})
        AppendDouble(out, d);
    return out;
}

bool DecodeReminderDates(const QByteArray &bytes, TReminderDates &dates)
{
    if (bytes.size() < kFileSize)
        return false;
    dates.LastBackup = ReadDouble(bytes, 0);
    dates.LastBackupReminder = ReadDouble(bytes, 8);
    dates.LastMaintenance = ReadDouble(bytes, 16);
    dates.LastMaintenanceReminder = ReadDouble(bytes, 24);
    return true;
}

bool LoadReminderDates()
{
    TReminderDates &dates = ReminderDates();
    // Reset before reading, so a missing or short file leaves every date at 0 rather than the
    // values held before.
    dates = TReminderDates();
    const QString dir = Settings().SettingsDir;
    QByteArray bytes;
    if (dir.isEmpty() || !ReadFileBytes(FindFileNoCase(dir, kRemindFile), bytes))
        return false;
    return DecodeReminderDates(bytes, dates);
}

bool SaveReminderDates(double now)
{
    TReminderDates &dates = ReminderDates();
    if (dates.LastBackup == 0)
        dates.LastBackup = now;
    if (dates.LastMaintenance == 0)
        dates.LastMaintenance = now;
    const QString dir = Settings().SettingsDir;
    return !dir.isEmpty() && WriteFileBytes(FindFileNoCase(dir, kRemindFile), EncodeReminderDates(dates));
}

void NoteBackupDone(double now)
{
    ReminderDates().LastBackup = now;
    ReminderDates().LastBackupReminder = now;
}

void NoteMaintenanceDone(double now)
{
    ReminderDates().LastMaintenance = now;
    ReminderDates().LastMaintenanceReminder = now;
}

TRemindersDue CheckReminder(double now)
{
    TReminderDates &dates = ReminderDates();
    const double today = WholeDays(now);
    TRemindersDue due;
    if (Due(today, dates.LastBackup, dates.LastBackupReminder)) {
        due.Backup = true;
        // The reminder keeps the full time while checks use whole days: a reminder at 23:00 on day
        // 100 allows another on day 107.
        dates.LastBackupReminder = now;
    }
    if (Due(today, dates.LastMaintenance, dates.LastMaintenanceReminder)) {
        due.Maintenance = true;
        dates.LastMaintenanceReminder = now;
    }
    return due;
}

} // namespace qb::store
