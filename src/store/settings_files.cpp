/*
 * Reads and writes the settings files: the program-level and per-database options.dat in a fixed
 * binary layout whose strings are XOR-scrambled with OptionsKey, labels.dat and date.dat as text
 * lines, and the shut.dat session marker. LocateProgramDir must run first, since
 * LoadProgramOptions starts from ProgramDir. LoadProgramOptions then fixes HomeDir and
 * SharedDataDir, and LoadDatabaseOptions sets SettingsDir, which the label, date-format and marker
 * functions read. The options readers parse into a copy of the record and commit it only when
 * their fields were read.
 */
#include "settings_files.h"

#include "byte_io.h"
#include "paths.h"
#include "template_list.h"
#include "text_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

namespace qb::store {

const quint8 OptionsKey[10] = {0x03, 0x0B, 0x02, 0x11, 0x07, 0x04, 0x09, 0x01, 0x0C, 0x05};

namespace {

const QString kOptionsFile = QStringLiteral("options.dat");
const QString kLabelsFile = QStringLiteral("labels.dat");
const QString kDateFile = QStringLiteral("date.dat");
const QString kShutFile = QStringLiteral("shut.dat");
const QString kSaveFailed = QStringLiteral("Could not Save Options to a File!");
const QByteArray kRunningMarker = "#10*";
const QByteArray kClosedMarker = "@a$)";

constexpr qsizetype kFontNameBytes = 255;
constexpr qsizetype kFontRecordSize = 264;

bool ReadScrambled(ByteReader &in, QString &text) { return store::ReadScrambled(in, text, OptionsKey); }

bool ReadFontRecord(ByteReader &in, TFontRecord &font)
{
    QByteArray record;
    if (!in.Bytes(kFontRecordSize, record))
        return false;
    // Record layout: the name length at byte 0, the name from byte 1 in a 255-byte field, the
    // style at 256 and the 32-bit size at 260. Bytes 257..259 are skipped.
    const int length = static_cast<quint8>(record[0]);
    font.Name = DecodeText(record.mid(1, length));
    font.Style = static_cast<quint8>(record[256]);
    ByteReader size(record);
    // A second reader over the record takes the size; the record already holds all 264 bytes.
    size.Skip(260);
    size.I32(font.Size);
    return true;
}

bool ReadBool(ByteReader &in, bool &value)
{
    quint8 byte = 0;
    if (!in.U8(byte))
        return false;
    value = byte != 0;
    return true;
}

QString OptionsPath(const QString &dir) { return FindFileNoCase(dir, kOptionsFile); }

// The five fields of dir/options.dat into `s`; `s` is untouched when the file
// is missing or shorter than its fields.
bool ReadProgramFile(const QString &dir, TSettings &s)
{
    QByteArray bytes;
    if (dir.isEmpty() || !ReadFileBytes(OptionsPath(dir), bytes))
        return false;
    ByteReader in(bytes);
    // Ok() is checked once, after all five reads, so a short file leaves s as it was.
    TSettings t = s;
    QString home;
    in.I16(t.PasswordMode);
    in.I16(t.PublicAccessMode);
    ReadScrambled(in, home);
    in.I16(t.UserCountMode);
    ReadScrambled(in, t.SupervisorPassword);
    if (!in.Ok())
        return false;
    // A relative home directory is taken from the directory of the file.
    if (!home.isEmpty() && QDir::isRelativePath(home))
        home = JoinPath(dir, home);
    // An empty home stays empty here; LoadProgramOptions later replaces a home it cannot enter
    // with ProgramDir.
    t.HomeDir = NormalizeDir(home);
    s = t;
    return true;
}

// Follows home directories that hold an options.dat of their own, starting
// from the file just read in `from`. Each directory is read at most once, so a
// pair of files naming each other cannot loop. True when a file was read.
bool FollowHome(TSettings &s, QString from, QSet<QString> &visited)
{
    bool read = false;
    for (;;) {
        const QString home = s.HomeDir;
        // Stops at an empty home, a home equal to the directory just read (a file naming itself),
        // or one already visited.
        if (home.isEmpty() || home == from || visited.contains(home))
            break;
        if (!QFileInfo::exists(OptionsPath(home)))
            break;
        visited.insert(home);
        // A file that cannot be parsed ends the chain; s keeps the fields read up to then.
        if (!ReadProgramFile(home, s))
            break;
        read = true;
        from = home;
    }
    return read;
}

bool WriteLines(const QString &fileName, const QStringList &lines, TMessages &messages)
{
    const QString dir = Settings().SettingsDir;
    // An empty SettingsDir counts as a failed write, so the user sees the same error.
    if (dir.isEmpty() || !WriteTextLines(FindFileNoCase(dir, fileName), lines)) {
        messages.Error(kSaveFailed);
        return false;
    }
    return true;
}

bool WriteShutMarker(const QByteArray &marker)
{
    const QString dir = Settings().SettingsDir;
    if (dir.isEmpty())
        return false;
    // The marker gets CRLF; PreviousSessionClosed compares only the first line, without its CR.
    return WriteFileBytes(FindFileNoCase(dir, kShutFile), marker + "\r\n");
}

} // namespace

void AppendScrambled(QByteArray &out, const QString &text, const quint8 (&key)[10])
{
    // Text is cut to at most 255 UTF-8 bytes, so its length fits the single length byte.
    const QByteArray bytes = Utf8Prefix(text, 255);
    AppendU8(out, static_cast<quint8>(bytes.size()));
    // Each byte is XORed with the key byte at its position modulo 10, and the length byte stays
    // plain. ReadScrambled applies the same XOR, which undoes it.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        AppendU8(out, static_cast<quint8>(bytes[i]) ^ key[i % 10]);
}

void AppendScrambled(QByteArray &out, const QString &text) { AppendScrambled(out, text, OptionsKey); }

bool ReadScrambled(ByteReader &in, QString &text, const quint8 (&key)[10])
{
    quint8 length = 0;
    QByteArray bytes;
    // When either read fails, text is left unchanged.
    if (!in.U8(length) || !in.Bytes(length, bytes))
        return false;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(static_cast<quint8>(bytes[i]) ^ key[i % 10]);
    text = DecodeText(bytes);
    return true;
}

void AppendFontRecord(QByteArray &out, const TFontRecord &font)
{
    QByteArray record(kFontRecordSize, '\0');
    const QByteArray name = Utf8Prefix(font.Name, kFontNameBytes);
    record[0] = static_cast<char>(name.size());
    record.replace(1, name.size(), name);
    record[256] = static_cast<char>(font.Style);
    QByteArray size;
    AppendI32(size, font.Size);
    record.replace(260, 4, size);
    out += record;
}

// The order must match ReadProgramFile exactly; the layout carries no tags.
QByteArray EncodeProgramOptions(const TSettings &s)
{
    QByteArray out;
    AppendI16(out, s.PasswordMode);
    AppendI16(out, s.PublicAccessMode);
    AppendScrambled(out, s.HomeDir);
    AppendI16(out, s.UserCountMode);
    AppendScrambled(out, s.SupervisorPassword);
    return out;
}

QByteArray EncodeDatabaseOptions(const TSettings &s)
{
    QByteArray out;
    // The order must match LoadDatabaseOptions. Everything from ModemName on is the trailing
    // section, which loading takes only when it is whole.
    for (qint16 value : {s.MenusAndSpeedBars, s.ComPort, s.DialType, s.HintMessages, s.LetterTabs,
                         s.InitialDataFile, s.Reserved1, s.FilterDateFormat, s.SpeedBarLocation,
                         s.RecordDeleteMode})
        AppendI16(out, value);
    AppendScrambled(out, s.CurrentTableName);
    AppendScrambled(out, s.DatabaseDir);
    AppendI16(out, s.Reserved2);
    AppendI16(out, s.LetterTabsLocation);
    AppendU8(out, s.StayOnTop ? 1 : 0);
    AppendU8(out, s.TipsOnStartup ? 1 : 0);
    AppendScrambled(out, s.ModemName);
    AppendScrambled(out, s.ModemInit);
    AppendScrambled(out, s.ModemConfig);
    AppendScrambled(out, s.ModemHangup);
    AppendFontRecord(out, s.RecordButtonsFont);
    AppendFontRecord(out, s.OneLineFieldsFont);
    AppendFontRecord(out, s.MultiLineFieldsFont);
    AppendU8(out, s.AutoFill ? 1 : 0);
    AppendU8(out, s.Reminders ? 1 : 0);
    return out;
}

void LocateProgramDir() { LocateProgramDir(QCoreApplication::applicationDirPath()); }

void LocateProgramDir(const QString &executableDir)
{
    TSettings &s = Settings();
    s.ProgramDir = NormalizeDir(executableDir);
    s.HomeDir = s.ProgramDir;
    s.SharedDataDir = JoinPath(s.HomeDir, QStringLiteral("DATA"));
    // The working directory becomes ProgramDir, so relative paths resolve against it.
    QDir::setCurrent(s.ProgramDir);
}

QString UserDataHome()
{
    return NormalizeDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                        QStringLiteral("/quillbook"));
}

