// The .mdx index file: order and rank queries against a model, bulk build,
// page reuse, the update protocol, other writers, damaged files.
#include "errors.h"
#include "index_file.h"
#include "index_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace qb::engine;
namespace fs = std::filesystem;

namespace {

// Size of one file page; the damage tests find page p at byte p * Page, with the header in page 0.
constexpr size_t Page = 8192;

class IndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/qb_index_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        path = dir + "/data.mdx";
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string dir, path;
};

using Model = std::set<std::pair<std::string, uint32_t>>;

// Asks for one more entry than the tag holds, so readRange must stop at the end rather than run
// past it.
std::vector<IndexEntry> all(IndexFile &f, int tag)
{
    std::vector<IndexEntry> out;
    f.readRange(tag, 0, size_t(f.size(tag)) + 1, out);
    return out;
}

// The set iterates in (key, recno) order, the order every tag is expected to return.
std::vector<IndexEntry> fromModel(const Model &m)
{
    std::vector<IndexEntry> v;
    for (auto &[k, r] : m)
        v.push_back({k, r});
    return v;
}

// Keys with shared prefixes, bytes above 0x7F, NULs, the empty key, and
// lengths up to the maximum, so that pages hold few entries and trees grow tall.
std::vector<std::string> keyPool(std::mt19937 &rng, size_t n)
{
    std::vector<std::string> pool{"", "A", "AB", "ABC", std::string(1, '\0'), "\x7f", "\x80", "\xff", "\xff\xff",
                                  std::string(IndexFile::MaxKeyLength, 'z')};
    const char alphabet[] = {'A', 'B', 'a', '\0', '\x7f', '\x80', '\xfe', '\xff'};
    while (pool.size() < n) {
        // Three keys in four get 200 to MaxKeyLength bytes: rng() % (MaxKeyLength - 199) gives 0
        // to MaxKeyLength - 200, plus 200. The rest get 0 to 5 bytes.
        size_t len = rng() % 4 != 0 ? 200 + rng() % (IndexFile::MaxKeyLength - 199) : rng() % 6;
        std::string k;
        // Only the first four bytes use the wider alphabet with NUL and high bytes; later bytes
        // come from 'a' to 'c'. The pool may hold duplicate keys.
        for (size_t i = 0; i < len; ++i)
            k += i < 4 ? alphabet[rng() % 8] : char('a' + rng() % 3);
        pool.push_back(k);
    }
    return pool;
}

// Counts model entries strictly before (key, recno). Record numbers start at 1, so with recno 0
// this is the number of entries whose key is smaller, the value lowerBound must give.
uint64_t modelRank(const Model &m, std::string_view key, uint32_t recno)
{
    return uint64_t(std::distance(m.begin(), m.lower_bound({std::string(key), recno})));
}

// Counts entries whose first key.size() bytes compare at or below key: every smaller key plus
// every key starting with key. For key A over "", A, AB and B that is 3.
uint64_t modelPrefixEnd(const Model &m, std::string_view key)
{
    uint64_t n = 0;
    for (auto &[k, r] : m)
        if (std::string_view(k).substr(0, key.size()) <= key)
            ++n;
    return n;
}

void expectSameAsModel(IndexFile &f, int tag, const Model &m, std::mt19937 &rng, const std::vector<std::string> &pool)
{
    // Checks size and full contents first, then 20 random queries against the model.
    ASSERT_EQ(f.size(tag), m.size());
    ASSERT_EQ(all(f, tag), fromModel(m));
    for (int q = 0; q < 20; ++q) {
        // Probe keys come from the pool, so some are stored and some are not; the resize below can
        // also give the empty key.
        std::string key = pool[rng() % pool.size()];
        if (q % 3 == 0 && !key.empty())
            key.resize(rng() % key.size());  // a prefix of a stored key
        EXPECT_EQ(f.lowerBound(tag, key), modelRank(m, key, 0)) << "lowerBound";
        EXPECT_EQ(f.upperBoundPrefix(tag, key), modelPrefixEnd(m, key)) << "upperBoundPrefix";
        uint32_t recno = 1 + rng() % 400;
        // rankOf must give npos for an absent entry, even when its key is stored under another
        // record number.
        uint64_t want = m.count({key, recno}) ? modelRank(m, key, recno) : IndexFile::npos;
        EXPECT_EQ(f.rankOf(tag, key, recno), want) << "rankOf";
    }
    // Rank probes need at least one entry; r ranges over 0 to size - 1.
    if (!m.empty()) {
        for (int q = 0; q < 20; ++q) {
            uint64_t r = rng() % m.size();
            auto it = std::next(m.begin(), long(r));
            EXPECT_EQ(f.entryAt(tag, r), (IndexEntry{it->first, it->second}));
            EXPECT_EQ(f.rankOf(tag, it->first, it->second), r);
            std::vector<IndexEntry> part;
            // n can reach past the end of the tag; readRange must return only the entries that
            // exist.
            size_t n = rng() % 300;
            f.readRange(tag, r, n, part);
            std::vector<IndexEntry> want;
            for (auto j = it; j != m.end() && want.size() < n; ++j)
                want.push_back({j->first, j->second});
            EXPECT_EQ(part, want);
        }
    }
}

