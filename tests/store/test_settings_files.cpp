/*
 * Checks how program and per-database settings, caption and date-format text files, and the
 * shutdown marker are turned into bytes and read back. The program and database options files use
 * fixed binary layouts, so the first tests compare exact bytes and the later ones load, damage and
 * save real files. Loading copies values into the shared `Settings()` object. The database loader
 * reads `DatabaseDir` and sets `SettingsDir`, so the tests set the directory first. Several tests
 * then check how `HomeDir`, `SharedDataDir` and the last-used database are derived from the files
 * and the directories that exist.
 */
#include "settings_files.h"

#include "scripted_messages.h"
#include "store_fixture.h"
#include "text_file.h"

#include <QFileInfo>

using namespace qb::store;

namespace {

// Per-database options.dat as an older version wrote it (ends after
// TipsOnStartup), with the default values, table "data.dbf" and directory "/d".
const char *kOldDatabaseOptions =
    "0000010000000000000001000000000001000000" // ten i16 values
    "08676a767029606b67"                       // "data.dbf", scrambled
    "022c6f"                                   // "/d", scrambled
    "00000000"                                 // Reserved2, LetterTabsLocation
    "0001";                                    // StayOnTop, TipsOnStartup

// "Custom Settings" and three empty strings, scrambled.
const char *kDefaultModemStrings = "0f407e716568692952697177626c7674000000";

QByteArray DefaultFontRecord()
{
    // Unused bytes stay zero, so the comparison also pins down the padding between the name and
    // the trailing fields.
    QByteArray record(264, '\0');
    // The name is stored length-first: one count byte (5), then the bytes of "Arial".
    record.replace(0, 6, QByteArray("\x05" "Arial"));
    record[256] = 0x01;                        // bold
    // A 32-bit little-endian 10, the third value of the record, which `TFontRecord{name, style,
    // 12}` style initialisers set elsewhere in this file.
    record.replace(260, 4, QByteArray("\x0a\x00\x00\x00", 4));
    return record;
}

} // namespace

TEST_F(StoreTest, ProgramOptionsAreWrittenByteForByte)
{
    TSettings s;
    s.PasswordMode = 0;
    s.PublicAccessMode = 2;
    s.HomeDir = "/h";
    s.UserCountMode = 1;
    s.SupervisorPassword = "pw";
    // Comparing hex text rather than raw bytes makes a failure print the differing positions
    // readably; the expected value is 12 bytes long.
    EXPECT_EQ(EncodeProgramOptions(s).toHex(), QByteArray("00000200022c63010002737c"));
}

TEST_F(StoreTest, DatabaseOptionsWithDefaultsAreWrittenByteForByte)
{
    TSettings s;
    s.DatabaseDir = "/d";
    // The full layout is the old layout, then the four modem strings, then three font records,
    // then two trailing bytes, which are "0101" with the defaults.
    const QByteArray expected = Hex(kOldDatabaseOptions) + Hex(kDefaultModemStrings) + DefaultFontRecord() +
                                DefaultFontRecord() + DefaultFontRecord() + Hex("0101");
    EXPECT_EQ(EncodeDatabaseOptions(s), expected);
}

