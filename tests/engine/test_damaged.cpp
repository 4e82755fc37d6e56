// Damaged files: each case damages a small table's files in one way. Reading
// the table (dbftool dump) and checking it (dbftool check) must end with a
// clear one-line error or a sound result: never a crash, a hang or a huge
// allocation (each runs in its own process with a time limit).
#include "engine_test_util.h"
#include "table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

using namespace qb::engine;
using namespace qb::enginetest;
namespace fs = std::filesystem;

namespace {

constexpr uint16_t HeaderLength = 32 + 3 * 32 + 1;
constexpr uint16_t RecordLength = 1 + 6 + 20 + 10;
constexpr int Records = 5;
// Far more than a 5-record table needs: running out of it means a hang.
constexpr std::chrono::seconds TimeLimit(10);

std::string makeTable(const TempDir &dir)
{
    std::string path = dir.file("t.dbf");
    createTable(path, {{"ID", 'N', 6, 0}, {"NAME", 'C', 20, 0}, {"NOTE", 'M', 10, 0}});
    auto c = Cursor::open(path, OpenMode::Exclusive);
    c->addTag({"NAME", "UPPER(NAME)", false});
    for (int i = 1; i <= Records; ++i) {
        c->append();
        c->setText("ID", std::to_string(i));
        c->setText("NAME", "name " + std::to_string(i));
        c->setText("NOTE", std::string(size_t(i == 1 ? 1500 : 40), char('a' + i)));
        c->post();
    }
    return path;
}

void patch(const std::string &path, size_t offset, const std::string &bytes)
{
    std::string data = readFile(path);
    ASSERT_LE(offset + bytes.size(), data.size());
    data.replace(offset, bytes.size(), bytes);
    writeFile(path, data);
}

std::string le32(uint32_t v)
{
    return std::string{char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF)};
}

// The memo block number stored in record `rec`'s NOTE field (1-based record).
uint32_t memoBlockOf(const std::string &dbf, int rec)
{
    std::string data = readFile(dbf);
    size_t at = HeaderLength + size_t(rec - 1) * RecordLength + 1 + 6 + 20;
    return uint32_t(std::stoul(data.substr(at, 10)));
}

void randomize(const std::string &path, size_t from, uint32_t seed)
{
    std::string data = readFile(path);
    std::mt19937 rng(seed);
    for (size_t i = from; i < data.size(); ++i)
        data[i] = char(rng() & 0xFF);
    writeFile(path, data);
}

enum class Expect {
    Refused,    // dump fails with a clear error
    Opens,      // dump succeeds with `records` records
    Either,     // a clear error or a readable table
};

struct Case {
    const char *name;
    std::function<void(const std::string &dbf, const std::string &dbt, const std::string &mdx)> damage;
    Expect expect;
    int records = Records;            // for Opens
    const char *message = nullptr;    // part of the error, for Refused
    bool checkFinds = false;          // dbftool check must report a problem
};

int csvRecords(const std::string &csv)
{
    int lines = 0;
    for (char ch : csv)
        lines += ch == '\n';
    return lines - 1;
}

} // namespace

