// Shared set-up of the list page tests: a fresh database opened as the
// program opens it (saved sort order, filters), the record page's rules and
// the list page's rules wired to each other, and helpers to add records and
// read the rows.
#pragma once

#include "field_layout.h"
#include "list_header.h"
#include "filter_list.h"
#include "list_page_logic.h"
#include "program_state.h"
#include "record_page_logic.h"
#include "scripted_messages.h"
#include "settings.h"
#include "sort_order.h"
#include "sort_order_hooks.h"
#include "tables.h"
#include "template_list.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

class ListPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        ResetProgramState();
        auto &s = qb::store::Settings();
        s.ProgramDir = qEnvironmentVariable("QB_PROGRAM_DIR");
        ASSERT_TRUE(QFile::exists(s.ProgramDir + "/data.dbf")) << "templates not built";
        const QString dbDir = tmp.path() + "/db";
        ASSERT_TRUE(QDir().mkpath(dbDir));
        s.HomeDir = tmp.path();
        s.SharedDataDir = tmp.path() + "/DATA";
        s.DatabaseDir = dbDir;
        s.SettingsDir = dbDir;
        s.CurrentTableName = "data.dbf";
        tables = qb::store::CreateTableObjects(messages, &hooks);
        ASSERT_TRUE(qb::store::OpenAllTables(*tables)) << messages.Texts().join(" | ").toStdString();
        record = std::make_unique<qb::app::TRecordPageLogic>(*tables, messages, controls);
        ASSERT_TRUE(record->OpenTable());
        list = std::make_unique<qb::app::TListPageLogic>(*tables, messages, *record);
        list->SetColumns({0});   // the title
        list->SetRowCount(5);
        record->Notify.LetterMoved = [this](char o, char n) { list->LetterMoved(o, n); };
        record->Notify.RefreshList = [this] { list->RefreshList(); };
        messages.shown.clear();   // the new database's notice
    }

    void TearDown() override
    {
        list.reset();
        record.reset();
        tables.reset();
        qb::store::SortOrder().Reset();
        qb::store::SetSortMessagesQuiet(true);
    }

    // Field number of a record-table field.
    static int Field(const char *name)
    {
        for (size_t i = 0; i < qb::store::RecordFields.size(); ++i)
            if (std::string(qb::store::RecordFields[i].Name) == name)
                return int(i);
        ADD_FAILURE() << "no field " << name;
        return 0;
    }

    // Appends a record through the record table (it takes an entry number).
    qint64 Add(const std::string &title, const std::map<std::string, std::string> &more = {})
    {
        auto &c = tables->RecordTable.Cursor();
        c.append();
        c.setText("TITLE", title);
        for (const auto &[field, value] : more)
            c.setText(field, value);
        c.post();
        return c.getDecimal(0).truncated();
    }

    // Puts the view in title order (or another primary field) and lets the
    // list follow, as the main window does after a sort change.
    void SortBy(const char *field, bool descending = false)
    {
        auto &order = qb::store::SortOrder();
        order.SetSelection({quint8(Field(field)), quint8(descending ? 1 : 0), 0, 0});
        // A new tag takes exclusive use: the record page's cursor closes
        // around the change, as for every sort change.
        record->CloseTable();
        ASSERT_TRUE(qb::store::SelectSortTag(order, tables->RecordTable, messages))
            << messages.Texts().join("|").toStdString();
        ASSERT_TRUE(record->OpenTable());
        list->ViewChanged();
    }

    // First column of every row that shows a record.
    std::vector<std::string> Titles() const
    {
        std::vector<std::string> titles;
        for (const auto &row : list->Rows())
            if (row.HasRecord)
                titles.push_back(row.Columns.value(0).Text.toStdString());
        return titles;
    }

    qint64 Count(char letter) const { return list->LetterCounts[size_t(letter - 'A')]; }
    QString Shown() const { return controls.Value(1).Text; }

    QTemporaryDir tmp;
    ScriptedMessages messages;
    qb::store::TRecordViewHooks hooks{&messages};
    qb::app::TRecordValues controls;
    std::unique_ptr<qb::store::TTableSet> tables;
    std::unique_ptr<qb::app::TRecordPageLogic> record;
    std::unique_ptr<qb::app::TListPageLogic> list;
};
