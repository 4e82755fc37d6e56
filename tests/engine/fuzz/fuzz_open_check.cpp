/*
 * Turns one fuzz input into up to three table files and drives the engine's reading code over
 * them. fuzzInputOf writes the 4-byte length prefix that fuzzOpenCheck parses back. fuzzOpenCheck
 * opens the table, walks it in physical order with deleted records shown, then walks each tag,
 * then runs the table's check. stage records the step reached, so a refusal names where it
 * happened.
 */
#include "fuzz_open_check.h"

#include "table.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;
using namespace qb::engine;

namespace qb::enginetest {

namespace {

void writeBytes(const fs::path &p, const uint8_t *data, size_t n)
{
    std::error_code ec;
    // The old file is removed first, so an empty part leaves no file rather than the one from the
    // previous input.
    fs::remove(p, ec);
    if (n == 0)
        return;
    FILE *f = std::fopen(p.c_str(), "wb");
    if (!f)
        return;
    std::fwrite(data, 1, n, f);
    std::fclose(f);
}

// Reads every field of the current record.
size_t readRecord(Cursor &c)
{
    size_t bytes = 0;
    for (int f = 0; f < c.fieldCount(); ++f) {
        // 'B' and 'M' fields are read as blobs, and 'M' is also read as text, while 'B' is never
        // read as text.
        char type = c.fields()[size_t(f)].type;
        if (type == 'B' || type == 'M')
            bytes += c.readBlob(f).size();
        if (type != 'B')
            bytes += c.getText(f).size();
        bytes += c.isBlank(f) ? 0 : 1;
    }
    return bytes;
}

// One counter is shared by the physical walk and every tag walk, so the total number of moves
// stays at or under this limit.
constexpr uint64_t MaxMoves = 20000; // bounds the work on a huge (claimed) table

} // namespace

std::string fuzzInputOf(const std::string &dbf, const std::string &dbt, const std::string &mdx)
{
    std::string s;
    s += char(dbf.size() & 0xFF);
    s += char((dbf.size() >> 8) & 0xFF);
    s += char(dbt.size() & 0xFF);
    s += char((dbt.size() >> 8) & 0xFF);
    return s + dbf + dbt + mdx;
}

std::string fuzzOpenCheck(const uint8_t *data, size_t size, const std::string &dir)
{
    size_t dbfLen = size, dbtLen = 0;
    const uint8_t *p = data;
    if (size >= 4) {
        // The stated lengths are clamped to the bytes that remain. For example, a 10-byte input
        // claiming 300 bytes of .dbf gets dbfLen 6, dbtLen 0 and an empty .mdx.
        dbfLen = std::min<size_t>(size - 4, size_t(data[0]) | size_t(data[1]) << 8);
        dbtLen = std::min<size_t>(size - 4 - dbfLen, size_t(data[2]) | size_t(data[3]) << 8);
        p = data + 4;
    }
    size_t mdxLen = size - size_t(p - data) - dbfLen - dbtLen;
    fs::path base = fs::path(dir) / "fuzz";
    writeBytes(base.string() + ".dbf", p, dbfLen);
    writeBytes(base.string() + ".dbt", p + dbfLen, dbtLen);
    writeBytes(base.string() + ".mdx", p + dbfLen + dbtLen, mdxLen);
    std::error_code ec;
    fs::remove(base.string() + ".cpg", ec);

    std::string stage = "open";
    try {
        auto c = Cursor::open(base.string() + ".dbf", OpenMode::Shared);
        stage = "info";
        TableInfo info = c->info();
        (void)info;
        stage = "physical order";
        c->setShowDeleted(true);
        uint64_t moves = 0;
        size_t bytes = 0;
        // Each walk stops when the cursor has no record, reaches eof, or uses up the shared move
        // limit.
        for (bool on = c->first(); on && moves < MaxMoves; on = c->hasRecord() && !c->eof(), ++moves) {
            bytes += readRecord(*c);
            c->next();
        }
        c->setShowDeleted(false);
        uint64_t count = c->recordCount();
        stage = "tags";
        for (const TagDef &t : c->tags()) {
            c->selectTag(t.name);
            uint64_t n = c->recordCount();
            for (bool on = c->first(); on && moves < MaxMoves; on = c->hasRecord() && !c->eof(), ++moves) {
                bytes += readRecord(*c) + c->currentKey().size();
                c->next();
            }
            // Only a tag with records gets a jump to the middle, a range from "A" to "M", a count
            // under that range and a move to the last record. Their results are ignored.
            if (n > 0) {
                c->goToPosition(n / 2);
                c->setRange("A", "M");
                c->recordCount();
                c->last();
            }
        }
        stage = "check";
        auto problems = c->check();
        return "opened: " + std::to_string(count) + " records, " + std::to_string(bytes) + " bytes read, "
               + std::to_string(problems.size()) + " problems";
    } catch (const EngineError &e) {
        // Only EngineError is caught, so any other exception escapes to the caller.
        return "refused at " + stage + ": " + e.what();
    }
}

} // namespace qb::enginetest
