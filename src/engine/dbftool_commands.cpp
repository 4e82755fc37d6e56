/*
 * Implements the dbftool command line. run clears pending engine notices and calls runCommand,
 * which picks a command by the first argument. Each cmd function parses its own arguments, then
 * either opens the table through a Cursor or calls a table-wide engine operation, and prints to
 * the given streams. A UsageError ends with exit code 2 and a hint, any other exception ends with
 * 1, and success is 0; check also returns 1 when it finds problems. info, dump and tag list open
 * the table read-only, check and tag changes open it exclusively, and append opens it shared.
 */
#include "dbftool_commands.h"

#include "dbftool_csv.h"
#include "dbftool_values.h"
#include "expr.h"
#include "index_file.h"
#include "table.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <stdexcept>

namespace qb::dbftool {

using namespace qb::engine;

// Printed on the output for --help, and on the error stream when no command is given.
const char *const UsageText =
    "usage: dbftool COMMAND ARGUMENTS\n"
    "  info FILE                       header, fields, tags and counts\n"
    "  dump FILE [--tag NAME] [--from KEY] [--to KEY] [--deleted]\n"
    "                                  records as CSV (UTF-8, header line); in a tag's\n"
    "                                  order and key range; --deleted adds deleted records\n"
    "                                  and a _DELETED column (physical order only)\n"
    "  check FILE                      structure, memo chains, every tag against its\n"
    "                                  records (opens the table exclusively); exit 0\n"
    "                                  only when all is sound\n"
    "  create FILE FIELD:TYPE[:WIDTH[:DEC]]...\n"
    "                                  new table; TYPE is C, N, F, D, L, M or B (D, L, M\n"
    "                                  and B take no width)\n"
    "  append FILE CSV                 appends the records of a CSV file (\"-\": standard\n"
    "                                  input) whose header line names fields of the table\n"
    "  tag add FILE NAME EXPR [--descending]\n"
    "  tag delete FILE NAME\n"
    "  tag list FILE\n"
    "  reindex FILE                    rebuilds every tag\n"
    "  pack FILE                       removes deleted records, compacts memos\n"
    "  copy FROM TO                    copies the table with its memo and index files\n"
    "CSV: RFC 4180 quoting; numbers with a decimal point; dates YYYY-MM-DD (empty for\n"
    "blank); logicals T/F; memos as text; binary fields as base64.\n";

namespace {

// A bad command line: reported with a hint to --help, exit code 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Lets a compiled tag expression read the cursor's current record. It keeps only a reference, so
// the Cursor must outlive it, and each value comes from wherever the cursor is positioned at the
// call. Binary fields are given as empty character values instead of being read.
class CursorRecord : public RecordSource {
public:
    explicit CursorRecord(const Cursor &c) : c_(c) {}
    Value fieldValue(int index) const override
    {
        if (c_.fields().at(size_t(index)).type == 'B')
            return Value::character({});
        return c_.getValue(index);
    }

private:
    const Cursor &c_;
};

const char *memoKindName(char kind)
{
    switch (kind) {
    case '3': return "dBase III";
    case '4': return "dBase IV";
    case 'F': return "FoxPro";
    default: return "none";
    }
}

// Masks to the low byte, so 0x1FF prints as "0xFF".
std::string hexByte(unsigned v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", v & 0xFF);
    return buf;
}

// Checks only a lower bound; each command checks extra arguments itself. `usage` is the text that
// follows "dbftool " in the message.
void needArgs(const std::vector<std::string> &a, size_t n, const char *usage)
{
    if (a.size() < n)
        throw UsageError(std::string("usage: dbftool ") + usage);
}

// --- info ---------------------------------------------------------------

int cmdInfo(const std::vector<std::string> &a, std::ostream &out)
{
    // a[0] is the command name, so a[1] is the file.
    needArgs(a, 2, "info FILE");
    if (a.size() > 2)
        throw UsageError("info takes one file");
    auto c = Cursor::open(a[1], OpenMode::ReadOnly);
    TableInfo i = c->info();
    uint64_t live = c->recordCount();
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", i.year, i.month, i.day);
    out << "File:          " << i.path << "\n";
    out << "Version:       " << hexByte(i.version) << "\n";
    out << "Last update:   " << date << "\n";
    out << "Records:       " << i.physicalRecords << " (" << live << " live, "
        << (i.physicalRecords >= live ? i.physicalRecords - live : 0) << " deleted)";
    // The header's own count is added only when it disagrees with the records actually present.
    if (i.headerRecords != i.physicalRecords)
        out << "; the header says " << i.headerRecords;
    out << "\n";
    out << "Header length: " << i.headerLength << "\n";
    out << "Record length: " << i.recordLength << "\n";
    out << "Code page:     " << codePageName(i.codePage) << " (language driver " << hexByte(i.languageDriver)
        << ")\n";
    bool memoFields = false;
    for (const auto &f : c->fields())
        memoFields = memoFields || f.type == 'M' || f.type == 'B';
    // Memo fields without a memo file are reported as a missing file, not as having no memo file.
    if (i.memoPath.empty() && memoFields)
        out << "Memo file:     missing (the memo fields cannot be read)\n";
    else if (i.memoPath.empty())
        out << "Memo file:     none\n";
    else
        out << "Memo file:     " << i.memoPath << " (" << memoKindName(i.memoKind) << ", block size "
            << i.memoBlockSize << ")\n";
    out << "Index file:    " << (i.indexPath.empty() ? std::string("none") : i.indexPath) << "\n";
    out << "Fields:        " << c->fieldCount() << "\n";
    for (const auto &f : c->fields()) {
        char line[64];
        std::snprintf(line, sizeof line, "  %-10s %c %4d", f.name.c_str(), f.type, f.width);
        out << line;
        if (f.type == 'N' || f.type == 'F')
            out << " " << f.decimals;
        out << "\n";
    }
    auto tags = c->tags();
    out << "Tags:          " << tags.size() << "\n";
    for (const auto &t : tags)
        out << "  " << t.name << "  " << t.expression << (t.descending ? "  (descending)" : "") << "\n";
    return 0;
}

// --- dump ---------------------------------------------------------------

int cmdDump(const std::vector<std::string> &a, std::ostream &out)
{
    // a[1] is the table, and the options follow in any order from a[2].
    needArgs(a, 2, "dump FILE [--tag NAME] [--from KEY] [--to KEY] [--deleted]");
    std::string tag, from, to;
    bool hasFrom = false, hasTo = false, deleted = false;
    for (size_t k = 2; k < a.size(); ++k) {
        // Takes the argument after an option and moves k past it, so the loop's ++k lands on the
        // next option.
        auto value = [&](const char *opt) {
            if (k + 1 >= a.size())
                throw UsageError(std::string(opt) + " needs a value");
            return a[++k];
        };
        if (a[k] == "--tag")
            tag = value("--tag");
        else if (a[k] == "--from")
            from = value("--from"), hasFrom = true;
        else if (a[k] == "--to")
            to = value("--to"), hasTo = true;
        else if (a[k] == "--deleted")
            deleted = true;
        else
            throw UsageError("dump: unknown option " + a[k]);
    }
    // A key range only has meaning in a tag's order, and deleted records appear in no tag. Both
    // combinations are therefore refused before the table is opened.
    if ((hasFrom || hasTo) && tag.empty())
        throw UsageError("--from and --to need --tag");
    if (deleted && !tag.empty())
        throw UsageError("--deleted works in physical order only (deleted records are in no tag)");

    auto c = Cursor::open(a[1], OpenMode::ReadOnly);
    if (!tag.empty()) {
        c->selectTag(tag);
        // The bounds are turned into keys with the expression of the selected tag. A missing bound
        // is passed as an empty string.
        if (hasFrom || hasTo) {
            std::string expr;
            for (const auto &t : c->tags())
                if (t.name == c->selectedTag())
                    expr = t.expression;
            c->setRange(hasFrom ? keyFromText(*c, expr, from) : std::string(),
                        hasTo ? keyFromText(*c, expr, to) : std::string());
        }
    }
    c->setShowDeleted(deleted);

    // The heading row has _DELETED first when asked for, then the field names in table order.
    std::vector<std::string> row;
    if (deleted)
        row.push_back("_DELETED");
    for (const auto &f : c->fields())
        row.push_back(f.name);
    writeCsvRow(out, row);
    // A table whose memo file is missing still dumps its other fields; the
    // memo values that could not be read are counted and reported.
    uint64_t lostMemos = 0;
    std::string lostWhy;
    // Steps from first() with next() until there is no current record or the cursor reports eof.
    // The tag, range and deleted settings above decide which records are visited.
    bool on = c->first();
    while (on) {
        row.clear();
        if (deleted)
            row.push_back(c->isDeleted() ? "T" : "F");
        for (int f = 0; f < c->fieldCount(); ++f) {
            try {
                row.push_back(fieldToCsv(*c, f));
            } catch (const EngineError &e) {
                // Only a NotFound error on a memo or binary field counts as an unreadable memo.
                // Its cell is left empty and counted, and the last message is kept for the
                // summary. Any other error ends the dump.
                const char type = c->fields()[size_t(f)].type;
                if (e.code() != ErrorCode::NotFound || (type != 'M' && type != 'B'))
                    throw;
                row.emplace_back();
                ++lostMemos;
                lostWhy = e.what();
            }
        }
        writeCsvRow(out, row);
        c->next();
        on = c->hasRecord() && !c->eof();
    }
    // Flushing before the test makes a failed write on the output show up here as an error.
    out.flush();
    if (!out)
        throw std::runtime_error("cannot write the output");
    if (lostMemos > 0)
        std::cerr << "dbftool: " << lostMemos << " memo values could not be read (" << lostWhy << ")\n";
    return 0;
}

// --- check --------------------------------------------------------------

// Compares every tag's entries, read straight from the index file, with keys
// recomputed from the live records: each live record exactly once, under its
// own key, in key order.
void checkTags(Cursor &c, const std::string &indexPath, std::vector<std::string> &problems)
{
    // First pass: collects the record numbers of the live records, in physical order, with no tag
    // selected and deleted records hidden. Every tag must match this set. The cursor is left
    // moved, with no tag selected.
    std::set<uint32_t> live;
    c.selectTag("");
    c.setShowDeleted(false);
    for (bool on = c.first(); on; on = c.hasRecord() && !c.eof()) {
        live.insert(c.recno());
        c.next();
    }

    // The index file is opened on its own, so entries are read as stored rather than through the
    // cursor.
    std::unique_ptr<IndexFile> index = IndexFile::open(indexPath, false);
    for (const std::string &p : index->verify())
        problems.push_back("index: " + p);

    CursorRecord record(c);
    const auto &tags = index->tags();
    for (int t = 0; t < int(tags.size()); ++t) {
        const std::string where = "tag " + tags[size_t(t)].name + ": ";
        // A tag whose expression fails to compile is reported and skipped, and the other tags are
        // still checked.
        std::optional<Expression> expr;
        try {
            expr = Expression::compile(tags[size_t(t)].expression, c.fields());
        } catch (const EngineError &e) {
            problems.push_back(where + "expression does not compile: " + e.what());
            continue;
        }
        uint64_t n = index->size(t);
        if (n != live.size())
            problems.push_back(where + std::to_string(n) + " entries for " + std::to_string(live.size())
                               + " live records");
        std::set<uint32_t> seen;
        std::vector<IndexEntry> chunk;
        std::optional<IndexEntry> previous;
        // Problems are counted from here for each tag, so one bad tag stops after about 20
        // messages without hiding the other tags.
        size_t reported = problems.size();
        // Entries are read 4096 at a time starting at rank. An empty chunk before n entries means
        // the index holds fewer entries than its count says.
        for (uint64_t rank = 0; rank < n; rank += chunk.size()) {
            chunk.clear();
            index->readRange(t, rank, 4096, chunk);
            if (chunk.empty()) {
                problems.push_back(where + "entries end at " + std::to_string(rank) + " of " + std::to_string(n));
                break;
            }
            for (const IndexEntry &e : chunk) {
                // Keys must rise, and equal keys must rise by record number. For example, "A"/5
                // followed by "A"/3 is out of order, while "A"/3 followed by "B"/1 is fine.
                if (previous && (e.key < previous->key || (e.key == previous->key && e.recno <= previous->recno)))
                    problems.push_back(where + "entry for record " + std::to_string(e.recno) + " out of order");
                previous = e;
                // The checks exclude each other: an entry whose record is not live, already seen
                // or unreadable is not also compared by key.
                if (!live.count(e.recno)) {
                    problems.push_back(where + "entry for record " + std::to_string(e.recno)
                                       + ", which is deleted or does not exist");
                } else if (!seen.insert(e.recno).second) {
                    problems.push_back(where + "record " + std::to_string(e.recno) + " appears twice");
                } else if (!c.goToBookmark(e.recno)) {
                    problems.push_back(where + "cannot read record " + std::to_string(e.recno));
                } else {
                    // goToBookmark has just moved the cursor to the entry's record, so
                    // CursorRecord feeds that record's fields into the key.
                    std::string key = expr->key(record);
                    if (key != e.key)
                        problems.push_back(where + "record " + std::to_string(e.recno)
                                           + " is filed under a key that is not its own");
                }
                // This break leaves only the current chunk; the same test after the inner loop
                // then leaves the tag.
                if (problems.size() - reported > 20) {
                    problems.push_back(where + "more problems left unreported");
                    break;
                }
            }
            if (problems.size() - reported > 20)
                break;
        }
        // seen holds only live records, so the difference is the number of live records the tag
        // misses. The message is skipped once the problem cap is reached, since the count would be
        // incomplete.
        if (seen.size() < live.size() && problems.size() - reported <= 20)
            problems.push_back(where + std::to_string(live.size() - seen.size()) + " live records have no entry");
    }
}

// Opens the table exclusively. Errors thrown by the structural check or by the tag check become
// problems instead of ending the command, so everything found is printed. The exit code is 0 when
// nothing is found and 1 otherwise.
int cmdCheck(const std::vector<std::string> &a, std::ostream &out)
{
    needArgs(a, 2, "check FILE");
    auto c = Cursor::open(a[1], OpenMode::Exclusive);
    std::vector<std::string> problems;
    try {
        problems = c->check();
    } catch (const EngineError &e) {
        problems.push_back(e.what());
    }
    TableInfo info = c->info();
    if (!info.indexPath.empty()) {
        try {
            checkTags(*c, info.indexPath, problems);
        } catch (const EngineError &e) {
            problems.push_back(std::string("index: ") + e.what());
        }
    }
    if (problems.empty()) {
        out << a[1] << ": sound (" << c->recordCount() << " records, " << c->tags().size() << " tags)\n";
        return 0;
    }
    for (const auto &p : problems)
        out << a[1] << ": " << p << "\n";
    out << a[1] << ": " << problems.size() << " problem" << (problems.size() == 1 ? "" : "s") << " found\n";
    return 1;
}

// --- create -------------------------------------------------------------

int toInt(const std::string &s, const std::string &fieldSpec)
{
    // At most four digits, so std::stoi cannot overflow or throw. Whether the width suits the type
    // is not checked here.
    if (s.empty() || s.size() > 4 || s.find_first_not_of("0123456789") != std::string::npos)
        throw UsageError("bad field " + fieldSpec + ": \"" + s + "\" is not a width");
    return std::stoi(s);
}

// Builds one descriptor per NAME:TYPE[:WIDTH[:DEC]] argument and hands the list to createTable.
int cmdCreate(const std::vector<std::string> &a, std::ostream &out)
{
    needArgs(a, 3, "create FILE FIELD:TYPE[:WIDTH[:DEC]]...");
    std::vector<FieldDescriptor> fields;
    for (size_t k = 2; k < a.size(); ++k) {
        const std::string &fieldSpec = a[k];
        std::vector<std::string> parts;
        size_t start = 0;
        // "PRICE:N:8:2" splits into "PRICE", "N", "8" and "2". When no colon is left, substr with
        // npos takes the rest of the text, so a trailing colon gives an empty last part, which
        // toInt refuses.
        for (;;) {
            size_t colon = fieldSpec.find(':', start);
            parts.push_back(fieldSpec.substr(start, colon - start));
            if (colon == std::string::npos)
                break;
            start = colon + 1;
        }
        // The type must be a single character: "A:CC:5" is refused here.
        if (parts.size() < 2 || parts.size() > 4 || parts[1].size() != 1)
            throw UsageError("bad field " + fieldSpec + " (NAME:TYPE[:WIDTH[:DEC]])");
        FieldDescriptor f;
        f.name = parts[0];
        // A lower-case type letter is accepted.
        f.type = char(std::toupper(static_cast<unsigned char>(parts[1][0])));
        switch (f.type) {
        case 'C':
        case 'N':
        case 'F':
            if (parts.size() < 3)
                throw UsageError("bad field " + fieldSpec + ": type " + std::string(1, f.type) + " needs a width");
            f.width = toInt(parts[2], fieldSpec);
            // Only N and F may carry decimals. C refuses a fourth part, and D, L, M and B refuse
            // any width.
            if (parts.size() == 4) {
                if (f.type == 'C')
                    throw UsageError("bad field " + fieldSpec + ": character fields have no decimals");
                f.decimals = toInt(parts[3], fieldSpec);
            }
            break;
        case 'D':
        case 'L':
        case 'M':
        case 'B':
            if (parts.size() > 2)
                throw UsageError("bad field " + fieldSpec + ": type " + std::string(1, f.type) + " takes no width");
            break;
        default:
            throw UsageError("bad field " + fieldSpec + ": unknown type " + parts[1] + " (C, N, F, D, L, M or B)");
        }
        fields.push_back(f);
    }
    createTable(a[1], fields);
    out << "created " << a[1] << " with " << fields.size() << " fields\n";
    return 0;
}

// --- append -------------------------------------------------------------

int cmdAppend(const std::vector<std::string> &a, std::istream &stdIn, std::ostream &out)
{
    needArgs(a, 3, "append FILE CSV");
    if (a.size() > 3)
        throw UsageError("append takes a table and a CSV file");
    // "-" reads the given input stream. Any other name is opened in binary mode, so line endings
    // reach the CSV reader unchanged.
    std::ifstream file;
    std::istream *in = &stdIn;
    if (a[2] != "-") {
        file.open(a[2], std::ios::binary);
        if (!file)
            throw EngineError(ErrorCode::Io, "cannot read " + a[2]);
        in = &file;
    }
    CsvReader reader(*in);
    std::vector<std::string> header, row;
    // The heading line is read before the table is opened, so an empty input fails without
    // touching the table.
    if (!reader.readRow(header))
        throw std::runtime_error(a[2] + " is empty: a header line naming the fields is needed");

    auto c = Cursor::open(a[1], OpenMode::Shared);
    std::vector<int> columns;
    std::set<int> used;
    // columns[k] is the field that the k-th value of every row goes to. Fields not named in the
    // heading are left as append() sets them.
    for (const std::string &name : header) {
        int f = c->fieldIndex(name);
        if (f < 0)
            throw EngineError(ErrorCode::NotFound, "the table has no field \"" + name + "\"");
        if (!used.insert(f).second)
            throw std::runtime_error("field " + name + " is named twice in the header line");
        columns.push_back(f);
    }

    uint64_t appended = 0;
    // Bulk mode is ended on both paths below, whether or not a row fails.
    c->beginBulk();
    try {
        while (reader.readRow(row)) {
            // With a single column, an empty line is a real empty value, so it is skipped only
            // when more than one column is expected.
            if (row.size() == 1 && row[0].empty() && columns.size() > 1)
                continue; // a blank line
            if (row.size() != columns.size())
                throw std::runtime_error("CSV line " + std::to_string(reader.rowLine()) + ": "
                                         + std::to_string(row.size()) + " values for " + std::to_string(columns.size())
                                         + " fields");
            // A failing row is cancelled, so no half-filled record is posted. Its CSV line number
            // is added to the message, and the outer handler adds how many rows were posted before
            // it.
            c->append();
            try {
                for (size_t k = 0; k < columns.size(); ++k)
                    fieldFromCsv(*c, columns[k], row[k]);
                c->post();
            } catch (const std::exception &e) {
                c->cancel();
                throw std::runtime_error("CSV line " + std::to_string(reader.rowLine()) + ": " + e.what());
            }
            // Counts only rows that were posted.
            ++appended;
        }
    } catch (const std::exception &e) {
        c->endBulk();
        throw std::runtime_error(std::string(e.what()) + " (" + std::to_string(appended)
                                 + " records appended before it)");
    }
    c->endBulk();
    out << "appended " << appended << " record" << (appended == 1 ? "" : "s") << "\n";
    return 0;
}

// --- tags and table-wide operations -------------------------------------

int cmdTag(const std::vector<std::string> &a, std::ostream &out)
{
    needArgs(a, 3, "tag add|delete|list FILE ...");
    // The subcommand comes before the file: a[1] is add, delete or list, and a[2] is the table.
    const std::string &sub = a[1];
    if (sub == "list") {
        if (a.size() != 3)
            throw UsageError("usage: dbftool tag list FILE");
        auto c = Cursor::open(a[2], OpenMode::ReadOnly);
        for (const auto &t : c->tags())
            out << t.name << "\t" << t.expression << (t.descending ? "\tdescending" : "") << "\n";
        return 0;
    }
    if (sub == "add") {
        needArgs(a, 5, "tag add FILE NAME EXPR [--descending]");
        // Holds the tag name, then the expression; the tag is ascending unless --descending
        // follows.
        TagDef def{a[3], a[4], false};
        for (size_t k = 5; k < a.size(); ++k) {
            if (a[k] == "--descending")
                def.descending = true;
            else
                throw UsageError("tag add: unknown option " + a[k]);
        }
        // Adding and deleting a tag open the table exclusively, while list only reads it.
        auto c = Cursor::open(a[2], OpenMode::Exclusive);
        c->addTag(def);
        out << "added tag " << def.name << "\n";
        return 0;
    }
    if (sub == "delete") {
        if (a.size() != 4)
            throw UsageError("usage: dbftool tag delete FILE NAME");
        auto c = Cursor::open(a[2], OpenMode::Exclusive);
        c->deleteTag(a[3]);
        out << "deleted tag " << a[3] << "\n";
        return 0;
    }
    throw UsageError("unknown tag command " + sub + " (add, delete or list)");
}

// Handles copy, reindex and pack, the commands that take file names only. runCommand sends nothing
// else here, so any command that is neither copy nor reindex is pack.
int cmdSimple(const std::vector<std::string> &a, std::ostream &out)
{
    const std::string &cmd = a[0];
    if (cmd == "copy") {
        if (a.size() != 3)
            throw UsageError("usage: dbftool copy FROM TO");
        copyTable(a[1], a[2]);
        out << "copied " << a[1] << " to " << a[2] << "\n";
        return 0;
    }
    if (a.size() != 2)
        throw UsageError("usage: dbftool " + cmd + " FILE");
    if (cmd == "reindex") {
        regenerateIndexes(a[1]);
        out << "reindexed " << a[1] << "\n";
    } else {
        packTable(a[1]);
        out << "packed " << a[1] << "\n";
    }
    return 0;
}

} // namespace

namespace {

// Declared ahead so that run can call it; the definition follows run.
int runCommand(const std::vector<std::string> &args, std::istream &in, std::ostream &out, std::ostream &err);

} // namespace

// The first takeNotices discards notices left from earlier work, so only notices raised during
// this command are printed. They are printed whatever the exit code.
int run(const std::vector<std::string> &args, std::istream &in, std::ostream &out, std::ostream &err)
{
    takeNotices();
    const int code = runCommand(args, in, out, err);
    // What the engine refused or repaired on its own (a switch journal set
    // aside, ...) is said on the error stream.
    for (const std::string &notice : takeNotices())
        err << "dbftool: " << notice << "\n";
    return code;
}

namespace {

int runCommand(const std::vector<std::string> &args, std::istream &in, std::ostream &out, std::ostream &err)
{
    if (args.empty()) {
        err << UsageText;
        return 2;
    }
    const std::string &cmd = args[0];
    if (cmd == "--help" || cmd == "-h" || cmd == "help") {
        out << UsageText;
        return 0;
    }
    // UsageError is caught before std::exception because it derives from it. If the order were
    // reversed, usage errors would get exit code 1 and no hint.
    try {
        if (cmd == "info")
            return cmdInfo(args, out);
        if (cmd == "dump")
            return cmdDump(args, out);
        if (cmd == "check")
            return cmdCheck(args, out);
        if (cmd == "create")
            return cmdCreate(args, out);
        if (cmd == "append")
            return cmdAppend(args, in, out);
        if (cmd == "tag")
            return cmdTag(args, out);
        if (cmd == "reindex" || cmd == "pack" || cmd == "copy")
            return cmdSimple(args, out);
        throw UsageError("unknown command " + cmd);
    } catch (const UsageError &e) {
        err << "dbftool: " << e.what() << " (dbftool --help lists the commands)\n";
        return 2;
    } catch (const std::exception &e) {
        err << "dbftool: " << e.what() << "\n";
        return 1;
    }
}

} // namespace

} // namespace qb::dbftool
