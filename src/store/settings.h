// The global settings record: one instance for the process, read at start from
// the two options.dat files, changed by the options dialog and other commands,
// written back at the end of the run. It also holds the directories and the
// current table name that every part reads.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace qb::store {

// A font as stored in the per-database options.dat (264 bytes on disk).
struct TFontRecord {
    enum Style : quint8 { Bold = 0x01, Italic = 0x02, Underline = 0x04, StrikeOut = 0x08 };

    QString Name = QStringLiteral("Arial");
    quint8 Style = Bold;
    qint32 Size = 10;

    bool operator==(const TFontRecord &) const = default;
};

struct TSettings {
    // Directories, "/"-separated, without a trailing separator.
    QString ProgramDir;    // directory of the executable and the files shipped with it
    QString HomeDir;       // data root; stored in the program-level options.dat
    QString SharedDataDir; // HomeDir + "/DATA", fixed when the program options are read
    QString DatabaseDir;   // directory of the open database
    QString SettingsDir;   // directory of the per-database settings files
    QString CurrentTableName = QStringLiteral("data.dbf");

    // Program-level options.dat.
    qint16 PasswordMode = 1;     // 0 "Password Required", 1 "Password Not Required"
    qint16 PublicAccessMode = 0; // 0 as in accounts, 1 read and write, 2 read only, 3 none
    qint16 UserCountMode = 0;    // 0 "1-User System", 1 "Multi-User System"
    QString SupervisorPassword;

    // Per-database options.dat.
    qint16 MenusAndSpeedBars = 0; // 0 both, 1 only menus, 2 only speed bars
    qint16 ComPort = 1;           // 0..3 for COM 1..COM 4
    qint16 DialType = 0;          // 0 tone, 1 pulse
    qint16 HintMessages = 0;      // 0 show, 1 hide
    qint16 LetterTabs = 0;        // 0 use letter tabs, 1 don't
    qint16 InitialDataFile = 1;   // 0 load the default file, 1 load the last used file
    qint16 Reserved1 = 0;         // unused; written back as read
    qint16 FilterDateFormat = 0;  // 0 "mm/dd/yyyy", 1 "dd/mm/yyyy", 2 "yyyy/mm/dd"
    qint16 SpeedBarLocation = 1;  // 0 top, 1 bottom
    qint16 RecordDeleteMode = 0;  // 0 ask to confirm, 1 immediate
    qint16 Reserved2 = 0;         // unused; written back as read
    qint16 LetterTabsLocation = 0; // 0 centre, 1 right
    bool StayOnTop = false;
    bool TipsOnStartup = true;
    // Trailing section (absent from older files).
    QString ModemName = QStringLiteral("Custom Settings");
    QString ModemInit;
    QString ModemConfig;
    QString ModemHangup;
    TFontRecord RecordButtonsFont;
    TFontRecord OneLineFieldsFont;
    TFontRecord MultiLineFieldsFont;
    bool AutoFill = true;
    bool Reminders = true;

    // In memory only.
    qint16 PublicAccess = 1;  // access level to the public databases, set at login
    bool IsSupervisor = true; // the logged-in user may reach the supervisor pages
    QString CurrentUserId;    // user ID of the logged-in account; empty for the supervisor
    bool ReminderGoToMaintenance = false;
};

// The process-wide settings record.
TSettings &Settings();

// The process-wide field captions (line k of labels.dat: caption of field
// number k + 2) and date display-format codes (one per date field, as text).
QStringList &FieldLabels();
QStringList &DateFormats();

// True when `dir` is the shared data directory: compared upper-cased, or,
// when both exist, by their canonical paths (links and ".." resolved).
bool IsPublicDir(const QString &dir);

// True when the public databases are read-only for this user (PublicAccess 2)
// and the open database is the shared one.
bool IsPublicReadOnly();

} // namespace qb::store