TEST_F(IndexTest, RandomChangesMatchModelAcrossReopen)
{
    std::mt19937 rng(12345);
    std::vector<std::string> pool = keyPool(rng, 120);
    auto f = IndexFile::create(path);
    int tag = f->addTag({"TITLE", "UPPER(TITLE)", false}, {});
    Model m;
    // Grow, shrink to nothing, grow again: splits, merges, freed roots.
    const int phases[] = {3000, -4000, 2500};
    // A step grows with probability 3/4 in a positive phase and 1/4 in the negative one; the
    // 4000-step shrink can empty the tree, and any step on an empty model inserts.
    for (int phase : phases) {
        int steps = std::abs(phase);
        for (int i = 0; i < steps; ++i) {
            bool grow = phase > 0 ? rng() % 4 != 0 : rng() % 4 == 0;
            // One step in eight runs inside its own beginUpdate/endUpdate pair; the others are
            // single changes outside an update.
            bool batch = rng() % 8 == 0;
            if (batch)
                f->beginUpdate();
            if (grow || m.empty()) {
                std::string key = pool[rng() % pool.size()];
                uint32_t recno = 1 + rng() % 400;
                // A pair already in the model must make insert throw.
                if (m.insert({key, recno}).second)
                    f->insert(tag, key, recno);
                else
                    EXPECT_THROW(f->insert(tag, key, recno), EngineError);
            } else {
                auto it = std::next(m.begin(), long(rng() % m.size()));
                EXPECT_TRUE(f->erase(tag, it->first, it->second));
                // Record numbers never exceed 400, so recno + 1000 is never stored and erase must
                // report false.
                EXPECT_FALSE(f->erase(tag, it->first, it->second + 1000));
                m.erase(it);
            }
            if (batch)
                f->endUpdate(uint64_t(i));
            // Every 500 steps the tag is compared with the model and the file's own checks must
            // find no problems.
            if (i % 500 == 499) {
                expectSameAsModel(*f, tag, m, rng, pool);
                EXPECT_EQ(f->verify(), std::vector<std::string>{});
            }
            // Every 1300 steps the file is closed and reopened writable; since every update was
            // ended, it must not come back dirty.
            if (i % 1300 == 1299) {
                f.reset();
                f = IndexFile::open(path, true);
                ASSERT_FALSE(f->dirty());
            }
        }
        expectSameAsModel(*f, tag, m, rng, pool);
        EXPECT_EQ(f->verify(), std::vector<std::string>{});
        // After the first growth phase the height is read straight from the file, at byte 13 of
        // the first tag's record at offset 64.
        if (phase == phases[0]) {
            std::FILE *fp = std::fopen(path.c_str(), "rb");
            std::fseek(fp, 64 + 13, SEEK_SET);  // the first tag's tree height
            EXPECT_GE(std::fgetc(fp), 3) << "the model test should reach three levels";
            std::fclose(fp);
        }
    }
    f.reset();
    // The last check runs on a read-only open.
    f = IndexFile::open(path, false);
    expectSameAsModel(*f, tag, m, rng, pool);
    EXPECT_EQ(f->verify(), std::vector<std::string>{});
}