bool LoadProgramOptions()
{
    const QString programDir = Settings().ProgramDir;
    const bool writable = QFileInfo(programDir).isWritable();
    // With an empty fallback, ProgramDir stays the home when no usable home is named.
    return LoadProgramOptions(writable ? QString() : UserDataHome());
}

bool LoadProgramOptions(const QString &fallbackHome)
{
    TSettings &s = Settings();
    // With no program file read, ProgramDir is the home. visited starts with ProgramDir, so a
    // chain leading back to it stops.
    s.HomeDir = s.ProgramDir;
    QSet<QString> visited{s.ProgramDir};
    bool read = ReadProgramFile(s.ProgramDir, s);
    const QString namedHome = s.HomeDir;
    read = FollowHome(s, s.ProgramDir, visited) || read;
    // Following the chain loads options from the further files, but HomeDir goes back to the home
    // named in the program directory's file.
    s.HomeDir = namedHome;
    if (!CanEnterDir(s.HomeDir))
        s.HomeDir = s.ProgramDir;

    const QString fallback = NormalizeDir(fallbackHome);
    // The fallback is tried only while the home is still ProgramDir. It is created when missing
    // and its own options.dat chain is followed, and HomeDir is then pinned to it.
    if (s.HomeDir == s.ProgramDir && !fallback.isEmpty() && fallback != s.ProgramDir &&
        QDir().mkpath(fallback) && CanEnterDir(fallback)) {
        s.HomeDir = fallback;
        read = FollowHome(s, s.ProgramDir, visited) || read;
        s.HomeDir = fallback;
    }
    // Home /srv/qb gives /srv/qb/DATA.
    s.SharedDataDir = JoinPath(s.HomeDir, QStringLiteral("DATA"));
    return read;
}

