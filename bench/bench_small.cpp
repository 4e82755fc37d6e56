// The 4-column table: ID N(10), NAME C(40), CITY C(24), AMOUNT N(12,2).
// "Title" tag UPPER(NAME), second tag UPPER(CITY)+STR(ID,10) (SQLite:
// upper(CITY)||ID), the scan counts AMOUNT > 500 with "STUDIO" in the name.
#include "bench_small.h"

#include "expr.h"
#include "table.h"

#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace qb::bench {

namespace {

using namespace qb::engine;

// Scrambles a record number into 64 well-mixed bits by adding a constant and twice xor-shifting
// and multiplying. Because the result depends on n alone, both targets regenerate identical rows
// without sharing any generator state.
uint64_t mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

const std::array<const char *, 16> Names = {"alpha", "basic", "cobalt", "delta", "echo", "falcon", "studio", "harbor",
                                            "index", "jumbo", "kernel", "lumen", "matrix", "nova", "orbit", "pixel"};
const std::array<const char *, 8> Cities = {"Oslo", "Lima", "Perth", "Quito", "Riga", "Sofia", "Turin", "Vaduz"};

// ID, NAME, CITY, AMOUNT as text.
void makeSmallRecord(uint64_t n, std::array<std::string, 4> &v)
{
    // Each field reads a different shift of the one hash s, so a record is fixed by n alone. ID is
    // n+1, so record 0 gets ID "1".
    uint64_t s = mix(n + 7);
    v[0] = std::to_string(n + 1);
    // NAME is two of the sixteen words plus a number under 1000, for example "studio nova 42". The
    // scan later looks for "STUDIO" in these names.
    v[1] = std::string(Names[s % 16]) + " " + Names[(s >> 8) % 16] + " " + std::to_string((s >> 16) % 1000);
    v[2] = Cities[(s >> 28) % 8];
    char buf[32];
    // AMOUNT runs from 0.00 to 999.99. %02llu pads the cents, so an integer part of 12 with 7
    // cents becomes "12.07", not "12.7".
    std::snprintf(buf, sizeof buf, "%llu.%02llu", (unsigned long long)((s >> 32) % 1000),
                  (unsigned long long)((s >> 44) % 100));
    v[3] = buf;
}

// Keeps one shared cursor c_ on the table at path_ across calls. The constructor recreates the
// table with the four columns.
class SmallEngine : public BenchTarget {
public:
    explicit SmallEngine(const std::string &path) : path_(path)
    {
        CreateOptions o;
        o.replace = true;
        createTable(path_, {{"ID", 'N', 10, 0}, {"NAME", 'C', 40, 0}, {"CITY", 'C', 24, 0}, {"AMOUNT", 'N', 12, 2}}, o);
        c_ = Cursor::open(path_, OpenMode::Shared);
    }
    std::string name() const override { return "Quillbook engine"; }
    void bulkAppend(uint64_t n) override
    {
        std::array<std::string, 4> v;
        // Every record is append, four setText calls, then post, all inside one beginBulk/endBulk
        // pair.
        c_->beginBulk();
        for (uint64_t r = 0; r < n; ++r) {
            makeSmallRecord(r, v);
            c_->append();
            for (int i = 0; i < 4; ++i)
                c_->setText(i, v[size_t(i)]);
            c_->post();
        }
        c_->endBulk();
    }
    void addTitleTag() override { addTag({"TNAME", "UPPER(NAME)", false}); }
    // On this table the second tag keys on the upper-cased city followed by the ID as ten
    // characters.
    void addProducerDateTag() override { addTag({"TCITY", "UPPER(CITY)+STR(ID,10)", false}); }
    uint64_t countLetterRanges() override
    {
        // Ranges are set on TNAME, so addTitleTag must have run before this.
        c_->selectTag("TNAME");
        uint64_t total = 0;
        for (char l = 'A'; l <= 'Z'; ++l) {
            // Letter l spans from "l" to "l" followed by KeyHighest, which is every key starting
            // with l. A's lower bound drops to KeyLowest and Z's upper bound rises to KeyHighest,
            // so keys sorting before A or after Z still land in a count.
            c_->setRange(l == 'A' ? std::string(1, Cursor::KeyLowest) : std::string(1, l),
                         l == 'Z' ? std::string(1, Cursor::KeyHighest) : std::string(1, l) + Cursor::KeyHighest);
            total += c_->recordCount();
        }
        return total;
    }
    // This target reads no page and reports zero rows.
    int readPageFromMiddle(char) override { return 0; }
    uint64_t scanWithCondition() override
    {
        // Walks the natural order (empty tag) inside one beginRead/endRead pair. The loop keeps
        // going only while a record is current and eof is not reached, so an empty table ends at
        // first().
        c_->beginRead();
        c_->selectTag("");
        const Decimal limit = Decimal::fromInteger(500);
        uint64_t hits = 0;
        for (bool on = c_->first(); on; on = c_->hasRecord() && !c_->eof()) {
            // The Decimal test comes first. Since && short-circuits, the name is upper-cased only
            // for amounts above 500.
            if (c_->getDecimal(3) > limit && upperUtf8(c_->getText(1)).find("STUDIO") != std::string::npos)
                ++hits;
            c_->next();
        }
        c_->endRead();
        return hits;
    }
    void deleteTenth() override
    {
        c_->selectTag("");
        // Visits physical record numbers 10, 20, … up to the count; with 95 records that is nine
        // records, 10 through 90. A bookmark that cannot be reached is skipped.
        const uint64_t n = c_->info().physicalRecords;
        c_->beginBulk();
        for (uint32_t recno = 10; recno <= n; recno += 10)
            if (c_->goToBookmark(recno))
                c_->deleteRecord();
        c_->endBulk();
    }
    void pack() override
    {
        // The cursor is released before packTable works on the file by path, then reopened shared.
        c_.reset();
        packTable(path_);
        c_ = Cursor::open(path_, OpenMode::Shared);
    }
    uint64_t recordCount() override
    {
        // Selects the natural order first, leaving behind the letter tag that countLetterRanges
        // left selected with a range set.
        c_->selectTag("");
        return c_->recordCount();
    }

private:
    // Reopens the table exclusively just to add the tag, then shared again. c_ is reset before
    // each open, so only one of our cursors holds the file at a time.
    void addTag(const TagDef &def)
    {
        c_.reset();
        c_ = Cursor::open(path_, OpenMode::Exclusive);
        c_->addTag(def);
        c_.reset();
        c_ = Cursor::open(path_, OpenMode::Shared);
    }
    std::string path_;
    std::unique_ptr<Cursor> c_;
};

// Keeps the same rows in a SQLite file. ID is bound as an integer, AMOUNT as a double, and NAME
// and CITY as text.
class SmallSqlite : public BenchTarget {
public:
    explicit SmallSqlite(const std::string &path)
    {
        // Deletes any earlier database at path, so every run starts from an empty table.
        std::remove(path.c_str());
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK)
            throw std::runtime_error("sqlite open failed");
        exec("CREATE TABLE t(ID NUMERIC, NAME TEXT, CITY TEXT, AMOUNT NUMERIC)");
    }
    ~SmallSqlite() override { sqlite3_close(db_); }
    std::string name() const override { return "SQLite"; }
    void bulkAppend(uint64_t n) override
    {
        sqlite3_stmt *st = nullptr;
        // One prepared insert is reused through sqlite3_reset, and the whole load runs in a single
        // transaction.
        sqlite3_prepare_v2(db_, "INSERT INTO t VALUES(?,?,?,?)", -1, &st, nullptr);
        exec("BEGIN");
        std::array<std::string, 4> v;
        for (uint64_t r = 0; r < n; ++r) {
            makeSmallRecord(r, v);
            sqlite3_bind_int64(st, 1, int64_t(r + 1));
            // SQLITE_STATIC holds because v keeps its contents until sqlite3_step returns; v is
            // refilled only on the next pass.
            sqlite3_bind_text(st, 2, v[1].data(), int(v[1].size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 3, v[2].data(), int(v[2].size()), SQLITE_STATIC);
            sqlite3_bind_double(st, 4, std::stod(v[3]));
            if (sqlite3_step(st) != SQLITE_DONE)
                throw std::runtime_error(sqlite3_errmsg(db_));
            sqlite3_reset(st);
        }
        exec("COMMIT");
        sqlite3_finalize(st);
    }
    void addTitleTag() override { exec("CREATE INDEX i_name ON t(upper(NAME))"); }
    void addProducerDateTag() override { exec("CREATE INDEX i_city ON t(upper(CITY)||ID)"); }
    uint64_t countLetterRanges() override
    {
        uint64_t total = 0;
        for (char c = 'A'; c <= 'Z'; ++c) {
            // Letter c covers [c, c+1). A starts at byte 1 and Z ends at byte 0xff, mirroring the
            // engine's widened first and last ranges.
            std::string lo = c == 'A' ? std::string("\x01") : std::string(1, c);
            std::string hi = c == 'Z' ? std::string("\xff") : std::string(1, char(c + 1));
            total += scalar("SELECT count(*) FROM t WHERE upper(NAME) >= '" + lo + "' AND upper(NAME) < '" + hi + "'");
        }
        return total;
    }
    int readPageFromMiddle(char) override { return 0; }
    uint64_t scanWithCondition() override
    {
        // Uses the same test as the engine's scan: amount above 500 and "STUDIO" in the
        // upper-cased name.
        return scalar("SELECT count(*) FROM t WHERE AMOUNT > 500 AND instr(upper(NAME), 'STUDIO') > 0");
    }
    // Removes every ID divisible by ten, for example 10, 20 and 30.
    void deleteTenth() override { exec("DELETE FROM t WHERE ID % 10 = 0"); }
    void pack() override { exec("VACUUM"); }
    uint64_t recordCount() override { return scalar("SELECT count(*) FROM t"); }

private:
    // Runs SQL that yields no rows. The error text is copied before sqlite3_free, then thrown
    // together with the statement.
    void exec(const std::string &sql)
    {
        char *err = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string m = err ? err : "?";
            sqlite3_free(err);
            throw std::runtime_error(sql + ": " + m);
        }
    }
    // Returns the first column of the first row as an integer; used for count(*) queries.
    uint64_t scalar(const std::string &sql)
    {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr);
        sqlite3_step(st);
        const uint64_t v = uint64_t(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        return v;
    }
    sqlite3 *db_ = nullptr;
};

} // namespace

std::unique_ptr<BenchTarget> makeSmallEngineTarget(const std::string &dbfPath)
{
    return std::make_unique<SmallEngine>(dbfPath);
}

std::unique_ptr<BenchTarget> makeSmallSqliteTarget(const std::string &path)
{
    return std::make_unique<SmallSqlite>(path);
}

} // namespace qb::bench
