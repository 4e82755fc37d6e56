// Crash safety: a child appending and editing (two tags, memos, binary memos)
// is killed with SIGKILL at random moments, posting by turns shared, inside
// bulk work and with the table open exclusively (the last two hold the
// header's count and the index pages back until they finish). After every
// kill the table passes dbftool check and holds every post the child
// reported as returned.
#include "engine_child_data.h"
#include "engine_test_util.h"
#include "table.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <random>
#include <thread>

using namespace qb::engine;
using namespace qb::enginetest;

namespace {

// The number of kills: QB_CRASH_KILLS overrides (bench/crash_soak.sh runs many more).
int killCount()
{
    const char *env = std::getenv("QB_CRASH_KILLS");
    return env ? std::max(1, std::atoi(env)) : 30;
}

// Checks the table against what the children reported: every appended ID
// present once, every record at least at its last reported version, and each
// record's memo and picture those of the version its name carries.
void verifyTable(const std::string &path, const std::map<uint64_t, int> &reported, int round)
{
    auto c = Cursor::open(path, OpenMode::ReadOnly);
    std::map<uint64_t, int> found;
    for (bool on = c->first(); on; on = c->hasRecord() && !c->eof()) {
        uint64_t id = std::stoull(c->getText("ID"));
        int ver = churnVersion(c->getText("NAME"));
        EXPECT_TRUE(found.emplace(id, ver).second) << "round " << round << ": ID " << id << " twice";
        EXPECT_EQ(c->getText("NOTE"), churnMemo(id, ver)) << "round " << round << ": ID " << id;
        EXPECT_EQ(c->readBlob("PIC"), churnPicture(id, ver)) << "round " << round << ": ID " << id;
        c->next();
    }
    for (const auto &[id, ver] : reported) {
        auto it = found.find(id);
        if (it == found.end()) {
            ADD_FAILURE() << "round " << round << ": reported ID " << id << " is missing";
            continue;
        }
        EXPECT_GE(it->second, ver) << "round " << round << ": ID " << id << " lost an edit";
    }
    // Both tags agree with the records.
    for (const char *tag : {"NAME", "ID"}) {
        c->selectTag(tag);
        EXPECT_EQ(c->recordCount(), found.size()) << "round " << round << " tag " << tag;
    }
}

} // namespace

TEST(Crash, KilledWriterLosesNoReturnedPost)
{
    TempDir dir;
    std::string path = dir.file("crash.dbf");
    ASSERT_EQ(run({QB_ENGINE_CHILD, "create", path}).exitCode, 0);

    std::mt19937 rng(std::random_device{}());
    std::map<uint64_t, int> reported;
    const int kills = killCount();
    for (int round = 1; round <= kills; ++round) {
        const char *mode = round % 3 == 1 ? "shared" : round % 3 == 2 ? "bulk" : "exclusive";
        SCOPED_TRACE(mode);
        Child child({QB_ENGINE_CHILD, "churn", path, std::to_string(round), mode});
        std::string line;
        ASSERT_TRUE(child.readLine(line)) << "round " << round;
        ASSERT_EQ(line, "ready") << "round " << round;
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + rng() % 40000));
        child.kill(SIGKILL);
        while (child.readLine(line, std::chrono::seconds(5))) {
            char kind = 0;
            unsigned long long id = 0;
            int ver = 0;
            ASSERT_EQ(std::sscanf(line.c_str(), "%c %llu %d", &kind, &id, &ver), 3)
                << "round " << round << ": child said " << line;
            auto &v = reported[id];
            v = std::max(v, ver);
        }
        EXPECT_EQ(child.wait(), -SIGKILL) << "round " << round << ": the child ended by itself";

        RunResult check = dbftool({"check", path});
        ASSERT_EQ(check.exitCode, 0) << "round " << round << "\n" << check.out << check.err;
        verifyTable(path, reported, round);
        if (HasFailure())
            break;
    }
    EXPECT_GT(reported.size(), size_t(kills)) << "the children posted too little to test anything";
}