TEST_F(IndexTest, OrderIsUnsignedBytesShorterFirstThenRecno)
{
    auto f = IndexFile::create(path);
    // Inputs arrive unordered; the expected order compares bytes as unsigned (0xE9 after B), puts
    // a key before any longer key it starts, and breaks ties by record number.
    std::vector<IndexEntry> in{{"B", 1}, {"\xe9", 2}, {"A", 9}, {"A", 3}, {"AB", 1}, {"", 5}, {"A\x01", 4}};
    int tag = f->addTag({"T", "X", false}, in);
    std::vector<IndexEntry> want{{"", 5}, {"A", 3}, {"A", 9}, {"A\x01", 4}, {"AB", 1}, {"B", 1}, {"\xe9", 2}};
    EXPECT_EQ(all(*f, tag), want);
    // For A, lowerBound is 1 (only the empty key is smaller) and the prefix range ends at 5 after
    // A, A, A\x01 and AB; AA matches nothing, so both bounds are 4; \x01 sits after the empty key
    // and before A, giving 1 and 1.
    struct Case {
        std::string key;
        uint64_t lower, prefixEnd;
    } cases[] = {
        {"", 0, 7},          {"A", 1, 5},     {"AB", 4, 5},       {"AA", 4, 4},
        {"A\xff", 5, 5},     {"B", 5, 6},     {"\xe9", 6, 7},     {"\xff", 7, 7},
        {std::string(1, '\x01'), 1, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(f->lowerBound(tag, c.key), c.lower) << c.key;
        EXPECT_EQ(f->upperBoundPrefix(tag, c.key), c.prefixEnd) << c.key;
    }
}

TEST_F(IndexTest, BulkBuildEqualsInsertsAndRebuild)
{
    std::mt19937 rng(7);
    std::vector<std::string> pool = keyPool(rng, 300);
    std::vector<IndexEntry> entries;
    // Record numbers 1 to 6000 are all distinct, so repeated keys from the pool never make a
    // repeated entry.
    for (uint32_t r = 1; r <= 6000; ++r)
        entries.push_back({pool[rng() % pool.size()], r});
    auto f = IndexFile::create(path);
    int bulk = f->addTag({"BULK", "K", false}, entries);
    // The second tag starts empty and is flagged descending; it is filled by single inserts in one
    // update.
    int single = f->addTag({"SINGLE", "K", true}, {});
    f->beginUpdate();
    for (const IndexEntry &e : entries)
        f->insert(single, e.key, e.recno);
    f->endUpdate(1);
    std::vector<IndexEntry> sorted = entries;
    std::sort(sorted.begin(), sorted.end(),
              [](auto &a, auto &b) { return std::tie(a.key, a.recno) < std::tie(b.key, b.recno); });
    // Both tags read back in ascending (key, recno) order, including the one flagged descending.
    EXPECT_EQ(all(*f, bulk), sorted);
    EXPECT_EQ(all(*f, single), sorted);
    // Every 97th rank is probed, crossing the two ways of building the tree.
    for (uint64_t r = 0; r < sorted.size(); r += 97) {
        EXPECT_EQ(f->entryAt(bulk, r), sorted[r]);
        EXPECT_EQ(f->rankOf(single, sorted[r].key, sorted[r].recno), r);
    }
    EXPECT_TRUE(f->tags()[single].descending);
    // Rebuilding replaces the tree, and the bulk-built tree takes single changes.
    std::vector<IndexEntry> fewer(entries.begin(), entries.begin() + 100);
    f->rebuildTag(single, fewer);
    EXPECT_EQ(f->size(single), 100u);
    f->insert(bulk, "new", 99999);
    EXPECT_TRUE(f->erase(bulk, sorted[10].key, sorted[10].recno));
    // One insert and one erase leave the bulk tag's size unchanged.
    EXPECT_EQ(f->size(bulk), sorted.size());
    EXPECT_EQ(f->verify(), std::vector<std::string>{});
}

// The bulk sort reads keys eight bytes at a time: keys that share long
// beginnings, end at or next to an eight-byte boundary, or differ only by
// trailing zero bytes must still come out in key order, equal keys by record.
TEST_F(IndexTest, BulkBuildOrdersKeysSharingLongBeginnings)
{
    const std::string base = "UPPER CASE TITLE, SAME FOR 24";   // 29 bytes, beyond three digits
    std::vector<std::string> keys;
    // Prefix lengths at, just before and just after the 8, 16 and 24-byte boundaries, plus 0, 28
    // and the full 29.
    for (size_t len : {0, 1, 7, 8, 9, 15, 16, 17, 24, 28, 29})
        keys.push_back(base.substr(0, len));
    // A single NUL after a prefix makes a key that sorts right after that prefix alone.
    for (size_t len : {7, 8, 16})
        keys.push_back(base.substr(0, len) + std::string(1, '\0'));
    // These two differ only in one trailing zero byte; the shorter must come first.
    keys.push_back(base.substr(0, 8) + std::string(8, '\0'));
    keys.push_back(base.substr(0, 8) + std::string(9, '\0'));
    // Keys longer than base, one ending in a high byte and one in a low byte.
    keys.push_back(base + "\xff");
    keys.push_back(base + "\x01");
    keys.push_back(base.substr(0, 16) + "\x80");
    std::mt19937 rng(11);
    std::vector<IndexEntry> entries;
    for (uint32_t r = 1; r <= 400; ++r)
        entries.push_back({keys[rng() % keys.size()], 401 - r});   // record numbers descending
    auto f = IndexFile::create(path);
    int tag = f->addTag({"T", "K", false}, entries);
    // The reference sorts the same entries by (key, recno), so equal keys must come out with
    // record numbers ascending although they went in descending.
    std::sort(entries.begin(), entries.end(),
              [](auto &a, auto &b) { return std::tie(a.key, a.recno) < std::tie(b.key, b.recno); });
    EXPECT_EQ(all(*f, tag), entries);
}

TEST_F(IndexTest, LargeBulkBuildAnswersRankQueries)
{
    std::vector<IndexEntry> entries;
    // 7919 shares no factor with 300000, so (r * 7919) % n takes every value 0 to n - 1 exactly
    // once as r goes from 1 to n; the key for k therefore has rank k.
    const uint32_t n = 300000;
    for (uint32_t r = 1; r <= n; ++r) {
        char key[16];
        std::snprintf(key, sizeof key, "K%07u", (r * 7919u) % n);
        entries.push_back({key, r});
    }
    auto f = IndexFile::create(path);
    int tag = f->addTag({"BIG", "K", false}, std::move(entries));
    // Reopened read-only, so the rank queries run on the tree as stored.
    f.reset();
    f = IndexFile::open(path, false);
    ASSERT_EQ(f->size(tag), n);
    for (uint32_t k : {0u, 1u, 150000u, n - 1}) {
        char key[16];
        std::snprintf(key, sizeof key, "K%07u", k);
        EXPECT_EQ(f->lowerBound(tag, key), k);
        EXPECT_EQ(f->entryAt(tag, k).key, key);
    }
    // Keys starting K00 and K01 number 100000 each, so the prefix range for K01 ends at rank
    // 200000.
    EXPECT_EQ(f->upperBoundPrefix(tag, "K01"), 200000u);
    EXPECT_EQ(f->verify(), std::vector<std::string>{});
}

// A sorter over its memory budget writes sorted runs to a temporary file
// and merges them: the same order as an in-memory sort, for keys of every
// kind, and a tag streamed from it equals one built from the vector (also
// when it replaces a tree and takes over its freed pages).
TEST_F(IndexTest, SorterRunsOnFileGiveTheSameTree)
{
    std::mt19937 rng(23);
    std::vector<std::string> pool = keyPool(rng, 400);
    std::vector<IndexEntry> entries;
    for (uint32_t r = 1; r <= 20000; ++r)
        entries.push_back({pool[rng() % pool.size()], r * 2654435761u % 1000003u + 1});
    // Sorting by record number and dropping repeats leaves each record once, so no (key, recno)
    // pair repeats.
    std::sort(entries.begin(), entries.end(), [](auto &a, auto &b) { return a.recno < b.recno; });
    entries.erase(std::unique(entries.begin(), entries.end(), [](auto &a, auto &b) { return a.recno == b.recno; }),
                  entries.end());
    // The sorter is then fed in random order.
    std::shuffle(entries.begin(), entries.end(), rng);
    std::vector<IndexEntry> sorted = entries;
    std::sort(sorted.begin(), sorted.end(),
              [](auto &a, auto &b) { return std::tie(a.key, a.recno) < std::tie(b.key, b.recno); });

    // A 1 GiB budget keeps everything in memory; 64 KiB forces runs to be written to the temporary
    // file.
    for (size_t budget : {size_t(1) << 30, size_t(64) << 10}) {
        KeySorter keys(dir, budget);
        for (const IndexEntry &e : entries)
            keys.add(e.key, e.recno);
        keys.finish();
        // There must be more than one run exactly when the budget is under 1 MiB.
        EXPECT_EQ(keys.runCount() > 1, budget < (size_t(1) << 20)) << budget;
        std::vector<IndexEntry> out;
        std::string_view k;
        uint32_t r;
        while (keys.next(k, r))
            out.push_back({std::string(k), r});
        EXPECT_EQ(out, sorted) << budget;
    }
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 0);

    auto f = IndexFile::create(path);
    int tag;
    {
        // addTagFrom is handed the sorter with no finish() call from the test.
        KeySorter keys(dir, 64 << 10);
        for (const IndexEntry &e : entries)
            keys.add(e.key, e.recno);
        tag = f->addTagFrom({"RUNS", "K", false}, keys);
    }
    EXPECT_EQ(all(*f, tag), sorted);
    // File size after one streamed tag; rebuilding that tag must leave it unchanged.
    const uint64_t pagesBefore = fs::file_size(path);
    {
        KeySorter keys(dir, 64 << 10);
        for (const IndexEntry &e : entries)
            keys.add(e.key, e.recno);
        f->beginUpdate();
        f->rebuildTagFrom(tag, keys);
        f->endUpdate(5);
    }
    EXPECT_EQ(fs::file_size(path), pagesBefore);   // the old tree's pages were taken again
    f->insert(tag, "zz", 7);
    EXPECT_TRUE(f->erase(tag, sorted[3].key, sorted[3].recno));
    EXPECT_EQ(f->verify(), std::vector<std::string>{});
    f.reset();
    f = IndexFile::open(path, false);
    // One insert and one erase since the rebuild keep the count at sorted.size().
    EXPECT_EQ(f->size(tag), sorted.size());
    EXPECT_EQ(f->verify(), std::vector<std::string>{});

    // Entries out of order or repeated are refused, never written as a tree.
    f = IndexFile::open(path, true);
    // A sorter with its default budget.
    KeySorter twice(dir);
    twice.add("A", 1);
    twice.add("A", 1);
    EXPECT_THROW(f->addTagFrom({"TWICE", "K", false}, twice), EngineError);
}

