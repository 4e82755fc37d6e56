// A program directory of its own for every test: the files the build ships
// beside the program (template tables, their code-page files, the caption
// set, help pages), never what running the program left there (options.dat,
// users.lst, DATA and account directories, the executable). A user who ran
// the program from the build tree thus changes no test's result.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

// Copies the shipped files of `from` into `to` (created). False when a copy failed.
inline bool CopyShippedProgramDir(const QString &from, const QString &to)
{
    const QDir source(from);
    if (!QDir().mkpath(to))
        return false;
    for (const QFileInfo &file : source.entryInfoList(QDir::Files | QDir::Hidden)) {
        const QString name = file.fileName();
        // What a run writes into its program (and default home) directory.
        if (name.compare(QLatin1String("options.dat"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("users.lst"), Qt::CaseInsensitive) == 0 || file.isExecutable())
            continue;
        if (!QFile::copy(file.filePath(), to + QLatin1Char('/') + name))
            return false;
    }
    const QDir help(source.filePath(QStringLiteral("help")));
    if (help.exists()) {
        if (!QDir().mkpath(to + QStringLiteral("/help")))
            return false;
        for (const QFileInfo &page : help.entryInfoList(QDir::Files))
            if (!QFile::copy(page.filePath(), to + QStringLiteral("/help/") + page.fileName()))
                return false;
    }
    return true;
}