bool SaveProgramOptions()
{
    const TSettings &s = Settings();
    const QByteArray bytes = EncodeProgramOptions(s);
    // Written to ProgramDir and, when different, to HomeDir too. The second write runs before the
    // ||, so it happens even when the first succeeded. True when either write succeeded.
    bool written = !s.ProgramDir.isEmpty() && WriteFileBytes(OptionsPath(s.ProgramDir), bytes);
    if (!s.HomeDir.isEmpty() && s.HomeDir != s.ProgramDir)
        written = WriteFileBytes(OptionsPath(s.HomeDir), bytes) || written;
    return written;
}

bool CheckDataDirectories(TMessages &messages)
{
    const TSettings &s = Settings();
    const QString shared = s.SharedDataDir;
    const QString backup = JoinPath(shared, QStringLiteral("BACKUP"));
    if (CanEnterDir(shared) && CanEnterDir(backup))
        return true;
    // HomeDir must be enterable. mkdir, not mkpath, creates only the last level of each directory.
    bool ok = CanEnterDir(s.HomeDir) && !shared.isEmpty();
    if (ok && !CanEnterDir(shared))
        ok = QDir().mkdir(shared) && CanEnterDir(shared);
    if (ok && !CanEnterDir(backup))
        ok = QDir().mkdir(backup) && CanEnterDir(backup);
    if (!ok)
        messages.Warning(QStringLiteral("Could not Create Data Directory!"));
    return ok;
}

