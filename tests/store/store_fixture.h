// Shared set-up of the store tests: a fresh settings record and lists, and a
// temporary directory with a program directory inside it.
#pragma once

#include "program_state.h"
#include "settings.h"
#include "template_list.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(tmp_.isValid());
        root = tmp_.path();
        // The program state is reset first, and only then are both directories pointed at the
        // fresh prog directory.
        ResetProgramState();
        programDir = MakeDir("prog");
        qb::store::Settings().ProgramDir = programDir;
        qb::store::Settings().HomeDir = programDir;
    }

    QString MakeDir(const QString &relative)
    {
        const QString path = root + "/" + relative;
        // A failure here is only recorded; the path is still returned.
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }

    static void WriteBytes(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // These ASSERTs return from this helper only, not from the test that called it.
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    static QByteArray ReadBytes(const QString &path)
    {
        QFile file(path);
        // A missing file and an empty file both come back as an empty array.
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray();
        return file.readAll();
    }

    static QByteArray Hex(const char *hex) { return QByteArray::fromHex(hex); }

    QString root;
    QString programDir;

private:
    QTemporaryDir tmp_;
};