TEST_F(IndexTest, FreedPagesAreReused)
{
    std::vector<IndexEntry> entries;
    // r % 1000 gives 1000 distinct keys, each under 20 record numbers; the 40 dots make each entry
    // long.
    for (uint32_t r = 1; r <= 20000; ++r)
        entries.push_back({"key " + std::to_string(r % 1000) + std::string(40, '.'), r});
    auto f = IndexFile::create(path);
    f->addTag({"A", "K", false}, entries);
    int b = f->addTag({"B", "K", false}, entries);
    // File size with two full tags, the bound every later step is held to.
    auto full = fs::file_size(path);
    // Dropping a tag, rebuilding one and emptying one by erases must not grow the file.
    f->deleteTag(0);
    // Deleting tag 0 shifts B down to index 0; findTag matches the name regardless of case.
    EXPECT_EQ(f->findTag("b"), 0);
    b = 0;
    // C is as large as A was and must fit in A's freed pages.
    f->addTag({"C", "K", false}, entries);
    EXPECT_EQ(fs::file_size(path), full);
    f->rebuildTag(b, entries);
    EXPECT_EQ(fs::file_size(path), full);
    f->beginUpdate();
    // Erasing every entry in one update must empty the tag and free its pages, since the following
    // rebuild has to fit in the same size.
    for (const IndexEntry &e : entries)
        ASSERT_TRUE(f->erase(b, e.key, e.recno));
    f->endUpdate(2);
    EXPECT_EQ(f->size(b), 0u);
    EXPECT_EQ(f->verify(), std::vector<std::string>{});
    f->rebuildTag(b, entries);
    EXPECT_EQ(fs::file_size(path), full);
    EXPECT_EQ(f->verify(), std::vector<std::string>{});
}

// Pages stay well filled: appends in key order fill pages as a bulk build
// does, and erasing most entries frees the pages they held.
TEST_F(IndexTest, PagesStayFilledUnderAppendsAndErases)
{
    std::vector<IndexEntry> entries;
    for (uint32_t r = 1; r <= 20000; ++r) {
        char key[48];
        // Zero padding makes keys sort in record order, so these inserts are appends at the end of
        // the tree.
        std::snprintf(key, sizeof key, "%012u-%020u", r, r);
        entries.push_back({key, r});
    }
    {
        auto bulk = IndexFile::create(dir + "/bulk.mdx");
        bulk->addTag({"T", "K", false}, entries);
    }
    auto bulkSize = fs::file_size(dir + "/bulk.mdx");
    auto f = IndexFile::create(path);
    int tag = f->addTag({"T", "K", false}, {});
    f->beginUpdate();
    for (const IndexEntry &e : entries)
        f->insert(tag, e.key, e.recno);
    f->endUpdate(1);
    auto appended = fs::file_size(path);
    // Pages filled by in-order inserts may total at most 15% more than the bulk-built file.
    EXPECT_LE(appended, bulkSize * 115 / 100);

    std::mt19937 rng(5);
    std::vector<IndexEntry> gone = entries;
    std::shuffle(gone.begin(), gone.end(), rng);
    // 19000 of the 20000 entries are erased; 1000 stay.
    gone.resize(19000);
    f->beginUpdate();
    for (const IndexEntry &e : gone)
        ASSERT_TRUE(f->erase(tag, e.key, e.recno));
    f->endUpdate(2);
    EXPECT_EQ(f->verify(), std::vector<std::string>{});
    // A new 14000-entry tag must fit in the pages the erases freed, so the file does not grow.
    f->addTag({"U", "K", false}, std::vector<IndexEntry>(entries.begin(), entries.begin() + 14000));
    EXPECT_EQ(fs::file_size(path), appended);
    EXPECT_EQ(f->verify(), std::vector<std::string>{});
}

TEST_F(IndexTest, UpdateStampCounterAndInterruptedUpdate)
{
    std::vector<IndexEntry> entries{{"a", 1}, {"b", 2}, {"c", 3}};
    {
        auto f = IndexFile::create(path);
        f->addTag({"ONE", "K", false}, entries);
        f->addTag({"TWO", "K", true}, entries);
        // Each ended update raises the change counter by one and records the stamp passed to
        // endUpdate.
        uint64_t before = f->changeCounter();
        f->beginUpdate();
        f->insert(0, "d", 4);
        f->endUpdate(77);
        EXPECT_EQ(f->changeCounter(), before + 1);
        EXPECT_EQ(f->tableStamp(), 77u);
        // dirty is false once an update has ended.
        EXPECT_FALSE(f->dirty());
        // A writer that dies after beginUpdate: the object goes without endUpdate.
        f->beginUpdate();
        f->insert(0, "e", 5);
        f->erase(1, "a", 1);
    }
    // Reopening finds the file dirty and the stamp still at the last ended update.
    auto f = IndexFile::open(path, true);
    EXPECT_TRUE(f->dirty());
    EXPECT_EQ(f->tableStamp(), 77u);
    // A dirty file makes verify report problems, and changes are refused until every tag is
    // rebuilt.
    EXPECT_FALSE(f->verify().empty());
    EXPECT_THROW(f->insert(0, "f", 6), EngineError);
    // Rebuilding one tag is not enough; every tag must be rebuilt.
    f->rebuildTag(0, entries);
    EXPECT_TRUE(f->dirty());
    try {
        f->insert(1, "f", 6);
        ADD_FAILURE() << "insert into a tag that must be rebuilt";
    } catch (const EngineError &e) {
        EXPECT_EQ(e.code(), ErrorCode::State);
    }
    // The first tag's rebuild survives a reopen, but the file stays dirty until the second tag is
    // rebuilt.
    f.reset();
    f = IndexFile::open(path, true);
    EXPECT_TRUE(f->dirty());
    EXPECT_EQ(all(*f, 0), entries);
    // Rebuilding the last outstanding tag clears the dirty state, here without beginUpdate.
    f->rebuildTag(1, entries);
    EXPECT_FALSE(f->dirty());
    EXPECT_EQ(all(*f, 1), entries);
    EXPECT_EQ(f->verify(), std::vector<std::string>{});
}

