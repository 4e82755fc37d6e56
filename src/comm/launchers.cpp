/*
 * Reads and writes the program list files and builds the commands started from them.
 * ReadProgramLines and WriteProgramLines form the text layer: local 8-bit encoding, with CR LF
 * written after each line. The e-mail pair stores its flag as an extra last line on top of that
 * layer. Default supplies the QProcess and QDesktopServices launcher that dialogs use unless given
 * another.
 */
#include "launchers.h"

#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QUrl>

namespace qb::comm {

QStringList ReadProgramLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromLocal8Bit(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // Only one trailing empty string is dropped, the one a final line break leaves: "a\r\nb\r\n"
    // gives ["a","b"]. A blank line inside the file stays as an empty entry.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool WriteProgramLines(const QString &path, const QStringList &lines)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old list in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toLocal8Bit() + "\r\n";
    file.write(bytes);
    return file.commit();
}

TEMailPrograms ReadEMailPrograms(const QString &path)
{
    TEMailPrograms result;
    result.Programs = ReadProgramLines(path);
    if (!result.Programs.isEmpty()) {
        // The last line is the check box, whatever it holds; only "0" clears it.
        result.PassAddress = result.Programs.takeLast() != QLatin1String("0");
    }
    return result;
}

bool WriteEMailPrograms(const QString &path, const TEMailPrograms &programs)
{
    QStringList lines = programs.Programs;
    lines << (programs.PassAddress ? QStringLiteral("1") : QStringLiteral("0"));
    return WriteProgramLines(path, lines);
}

QStringList MoveToTop(QStringList list, const QString &program)
{
    list.removeAll(program);
    if (!program.isEmpty())
        list.prepend(program);
    return list;
}

TCommand EMailCommand(const QString &program, const QString &address, bool passAddress)
{
    TCommand c{program, {}};
    if (passAddress)
        c.Arguments << address;
    return c;
}

TCommand MediaCommand(const QString &program, const QString &file)
{
    TCommand c{program, {}};
    // contains() matches anywhere in the path and is case-sensitive, so "C:\\X\\MPLAYER.EXE" gets
    // no "/PLAY".
    if (program.contains(QLatin1String("sndrec32.exe")) || program.contains(QLatin1String("mplayer.exe")))
        c.Arguments << QStringLiteral("/PLAY");
    c.Arguments << file;
    return c;
}

TLauncher &TLauncher::Default()
{
    static TLauncher launcher{
        [](const TCommand &c) { return QProcess::startDetached(c.Program, c.Arguments); },
        [](const QString &url) { return QDesktopServices::openUrl(QUrl(url)); },
    };
    return launcher;
}

QString StartFailedMessage(const QString &program)
{
    return QStringLiteral("Could not start \"%1\".\nCheck that the program exists and may be run.").arg(program);
}

} // namespace qb::comm
