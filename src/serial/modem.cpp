/*
 * Reads and edits the INI-style modem database and turns modem strings and replies into the forms
 * the dialer uses. ReadSections parses the file on each call into sections of key/value pairs,
 * which ModemNames and ReadModemEntry walk. WriteModemKeys works on the raw lines instead, so
 * comments, blank lines and other sections are written back as they were. ModemPieces and
 * ParseModemReply are plain conversions with no file access.
 */
#include "modem.h"

#include <QFile>
#include <QSaveFile>

#include <optional>

namespace qb::serial {

namespace {

// Sections of the INI file: name and key=value lines, in file order.
struct TSection {
    QString Name;
    QList<std::pair<QString, QString>> Keys;
};

// Lines are read as Latin-1 and trimmed. Blank and ";" lines are skipped, key lines before any
// heading are dropped, and a line with no "=" or with "=" first is ignored. A missing or
// unreadable file gives no sections.
QList<TSection> ReadSections(const QString &path)
{
    QList<TSection> sections;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return sections;
    while (!file.atEnd()) {
        const QString line = QString::fromLatin1(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            sections.append({line.mid(1, line.size() - 2).trimmed(), {}});
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && !sections.isEmpty())
            sections.last().Keys.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
    return sections;
}

} // namespace

QStringList ModemNames(const QString &iniPath)
{
    QStringList names;
    for (const TSection &s : ReadSections(iniPath))
        names << s.Name;
    return names;
}

bool ReadModemEntry(const QString &iniPath, const QString &name, TModemEntry &entry)
{
    entry = TModemEntry();
    entry.Name = name;
    for (const TSection &s : ReadSections(iniPath)) {
        // The first section whose name matches wins, so a later duplicate is never read. Unknown
        // keys are ignored, and a key given twice keeps its last value.
        if (s.Name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        for (const auto &[key, value] : s.Keys) {
            QString *field = nullptr;
            if (key.compare(QLatin1String("Init"), Qt::CaseInsensitive) == 0)
                field = &entry.Init;
            else if (key.compare(QLatin1String("Dial"), Qt::CaseInsensitive) == 0)
                field = &entry.Dial;
            else if (key.compare(QLatin1String("DialTerm"), Qt::CaseInsensitive) == 0)
                field = &entry.DialTerm;
            else if (key.compare(QLatin1String("DialCancel"), Qt::CaseInsensitive) == 0)
                field = &entry.DialCancel;
            else if (key.compare(QLatin1String("Hangup"), Qt::CaseInsensitive) == 0)
                field = &entry.Hangup;
            else if (key.compare(QLatin1String("Config"), Qt::CaseInsensitive) == 0)
                field = &entry.Config;
            else if (key.compare(QLatin1String("Answer"), Qt::CaseInsensitive) == 0)
                field = &entry.Answer;
            if (field)
                *field = value;
        }
        return true;
    }
    return false;
}

bool WriteModemKeys(const QString &iniPath, const QString &name, const QList<std::pair<QString, QString>> &keys)
{
    // A missing file starts as no lines, so the entry is written as a new file; an existing one
    // that cannot be read fails before anything is written.
    QStringList lines;
    {
        QFile file(iniPath);
        if (file.exists()) {
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
                return false;
            const QString text = QString::fromLatin1(file.readAll());
            lines = text.split(QLatin1Char('\n'));
            // split leaves an empty last element for a file ending in a newline; dropping it keeps
            // the newline added on writing from growing a blank line on each save.
            if (!lines.isEmpty() && lines.last().isEmpty())
                lines.removeLast();
        }
    }
    const auto sectionName = [](const QString &line) -> std::optional<QString> {
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
            return t.mid(1, t.size() - 2).trimmed();
        return std::nullopt;
    };
    // The entry's lines: from its heading to the next heading.
    qsizetype begin = -1, end = lines.size();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::optional<QString> section = sectionName(lines[i]);
        if (!section)
            continue;
        if (begin >= 0) {
            end = i;
            break;
        }
        if (section->compare(name, Qt::CaseInsensitive) == 0)
            begin = i;
    }
    // A new entry is set off by one blank line unless the file already ends in one.
    if (begin < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QString());
        lines.append(QLatin1Char('[') + name + QLatin1Char(']'));
        begin = lines.size() - 1;
        end = lines.size();
    }
    // Keys written after the entry's last key line, before trailing blank lines.
    qsizetype insertAt = end;
    while (insertAt - 1 > begin && lines[insertAt - 1].trimmed().isEmpty())
        --insertAt;
    for (const auto &[key, value] : keys) {
        bool replaced = false;
        for (qsizetype i = begin + 1; i < end; ++i) {
            const QString t = lines[i].trimmed();
            const qsizetype eq = t.indexOf(QLatin1Char('='));
            // Commented-out keys are not replaced. Only the first matching line is rewritten,
            // rebuilt with the given key's spelling and no spaces around "=".
            if (eq > 0 && !t.startsWith(QLatin1Char(';')) && t.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
                lines[i] = key + QLatin1Char('=') + value;
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            // Each insert shifts the later lines, so insertAt and end both grow to keep the next
            // new key after this one and the entry's range correct.
            lines.insert(insertAt, key + QLatin1Char('=') + value);
            ++insertAt;
            ++end;
        }
    }
    // QSaveFile writes to a temporary file and replaces the original only on commit, so a failed
    // write leaves the old file.
    QSaveFile out(iniPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    out.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLatin1());
    return out.commit();
}

QList<QByteArray> ModemPieces(const QString &command)
{
    QString s = command;
    // "^M" is replaced before the split, so each piece carries its own carriage return.
    s.replace(QLatin1String("^M"), QLatin1String("\r"));
    QList<QByteArray> pieces;
    for (const QString &part : s.split(QLatin1Char('~')))
        pieces << part.toLatin1();
    return pieces;
}

TModemReply ParseModemReply(const QByteArray &line)
{
    // Matching ignores case; CONNECT matches by prefix so a reply such as "CONNECT 9600" counts.
    const QByteArray t = line.trimmed().toUpper();
    if (t == "OK")
        return TModemReply::Ok;
    if (t.startsWith("CONNECT"))
        return TModemReply::Connect;
    if (t == "BUSY")
        return TModemReply::Busy;
    if (t == "VOICE")
        return TModemReply::Voice;
    if (t == "NO CARRIER")
        return TModemReply::NoCarrier;
    if (t == "NO DIALTONE" || t == "NO DIAL TONE")
        return TModemReply::NoDialTone;
    if (t == "ERROR")
        return TModemReply::Error;
    if (t == "RING")
        return TModemReply::Ring;
    return TModemReply::None;
}

QString SerialPortDevice(int portNumber)
{
    // Port numbers below 1 map to /dev/ttyS0.
    return QStringLiteral("/dev/ttyS%1").arg(std::max(0, portNumber - 1));
}

} // namespace qb::serial
