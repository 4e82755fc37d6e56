// Shared set-up of the users tests: fresh settings with a program directory
// and a separate home directory (with its DATA directory) in a temporary
// directory, and helpers to build account lists and files.
#pragma once

#include "settings.h"
#include "user_list.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Each test gets an empty temporary tree with prog and home directories, plus home/DATA/BACKUP.
class UsersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        root = tmp_.path();
        programDir = MakeDir("prog");
        homeDir = MakeDir("home");
        MakeDir("home/DATA/BACKUP");
        // Settings() is shared state, so it is reset to defaults before the paths are set, which
        // keeps values from earlier tests out.
        qb::store::TSettings &s = qb::store::Settings();
        s = qb::store::TSettings();
        s.ProgramDir = programDir;
        s.HomeDir = homeDir;
        s.SharedDataDir = homeDir + "/DATA";
        // The database and shared data both point at home/DATA.
        s.DatabaseDir = s.SharedDataDir;
    }

    QString MakeDir(const QString &relative)
    {
        const QString path = root + "/" + relative;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that
        // return void.
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }

    static void WriteBytes(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        // Truncate makes sure a shorter write leaves no old bytes behind.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    static QByteArray ReadBytes(const QString &path)
    {
        QFile file(path);
        // A missing file reads as an empty array instead of failing the test.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static qb::users::TUserRec User(int number, const QString &name, const QString &userId,
                                    const QString &password, quint8 status = 0, quint8 access = 0)
    {
        qb::users::TUserRec user;
        // Numbers are cut to 16 bits.
        user.Number = static_cast<quint16>(number);
        user.Name = name;
        user.UserId = userId;
        user.Password = password;
        // Every built account gets the directory of its own number, for example data0004 for 4.
        user.DataDir = qb::users::DataDirForNumber(number);
        user.Status = status;
        user.Access = access;
        return user;
    }

    // Writes users.lst into `dir` with the given accounts.
    static void WriteUsers(const QString &dir, const QList<qb::users::TUserRec> &users)
    {
        qb::users::TUserList list;
        for (const auto &u : users)
            list.Append(u);
        WriteBytes(dir + "/users.lst", qb::users::EncodeUsers(list));
    }

    QString root;
    QString programDir;
    QString homeDir;

private:
    // Removed with its contents when the fixture is destroyed, so no files carry over between
    // tests.
    QTemporaryDir tmp_;
};
