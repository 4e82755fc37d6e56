// Child program of the maintenance tests that need a process of their own.
//   maintenance_child backup PROGRAMDIR DATABASEDIR
//       opens the database as the program does and backs it up; half-way
//       through the copy it prints "half" and waits for its input to end (the
//       test kills it there), then finishes the backup and prints "done".
// Exit code 0 on success.
#include "maintenance.h"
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
    bool Ask(qb::store::MessageKind, const QString &, int) override { return false; }
};

int Backup(const QString &programDir, const QString &databaseDir)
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
    bool told = false;
    int failures = 0;
    const bool ok = qb::store::BackupTable(tables->RecordTable, failures, [&](qint64 position, qint64 maximum) {
        if (!told && maximum > 0 && position >= maximum / 2) {
            told = true;
            std::cout << "half" << std::endl;
            std::string line;
            while (std::getline(std::cin, line)) {
            }
        }
    });
    std::cout << (ok ? "done" : "failed") << std::endl;
    return ok ? 0 : 3;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        if (mode == "backup" && argc == 4)
            return Backup(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    } catch (const std::exception &e) {
        std::cerr << "maintenance_child: " << e.what() << "\n";
        return 1;
    }
    std::cerr << "usage: maintenance_child backup PROGRAMDIR DATABASEDIR\n";
    return 1;
}
