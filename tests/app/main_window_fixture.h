// The main window as the program starts it, on a fresh program directory
// holding the built template tables and help pages.
#pragma once

#include "main_window.h"
#include "program.h"

#include "list_page_logic.h"
#include "program_copy.h"
#include "program_state.h"
#include "settings.h"
#include "sort_order.h"
#include "filter_list.h"
#include "tables.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
// after the Qt containers it uses
#include "scripted_messages.h"

using namespace qb;
using qb::store::Settings;

namespace {

int NoLogin(const QString &caption)
{
    ADD_FAILURE() << "login dialog shown: " << caption.toStdString();
    return users::kLoginRefused;
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        ResetProgramState();
        programDir = tmp_.path() + "/prog";
        dataDir = programDir + "/DATA";
        // The files the program finds beside itself: template tables, captions,
        // help pages; never a settings file or data that a run left there.
        ASSERT_TRUE(CopyShippedProgramDir(qEnvironmentVariable("QB_PROGRAM_DIR"), programDir));
        ASSERT_TRUE(QFileInfo::exists(programDir + "/data.dbf"));
        env.ProgramDir = programDir;
        env.Locale = QLocale(QLocale::English, QLocale::UnitedStates);
    }

    void TearDown() override
    {
        if (program)
            program->Finish();
        program.reset();
        ResetProgramState();
    }

    // Start-up as the program runs it, and the event loop's first turns.
    app::TForm3 *Start()
    {
        program = std::make_unique<app::TProgram>(env, messages, NoLogin);
        // The tips window at start is modal: tests count it instead.
        program->ShowStartupTips = [this](QWidget *) { ++startupTips; };
        if (!program->Start())
            return nullptr;
        app::TForm3 *window = program->MainWindow();
        QTest::qWait(50);
        if (window->isVisible()) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        }
        return window;
    }

    // A whole earlier run, so the database exists.
    void RunOnce()
    {
        app::TForm3 *window = Start();
        ASSERT_NE(window, nullptr);
        window->Commands.Exit->trigger();
        program->Finish();
        program.reset();
        messages.shown.clear();
        Settings() = store::TSettings();
    }

    QByteArray Read(const QString &path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    void Write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Every file under the program directory with its contents.
    QMap<QString, QByteArray> Files() const
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(programDir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files[path] = Read(path);
        }
        return files;
    }

    // Appends records to the open record table (each takes an entry number).
    void AddRecords(app::TForm3 *window, const QStringList &titles)
    {
        engine::Cursor &c = window->Tables().RecordTable.Cursor();
        for (const QString &title : titles) {
            c.append();
            c.setText("TITLE", title.toStdString());
            c.post();
        }
    }

    // The first column of every list row showing a record.
    static QStringList ListTitles(app::TForm3 *window)
    {
        QStringList titles;
        for (const app::TListRow &row : window->ListLogic().Rows())
            if (row.HasRecord)
                titles.append(row.Columns.value(0).Text);
        return titles;
    }

    QString programDir;
    QString dataDir;
    app::TStartupEnv env;
    ScriptedMessages messages;
    std::unique_ptr<app::TProgram> program;
    int startupTips = 0; // times the tips window at start was asked for

private:
    QTemporaryDir tmp_;
};

} // namespace
