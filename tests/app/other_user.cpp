// Another user's copy of the program, as far as the record table goes: a
// second process that changes a database's record table the way the program
// does (a new record takes its entry number from the catalog master.dbf
// beside the table), for the tests of a window following other users.
//
//   other_user append TABLE TITLE           prints "appended ENTRYNO"
//   other_user retitle TABLE ENTRYNO TITLE  prints "done"
//   other_user delete TABLE ENTRYNO         prints "done"
//   other_user hold TABLE ENTRYNO           edits the record and prints
//                                           "locked"; then reads one line: a
//                                           title to store, or an empty line
//                                           to let go unchanged ("delete" deletes
//                                           it); prints "released"
//   other_user import TABLE TITLE           appends a record inside bulk work,
//                                           which holds the table for writing:
//                                           prints "importing", waits for a
//                                           line, ends, prints "imported"
//
// Failures print "error ..." and exit with 1.
#include "table.h"

#include <iostream>
#include <string>

using namespace qb::engine;

namespace {

constexpr int kEntryNoField = 0;
constexpr int kFilterMarkField = 1;
const char *const kTitleField = "TITLE";

void say(const std::string &line) { std::cout << line << std::endl; }

std::string fileOf(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string dirOf(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The catalog's next entry number for the table, stored back at once.
int64_t nextEntryNumber(const std::string &table)
{
    auto catalog = Cursor::open(dirOf(table) + "/master.dbf");
    for (bool on = catalog->first(); on && !catalog->eof(); catalog->next(), on = !catalog->eof()) {
        if (catalog->getText(0) != fileOf(table))
            continue;
        catalog->edit();
        const int64_t next = catalog->getDecimal(3).truncated() + 1;
        catalog->setText(3, std::to_string(next));
        catalog->post();
        return next;
    }
    throw EngineError(ErrorCode::NotFound, "the catalog has no entry for " + fileOf(table));
}

// Goes to the record with that entry number (physical order).
void find(Cursor &c, const std::string &entryNo)
{
    for (bool on = c.first(); on && !c.eof(); c.next(), on = !c.eof())
        if (c.getText(kEntryNoField) == entryNo)
            return;
    throw EngineError(ErrorCode::NotFound, "no record with entry number " + entryNo);
}

int run(int argc, char **argv)
{
    if (argc < 3) {
        std::cerr << "usage: other_user COMMAND TABLE ...\n";
        return 2;
    }
    const std::string cmd = argv[1], table = argv[2];
    auto c = Cursor::open(table);
    if (cmd == "append" && argc == 4) {
        const int64_t entryNo = nextEntryNumber(table);
        c->append();
        c->setText(kEntryNoField, std::to_string(entryNo));
        c->setText(kFilterMarkField, "2");
        c->setText(kTitleField, argv[3]);
        c->post();
        say("appended " + std::to_string(entryNo));
        return 0;
    }
    if (cmd == "retitle" && argc == 5) {
        find(*c, argv[3]);
        c->edit();
        c->setText(kTitleField, argv[4]);
        c->post();
        say("done");
        return 0;
    }
    if (cmd == "delete" && argc == 4) {
        find(*c, argv[3]);
        c->deleteRecord();
        say("done");
        return 0;
    }
    if (cmd == "import" && argc == 4) {
        const int64_t entryNo = nextEntryNumber(table);
        c->beginBulk();
        c->append();
        c->setText(kEntryNoField, std::to_string(entryNo));
        c->setText(kFilterMarkField, "2");
        c->setText(kTitleField, argv[3]);
        c->post();
        say("importing");
        std::string line;
        std::getline(std::cin, line);
        c->endBulk();
        say("imported");
        return 0;
    }
    if (cmd == "hold" && argc == 4) {
        find(*c, argv[3]);
        c->edit();
        say("locked");
        std::string line;
        std::getline(std::cin, line);
        if (line == "delete") {
            c->deleteRecord();
        } else if (line.empty()) {
            c->cancel();
        } else {
            c->setText(kTitleField, line);
            c->post();
        }
        say("released");
        return 0;
    }
    std::cerr << "other_user: bad command line\n";
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception &e) {
        say(std::string("error ") + e.what());
        return 1;
    }
}