TEST_F(IndexTest, DirtyFileWithGarbagePagesIsRebuiltWithoutReadingThem)
{
    std::vector<IndexEntry> entries;
    // 37 shares no factor with 1000, so r * 37 % 1000 gives each of 1000 keys three times across
    // the 3000 records.
    for (uint32_t r = 1; r <= 3000; ++r)
        entries.push_back({std::to_string(r * 37 % 1000), r});
    {
        auto f = IndexFile::create(path);
        f->addTag({"A", "K", false}, entries);
        f->addTag({"B", "K", false}, entries);
        f->beginUpdate();  // dies here, after half-writing its pages
    }
    {
        std::FILE *fp = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(fp, nullptr);
        std::mt19937 rng(3);
        auto size = fs::file_size(path);
        // Pages 1, 3, 5 and so on are overwritten with random bytes; the header in page 0 stays.
        for (size_t off = Page; off < size; off += 2 * Page) {
            std::vector<char> junk(Page);
            for (char &c : junk)
                c = char(rng());
            std::fseek(fp, long(off), SEEK_SET);
            std::fwrite(junk.data(), 1, junk.size(), fp);
        }
        std::fclose(fp);
    }
    // Rebuilding both tags must succeed without reading the overwritten pages, leaving a clean,
    // sound file.
    auto f = IndexFile::open(path, true);
    ASSERT_TRUE(f->dirty());
    f->beginUpdate();
    f->rebuildTag(0, entries);
    f->rebuildTag(1, entries);
    f->endUpdate(5);
    EXPECT_FALSE(f->dirty());
    EXPECT_EQ(f->verify(), std::vector<std::string>{});
    EXPECT_EQ(f->size(1), entries.size());
}

// A writer killed at random moments leaves either a complete file holding
// exactly the updates that ended, or a dirty one that rebuilds soundly.
TEST_F(IndexTest, KilledWriterLeavesCompleteOrDirtyFile)
{
    const uint32_t batch = 60;
    // Scatters record numbers over keys; the product is computed in 64 bits before the modulo.
    auto key = [](uint32_t r) { return std::to_string(uint64_t(r) * 2654435761u % 1000003u); };
    // Contents after a given number of ended updates: records 1 to updates * batch, minus the
    // multiples of 3 outside the last batch. With 2 updates and batch 60 that is records 1 to 120
    // with 3, 6, ..., 60 gone: 100 entries.
    auto expected = [&](uint64_t updates) {
        std::vector<IndexEntry> v;
        for (uint32_t r = 1; r <= updates * batch; ++r)
            if (r % 3 != 0 || (r - 1) / batch + 1 >= updates)
                v.push_back({key(r), r});
        std::sort(v.begin(), v.end(),
                  [](auto &a, auto &b) { return std::tie(a.key, a.recno) < std::tie(b.key, b.recno); });
        return v;
    };
    std::mt19937 rng(11);
    for (int round = 0; round < 12; ++round) {
        // Each round starts from a fresh file with one empty tag.
        IndexFile::create(path)->addTag({"K", "K", false}, {});
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child runs updates until it is killed; any error ends it with _exit(1), which the
        // parent counts as a failure.
        if (child == 0) {
            // Update u adds batch u's entries and drops the previous batch's multiples of 3.
            try {
                auto f = IndexFile::open(path, true);
                for (uint32_t u = 0;; ++u) {
                    f->beginUpdate();
                    for (uint32_t r = u * batch + 1; r <= (u + 1) * batch; ++r)
                        f->insert(0, key(r), r);
                    // Update u erases the multiples of 3 from batch u - 1; update 0 erases
                    // nothing.
                    for (uint32_t r = u > 0 ? (u - 1) * batch + 1 : 1; u > 0 && r <= u * batch; ++r)
                        if (r % 3 == 0)
                            f->erase(0, key(r), r);
                    // The stamp u + 1 counts the updates ended so far, which the parent reads
                    // back.
                    f->endUpdate(u + 1);
                    ::usleep(u % 400);  // so that kills also land between updates
                }
            } catch (...) {
            }
            ::_exit(1);
        }
        // The kill lands 2 to 32 ms later, at a random point in the writer's work.
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + rng() % 30000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // A writer that exited on its own hit an error.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";
        auto f = IndexFile::open(path, true);
        // A dirty file is rebuilt with the entries of the last ended update; a clean one must
        // already hold exactly those entries.
        if (f->dirty()) {
            uint64_t done = f->tableStamp();
            f->rebuildTag(0, expected(done));
            EXPECT_FALSE(f->dirty());
        } else {
            EXPECT_EQ(all(*f, 0), expected(f->tableStamp()));
        }
        EXPECT_EQ(f->verify(), std::vector<std::string>{});
    }
}