TEST_F(StoreTest, OldDatabaseOptionsLoadAndTheNextSaveWritesTheFullLayout)
{
    const QString data = MakeDir("prog/DATA");
    QByteArray old = Hex(kOldDatabaseOptions);
    // Only the first byte of the first 16-bit value is changed, so the value reads as 2 only if
    // the loader takes the low byte first.
    old[0] = 2;                 // MenusAndSpeedBars = 2
    // The second-to-last byte of the old layout is StayOnTop, per the layout comment on
    // `kOldDatabaseOptions`.
    old[old.size() - 2] = 1;    // StayOnTop
    WriteBytes(data + "/options.dat", old);
    Settings().DatabaseDir = data;
    // These fields come after TipsOnStartup, where the old file ends, so loading must leave them
    // untouched rather than reset them.
    Settings().ModemInit = "ATZ"; // values the old file lacks stay as they are
    Settings().AutoFill = false;

    EXPECT_TRUE(LoadDatabaseOptions());
    const TSettings &s = Settings();
    EXPECT_EQ(s.SettingsDir, data);
    EXPECT_EQ(s.MenusAndSpeedBars, 2);
    EXPECT_TRUE(s.StayOnTop);
    EXPECT_TRUE(s.TipsOnStartup);
    EXPECT_EQ(s.ModemInit, "ATZ");
    EXPECT_FALSE(s.AutoFill);
    EXPECT_EQ(s.RecordButtonsFont, TFontRecord());
    // The stored "/d" is rejected because it is not under the home directory, so `DatabaseDir`
    // keeps the directory the file was read from.
    EXPECT_EQ(s.DatabaseDir, data); // "/d" lies outside the home directory

    ASSERT_TRUE(SaveDatabaseOptions());
    const QByteArray saved = ReadBytes(data + "/options.dat");
    const int dirLength = data.toUtf8().size();
    // Worked size: 20 (ten i16) + 9 ("data.dbf" with its count byte) + 1 + dirLength (the
    // directory) + 6 (Reserved2, LetterTabsLocation, two flag bytes) + 16 ("Custom Settings" with
    // its count byte) + 3 count bytes + 3 for "ATZ" + three 264-byte fonts + 2 trailing bytes.
    EXPECT_EQ(saved.size(), 20 + 9 + 1 + dirLength + 6 + 16 + 3 + 3 /* ATZ */ + 3 * 264 + 2);
    // The last font record sits just before the two trailing bytes; it must be the default,
    // because the old file had no fonts to load.
    EXPECT_EQ(saved.mid(saved.size() - 2 - 264, 264), DefaultFontRecord());
}

TEST_F(StoreTest, DatabaseOptionsRoundTripEveryField)
{
    const QString data = MakeDir("prog/DATA");
    TSettings &s = Settings();
    s.DatabaseDir = s.SettingsDir = data;
    s.MenusAndSpeedBars = 1;
    s.ComPort = 3;
    s.DialType = 1;
    s.HintMessages = 1;
    s.LetterTabs = 1;
    s.InitialDataFile = 0;
    // A negative value checks that the 16-bit fields keep their sign through save and load.
    s.Reserved1 = -7;
    s.FilterDateFormat = 2;
    s.SpeedBarLocation = 0;
    s.RecordDeleteMode = 1;
    s.Reserved2 = 1234;
    s.LetterTabsLocation = 1;
    s.StayOnTop = true;
    s.TipsOnStartup = false;
    s.ModemName = "Hayes";
    s.ModemInit = "AT&F";
    s.ModemConfig = "ATX3";
    s.ModemHangup = "ATH0";
    // The name includes a two-byte UTF-8 character, so the round trip also covers non-ASCII font
    // names.
    s.RecordButtonsFont = {QString::fromUtf8("Liberation \xc3\x9c"), TFontRecord::Italic | TFontRecord::Underline, 12};
    s.OneLineFieldsFont = {"Mono", TFontRecord::StrikeOut, -9};
    // An empty name with zero style and size checks that a record of all zeros after the count
    // byte loads back as it was written.
    s.MultiLineFieldsFont = {QString(), 0, 0};
    s.AutoFill = false;
    s.Reminders = false;
    // A copy of the settings is kept before saving, because the following reset and load overwrite
    // `s` in place.
    const TSettings saved = s;
    ASSERT_TRUE(SaveDatabaseOptions());

    // Resetting clears every field, so values read afterwards can only come from the file;
    // `DatabaseDir` is set again because the loader reads from it.
    s = TSettings();
    s.DatabaseDir = data;
    EXPECT_TRUE(LoadDatabaseOptions());
    // Comparing the two encodings checks every field at once, including fields with no dedicated
    // check below.
    EXPECT_EQ(EncodeDatabaseOptions(s), EncodeDatabaseOptions(saved));
    EXPECT_EQ(s.RecordButtonsFont, saved.RecordButtonsFont);
    EXPECT_EQ(s.Reserved1, -7);
}

