// Each test's program directory: the shipped files of the built one and
// nothing a run of the program left there.
#include "program_copy.h"
#include "settings.h"
#include "settings_files.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QStringList FilesUnder(const QString &dir)
{
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(dir).relativeFilePath(it.next()));
    files.sort();
    return files;
}

} // namespace

TEST(ProgramCopy, AProgramDirectoryARunWroteIntoGivesOnlyTheShippedFiles)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // A build tree's program directory after the user ran the program there.
    const QString built = tmp.path() + "/build/program";
    ASSERT_TRUE(QDir().mkpath(built + "/help"));
    ASSERT_TRUE(QDir().mkpath(built + "/DATA/BACKUP"));
    ASSERT_TRUE(QDir().mkpath(built + "/data0001"));
    for (const char *name : {"data.dbf", "data.cpg", "DATA.MDX", "labels.dat", "help/topic_1.html"})
        WriteFile(built + "/" + name, "shipped");
    WriteFile(built + "/quillbook", "program");
    ASSERT_TRUE(QFile::setPermissions(built + "/quillbook", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qb::store::TSettings run;
    run.HomeDir = built;
    WriteFile(built + "/options.dat", qb::store::EncodeProgramOptions(run));
    WriteFile(built + "/users.lst", QByteArray("\x01\x00", 2));
    WriteFile(built + "/DATA/shut.dat", "#10*\r\n");
    WriteFile(built + "/data0001/data.dbf", "private");

    const QString copy = tmp.path() + "/test/program";
    ASSERT_TRUE(CopyShippedProgramDir(built, copy));
    EXPECT_EQ(FilesUnder(copy), (QStringList{"DATA.MDX", "data.cpg", "data.dbf", "help/topic_1.html", "labels.dat"}));
}

TEST(ProgramCopy, EveryTestHasAProgramDirectoryOfItsOwn)
{
    // The shared main() gave this test a fresh copy, away from the build tree.
    const QString dir = qEnvironmentVariable("QB_PROGRAM_DIR");
    ASSERT_FALSE(dir.isEmpty());
    EXPECT_NE(QDir(dir).canonicalPath(), QDir(qEnvironmentVariable("QB_BUILT_PROGRAM_DIR")).canonicalPath());
    EXPECT_FALSE(QFileInfo::exists(dir + "/options.dat"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/DATA"));
    EXPECT_TRUE(QFileInfo::exists(dir + "/data.dbf"));
    EXPECT_TRUE(qEnvironmentVariable("XDG_DATA_HOME").startsWith(QFileInfo(dir).path()));
    // Writes go to this test's copy only.
    WriteFile(dir + "/options.dat", "left by this test");
}

TEST(ProgramCopy, WhatAnEarlierTestLeftIsGone)
{
    EXPECT_FALSE(QFileInfo::exists(qEnvironmentVariable("QB_PROGRAM_DIR") + "/options.dat"));
}