TEST_F(IndexTest, RefreshSeesAnotherWriter)
{
    // a and b are two handles on the same file.
    auto a = IndexFile::create(path);
    a->addTag({"T", "K", false}, {{"x", 1}});
    auto b = IndexFile::open(path, true);
    // refresh returns false when the file has not changed since b read it.
    EXPECT_FALSE(b->refresh());
    ASSERT_EQ(b->size(0), 1u);
    EXPECT_EQ(b->entryAt(0, 0).key, "x");  // b now caches the tree

    a->beginUpdate();
    for (uint32_t r = 2; r < 2000; ++r)
        a->insert(0, "k" + std::to_string(r), r);
    a->endUpdate(9);
    a->addTag({"U", "K", true}, {{"y", 2}});
    // b must pick up both the update and the new tag in one refresh.
    EXPECT_TRUE(b->refresh());
    EXPECT_EQ(b->changeCounter(), a->changeCounter());
    EXPECT_EQ(b->tableStamp(), 9u);
    // x plus k2 to k1999: 1 + 1998 = 1999 entries.
    EXPECT_EQ(b->size(0), 1999u);
    EXPECT_EQ(all(*b, 0), all(*a, 0));
    ASSERT_EQ(b->tags().size(), 2u);
    EXPECT_EQ(b->tags()[1].name, "U");
    // A second refresh finds nothing new.
    EXPECT_FALSE(b->refresh());

    // b writes, a follows; then a dies mid-update and b notices.
    b->erase(0, "x", 1);
    // b's single erase outside an update is seen by a.
    EXPECT_TRUE(a->refresh());
    EXPECT_EQ(a->size(0), 1998u);
    a->beginUpdate();
    // Destroying a after beginUpdate, with no endUpdate, leaves the file dirty for other handles.
    a.reset();
    EXPECT_TRUE(b->refresh());
    EXPECT_TRUE(b->dirty());
}

TEST_F(IndexTest, ErrorsAreTheirOwnKind)
{
    auto f = IndexFile::create(path);
    // One tag named name with one entry; each case below must throw EngineError with the listed
    // code.
    f->addTag({"name", "NAME", false}, {{"a", 1}});
    std::string tooLong(IndexFile::MaxKeyLength + 1, 'k');
    // Tag names match regardless of case, so NAME repeats name; ELEVENCHARS has eleven characters;
    // entryAt(0, 1) asks past the only entry; size(3) names a tag that does not exist.
    struct Case {
        const char *what;
        std::function<void()> call;
        ErrorCode code;
    } cases[] = {
        {"duplicate name", [&] { f->addTag({"NAME", "X", false}, {}); }, ErrorCode::InvalidArgument},
        {"name too long", [&] { f->addTag({"ELEVENCHARS", "X", false}, {}); }, ErrorCode::InvalidArgument},
        {"key too long in bulk", [&] { f->addTag({"B", "X", false}, {{tooLong, 1}}); }, ErrorCode::InvalidArgument},
        {"repeated entry in bulk", [&] { f->rebuildTag(0, {{"a", 1}, {"a", 1}}); }, ErrorCode::InvalidArgument},
        {"key too long", [&] { f->insert(0, tooLong, 2); }, ErrorCode::InvalidArgument},
        {"entry present", [&] { f->insert(0, "a", 1); }, ErrorCode::InvalidArgument},
        {"no such tag", [&] { f->size(3); }, ErrorCode::NotFound},
        {"rank past the end", [&] { f->entryAt(0, 1); }, ErrorCode::InvalidArgument},
        {"endUpdate without begin", [&] { f->endUpdate(1); }, ErrorCode::State},
        {"missing file", [&] { IndexFile::open(dir + "/none.mdx", false); }, ErrorCode::NotFound},
        {"read-only", [&] { IndexFile::open(path, false)->insert(0, "b", 2); }, ErrorCode::ReadOnly},
    };
    // A call that returns normally fails the case; an exception other than EngineError fails the
    // whole test.
    for (const Case &c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EngineError &e) {
            EXPECT_EQ(e.code(), c.code) << c.what << ": " << e.what();
        }
    }
    // A failed call changes nothing.
    EXPECT_EQ(f->tags().size(), 1u);
    EXPECT_EQ(f->findTag("Name"), 0);
    EXPECT_EQ(all(*f, 0), (std::vector<IndexEntry>{{"a", 1}}));
    EXPECT_FALSE(f->dirty());
    EXPECT_EQ(f->verify(), std::vector<std::string>{});
}

// --- damaged files --------------------------------------------------------------

std::vector<uint8_t> readFile(const std::string &p)
{
    // The buffer is cut to the bytes fread actually returned.
    std::vector<uint8_t> b(fs::file_size(p));
    std::FILE *fp = std::fopen(p.c_str(), "rb");
    size_t got = std::fread(b.data(), 1, b.size(), fp);
    std::fclose(fp);
    b.resize(got);
    return b;
}

void writeFile(const std::string &p, const std::vector<uint8_t> &b)
{
    std::FILE *fp = std::fopen(p.c_str(), "wb");
    std::fwrite(b.data(), 1, b.size(), fp);
    std::fclose(fp);
}

// Writes v little-endian, low byte first.
void put32(std::vector<uint8_t> &b, size_t off, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[off + i] = uint8_t(v >> (8 * i));
}
void put64(std::vector<uint8_t> &b, size_t off, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        b[off + i] = uint8_t(v >> (8 * i));
}
// Reads a little-endian 32-bit value.
uint32_t get32(const std::vector<uint8_t> &b, size_t off)
{
    return uint32_t(b[off]) | uint32_t(b[off + 1]) << 8 | uint32_t(b[off + 2]) << 16 | uint32_t(b[off + 3]) << 24;
}

// Header offsets the damage cases aim at.
constexpr size_t PageCountAt = 16, FreeHeadAt = 20, Tag0 = 64, Tag0RootAt = Tag0 + 16, Tag0CountAt = Tag0 + 24;