TEST_F(StoreTest, MissingOrDamagedDatabaseOptionsKeepDefaults)
{
    const QString data = MakeDir("prog/DATA");
    Settings().DatabaseDir = data;
    // With no options.dat in the directory, the load returns false and no defaults are altered.
    EXPECT_FALSE(LoadDatabaseOptions()); // missing

    // Cut inside the leading part: nothing is taken.
    QByteArray damaged = Hex(kOldDatabaseOptions);
    // ComPort is changed in the damaged copy, so a later value of 3 proves that the leading part
    // was taken and a value of 1 proves that it was not.
    damaged[2] = 3;                        // ComPort 3
    // 25 bytes are the 20 bytes of i16 values plus 5 bytes of the 9-byte table name, so the cut
    // falls inside a string.
    WriteBytes(data + "/options.dat", damaged.left(25));
    EXPECT_FALSE(LoadDatabaseOptions());
    EXPECT_EQ(Settings().ComPort, 1);

    // A length byte running past the end.
    WriteBytes(data + "/options.dat", damaged.left(20) + Hex("ff0102"));
    // After the 20 bytes of i16 values, a count byte of 255 is followed by only two bytes, so the
    // string cannot be read and the whole load is rejected.
    EXPECT_FALSE(LoadDatabaseOptions());
    EXPECT_EQ(Settings().ComPort, 1);

    // Leading part whole, trailing section cut inside a font record: the
    // leading part is taken, the trailing section keeps its values.
    WriteBytes(data + "/options.dat", damaged + Hex("0341424300000000") + QByteArray(100, 'x'));
    // The leading part is complete, so the load succeeds. Only 100 bytes follow the modem strings,
    // fewer than one 264-byte font record, so the whole trailing section is dropped, modem name
    // included.
    EXPECT_TRUE(LoadDatabaseOptions());
    EXPECT_EQ(Settings().ComPort, 3);
    EXPECT_EQ(Settings().ModemName, "Custom Settings");
    EXPECT_EQ(Settings().RecordButtonsFont, TFontRecord());
}

// Worked limits: a 2-byte character (U+00E9) fits 127 times in 254 bytes, and a 128th would need
// 256. "a" plus 3-byte characters (U+20AC) fits 1 + 84*3 = 253 bytes, and an 85th would need 256.
// Cutting at 255 would split a character, so the cut moves back to the last complete one.
TEST_F(StoreTest, LongScrambledStringsKeepTheirFirst255BytesAtACharacterBoundary)
{
    const struct {
        QString text;
        int storedBytes;
        QString stored;
    } cases[] = {
        {QString(300, 'a'), 255, QString(255, 'a')},
        {QString(255, 'b'), 255, QString(255, 'b')},
        // 2-byte characters: 127 of them fill 254 bytes; half of the 128th is not kept.
        {QString(200, QChar(0xE9)), 254, QString(127, QChar(0xE9))},
        {"a" + QString(200, QChar(0x20AC)), 253, "a" + QString(84, QChar(0x20AC))},
    };
    // Each case is checked three ways: the raw scrambled string, a program-options round trip
    // through the password field, and the count byte of a font name.
    for (const auto &c : cases) {
        QByteArray out;
        AppendScrambled(out, c.text);
        EXPECT_EQ(static_cast<quint8>(out[0]), c.storedBytes);
        EXPECT_EQ(out.size(), 1 + c.storedBytes);

        // `HomeDir` is set to the program directory so that saving writes the file the following
        // load reads.
        Settings().SupervisorPassword = c.text;
        Settings().HomeDir = programDir;
        ASSERT_TRUE(SaveProgramOptions());
        Settings().SupervisorPassword.clear();
        // Clearing the password first makes sure the expected value can only come from the file.
        EXPECT_TRUE(LoadProgramOptions(QString()));
        EXPECT_EQ(Settings().SupervisorPassword, c.stored);

        QByteArray font;
        // The font record keeps its fixed 264-byte size whatever the name's length, and its name
        // count byte obeys the same 255-byte limit.
        AppendFontRecord(font, {c.text, 0, 8});
        EXPECT_EQ(font.size(), 264);
        EXPECT_EQ(static_cast<quint8>(font[0]), c.storedBytes);
    }
}

