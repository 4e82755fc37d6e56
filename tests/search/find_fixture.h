// Shared set-up of the find tests: a fresh database opened as the program
// opens it, the record page's and the list page's rules wired to each other,
// and the find rules with the notifications the main window installs. The
// filter-state change the main window makes after a non-stop pass is done
// here through the store, as the main window does it.
#pragma once

#include "field_layout.h"
#include "filter_state.h"
#include "find_link.h"
#include "find_logic.h"
#include "list_page_logic.h"
#include "program_state.h"
#include "record_page_logic.h"
#include "scripted_messages.h"
#include "settings.h"
#include "sort_order.h"
#include "sort_order_hooks.h"
#include "tables.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <memory>
#include <string>

// The field and memo hit of a highlight the record page was asked for.
struct Highlight {
    int Field, MemoStart, MemoLength;
    bool operator==(const Highlight &) const = default;
};
inline std::ostream &operator<<(std::ostream &os, const Highlight &h)
{
    return os << "{field " << h.Field << ", memo " << h.MemoStart << "+" << h.MemoLength << "}";
}

class FindTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        ResetProgramState();
        qb::search::FindSettings() = qb::search::TFindSettings();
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
        s.LetterTabs = 1; // one view unless a test sorts with letter tabs
        tables = qb::store::CreateTableObjects(messages, &hooks);
        ASSERT_TRUE(qb::store::OpenAllTables(*tables)) << messages.Texts().join(" | ").toStdString();
        record = std::make_unique<qb::app::TRecordPageLogic>(*tables, messages, controls);
        ASSERT_TRUE(record->OpenTable());
        list = std::make_unique<qb::app::TListPageLogic>(*tables, messages, *record);
        list->SetColumns({0});
        list->SetRowCount(5);
        record->Notify.LetterMoved = [this](char o, char n) { list->LetterMoved(o, n); };
        record->Notify.RefreshList = [this] { list->RefreshList(); };
        list->Notify.EnableWindow = [this](bool e) { mainEnabled = e; };
        list->Notify.ApplyFilterState = [this](qb::store::TFilterState state) {
            record->CloseTable();
            qb::store::ChangeFilterState(qb::store::FilterList(), qb::store::SortOrder(), tables->RecordTable,
                                         state, messages);
        };
        list->Notify.HighlightFound = [this] {
            highlights.push_back({find->FieldCursor, find->MemoHitStart, find->MemoHitLength});
        };
        find = std::make_unique<qb::search::TFindLogic>(tables->RecordTable, messages);
        find->ServeInterval = std::chrono::milliseconds(0);
        find->SetFieldList(qb::search::FindFieldList(tables->RecordTable.Cursor().fields(), {}));
        qb::search::InstallFindNotifications(*find, *list);
        messages.shown.clear(); // the new database's notice
    }

    void TearDown() override
    {
        find.reset();
        list.reset();
        record.reset();
        tables.reset();
        qb::store::SortOrder().Reset();
    }

    static int Field(const char *name)
    {
        for (size_t i = 0; i < qb::store::RecordFields.size(); ++i)
            if (std::string(qb::store::RecordFields[i].Name) == name)
                return int(i);
        ADD_FAILURE() << "no field " << name;
        return 0;
    }

    // The window's field choice of a field.
    int Choice(const char *name) const
    {
        const auto &fields = find->Fields();
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].FieldNo == Field(name))
                return i + 1;
        ADD_FAILURE() << "field not in the list: " << name;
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

    void SortBy(const char *field)
    {
        auto &order = qb::store::SortOrder();
        order.SetSelection({quint8(Field(field)), 0, 0, 0});
        record->CloseTable();
        ASSERT_TRUE(qb::store::SelectSortTag(order, tables->RecordTable, messages))
            << messages.Texts().join("|").toStdString();
        ASSERT_TRUE(record->OpenTable());
        list->ViewChanged();
    }

    // The record page's title.
    QString Shown() const { return controls.Value(1).Text; }

    QTemporaryDir tmp;
    ScriptedMessages messages;
    qb::store::TRecordViewHooks hooks{&messages};
    qb::app::TRecordValues controls;
    std::unique_ptr<qb::store::TTableSet> tables;
    std::unique_ptr<qb::app::TRecordPageLogic> record;
    std::unique_ptr<qb::app::TListPageLogic> list;
    std::unique_ptr<qb::search::TFindLogic> find;
    std::vector<Highlight> highlights;
    bool mainEnabled = true;
};
