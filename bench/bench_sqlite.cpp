// SQLite doing the equivalent work: one table with the same columns, inserts in
// one transaction, expression indexes for the tags, DELETE + VACUUM for pack.
#include "bench_sqlite.h"

#include "bench_data.h"

#include <sqlite3.h>

#include <stdexcept>

namespace qb::bench {

namespace {

// Treats OK, DONE and ROW as success. Any other code throws with the step name and the
// connection's message.
void check(int rc, sqlite3 *db, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// The same text is used in the index and in every WHERE and ORDER BY. SQLite uses an expression
// index only when the query's expression matches it.
const char *TitleKey = "upper(substr(TITLE,1,99))";

} // namespace

SqliteTarget::SqliteTarget(const std::string &path)
{
    check(sqlite3_open(path.c_str(), &db_), db_, "open");
    // Builds CREATE TABLE from the shared layout: N becomes NUMERIC, B becomes BLOB, and every
    // other type becomes TEXT.
    std::string sql = "CREATE TABLE t(";
    const auto &layout = recordLayout();
    for (size_t i = 0; i < layout.size(); ++i) {
        if (i)
            sql += ',';
        sql += layout[i].name;
        switch (layout[i].type) {
        case 'N': sql += " NUMERIC"; break;
        case 'B': sql += " BLOB"; break;
        default: sql += " TEXT"; break;
        }
    }
    sql += ")";
    exec(sql);
}

SqliteTarget::~SqliteTarget()
{
    sqlite3_close(db_);
}

void SqliteTarget::exec(const std::string &sql)
{
    char *err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "?";
        sqlite3_free(err);
        throw std::runtime_error(sql + ": " + msg);
    }
}

uint64_t SqliteTarget::scalar(const std::string &sql)
{
    sqlite3_stmt *st = nullptr;
    check(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr), db_, "prepare");
    check(sqlite3_step(st), db_, "step");
    uint64_t v = uint64_t(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    return v;
}

void SqliteTarget::bulkAppend(uint64_t n)
{
    const auto &layout = recordLayout();
    std::string sql = "INSERT INTO t VALUES(";
    // One placeholder per layout column, in layout order.
    for (size_t i = 0; i < layout.size(); ++i)
        sql += i ? ",?" : "?";
    sql += ")";
    sqlite3_stmt *st = nullptr;
    check(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr), db_, "prepare");
    exec("BEGIN");
    std::vector<std::string> v;
    for (uint64_t r = 0; r < n; ++r) {
        makeRecord(r, v);
        for (size_t i = 0; i < layout.size(); ++i) {
            int col = int(i) + 1;
            // An empty blob is bound as NULL, N fields as doubles parsed from text, and everything
            // else as text.
            if (layout[i].type == 'B') {
                if (v[i].empty())
                    sqlite3_bind_null(st, col);
                else
                    sqlite3_bind_blob(st, col, v[i].data(), int(v[i].size()), SQLITE_STATIC);
            } else if (layout[i].type == 'N') {
                sqlite3_bind_double(st, col, std::stod(v[i]));
            } else {
                sqlite3_bind_text(st, col, v[i].data(), int(v[i].size()), SQLITE_STATIC);
            }
        }
        check(sqlite3_step(st), db_, "insert");
        sqlite3_reset(st);
    }
    exec("COMMIT");
    sqlite3_finalize(st);
}

void SqliteTarget::addTitleTag()
{
    exec(std::string("CREATE INDEX idx_title ON t(") + TitleKey + ")");
}

void SqliteTarget::addProducerDateTag()
{
    exec("CREATE INDEX idx_prod ON t(upper(PRODUCER)||VDATE)");
}

uint64_t SqliteTarget::countLetterRanges()
{
    // Prepared once. The bounds ?1 and ?2 are rebound for each letter and the statement is reset
    // between steps.
    std::string sql = std::string("SELECT count(*) FROM t WHERE ") + TitleKey + " >= ?1 AND " + TitleKey
                      + " < ?2";
    sqlite3_stmt *st = nullptr;
    check(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr), db_, "prepare");
    uint64_t total = 0;
    for (char c = 'A'; c <= 'Z'; ++c) {
        // Same letter ranges as the tag's: "A" takes everything below "B".
        std::string lo = c == 'A' ? std::string("\x01") : std::string(1, c);
        std::string hi = c == 'Z' ? std::string("\xff") : std::string(1, char(c + 1));
        // SQLITE_TRANSIENT makes SQLite copy lo and hi, which are destroyed at the end of each
        // pass.
        sqlite3_bind_text(st, 1, lo.data(), int(lo.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, hi.data(), int(hi.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(st), db_, "count");
        total += uint64_t(sqlite3_column_int64(st, 0));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    return total;
}

int SqliteTarget::readPageFromMiddle(char letter)
{
    // Counts the titles in [letter, letter+1) first, then skips half of them. If 3000 titles start
    // with M, OFFSET 1500 returns rows 1501–1520.
    std::string lo(1, letter), hi(1, char(letter + 1));
    std::string where = std::string(" WHERE ") + TitleKey + " >= '" + lo + "' AND " + TitleKey + " < '" + hi + "'";
    uint64_t count = scalar("SELECT count(*) FROM t" + where);
    std::string sql = "SELECT * FROM t" + where + " ORDER BY " + TitleKey + " LIMIT 20 OFFSET "
                      + std::to_string(count / 2);
    sqlite3_stmt *st = nullptr;
    check(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr), db_, "prepare");
    int rows = 0;
    size_t bytes = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            bytes += size_t(sqlite3_column_bytes(st, i));
        ++rows;
    }
    sqlite3_finalize(st);
    // Returns zero rows if the page held no column bytes at all.
    return bytes ? rows : 0;
}

uint64_t SqliteTarget::scanWithCondition()
{
    // Counts PRICE above 50000 with "STUDIO" in the upper-cased title.
    return scalar("SELECT count(*) FROM t WHERE PRICE > 50000 AND instr(upper(TITLE), 'STUDIO') > 0");
}

void SqliteTarget::deleteTenth()
{
    // Removes the rows whose ENTRYNO is divisible by ten.
    exec("DELETE FROM t WHERE ENTRYNO % 10 = 0");
}

void SqliteTarget::pack()
{
    exec("VACUUM");
}

void SqliteTarget::markContaining(const std::string &column, const std::string &word)
{
    exec("BEGIN");
    // Every row gets the LIKE result, 1 or 0, so earlier marks are overwritten as well.
    exec("UPDATE t SET FILTERMARK = (" + column + " LIKE '%" + word + "%')");
    exec("COMMIT");
}

void SqliteTarget::addMarkIndex()
{
    // Keys on FILTERMARK, then ENTRYNO within each mark value.
    exec("CREATE INDEX idx_mark ON t(FILTERMARK, ENTRYNO)");
}

uint64_t SqliteTarget::countMarked()
{
    // Counts the rows whose last markContaining pass matched.
    return scalar("SELECT count(*) FROM t WHERE FILTERMARK = 1");
}

uint64_t SqliteTarget::recordCount()
{
    return scalar("SELECT count(*) FROM t");
}

} // namespace qb::bench
