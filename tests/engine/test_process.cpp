// Several processes (and several cursors of one process) on one table.
#include "engine_child_data.h"
#include "process_test_util.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <set>

using namespace qb::engine;
using namespace qb::enginetest;

namespace {

// Runs f and returns the code of the EngineError it throws; any other exception passes through to
// the test. Callers compare the result with the code they expect.
ErrorCode codeOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EngineError &e) {
        return e.code();
    }
    // Reached only when f returned normally; the failure is recorded and Io is handed back so the
    // caller still gets a value to compare.
    ADD_FAILURE() << "no error";
    return ErrorCode::Io;
}

} // namespace

TEST(Processes, ConcurrentAppendsLoseAndDuplicateNothing)
{
    TempDir dir;
    std::string path = makeTable(dir);
    // Child k appends 150 records with IDs starting at (k + 1) * 100000. Child 0 writes 100000 to
    // 100149 and child 3 writes 400000 to 400149, so the four ranges never overlap and 600 records
    // are expected.
    const int children = 4, each = 150;
    std::vector<std::unique_ptr<Child>> kids;
    for (int k = 0; k < children; ++k)
        kids.push_back(std::make_unique<Child>(std::vector<std::string>{
            QB_ENGINE_CHILD, "append", path, std::to_string((k + 1) * 100000), std::to_string(each)}));
    for (auto &kid : kids) {
        std::string line;
        // Each child reports "done" once its appends are finished; the ASSERT stops the test if
        // one does not report within 60 seconds.
        ASSERT_TRUE(kid->readLine(line, std::chrono::seconds(60)));
        EXPECT_EQ(line, "done");
        EXPECT_EQ(kid->wait(), 0);
    }

    auto c = Cursor::open(path);
    EXPECT_EQ(c->recordCount(), uint64_t(children * each));
    std::set<uint64_t> ids;
    // Walks the records in physical order. The set rejects a second copy of any ID, which is how
    // duplicated appends show up.
    for (bool on = c->first(); on; on = c->hasRecord() && !c->eof()) {
        uint64_t id = std::stoull(c->getText("ID"));
        EXPECT_TRUE(ids.insert(id).second) << "duplicate " << id;
        EXPECT_EQ(c->getText("NAME"), churnName(id, 0));
        c->next();
    }
    for (int k = 0; k < children; ++k)
        for (int i = 0; i < each; ++i)
            EXPECT_TRUE(ids.count(uint64_t((k + 1) * 100000 + i))) << (k + 1) * 100000 + i;
    // Every tag holds every record, each once.
    for (const char *tag : {"NAME", "ID"}) {
        // Counting through each tag checks that the index holds all 600 records, not just the data
        // file.
        c->selectTag(tag);
        EXPECT_EQ(c->recordCount(), uint64_t(children * each)) << tag;
    }
    // Closes this process's cursor before the external check opens the table.
    c.reset();
    RunResult check = dbftool({"check", path});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
}

TEST(Processes, RecordLockedByAnotherProcessCannotBeEdited)
{
    TempDir dir;
    std::string path = makeTable(dir);
    {
        auto c = Cursor::open(path);
        appendOne(*c, 1, "one");
        appendOne(*c, 2, "two");
    }
    // The holder child locks record 1, prints "locked", and keeps the lock until it is sent a
    // line.
    Child holder({QB_ENGINE_CHILD, "lock", path, "1"});
    std::string line;
    ASSERT_TRUE(holder.readLine(line));
    ASSERT_EQ(line, "locked");

    auto c = Cursor::open(path);
    ASSERT_TRUE(c->goToBookmark(1));
    // The refused edit must leave the cursor in Browse rather than half in Edit.
    EXPECT_EQ(codeOf([&] { c->edit(); }), ErrorCode::RecordLocked);
    EXPECT_EQ(c->state(), Cursor::State::Browse);
    // Another record is free; a third process is refused the locked one too.
    ASSERT_TRUE(c->goToBookmark(2));
    c->edit();
    c->cancel();
    // A separate process prints the code of the error it hits, so the lock is shown to hold across
    // processes too.
    RunResult other = run({QB_ENGINE_CHILD, "try-edit", path, "1"});
    EXPECT_EQ(other.out, "error RecordLocked\n");

    // Once the holder posts, the record is free and shows its change.
    holder.writeLine("changed by the holder");
    ASSERT_TRUE(holder.readLine(line));
    EXPECT_EQ(line, "posted");
    EXPECT_EQ(holder.wait(), 0);
    // Taking the lock re-reads the record, so the holder's posted change is what getText returns.
    ASSERT_TRUE(c->goToBookmark(1));
    c->edit();
    EXPECT_EQ(c->getText("NAME"), "changed by the holder");
    c->cancel();
}