TEST(DamagedFiles, ClearErrorOrSoundResultNeverACrash)
{
    const Case cases[] = {
        {"empty .dbf", [](auto &dbf, auto &, auto &) { fs::resize_file(dbf, 0); }, Expect::Refused},
        {"truncated in the field descriptors", [](auto &dbf, auto &, auto &) { fs::resize_file(dbf, 50); },
         Expect::Refused},
        {"truncated inside the third record",
         [](auto &dbf, auto &, auto &) { fs::resize_file(dbf, HeaderLength + 2 * RecordLength + 9); }, Expect::Opens, 2},
        {"header record count larger than the file",
         [](auto &dbf, auto &, auto &) { patch(dbf, 4, le32(1000)); }, Expect::Opens, Records},
        {"header record count 0xFFFFFFFF",
         [](auto &dbf, auto &, auto &) { patch(dbf, 4, le32(0xFFFFFFFF)); }, Expect::Opens, Records},
        {"header length past the end of the file",
         [](auto &dbf, auto &, auto &) { patch(dbf, 8, std::string("\xFF\xFF", 2)); }, Expect::Refused},
        {"record length zero", [](auto &dbf, auto &, auto &) { patch(dbf, 10, std::string("\0\0", 2)); },
         Expect::Refused},
        {"field descriptors not terminated",
         [](auto &dbf, auto &, auto &) { patch(dbf, HeaderLength - 1, "X"); }, Expect::Either},
        {"field width zero", [](auto &dbf, auto &, auto &) { patch(dbf, 32 + 32 + 16, std::string("\0", 1)); },
         Expect::Either},
        {"memo block pointing past the end of the memo file",
         [](auto &dbf, auto &, auto &) {
             patch(dbf, HeaderLength + RecordLength + 1 + 6 + 20, "    999999");
         },
         Expect::Either, Records, nullptr, true},
        {"memo block length far beyond the memo file",
         [](auto &dbf, auto &dbt, auto &) { patch(dbt, size_t(memoBlockOf(dbf, 1)) * 512 + 4, le32(0x7FFFFFF0)); },
         Expect::Either, Records, nullptr, true},
        {"memo file missing", [](auto &, auto &dbt, auto &) { fs::remove(dbt); }, Expect::Either},
        {"index file missing", [](auto &, auto &, auto &mdx) { fs::remove(mdx); }, Expect::Refused, 0, ".mdx"},
        {"random bytes in the whole .mdx", [](auto &, auto &, auto &mdx) { randomize(mdx, 0, 1); }, Expect::Either},
        {"random bytes in the .mdx after its header",
         [](auto &, auto &, auto &mdx) { randomize(mdx, 512, 2); }, Expect::Either},
        {".mdx cut in half",
         [](auto &, auto &, auto &mdx) { fs::resize_file(mdx, fs::file_size(mdx) / 2); }, Expect::Either},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        TempDir dir;
        dir.allowDamagedTables();
        std::string dbf = makeTable(dir);
        k.damage(dbf, dir.file("t.dbt"), dir.file("t.mdx"));

        RunResult dump = dbftool({"dump", dbf}, {}, TimeLimit);
        if (dump.signal != 0) {
            ADD_FAILURE() << "dump crashed or hung (signal " << dump.signal << ")";
            continue;
        }
        if (dump.exitCode == 0) {
            EXPECT_NE(k.expect, Expect::Refused) << "opened: " << dump.out;
            if (k.expect == Expect::Opens) {
                EXPECT_EQ(csvRecords(dump.out), k.records) << dump.out;
            }
        } else {
            EXPECT_EQ(dump.exitCode, 1);
            EXPECT_NE(k.expect, Expect::Opens) << dump.err;
            EXPECT_EQ(dump.err.rfind("dbftool: ", 0), 0u) << dump.err;
            EXPECT_EQ(std::count(dump.err.begin(), dump.err.end(), '\n'), 1) << dump.err;
            if (k.message) {
                EXPECT_NE(dump.err.find(k.message), std::string::npos) << dump.err;
            }
        }

        RunResult check = dbftool({"check", dbf}, {}, TimeLimit);
        if (check.signal != 0) {
            ADD_FAILURE() << "check crashed or hung (signal " << check.signal << ")";
            continue;
        }
        EXPECT_TRUE(check.exitCode == 0 || check.exitCode == 1) << check.exitCode;
        if (k.checkFinds) {
            EXPECT_EQ(check.exitCode, 1) << check.out << check.err;
        }
        // An index damaged in any way is refused, rebuilt on open, or found by
        // check; then reindex makes the table sound again.
        if (dump.exitCode == 0 && std::string(k.name).find(".mdx") != std::string::npos && check.exitCode != 0) {
            RunResult reindex = dbftool({"reindex", dbf}, {}, TimeLimit);
            EXPECT_EQ(reindex.exitCode, 0) << reindex.err;
            RunResult again = dbftool({"check", dbf}, {}, TimeLimit);
            EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
        }
    }
}
