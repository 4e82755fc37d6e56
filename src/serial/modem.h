// A modem's command strings and the modem database file awmodem.ini, which
// lists known modems as INI sections ([Modem name], key=value). In the
// strings "^M" stands for a carriage return and "~" for a half-second pause.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace qb::serial {

inline constexpr const char *kModemDatabaseFile = "awmodem.ini";

struct TModemEntry {
    QString Name;
    QString Init = QStringLiteral("ATZ^M");
    QString Dial = QStringLiteral("ATDT");
    QString DialTerm = QStringLiteral("^M");
    QString DialCancel = QStringLiteral("^M");
    QString Hangup = QStringLiteral("+++~~~ATH0^M");
    QString Config = QStringLiteral("ATE1Q0X1V1^M");
    QString Answer = QStringLiteral("ATA^M");
};

// The modem names in the database, in file order; none when it is missing.
QStringList ModemNames(const QString &iniPath);
// The entry of `name` (names compare without regard to case): the default
// strings with the keys the entry sets. False (and the defaults) when the
// file or the entry is missing.
bool ReadModemEntry(const QString &iniPath, const QString &name, TModemEntry &entry);
// Writes the given keys (key, value) into the entry `name`, replacing those
// keys where the entry has them and adding the others at its end; a missing
// entry is added at the end of the file. Every other line stays as it was.
// The file is replaced whole only when the new one is written. False when it
// could not be written.
bool WriteModemKeys(const QString &iniPath, const QString &name, const QList<std::pair<QString, QString>> &keys);

// A string as pieces to send, split where it pauses: "+++~~~ATH0^M" gives
// "+++", "", "", "ATH0\r" (one pause before each piece after the first).
QList<QByteArray> ModemPieces(const QString &command);

// What a line the modem sent means.
enum class TModemReply { None, Ok, Connect, Busy, Voice, NoCarrier, NoDialTone, Error, Ring };
TModemReply ParseModemReply(const QByteArray &line);

// The device of serial port number n (1 = the first): /dev/ttyS<n-1>.
QString SerialPortDevice(int portNumber);

} // namespace qb::serial
