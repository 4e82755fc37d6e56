// The command tests' start: the database open on the test's own tables, a
// main window shown and the exchange commands' environment pointing at them.
#pragma once

#include "exchange_commands.h"
#include "sort_order_hooks.h"
#include "test_tables_fixture.h"

#include <QMainWindow>

#include <memory>

class ExchangeCommandFixture : public TablesTest {
protected:
    void SetUp() override
    {
        TablesTest::SetUp();
        tables = OpenDatabase(&hooks);
        messages.shown.clear();
        window.show();
        env.Window = &window;
        env.Tables = [this] { return tables.get(); };
        env.Messages = &messages;
    }

    qb::store::TRecordViewHooks hooks{&messages};
    std::unique_ptr<qb::store::TTableSet> tables;
    QMainWindow window;
    qb::exchange::TExchangeEnv env;
};