// Each case writes an options.dat in the program directory naming some home directory. It may also
// write one in the home directory, and in a second directory, then checks which file's values are
// used and what `HomeDir` becomes.
TEST_F(StoreTest, ProgramOptionsFollowTheHomeDirectory)
{
    const QString home = MakeDir("home");
    const QString second = MakeDir("second");
    auto write = [&](const QString &dir, qint16 passwordMode, const QString &homeDir) {
        TSettings s;
        s.PasswordMode = passwordMode;
        s.HomeDir = homeDir;
        s.SupervisorPassword = "pw" + QString::number(passwordMode);
        WriteBytes(dir + "/options.dat", EncodeProgramOptions(s));
    };
    // This directory is never created, for the case where the named home does not exist.
    const QString missing = root + "/missing";

    // `programHome` and `homeHome` are the `HomeDir` values stored in the program directory's file
    // and in the home directory's file.
    struct Case {
        const char *name;
        QString programHome; // HomeDir in the program directory's file
        bool homeFile;       // the home directory holds its own file
        QString homeHome;    // HomeDir in that file
        bool secondFile;
        qint16 passwordMode;
        QString homeDir;
    };
    // Per the expectations: one redirection is followed; in the "second redirection" case the
    // second file's values are used but `HomeDir` stays the first home; a home naming the program
    // directory back does not loop; a missing home falls back to the program directory; and
    // "../home" is resolved against the program directory.
    const Case cases[] = {
        {"no redirection", programDir, false, {}, false, 0, programDir},
        {"home without file", home, false, {}, false, 0, home},
        {"home file wins", home, true, home, false, 1, home},
        {"second redirection", home, true, second, true, 2, home},
        {"files naming each other", home, true, programDir, false, 1, home},
        {"home missing", missing, false, {}, false, 0, programDir},
        {"relative home", "../home", false, {}, false, 0, home},
    };
    // Files left by the previous case are removed first, so that only the files this case asks for
    // exist.
    for (const Case &c : cases) {
        QFile::remove(home + "/options.dat");
        QFile::remove(second + "/options.dat");
        write(programDir, 0, c.programHome);
        if (c.homeFile)
            write(home, 1, c.homeHome);
        if (c.secondFile)
            write(second, 2, second);
        // The settings are reset each time because the loader writes into the shared object.
        Settings() = TSettings();
        Settings().ProgramDir = programDir;

        EXPECT_TRUE(LoadProgramOptions(QString())) << c.name;
        EXPECT_EQ(Settings().PasswordMode, c.passwordMode) << c.name;
        EXPECT_EQ(Settings().SupervisorPassword, "pw" + QString::number(c.passwordMode)) << c.name;
        EXPECT_EQ(Settings().HomeDir, c.homeDir) << c.name;
        EXPECT_EQ(Settings().ProgramDir, programDir) << c.name;
        // In every case the shared data directory is the resolved home plus "/DATA".
        EXPECT_EQ(Settings().SharedDataDir, c.homeDir + "/DATA") << c.name;
    }
}

TEST_F(StoreTest, ProgramOptionsMissingDamagedOrRedirectedToTheUserDirectory)
{
    const QString fallback = root + "/user/quillbook";

    // No file: defaults, HomeDir = ProgramDir.
    EXPECT_FALSE(LoadProgramOptions(QString()));
    // With no file, `HomeDir` falls back to `ProgramDir` and `PasswordMode` defaults to 1.
    EXPECT_EQ(Settings().HomeDir, programDir);
    EXPECT_EQ(Settings().PasswordMode, 1);

    // A file cut inside the password: defaults.
    WriteBytes(programDir + "/options.dat", Hex("00000200022c630100057370"));
    // `PublicAccessMode` is still 0, so no field of the damaged file is taken, including those
    // before the cut.
    EXPECT_FALSE(LoadProgramOptions(QString()));
    EXPECT_EQ(Settings().PublicAccessMode, 0);

    // Program directory not writable: the user's directory becomes the home,
    // created when missing, and its options.dat is read.
    QFile::remove(programDir + "/options.dat");
    // A non-empty argument makes the user directory the home. The load still returns false because
    // that directory has no options.dat yet.
    EXPECT_FALSE(LoadProgramOptions(fallback));
    EXPECT_EQ(Settings().HomeDir, fallback);
    EXPECT_TRUE(QFileInfo(fallback).isDir());
    Settings().UserCountMode = 1;
    // Saving writes to both the program directory and the home directory; the second file is what
    // the next load relies on.
    EXPECT_TRUE(SaveProgramOptions()); // to ProgramDir and to the home directory
    EXPECT_TRUE(QFileInfo::exists(fallback + "/options.dat"));
    // With the program directory's file gone, the next load can only find its values in the user
    // directory.
    QFile::remove(programDir + "/options.dat"); // as if it could not be written

    // The reset clears `ProgramDir` as well, so it is set again before loading.
    Settings() = TSettings();
    Settings().ProgramDir = programDir;
    EXPECT_TRUE(LoadProgramOptions(fallback));
    EXPECT_EQ(Settings().UserCountMode, 1);
    EXPECT_EQ(Settings().HomeDir, fallback);
    EXPECT_EQ(Settings().SharedDataDir, fallback + "/DATA");
}