TEST(Processes, KilledLockHolderReleasesItsLock)
{
    TempDir dir;
    std::string path = makeTable(dir);
    {
        auto c = Cursor::open(path);
        appendOne(*c, 1, "one");
    }
    Child holder({QB_ENGINE_CHILD, "lock", path, "1"});
    std::string line;
    ASSERT_TRUE(holder.readLine(line));
    ASSERT_EQ(line, "locked");
    // SIGKILL gives the holder no chance to unlock. The lock must end with the process, or
    // try-edit would not print "ok".
    holder.kill(SIGKILL);
    holder.wait();
    EXPECT_EQ(run({QB_ENGINE_CHILD, "try-edit", path, "1"}).out, "ok\n");
}

TEST(Processes, SecondCursorOfOneProcessSeesPostsAtOnceAndHonoursLocks)
{
    TempDir dir;
    std::string path = makeTable(dir);
    auto writer = Cursor::open(path);
    auto reader = Cursor::open(path);
    reader->selectTag("NAME");
    EXPECT_EQ(reader->recordCount(), 0u);

    appendOne(*writer, 1, "alpha");
    EXPECT_EQ(reader->recordCount(), 1u);
    ASSERT_TRUE(reader->first());
    EXPECT_EQ(reader->getText("NAME"), "alpha");

    writer->edit();
    writer->setText("NAME", "beta");
    // While the writer holds the record lock, the other cursor may not edit it.
    EXPECT_EQ(codeOf([&] { reader->edit(); }), ErrorCode::RecordLocked);
    writer->post();
    ASSERT_TRUE(reader->first());
    EXPECT_EQ(reader->getText("NAME"), "beta");
    EXPECT_TRUE(reader->findKey("BETA"));

    // Closing one cursor leaves the other's lock in force.
    auto third = Cursor::open(path);
    ASSERT_TRUE(reader->first());
    reader->edit();
    // The third cursor's close must not drop the lock that reader still holds on the same record.
    third.reset();
    auto fourth = Cursor::open(path);
    ASSERT_TRUE(fourth->first());
    EXPECT_EQ(codeOf([&] { fourth->edit(); }), ErrorCode::RecordLocked);
    // Once reader cancels, its lock is gone and fourth can edit.
    reader->cancel();
    fourth->edit();
    fourth->cancel();
}

TEST(Processes, ExclusiveOpenFailsWhileASharedOpenExists)
{
    TempDir dir;
    std::string path = makeTable(dir);
    std::string line;

    // In this process.
    {
        auto shared = Cursor::open(path);
        EXPECT_EQ(codeOf([&] { Cursor::open(path, OpenMode::Exclusive); }), ErrorCode::TableInUse);
    }
    // Another process holds it shared: refused here, and the other way round.
    {
        // The child keeps the table open shared, prints "open", and holds it until its input is
        // closed.
        Child other({QB_ENGINE_CHILD, "hold", path, "shared"});
        ASSERT_TRUE(other.readLine(line));
        ASSERT_EQ(line, "open");
        EXPECT_EQ(codeOf([&] { Cursor::open(path, OpenMode::Exclusive); }), ErrorCode::TableInUse);
        EXPECT_EQ(codeOf([&] { packTable(path); }), ErrorCode::TableInUse);
        // Closing its input lets the child close the table and exit with 0.
        other.closeInput();
        EXPECT_EQ(other.wait(), 0);
    }
    {
        auto shared = Cursor::open(path);
        // Reverse direction: a shared open here blocks a child's exclusive open.
        EXPECT_EQ(run({QB_ENGINE_CHILD, "hold", path, "exclusive"}).out, "error TableInUse\n");
    }
    // Held exclusively elsewhere: even a shared open is refused.
    {
        Child other({QB_ENGINE_CHILD, "hold", path, "exclusive"});
        ASSERT_TRUE(other.readLine(line));
        ASSERT_EQ(line, "open");
        EXPECT_EQ(codeOf([&] { Cursor::open(path); }), ErrorCode::TableInUse);
        other.closeInput();
        other.wait();
    }
    // Nobody has it open any more.
    EXPECT_NO_THROW(Cursor::open(path, OpenMode::Exclusive));
}
