// The maintenance reminder's dates (remind.dat in the settings directory):
// when the database was last backed up and last reindexed or packed, and
// when the user was last reminded of each. Date-times are days since
// 30 December 1899, the fraction being the time of day.
#pragma once

#include <QByteArray>
#include <QDateTime>

namespace qb::store {

struct TReminderDates {
    double LastBackup = 0;
    double LastBackupReminder = 0;
    double LastMaintenance = 0;
    double LastMaintenanceReminder = 0;

    bool operator==(const TReminderDates &) const = default;
};

// The process-wide dates, read at start and written at the end of the run.
TReminderDates &ReminderDates();

// Days since 30 December 1899 of a local date-time, and back (before that
// day: the days back, minus the time of day).
double DateTimeToDays(const QDateTime &when);
QDateTime DaysToDateTime(double days);
double NowAsDays();

// remind.dat: exactly 32 bytes, the four dates in the order above, each a
// little-endian 64-bit IEEE number.
QByteArray EncodeReminderDates(const TReminderDates &dates);
// False (and `dates` untouched) when fewer than 32 bytes are given. A value
// that is not a finite number reads as 0.
bool DecodeReminderDates(const QByteArray &bytes, TReminderDates &dates);

// ReminderDates() = all 0, then the file's dates when SettingsDir/remind.dat
// exists and holds 32 bytes. True when the file was read.
bool LoadReminderDates();
// LastBackup and LastMaintenance still 0 become `now`; then the file is
// written (replaced whole). False when it could not be written.
bool SaveReminderDates(double now = NowAsDays());

// A backup, or a reindex or pack, has just been done.
void NoteBackupDone(double now = NowAsDays());
void NoteMaintenanceDone(double now = NowAsDays());

// Which reminders are due when the program closes. Whole days count: a
// reminder is due when its action lies 14 days or more back and the user was
// last reminded 7 days or more ago; a due reminder's date becomes `now`.
// An action date still 0 (before the end of the first run) is never due.
struct TRemindersDue {
    bool Backup = false;
    bool Maintenance = false;
    bool Any() const { return Backup || Maintenance; }
};
TRemindersDue CheckReminder(double now = NowAsDays());

} // namespace qb::store