TEST_F(StoreTest, LastUsedDatabaseIsReopenedOnlyInsideTheHomeDirectory)
{
    // The shared directory and the user's own directory are both under the program directory,
    // which acts as the home here.
    const QString shared = MakeDir("prog/DATA");
    const QString user = MakeDir("prog/USER1");
    Settings().SharedDataDir = shared;

    struct Case {
        const char *name;
        qint16 initialDataFile;
        QString table;
        QString dir;
        bool supervisor;
        qint16 publicAccess;
        QString expectTable;
        QString expectDir;
    };
    // Per the expectations: an unusable table name (empty or containing a path) is replaced by
    // "data.dbf". An unusable directory (empty, missing, outside the home, a sibling that only
    // shares the home's text prefix, or one that climbs out with "..") is replaced by the shared
    // one. With `InitialDataFile` 0 both fall back. The lower-cased shared path is still
    // recognised as the barred public directory.
    const Case cases[] = {
        {"reopens", 1, "data_3.dbf", user, true, 1, "data_3.dbf", user},
        {"default file chosen", 0, "data_3.dbf", user, true, 1, "data.dbf", shared},
        {"empty directory", 1, "data_3.dbf", "", true, 1, "data.dbf", shared},
        {"empty table", 1, "", user, true, 1, "data.dbf", shared},
        {"outside home", 1, "data_3.dbf", root, true, 1, "data_3.dbf", shared},
        {"missing directory", 1, "data_3.dbf", programDir + "/USER9", true, 1, "data_3.dbf", shared},
        {"sibling sharing a prefix", 1, "data_3.dbf", programDir + "x/DATA", true, 1, "data_3.dbf", shared},
        {"climbing out", 1, "data_3.dbf", programDir + "/DATA/../../etc", true, 1, "data_3.dbf", shared},
        {"table name with a path", 1, "../data_3.dbf", user, true, 1, "data.dbf", user},
        {"public barred at level 3", 1, "data_2.dbf", shared.toLower(), false, 3, "data.dbf", user},
        {"public allowed to supervisor", 1, "data_2.dbf", shared, true, 3, "data_2.dbf", shared},
        {"public allowed at level 2", 1, "data_2.dbf", shared, false, 2, "data_2.dbf", shared},
    };
    for (const Case &c : cases) {
        // The options file lives in the directory login chose: the user's own
        // one when the public one is barred, else the shared one.
        const QString start = c.publicAccess == 3 && !c.supervisor ? user : shared;
        // Only the three fields under test are taken from the case; the rest of the written file
        // keeps its defaults.
        TSettings file;
        file.InitialDataFile = c.initialDataFile;
        file.CurrentTableName = c.table;
        file.DatabaseDir = c.dir;
        WriteBytes(start + "/options.dat", EncodeDatabaseOptions(file));

        TSettings &s = Settings();
        s.CurrentTableName = "data.dbf";
        // The loader reads options.dat from `DatabaseDir` and must record that same directory in
        // `SettingsDir`, whatever it then picks as the database.
        s.DatabaseDir = start;
        s.IsSupervisor = c.supervisor;
        s.PublicAccess = c.publicAccess;
        EXPECT_TRUE(LoadDatabaseOptions()) << c.name;
        EXPECT_EQ(s.CurrentTableName, c.expectTable) << c.name;
        EXPECT_EQ(s.DatabaseDir, c.expectDir) << c.name;
        // The file is removed after each case so the next case cannot read a stale copy in the
        // other directory.
        EXPECT_EQ(s.SettingsDir, start) << c.name;
        QFile::remove(start + "/options.dat");
    }
}

