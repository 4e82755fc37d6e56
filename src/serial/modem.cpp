#include "modem.h"

#include <QFile>

namespace qb::serial {

namespace {

// Sections of the INI file: name and key=value lines, in file order.
struct TSection {
    QString Name;
    QList<std::pair<QString, QString>> Keys;
};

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

QList<QByteArray> ModemPieces(const QString &command)
{
    QString s = command;
    s.replace(QLatin1String("^M"), QLatin1String("\r"));
    QList<QByteArray> pieces;
    for (const QString &part : s.split(QLatin1Char('~')))
        pieces << part.toLatin1();
    return pieces;
}

TModemReply ParseModemReply(const QByteArray &line)
{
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
    return QStringLiteral("/dev/ttyS%1").arg(std::max(0, portNumber - 1));
}

} // namespace qb::serial