TEST_F(IndexTest, DamagedFilesGiveCorruptOrProblemsNeverACrash)
{
    std::vector<IndexEntry> entries;
    // 700 distinct keys, each over 60 bytes long, spread over 4000 records.
    for (uint32_t r = 1; r <= 4000; ++r)
        entries.push_back({"key" + std::to_string(r % 700) + std::string(60, '-'), r});
    {
        auto f = IndexFile::create(path);
        f->addTag({"A", "K", false}, entries);
        f->addTag({"B", "K", true}, entries);
        f->deleteTag(1);  // leaves free pages
        // The file ends with tag A at index 0 and tag C at index 1, the two the rebuild below
        // restores.
        f->addTag({"C", "K", false}, {{"c", 1}});
    }
    const std::vector<uint8_t> good = readFile(path);
    // Page number of tag A's root, read from its tag record.
    const uint32_t root = get32(good, Tag0RootAt);
    // The first byte of a page gives its kind: 2 for inner pages, 1 for leaves in these checks.
    ASSERT_EQ(good[root * Page], 2) << "the fixture's root is an inner page";
    const size_t firstChildAt = root * Page + 16 + 6;  // first inner entry: u16 len, u32 recno, u32 child
    // Page number of the root's first child.
    const uint32_t firstChild = get32(good, firstChildAt);
    // A leaf whose words at offsets 4 and 8 are both nonzero; offset 8 is the link that the
    // leaf-links-to-itself case overwrites.
    const uint32_t leaf = [&] {
        for (uint32_t p = 1; p * Page < good.size(); ++p)
            if (good[p * Page] == 1 && get32(good, p * Page + 4) != 0 && get32(good, p * Page + 8) != 0)
                return p;
        return 0u;
    }();
    ASSERT_NE(leaf, 0u);

    // Each case damages one copy of the good file: cuts, random bytes, header fields, tree links,
    // counts and page contents.
    struct Case {
        const char *what;
        std::function<void(std::vector<uint8_t> &)> damage;
    } cases[] = {
        {"empty file", [](auto &b) { b.clear(); }},
        {"cut inside the header", [](auto &b) { b.resize(100); }},
        {"last page cut off", [](auto &b) { b.resize(b.size() - Page); }},
        {"random bytes", [](auto &b) {
             std::mt19937 rng(1);
             for (auto &c : b) c = uint8_t(rng());
         }},
        {"random bytes after the header", [](auto &b) {
             std::mt19937 rng(2);
             for (size_t i = Page; i < b.size(); ++i) b[i] = uint8_t(rng());
         }},
        {"wrong magic", [](auto &b) { b[0] = 'X'; }},
        {"huge page count", [](auto &b) { put32(b, PageCountAt, 0xFFFFFFF0u); }},
        {"free list outside the file", [](auto &b) { put32(b, FreeHeadAt, uint32_t(b.size() / Page)); }},
        {"huge entry count", [](auto &b) { put64(b, Tag0CountAt, 1ull << 60); }},
        {"entry count off by some", [](auto &b) { put64(b, Tag0CountAt, 4005); }},
        {"root is a free page", [&](auto &b) { put32(b, Tag0RootAt, get32(b, FreeHeadAt)); }},
        {"child points to its own page", [&](auto &b) { put32(b, firstChildAt, root); }},
        {"child points to another page", [&](auto &b) { put32(b, firstChildAt, leaf); }},
        {"huge subtree count", [&](auto &b) { put64(b, firstChildAt + 4, 1ull << 62); }},
        {"wrong subtree count", [&](auto &b) { put64(b, firstChildAt + 4, 3); }},
        {"leaf links to itself", [&](auto &b) { put32(b, leaf * Page + 8, leaf); }},
        {"leaf entry count too large", [&](auto &b) { b[leaf * Page + 2] = 0xff; b[leaf * Page + 3] = 0x7f; }},
        {"leaf key length too large", [&](auto &b) { b[leaf * Page + 16] = 0xff; b[leaf * Page + 17] = 0x0f; }},
        {"leaf keys out of order", [&](auto &b) { b[leaf * Page + 22] = 0xff; }},
        {"page type unknown", [&](auto &b) { b[firstChild * Page] = 9; }},
        {"free page in use as leaf", [&](auto &b) { b[get32(b, FreeHeadAt) * Page] = 1; }},
        {"free list runs in a circle", [&](auto &b) {
             uint32_t head = get32(b, FreeHeadAt);
             put32(b, head * Page + 8, head);
         }},
    };
    for (const Case &c : cases) {
        // Every case starts from the good bytes; opening may refuse the file, but only with
        // Corrupt.
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        writeFile(path, bytes);
        std::unique_ptr<IndexFile> f;
        try {
            f = IndexFile::open(path, true);
        } catch (const EngineError &e) {
            EXPECT_EQ(e.code(), ErrorCode::Corrupt) << e.what();
            continue;
        }
        // A file that opens must still report its damage in verify.
        EXPECT_FALSE(f->verify().empty());
        // Reads either answer or report the damage.
        auto tolerate = [&](const std::function<void()> &call) {
            try {
                call();
            } catch (const EngineError &e) {
                EXPECT_EQ(e.code(), ErrorCode::Corrupt) << e.what();
            }
        };
        std::vector<IndexEntry> out;
        tolerate([&] { f->readRange(0, 0, 5000, out); });
        for (uint64_t r : {uint64_t(0), uint64_t(1999), uint64_t(3999)})
            tolerate([&] { f->entryAt(0, r); });
        tolerate([&] { f->lowerBound(0, "key5"); });
        tolerate([&] { f->upperBoundPrefix(0, "key5"); });
        tolerate([&] { f->rankOf(0, entries[5].key, entries[5].recno); });
        // A change after damage was found is refused until the tags are rebuilt.
        try {
            f->insert(0, "zzz", 9999);
        } catch (const EngineError &e) {
            EXPECT_TRUE(e.code() == ErrorCode::Corrupt || e.code() == ErrorCode::State) << e.what();
        }
        EXPECT_TRUE(f->dirty());
        // Rebuilding every tag gives a sound file again.
        std::unique_ptr<IndexFile> g = IndexFile::open(path, true);
        g->beginUpdate();
        g->rebuildTag(0, entries);
        g->rebuildTag(1, {{"c", 1}});
        g->endUpdate(1);
        EXPECT_FALSE(g->dirty());
        EXPECT_EQ(g->verify(), std::vector<std::string>{});
        EXPECT_EQ(all(*g, 0).size(), entries.size());
    }
}

