// Child program of the table tests that need several processes.
//   tables_child create PROGRAMDIR DATABASEDIR COUNT
//       opens the database as the program does, prints "ready", waits for a
//       line on its input, then adds COUNT records through the record table
//       (each takes an entry number from the catalog) and prints "done".
//   tables_child hold TABLE
//       opens TABLE shared, prints "open" and keeps it open until its input ends.
// Exit code 0 on success.
#include "settings.h"
#include "tables.h"

#include <iostream>
#include <string>

namespace {

class SilentMessages : public qb::store::TMessages {
public:
    void Show(qb::store::MessageKind, const QString &text, int) override
    {
        std::cerr << "message: " << text.toStdString() << "\n";
    }
    bool Ask(qb::store::MessageKind, const QString &text, int) override
    {
        std::cerr << "question: " << text.toStdString() << "\n";
        return false;
    }
};

int Create(const QString &programDir, const QString &databaseDir, int count)
{
    auto &s = qb::store::Settings();
    s.ProgramDir = programDir;
    s.DatabaseDir = databaseDir;
    s.SettingsDir = databaseDir;
    s.CurrentTableName = "data.dbf";
    SilentMessages messages;
    auto tables = qb::store::CreateTableObjects(messages);
    if (!qb::store::OpenAllTables(*tables))
        return 2;
    std::cout << "ready" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    auto &c = tables->RecordTable.Cursor();
    for (int i = 0; i < count; ++i) {
        c.append();
        if (c.getDecimal(0).truncated() == 0) {
            std::cerr << "no entry number\n";
            return 3;
        }
        c.setText("TITLE", "child " + std::to_string(i));
        c.post();
    }
    std::cout << "done" << std::endl;
    return 0;
}

int Hold(const std::string &path)
{
    auto c = qb::engine::Cursor::open(path, qb::engine::OpenMode::Shared);
    std::cout << "open" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        if (mode == "create" && argc == 5)
            return Create(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), std::stoi(argv[4]));
        if (mode == "hold" && argc == 3)
            return Hold(argv[2]);
    } catch (const std::exception &e) {
        std::cerr << "tables_child: " << e.what() << "\n";
        return 1;
    }
    std::cerr << "usage: tables_child create PROGRAMDIR DATABASEDIR COUNT | hold TABLE\n";
    return 2;
}
