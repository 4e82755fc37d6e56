// The e-mail and attachment launchers without windows: the program lists kept
// in opt.emf and opt.mmf of the settings directory, and the commands started
// from them. A command is a program and its argument list; it is started
// directly, never through a shell, so a path or address holding spaces or
// shell characters reaches the program as one argument.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace qb::comm {

// The file names inside the settings directory.
inline constexpr const char *kEMailProgramsFile = "opt.emf";
inline constexpr const char *kMediaProgramsFile = "opt.mmf";

// A text file's lines (CR LF or LF); a missing file gives no lines.
QStringList ReadProgramLines(const QString &path);
// Writes the lines, each ending with CR LF; false when the file could not be
// written.
bool WriteProgramLines(const QString &path, const QStringList &lines);

// opt.emf: the e-mail programs, most recently used first, then "1" or "0"
// for passing the address on the command line.
struct TEMailPrograms {
    QStringList Programs;
    bool PassAddress = true;
};
TEMailPrograms ReadEMailPrograms(const QString &path);
bool WriteEMailPrograms(const QString &path, const TEMailPrograms &programs);

// The list after a program was used: `program` taken out where it stands
// and, when not empty, put at the top.
QStringList MoveToTop(QStringList list, const QString &program);

struct TCommand {
    QString Program;
    QStringList Arguments;
    bool operator==(const TCommand &) const = default;
};

// The e-mail program, with the address as its one argument when it is to
// be passed.
TCommand EMailCommand(const QString &program, const QString &address, bool passAddress);
// The player and the file; "/PLAY" goes before the file for the two
// classic players whose path names them.
TCommand MediaCommand(const QString &program, const QString &file);

// Starting programs and handing addresses to the desktop. Both are replaced
// by tests; by default Start runs the program detached (no shell) and
// OpenUrl asks the desktop (the mailto: handler, the file opener).
struct TLauncher {
    std::function<bool(const TCommand &)> Start;
    std::function<bool(const QString &url)> OpenUrl;
    static TLauncher &Default();
};

// The message when a program could not be started.
QString StartFailedMessage(const QString &program);

} // namespace qb::comm