// Damage met inside the caller's update: the update stays open, the caller
// rebuilds and ends it; ending it without rebuilding leaves the file dirty.
TEST_F(IndexTest, DamageInsideAnUpdateLeavesItOpenForRebuilding)
{
    std::vector<IndexEntry> entries;
    // Zero-padded keys in record order: key00001 to key03000.
    for (uint32_t r = 1; r <= 3000; ++r) {
        char key[16];
        std::snprintf(key, sizeof key, "key%05u", r);
        entries.push_back({key, r});
    }
    IndexFile::create(path)->addTag({"A", "K", false}, entries);
    std::vector<uint8_t> bytes = readFile(path);
    // Overwrites bytes 16 and 17 of the leaf whose word at offset 8 is zero.
    for (size_t p = 1; p * Page < bytes.size(); ++p)
        if (bytes[p * Page] == 1 && get32(bytes, p * Page + 8) == 0) {  // the last leaf
            bytes[p * Page + 16] = 0xff;
            bytes[p * Page + 17] = 0xff;
        }
    writeFile(path, bytes);
    // Both rounds start from the same damaged bytes.
    const std::vector<uint8_t> damaged = bytes;

    for (bool rebuild : {true, false}) {
        SCOPED_TRACE(rebuild ? "rebuilt" : "not rebuilt");
        writeFile(path, damaged);
        auto f = IndexFile::open(path, true);
        f->beginUpdate();
        // Entries into the leaf before the damaged one until it splits and
        // meets its damaged neighbour half-way through the change.
        bool failed = false;
        // Repeated inserts of key02500 under new record numbers; the loop stops at the first
        // Corrupt or after 300 tries.
        for (uint32_t r = 10000; r < 10300 && !failed; ++r) {
            try {
                f->insert(0, "key02500", r);
            } catch (const EngineError &e) {
                EXPECT_EQ(e.code(), ErrorCode::Corrupt);
                failed = true;
            }
        }
        EXPECT_TRUE(failed);
        // Meeting damage inside the update marks the file dirty while the update stays open.
        EXPECT_TRUE(f->dirty());
        if (rebuild)
            f->rebuildTag(0, entries);
        // endUpdate is called in both rounds; only the rebuilt round comes back clean.
        f->endUpdate(8);
        f.reset();
        f = IndexFile::open(path, true);
        EXPECT_EQ(f->dirty(), !rebuild);
        if (rebuild) {
            // The rebuild drops the entries inserted before the damage was met.
            EXPECT_EQ(all(*f, 0), entries);
            EXPECT_EQ(f->verify(), std::vector<std::string>{});
        }
    }
}

// Bytes changed at random anywhere: open, verify, reads and a rebuild either
// work or report Corrupt; after rebuilding every tag the file is sound.
TEST_F(IndexTest, RandomByteDamageNeverCrashes)
{
    std::vector<IndexEntry> entries;
    // Keys take 300 stems and 0 to 49 plus signs, so their lengths vary.
    for (uint32_t r = 1; r <= 1500; ++r)
        entries.push_back({"k" + std::to_string(r % 300) + std::string(r % 50, '+'), r});
    {
        auto f = IndexFile::create(path);
        f->addTag({"A", "K", false}, entries);
        f->addTag({"B", "K", false}, entries);
        // Deleting tag B leaves free pages in the file before it is damaged.
        f->deleteTag(1);
    }
    const std::vector<uint8_t> good = readFile(path);
    std::mt19937 rng(99);
    for (int round = 0; round < 150; ++round) {
        std::vector<uint8_t> bytes = good;
        // One to six bytes are replaced per round.
        int flips = 1 + int(rng() % 6);
        for (int i = 0; i < flips; ++i) {
            // Mostly page heads and the header, where damage matters most.
            size_t page = rng() % (bytes.size() / Page);
            // One change in three lands anywhere in the page; the rest fall in its first 40 bytes.
            size_t off = page * Page + (rng() % 3 == 0 ? rng() % Page : rng() % 40);
            bytes[off] = uint8_t(rng());
        }
        writeFile(path, bytes);
        std::unique_ptr<IndexFile> f;
        try {
            f = IndexFile::open(path, true);
        } catch (const EngineError &e) {
            EXPECT_EQ(e.code(), ErrorCode::Corrupt) << e.what();
            continue;
        }
        try {
            // Even rounds change the tag before any check, so damage is met during erase or
            // insert.
            if (round % 2 == 0) {
                // Changes before anyone noticed the damage.
                for (uint32_t r = 1; r <= 300; r += 7) {
                    f->erase(0, entries[r].key, entries[r].recno);
                    f->insert(0, "new" + std::to_string(r), 5000 + r);
                }
            }
        } catch (const EngineError &e) {
            EXPECT_TRUE(e.code() == ErrorCode::Corrupt || e.code() == ErrorCode::NotFound ||
                        e.code() == ErrorCode::State) << e.what();
        }
        // verify, then reads if a tag is left; each may throw Corrupt, InvalidArgument or
        // NotFound.
        try {
            f->verify();
            std::vector<IndexEntry> out;
            if (!f->tags().empty()) {
                f->readRange(0, 0, 2000, out);
                f->lowerBound(0, "k2");
                f->upperBoundPrefix(0, "k2");
                f->entryAt(0, 700);
            }
        } catch (const EngineError &e) {
            EXPECT_TRUE(e.code() == ErrorCode::Corrupt || e.code() == ErrorCode::InvalidArgument ||
                        e.code() == ErrorCode::NotFound) << e.what();
        }
        // Damage can change the number of tags; only a file with exactly one tag is rebuilt and
        // rechecked.
        if (f->tags().size() != 1)
            continue;
        f->beginUpdate();
        f->rebuildTag(0, entries);
        f->endUpdate(1);
        // After the rebuild the file must be sound and hold all 1500 entries.
        EXPECT_EQ(f->verify(), std::vector<std::string>{}) << "round " << round;
        EXPECT_EQ(f->size(0), entries.size());
    }
}

} // namespace
