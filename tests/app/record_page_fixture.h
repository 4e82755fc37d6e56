// Shared set-up of the record page tests: the templates from the build's
// program directory, a fresh database directory opened as the program opens
// it, and helpers to add and read records.
#pragma once

#include "program_state.h"
#include "record_page_logic.h"
#include "scripted_messages.h"
#include "settings.h"
#include "sort_order.h"
#include "tables.h"
#include "template_list.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

class RecordPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        ResetProgramState();
        auto &s = qb::store::Settings();
        s.ProgramDir = qEnvironmentVariable("QB_PROGRAM_DIR");
        ASSERT_TRUE(QFile::exists(s.ProgramDir + "/data.dbf")) << "templates not built";
        dbDir = tmp.path() + "/db";
        ASSERT_TRUE(QDir().mkpath(dbDir));
        s.HomeDir = tmp.path();
        s.SharedDataDir = tmp.path() + "/DATA";
        s.DatabaseDir = dbDir;
        s.SettingsDir = dbDir;
        s.CurrentTableName = "data.dbf";
        Open();
    }

    void TearDown() override
    {
        page.reset();
        tables.reset();
    }

    // Opens the database and a fresh page over it (a program start).
    void Open()
    {
        page.reset();
        tables.reset();
        tables = qb::store::CreateTableObjects(messages);
        ASSERT_TRUE(qb::store::OpenAllTables(*tables)) << messages.Texts().join(" | ").toStdString();
        messages.shown.clear(); // the first open creates the database and says so
        page = std::make_unique<qb::app::TRecordPageLogic>(*tables, messages, controls);
        page->Notify.LetterMoved = [this](char o, char n) { moves.push_back({o, n}); };
        ASSERT_TRUE(page->OpenTable());
    }

    // Adds a stored record with a title (and producer) through a cursor of
    // its own; returns its entry number.
    qint64 AddRecord(const std::string &title, const std::string &producer = std::string())
    {
        auto &c = tables->RecordTable.Cursor();
        c.append();
        c.setText("TITLE", title);
        if (!producer.empty())
            c.setText("PRODUCER", producer);
        c.post();
        return c.getDecimal(0).truncated();
    }

    qb::engine::Cursor &Table1() { return page->Table1.Cursor(); }

    std::string Path(const QString &name) const { return (dbDir + "/" + name).toStdString(); }

    // Field values of every record in physical order.
    std::vector<std::string> Column(const std::string &field)
    {
        auto c = qb::engine::Cursor::open(Path("data.dbf"), qb::engine::OpenMode::ReadOnly);
        std::vector<std::string> values;
        for (bool on = c->first(); on && !c->eof(); c->next(), on = !c->eof())
            values.push_back(c->getText(field));
        return values;
    }

    qint64 CatalogCounter()
    {
        auto c = qb::engine::Cursor::open(Path("master.dbf"), qb::engine::OpenMode::ReadOnly);
        c->first();
        return c->getDecimal(3).truncated();
    }

    QTemporaryDir tmp;
    QString dbDir;
    ScriptedMessages messages;
    qb::app::TRecordValues controls;
    std::unique_ptr<qb::store::TTableSet> tables;
    std::unique_ptr<qb::app::TRecordPageLogic> page;
    std::vector<std::pair<char, char>> moves;
};