TEST_F(StoreTest, CheckDataDirectoriesCreatesMissingOnesOrWarns)
{
    ScriptedMessages messages;
    TSettings &s = Settings();
    s.SharedDataDir = programDir + "/DATA";
    // A missing BACKUP folder under DATA is created silently, both at first and again after it is
    // removed.
    EXPECT_TRUE(CheckDataDirectories(messages));
    EXPECT_TRUE(QFileInfo(programDir + "/DATA/BACKUP").isDir());

    QDir(programDir + "/DATA/BACKUP").removeRecursively();
    EXPECT_TRUE(CheckDataDirectories(messages));
    EXPECT_TRUE(QFileInfo(programDir + "/DATA/BACKUP").isDir());
    EXPECT_TRUE(messages.shown.empty());

    // The home does not exist, so DATA cannot be created under it; a single warning is shown and
    // the call returns false.
    s.HomeDir = root + "/gone";
    s.SharedDataDir = s.HomeDir + "/DATA";
    EXPECT_FALSE(CheckDataDirectories(messages));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].Kind, MessageKind::Warning);
    EXPECT_EQ(messages.shown[0].Text, "Could not Create Data Directory!");

    // A plain file where DATA should be: creation fails.
    s.HomeDir = programDir;
    // Here the home exists, but a plain file stands at the DATA path, so creation fails there too
    // and adds a second message.
    s.SharedDataDir = programDir + "/DATA";
    QDir(s.SharedDataDir).removeRecursively();
    WriteBytes(s.SharedDataDir, "x");
    EXPECT_FALSE(CheckDataDirectories(messages));
    EXPECT_EQ(messages.shown.size(), 2u);
}

// Both files are read as lines split at CRLF or LF. A last line without an end is kept and a blank
// middle line stays as an empty entry. Bytes that are not valid UTF-8 are read as Latin-1.
TEST_F(StoreTest, CaptionAndDateFilesReadEitherLineEndAndWriteCrLf)
{
    const QString data = MakeDir("prog/DATA");
    Settings().SettingsDir = data;
    const struct {
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"Title:\r\nMaker:\r\n", {"Title:", "Maker:"}},
        {"Title:\nMaker:", {"Title:", "Maker:"}},
        {"A\r\n\r\nC\n", {"A", "", "C"}},
        {"", {}},
        {"Caf\xc3\xa9:\r\n", {QString::fromUtf8("Caf\xc3\xa9:")}},
        {"Caf\xe9:\r\n", {QString::fromLatin1("Caf\xe9:")}}, // an 8-bit file
    };
    for (const auto &c : cases) {
        WriteBytes(data + "/labels.dat", c.bytes);
        // The upper-case name is written, so the loader must find the date file whatever the case
        // of its name.
        WriteBytes(data + "/DATE.DAT", c.bytes); // found without regard to case
        EXPECT_TRUE(LoadFieldLabels());
        EXPECT_TRUE(LoadDateFormats());
        EXPECT_EQ(FieldLabels(), c.lines);
        EXPECT_EQ(DateFormats(), c.lines);
    }

    // Saving writes UTF-8 with CRLF after every line, including the last.
    ScriptedMessages messages;
    FieldLabels() = QStringList{"One:", QString::fromUtf8("Tw\xc3\xb6:")};
    DateFormats() = QStringList{"0", "3"};
    EXPECT_TRUE(SaveFieldLabels(messages));
    EXPECT_TRUE(SaveDateFormats(messages));
    EXPECT_EQ(ReadBytes(data + "/labels.dat"), QByteArray("One:\r\nTw\xc3\xb6:\r\n"));
    EXPECT_EQ(ReadBytes(data + "/DATE.DAT"), QByteArray("0\r\n3\r\n"));
    // The save reuses the existing "DATE.DAT" rather than adding a lower-case file beside it.
    EXPECT_FALSE(QFileInfo::exists(data + "/date.dat")); // the existing file was rewritten
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(StoreTest, MissingCaptionFileFallsBackToTheShippedSetAndWriteFailuresAreReported)
{
    Settings().SettingsDir = MakeDir("prog/DATA");
    // No file in the settings directory: both loads return false and leave the lists empty.
    EXPECT_FALSE(LoadFieldLabels());
    EXPECT_TRUE(FieldLabels().isEmpty());
    EXPECT_FALSE(LoadDateFormats());
    EXPECT_TRUE(DateFormats().isEmpty());

    // A caption file in the program directory is used as a fallback. The load still returns false
    // because the settings directory had none, and the date formats have no such fallback.
    WriteBytes(programDir + "/labels.dat", "Application Name:\r\nProducer:\r\n");
    EXPECT_FALSE(LoadFieldLabels());
    EXPECT_EQ(FieldLabels(), (QStringList{"Application Name:", "Producer:"}));

    ScriptedMessages messages;
    // Saving into a directory that does not exist fails for each file and shows one error for
    // each.
    Settings().SettingsDir = root + "/missing";
    EXPECT_FALSE(SaveFieldLabels(messages));
    EXPECT_FALSE(SaveDateFormats(messages));
    ASSERT_EQ(messages.shown.size(), 2u);
    for (const auto &shown : messages.shown) {
        EXPECT_EQ(shown.Kind, MessageKind::Error);
        EXPECT_EQ(shown.Text, "Could not Save Options to a File!");
    }
}

