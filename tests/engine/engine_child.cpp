// A second process for the several-process and crash tests. Each subcommand
// talks over standard input and output, one line at a time:
//
//   engine_child create TABLE                 the test table: ID N10, NAME C40,
//                                             NOTE M, PIC B; tags NAME, ID
//   engine_child append TABLE BASE COUNT      appends IDs BASE..BASE+COUNT-1,
//                                             one post each; prints "done"
//   engine_child hold TABLE shared|exclusive  opens, prints "open" (or "error
//                                             CODE"), waits for end of input
//   engine_child lock TABLE RECNO             edits RECNO, prints "locked", waits
//                                             for a line, stores it in NAME, posts,
//                                             prints "posted"
//   engine_child try-edit TABLE RECNO         prints "ok" or "error CODE"
//   engine_child churn TABLE SEED [MODE]      appends and edits until killed;
//                                             after each post returns prints
//                                             "A ID VER" or "E ID VER"; MODE
//                                             shared (default), bulk (inside
//                                             beginBulk) or exclusive
//
// NAME holds "<ID>-v<VER>"; NOTE and PIC hold contents made from ID and VER
// (churnMemo, churnPicture), so a reader can tell a torn write.
#include "engine_child_data.h"
#include "table.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>

#include <unistd.h>

using namespace qb::engine;
using namespace qb::enginetest;

namespace {

const char *codeName(ErrorCode c)
{
    switch (c) {
    case ErrorCode::Io: return "Io";
    case ErrorCode::NotFound: return "NotFound";
    case ErrorCode::Corrupt: return "Corrupt";
    case ErrorCode::RecordLocked: return "RecordLocked";
    case ErrorCode::TableInUse: return "TableInUse";
    case ErrorCode::ReadOnly: return "ReadOnly";
    case ErrorCode::Expression: return "Expression";
    case ErrorCode::Encoding: return "Encoding";
    case ErrorCode::InvalidArgument: return "InvalidArgument";
    case ErrorCode::State: return "State";
    }
    return "?";
}

// Written with one write() so that a line is out before the next step.
void say(const std::string &line)
{
    std::string s = line + "\n";
    if (::write(1, s.data(), s.size()) < 0)
        std::exit(3);
}

void waitForEndOfInput()
{
    std::string line;
    while (std::getline(std::cin, line)) {
    }
}

int churn(const std::string &table, uint64_t seed, const std::string &mode)
{
    std::mt19937_64 rng(seed);
    auto c = Cursor::open(table, mode == "exclusive" ? OpenMode::Exclusive : OpenMode::Shared);
    if (mode == "bulk")
        c->beginBulk();
    uint64_t next = seed * 1000000;
    say("ready");
    for (;;) {
        bool add = c->recordCount() < 5 || rng() % 3 != 0;
        if (add) {
            uint64_t id = next++;
            c->append();
            c->setText("ID", std::to_string(id));
            c->setText("NAME", churnName(id, 0));
            c->setText("NOTE", churnMemo(id, 0));
            c->writeBlob("PIC", churnPicture(id, 0));
            c->post();
            say("A " + std::to_string(id) + " 0");
        } else {
            c->selectTag(rng() % 2 ? "NAME" : "");
            if (!c->goToPosition(rng() % c->recordCount()))
                continue;
            try {
                c->edit();
            } catch (const EngineError &e) {
                if (e.code() == ErrorCode::RecordLocked)
                    continue;
                throw;
            }
            uint64_t id = uint64_t(std::stoull(c->getText("ID")));
            int ver = churnVersion(c->getText("NAME")) + 1;
            c->setText("NAME", churnName(id, ver));
            c->setText("NOTE", churnMemo(id, ver));
            c->writeBlob("PIC", churnPicture(id, ver));
            c->post();
            say("E " + std::to_string(id) + " " + std::to_string(ver));
        }
    }
}

int run(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: engine_child COMMAND TABLE ...\n");
        return 2;
    }
    std::string cmd = argv[1], table = argv[2];
    if (cmd == "create") {
        createTable(table, {{"ID", 'N', 10, 0}, {"NAME", 'C', 40, 0}, {"NOTE", 'M', 10, 0}, {"PIC", 'B', 10, 0}});
        auto c = Cursor::open(table, OpenMode::Exclusive);
        c->addTag({"NAME", "UPPER(NAME)", false});
        c->addTag({"ID", "STR(ID,10)", false});
        say("created");
        return 0;
    }
    if (cmd == "append" && argc == 5) {
        uint64_t base = std::stoull(argv[3]), count = std::stoull(argv[4]);
        auto c = Cursor::open(table, OpenMode::Shared);
        for (uint64_t i = 0; i < count; ++i) {
            c->append();
            c->setText("ID", std::to_string(base + i));
            c->setText("NAME", churnName(base + i, 0));
            c->post();
        }
        say("done");
        return 0;
    }
    if (cmd == "hold" && argc == 4) {
        std::string mode = argv[3];
        std::unique_ptr<Cursor> c;
        try {
            c = Cursor::open(table, mode == "exclusive" ? OpenMode::Exclusive : OpenMode::Shared);
        } catch (const EngineError &e) {
            say(std::string("error ") + codeName(e.code()));
            return 0;
        }
        say("open");
        waitForEndOfInput();
        return 0;
    }
    if ((cmd == "lock" || cmd == "try-edit") && argc == 4) {
        auto c = Cursor::open(table, OpenMode::Shared);
        if (!c->goToBookmark(uint32_t(std::stoul(argv[3])))) {
            say("error NotFound");
            return 0;
        }
        try {
            c->edit();
        } catch (const EngineError &e) {
            say(std::string("error ") + codeName(e.code()));
            return 0;
        }
        if (cmd == "try-edit") {
            c->cancel();
            say("ok");
            return 0;
        }
        say("locked");
        std::string line;
        if (std::getline(std::cin, line)) {
            c->setText("NAME", line);
            c->post();
            say("posted");
        }
        return 0;
    }
    if (cmd == "churn" && (argc == 4 || argc == 5))
        return churn(table, std::stoull(argv[3]), argc == 5 ? argv[4] : "shared");
    std::fprintf(stderr, "engine_child: bad command line\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        return run(argc, argv);
    } catch (const EngineError &e) {
        say(std::string("error ") + codeName(e.code()) + " " + e.what());
        return 1;
    } catch (const std::exception &e) {
        say(std::string("error exception ") + e.what());
        return 1;
    }
}
