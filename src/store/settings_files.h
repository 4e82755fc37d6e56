// Reading and writing the settings files: the program-level options.dat in the
// program (or home) directory, and the per-database options.dat, labels.dat,
// date.dat and shut.dat in the settings directory. Missing or damaged files
// leave the defaults in force; only the caption and date-format writers report
// a failure to the user.
#pragma once

#include "byte_io.h"
#include "messages.h"
#include "settings.h"

#include <QByteArray>
#include <QString>

namespace qb::store {

// The 10-byte key the strings of both options.dat files are scrambled with.
extern const quint8 OptionsKey[10];

// A scrambled string: one length byte L, then L bytes, byte i being the
// character byte XOR key[i % 10]. Text longer than 255 bytes of UTF-8 keeps its
// first 255 bytes, cut at a character boundary. The form without a key uses
// OptionsKey.
void AppendScrambled(QByteArray &out, const QString &text, const quint8 (&key)[10]);
void AppendScrambled(QByteArray &out, const QString &text);

// Reads a scrambled string written with `key`; false (and `text` untouched)
// when the reader runs out of bytes.
bool ReadScrambled(ByteReader &in, QString &text, const quint8 (&key)[10]);

// The 264-byte font record: length-prefixed name in 256 bytes, style byte,
// 3 bytes of padding, point size as a signed 32-bit little-endian value.
void AppendFontRecord(QByteArray &out, const TFontRecord &font);

// The whole contents of each options file for the given settings.
QByteArray EncodeProgramOptions(const TSettings &settings);
QByteArray EncodeDatabaseOptions(const TSettings &settings);

// ProgramDir = `executableDir` (normalized); HomeDir = ProgramDir; the process
// enters it. The first form uses the running executable's directory.
void LocateProgramDir();
void LocateProgramDir(const QString &executableDir);

// Where the data root goes when no options.dat names one and the program
// directory cannot be written: the user's data directory.
QString UserDataHome();

// Reads ProgramDir/options.dat, following a home directory that holds an
// options.dat of its own (that file wins; HomeDir stays the one the first file
// named). A HomeDir that cannot be entered falls back to ProgramDir. When the
// home directory is then still ProgramDir and `fallbackHome` is not empty,
// `fallbackHome` (created when missing) becomes HomeDir and its options.dat
// is read as above. Sets SharedDataDir = HomeDir + "/DATA". True when any
// options.dat was read. The first form passes UserDataHome() as the fallback
// when the program directory is not writable.
bool LoadProgramOptions();
bool LoadProgramOptions(const QString &fallbackHome);

// Writes ProgramDir/options.dat and, when HomeDir differs, HomeDir/options.dat.
// A file that cannot be written is skipped. True when at least one was written.
bool SaveProgramOptions();

// Makes sure SharedDataDir and SharedDataDir/BACKUP exist; when they cannot be
// created shows the warning "Could not Create Data Directory!". True when both
// exist afterwards.
bool CheckDataDirectories(TMessages &messages);

// SettingsDir = DatabaseDir; reads SettingsDir/options.dat, then the three
// template lists. When InitialDataFile is 1 the last used database is reopened:
// CurrentTableName from the file when it is a plain file name, DatabaseDir when
// the stored directory exists under HomeDir; skipped when the stored directory
// is the shared one and the user is barred from it (no supervisor rights,
// PublicAccess 3). A file cut short keeps the defaults (an older file that ends
// before the modem strings keeps only those of the trailing section). True
// when the options file was read.
bool LoadDatabaseOptions();

// Writes SettingsDir/options.dat with every field; false when it could not be
// written (no message).
bool SaveDatabaseOptions();

// FieldLabels() from SettingsDir/labels.dat, or from the initial caption set in
// the program directory when the settings directory has none (an empty list
// when neither exists). True when the settings directory's file was read.
bool LoadFieldLabels();
// Writes FieldLabels(); on failure shows the error "Could not Save Options to a File!".
bool SaveFieldLabels(TMessages &messages);

// DateFormats() from SettingsDir/date.dat (empty when missing).
bool LoadDateFormats();
// Writes DateFormats(); on failure shows the error "Could not Save Options to a File!".
bool SaveDateFormats(TMessages &messages);

// shut.dat: the running marker "#10*" and the clean marker "@a$)".
bool MarkSessionRunning();
bool MarkSessionClosed();
// False only when shut.dat exists and its first line is not the clean marker.
bool PreviousSessionClosed();

} // namespace qb::store