TEST_F(StoreTest, ShutdownMarker)
{
    const QString data = MakeDir("prog/DATA");
    Settings().SettingsDir = data;
    // A missing marker file counts as a closed previous session.
    EXPECT_TRUE(PreviousSessionClosed()); // missing file

    // Per the cases, the session counts as closed only when the file begins with exactly "@a$)"
    // followed by a line end, or with nothing after it; an empty file, a trailing space or a
    // different case all count as not closed.
    const struct {
        QByteArray bytes;
        bool closed;
    } cases[] = {
        {"@a$)\r\n", true}, {"@a$)", true},    {"@a$)\nrest", true}, {"#10*\r\n", false},
        {"", false},        {"@a$) \r\n", false}, {"@A$)\r\n", false},
    };
    for (const auto &c : cases) {
        WriteBytes(data + "/shut.dat", c.bytes);
        EXPECT_EQ(PreviousSessionClosed(), c.closed) << c.bytes.toStdString();
    }

    EXPECT_TRUE(MarkSessionRunning());
    EXPECT_EQ(ReadBytes(data + "/shut.dat"), QByteArray("#10*\r\n"));
    EXPECT_FALSE(PreviousSessionClosed());
    EXPECT_TRUE(MarkSessionClosed());
    EXPECT_EQ(ReadBytes(data + "/shut.dat"), QByteArray("@a$)\r\n"));
    EXPECT_TRUE(PreviousSessionClosed());
}

TEST_F(StoreTest, ShippedCaptionSetHasOneLinePerUserField)
{
    // The environment variable takes precedence; the build-time directory is used only when it is
    // unset or empty.
    QByteArray dir = qgetenv("QB_PROGRAM_DIR");
    if (dir.isEmpty())
        dir = QB_BUILD_PROGRAM_DIR;
    const QByteArray bytes = ReadBytes(QString::fromLocal8Bit(dir) + "/labels.dat");
    // Counting CRLF pairs separately from the parsed lines checks both that every one of the 24
    // lines ends in CRLF and that the reader gives 24 entries.
    EXPECT_EQ(bytes.count("\r\n"), 24);
    QStringList lines;
    ASSERT_TRUE(ReadTextLines(QString::fromLocal8Bit(dir) + "/labels.dat", lines));
    ASSERT_EQ(lines.size(), 24);
    EXPECT_EQ(lines.first(), "Application Name:");
    EXPECT_EQ(lines[5], "Price:");
    EXPECT_EQ(lines[15], "Custom 1:");
    EXPECT_EQ(lines[20], "Custom 6:");
    EXPECT_EQ(lines.last(), "Picture:");
}

TEST_F(StoreTest, LocateProgramDirSetsTheDirectoriesAndEntersIt)
{
    const QString before = QDir::currentPath();
    // The trailing slash is passed on purpose: the expected values show it removed from every
    // derived directory.
    LocateProgramDir(programDir + "/");
    EXPECT_EQ(Settings().ProgramDir, programDir);
    EXPECT_EQ(Settings().HomeDir, programDir);
    EXPECT_EQ(Settings().SharedDataDir, programDir + "/DATA");
    EXPECT_EQ(QDir::currentPath(), QDir(programDir).canonicalPath());
    // The working directory is restored so that later tests using relative paths are not affected
    // by this one.
    QDir::setCurrent(before);
}
