// Shared set-up of the table tests: the templates from the build's program
// directory, an empty database directory, and helpers to read tables back.
#pragma once

#include "scripted_messages.h"
#include "store_fixture.h"
#include "tables.h"

#include <QProcess>

#include <functional>

class TablesTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        templatesDir = qEnvironmentVariable("QB_PROGRAM_DIR");
        ASSERT_FALSE(templatesDir.isEmpty());
        ASSERT_TRUE(QFile::exists(templatesDir + "/data.dbf")) << "templates not built in " << templatesDir.toStdString();
        auto &s = qb::store::Settings();
        s.ProgramDir = templatesDir;
        dbDir = MakeDir("db");
        s.DatabaseDir = dbDir;
        s.SettingsDir = dbDir;
        s.CurrentTableName = "data.dbf";
    }

    std::string DbFile(const QString &name) const { return (dbDir + "/" + name).toStdString(); }

    // Opens the database with fresh table objects; expects success.
    std::unique_ptr<qb::store::TTableSet> OpenDatabase(qb::store::TViewHooks *hooks = nullptr)
    {
        auto tables = qb::store::CreateTableObjects(messages, hooks);
        EXPECT_TRUE(qb::store::OpenAllTables(*tables)) << messages.Texts().join(" | ").toStdString();
        return tables;
    }

    // Appends a record with a title through the record table (so it takes
    // an entry number) and returns its entry number.
    static qint64 AddRecord(qb::store::TTable &table, const std::string &title)
    {
        auto &c = table.Cursor();
        c.append();
        c.setText("TITLE", title);
        c.post();
        return c.getDecimal(0).truncated();
    }

    // Field `field` of every record of a table in physical order.
    static std::vector<std::string> Column(const std::string &path, const std::string &field)
    {
        auto c = qb::engine::Cursor::open(path, qb::engine::OpenMode::ReadOnly);
        std::vector<std::string> values;
        for (bool on = c->first(); on && !c->eof(); c->next(), on = !c->eof())
            values.push_back(c->getText(field));
        return values;
    }

    static std::vector<std::string> TagNames(const std::string &path)
    {
        auto c = qb::engine::Cursor::open(path, qb::engine::OpenMode::ReadOnly);
        std::vector<std::string> names;
        for (const auto &t : c->tags())
            names.push_back(t.name);
        return names;
    }

    QString templatesDir;
    QString dbDir;
    ScriptedMessages messages;
};

// A scripted messages object that runs an action when a question comes.
class ActingMessages : public ScriptedMessages {
public:
    std::function<void()> onAsk;
    bool Ask(qb::store::MessageKind kind, const QString &text, int helpTopic = 0) override
    {
        if (onAsk)
            onAsk();
        return ScriptedMessages::Ask(kind, text, helpTopic);
    }
};

// The child program of the several-process tests.
class TablesChild {
public:
    explicit TablesChild(const QStringList &args)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(QB_TABLES_CHILD), args);
    }
    ~TablesChild()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // The next line it prints, without the line end; empty on timeout or end.
    QString ReadLine(int msecs = 20000)
    {
        while (!process.canReadLine())
            if (!process.waitForReadyRead(msecs))
                return QString();
        return QString::fromUtf8(process.readLine()).trimmed();
    }
    void WriteLine(const QString &line) { process.write((line + "\n").toUtf8()); }
    int Finish(int msecs = 30000)
    {
        process.closeWriteChannel();
        if (!process.waitForFinished(msecs))
            return -1;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QProcess process;
};
