// Cursor::changedByOthers: a cheap test for "another process changed the
// table", which a program asks every second to keep its view current.
#include "process_test_util.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

using namespace qb::engine;
using namespace qb::enginetest;

TEST(ChangedByOthers, SeesAppendsAndInPlaceEditsOfOtherProcessesButNotItsOwnWrites)
{
    TempDir dir;
    const std::string path = makeTable(dir);
    auto view = Cursor::open(path);
    auto own = Cursor::open(path);
    view->selectTag("NAME");
    EXPECT_FALSE(view->changedByOthers());

    // Writes of this process (another cursor on the same file) are not news.
    appendOne(*own, 1, "one");
    appendOne(*own, 2, "two");
    ASSERT_TRUE(own->first());
    own->edit();
    own->setText("NAME", "uno");
    own->post();
    own->deleteRecord();
    EXPECT_FALSE(view->changedByOthers());

    // Another process appends: seen once, then quiet again.
    RunResult appended = run({QB_ENGINE_CHILD, "append", path, "100", "1"});
    ASSERT_EQ(appended.out, "done\n") << appended.err;
    EXPECT_TRUE(view->changedByOthers());
    EXPECT_FALSE(view->changedByOthers());

    // An edit in place keeps the record count; the changed title moves the
    // record in the tag, and the test sees it.
    Child holder({QB_ENGINE_CHILD, "lock", path, "2"});
    std::string line;
    ASSERT_TRUE(holder.readLine(line));
    ASSERT_EQ(line, "locked");
    EXPECT_FALSE(view->changedByOthers()) << "taking a record lock changes nothing";
    holder.writeLine("zulu");
    ASSERT_TRUE(holder.readLine(line));
    ASSERT_EQ(line, "posted");
    EXPECT_EQ(holder.wait(), 0);
    EXPECT_TRUE(view->changedByOthers());
    ASSERT_TRUE(view->last());
    EXPECT_EQ(view->getText("NAME"), "zulu");

    // A change already read through another cursor of this process is still
    // news to a cursor that has not asked since.
    ASSERT_EQ(run({QB_ENGINE_CHILD, "append", path, "200", "1"}).out, "done\n");
    EXPECT_EQ(own->recordCount(), 3u);
    EXPECT_TRUE(view->changedByOthers());
    EXPECT_TRUE(own->changedByOthers());
}

TEST(ChangedByOthers, DoesNotWaitWhileAnotherProcessHoldsTheTableForWriting)
{
    TempDir dir;
    const std::string path = makeTable(dir);
    auto view = Cursor::open(path);
    // Bulk work keeps the update lock for writing until it ends.
    Child writer({QB_ENGINE_CHILD, "churn", path, "7", "bulk"});
    std::string line;
    ASSERT_TRUE(writer.readLine(line));
    ASSERT_EQ(line, "ready");
    ASSERT_TRUE(writer.readLine(line)); // its first post is in
    const auto t0 = std::chrono::steady_clock::now();
    bool looked = true;
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(view->changedByOthers(&looked));
    EXPECT_FALSE(looked);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));

    // The writer dies mid-work: its posts are taken in at the next look.
    writer.kill(SIGKILL);
    writer.wait();
    EXPECT_TRUE(view->changedByOthers(&looked));
    EXPECT_TRUE(looked);
    EXPECT_GT(view->recordCount(), 0u);
}