bool LoadDatabaseOptions()
{
    TSettings &s = Settings();
    // SettingsDir keeps the directory read here, even when the file names a different database
    // directory below.
    s.SettingsDir = s.DatabaseDir;

    bool read = false;
    QByteArray bytes;
    if (!s.SettingsDir.isEmpty() && ReadFileBytes(OptionsPath(s.SettingsDir), bytes)) {
        ByteReader in(bytes);
        TSettings t = s;
        for (qint16 *field : {&t.MenusAndSpeedBars, &t.ComPort, &t.DialType, &t.HintMessages,
                              &t.LetterTabs, &t.InitialDataFile, &t.Reserved1, &t.FilterDateFormat,
                              &t.SpeedBarLocation, &t.RecordDeleteMode})
            in.I16(*field);
        QString storedTable;
        QString storedDir;
        ReadScrambled(in, storedTable);
        ReadScrambled(in, storedDir);
        in.I16(t.Reserved2);
        in.I16(t.LetterTabsLocation);
        ReadBool(in, t.StayOnTop);
        ReadBool(in, t.TipsOnStartup);
        // Ok() covers every read since the copy was taken, so any short field discards the whole
        // file.
        if (in.Ok()) {
            read = true;
            // The trailing section is taken only when it is whole.
            if (!in.AtEnd()) {
                // The trailing fields go into a further copy u, so a partial tail leaves t as it
                // was.
                TSettings u = t;
                ReadScrambled(in, u.ModemName);
                ReadScrambled(in, u.ModemInit);
                ReadScrambled(in, u.ModemConfig);
                ReadScrambled(in, u.ModemHangup);
                ReadFontRecord(in, u.RecordButtonsFont);
                ReadFontRecord(in, u.OneLineFieldsFont);
                ReadFontRecord(in, u.MultiLineFieldsFont);
                ReadBool(in, u.AutoFill);
                ReadBool(in, u.Reminders);
                if (in.Ok())
                    t = u;
            }
            // Reopen the last used database, unless it is the public one and
            // this user has no access to the public databases. Only a plain
            // table name and an existing directory under the home directory
            // are taken from the file.
            if (t.InitialDataFile == 1 && !storedTable.isEmpty() && !storedDir.isEmpty()) {
                const QString dir = NormalizeDir(storedDir);
                // Barred only for a non-supervisor at public access level 3 when the stored
                // directory is the shared one.
                const bool barred = !t.IsSupervisor && t.PublicAccess == 3 && IsPublicDir(dir);
                // A linked directory is not reopened: it could lead anywhere.
                if (!barred && !QFileInfo(dir).isSymLink()) {
                    // An unusable table name is dropped alone; the directory is still judged on
                    // its own.
                    if (IsPlainFileName(storedTable))
                        t.CurrentTableName = storedTable;
                    // /home/u/qb/sales is accepted under the home /home/u/qb, but /home/u/qbx is
                    // not, and the directory must also be enterable.
                    if (IsUnderDir(dir, t.HomeDir) && CanEnterDir(dir))
                        t.DatabaseDir = dir;
                }
            }
            // The record is committed whenever the fixed part was read, whether or not the stored
            // database was taken.
            s = t;
        }
    }
    // Template lists load whether or not options.dat was read.
    LoadTemplateLists();
    return read;
}

bool SaveDatabaseOptions()
{
    const TSettings &s = Settings();
    if (s.SettingsDir.isEmpty())
        return false;
    return WriteFileBytes(OptionsPath(s.SettingsDir), EncodeDatabaseOptions(s));
}

bool LoadFieldLabels()
{
    const TSettings &s = Settings();
    QStringList lines;
    // A per-database labels.dat wins, and only it gives true.
    if (!s.SettingsDir.isEmpty() && ReadTextLines(FindFileNoCase(s.SettingsDir, kLabelsFile), lines)) {
        FieldLabels() = lines;
        return true;
    }
    // Otherwise the labels.dat in ProgramDir, or an empty list, is used, and the result is false
    // either way.
    if (s.ProgramDir.isEmpty() || !ReadTextLines(FindFileNoCase(s.ProgramDir, kLabelsFile), lines))
        lines.clear();
    FieldLabels() = lines;
    return false;
}

bool SaveFieldLabels(TMessages &messages) { return WriteLines(kLabelsFile, FieldLabels(), messages); }

bool LoadDateFormats()
{
    const TSettings &s = Settings();
    QStringList lines;
    const bool read =
        !s.SettingsDir.isEmpty() && ReadTextLines(FindFileNoCase(s.SettingsDir, kDateFile), lines);
    // A missing date.dat clears the list rather than keeping the formats held before.
    DateFormats() = read ? lines : QStringList();
    return read;
}

bool SaveDateFormats(TMessages &messages) { return WriteLines(kDateFile, DateFormats(), messages); }

bool MarkSessionRunning() { return WriteShutMarker(kRunningMarker); }

bool MarkSessionClosed() { return WriteShutMarker(kClosedMarker); }

bool PreviousSessionClosed()
{
    const QString dir = Settings().SettingsDir;
    // With no settings directory or no shut.dat, the previous run counts as closed.
    if (dir.isEmpty())
        return true;
    QByteArray bytes;
    if (!ReadFileBytes(FindFileNoCase(dir, kShutFile), bytes))
        return true;
    qsizetype end = bytes.indexOf('\n');
    QByteArray first = end < 0 ? bytes : bytes.left(end);
    if (first.endsWith('\r'))
        first.chop(1);
    // Any first line other than the closed marker, the running marker included, counts as not
    // closed.
    return first == kClosedMarker;
}

} // namespace qb::store
