// dBase tables: files, cursors, index tags and key ranges, locking between
// cursors and processes, and the table-wide operations (copy, rename, delete,
// empty, pack, regenerate indexes).
//
// A table is a .dbf file (dBase III+/IV layout) with, beside it and named
// after it, a .dbt memo file (when it has M or B fields), an .mdx index file
// (the engine's own multi-tag format, see index_file.h) and a .cpg file
// naming its code page. Sibling files and the table itself are found without
// regard to the case of their names ("DATA.DBF" opens "data.dbf").
//
// Cursors. Every Cursor has its own selected tag, key range, position, record
// buffer and state (browse, edit, insert). All cursors of one process on one
// file share one table object (found by device and inode), so each sees the
// others' posts at its next move. Moving to a record always re-reads it.
//
// Several processes. Opening shared, exclusive or read-only, record locks and
// the append lock are byte-range locks (open-file-description locks) on the
// .dbf, far beyond any data; each Cursor locks through its own descriptor, so
// two cursors of one process conflict like two processes do. A change made by
// another process is seen at the next read.
//
// Crash safety. A process killed at any moment leaves a table that opens,
// holds every record whose post() returned, and whose tags agree with the
// records or are rebuilt automatically on open.
//
// Errors: every failure is an EngineError (errors.h); the code tells them
// apart (RecordLocked, TableInUse, NotFound, ...). A failed call leaves the
// cursor as it was unless its description says otherwise.
//
// Threads: a Cursor is used by one thread at a time; different cursors may
// be used from different threads.
#pragma once

#include "errors.h"
#include "index_file.h"
#include "value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qb::engine {

class TableFile;   // the shared per-process table object, private to the engine

// How a table is opened.
//  Shared:    reads and writes; others may open it shared or read-only too.
//  Exclusive: nobody else (no other cursor of this process, no other process)
//             may have it open; fails with TableInUse otherwise. Needed for
//             addTag, deleteTag, regenerateIndexes and pack.
//  ReadOnly:  like Shared, but every write throws ReadOnly. Works on files
//             the process may not write.
enum class OpenMode { Shared, Exclusive, ReadOnly };

// The code page text is stored in. Text crosses the API as UTF-8 always.
//  Undeclared: a foreign table with neither a .cpg nor a known language
//  driver byte: stored text that is valid UTF-8 reads as UTF-8, other text as
//  cp1252; text is written as UTF-8.
// The DOS, Windows and East Asian code pages that dBase and FoxPro language
// drivers name are converted through the C library's iconv (codepage.h).
enum class CodePage {
    Utf8, Cp437, Cp850, Cp1252, Latin1, Undeclared,
    Cp620, Cp737, Cp852, Cp857, Cp860, Cp861, Cp862, Cp863, Cp864, Cp865, Cp866, Cp874, Cp895,
    Cp1250, Cp1251, Cp1253, Cp1254, Cp1255, Cp1256, Cp1257,
    Cp932, Cp936, Cp949, Cp950,
};

// Name for messages: "UTF-8", "cp437", "cp850", "cp1252", "ISO-8859-1",
// "undeclared", "cp1251", ...
const char *codePageName(CodePage cp);

struct CreateOptions {
    CodePage codePage = CodePage::Utf8;  // Undeclared is not allowed here
    bool withIndex = true;   // create an .mdx (no tags yet); the table then
                             // refuses to open while its .mdx is missing
    bool replace = false;    // replace an existing table of that name (which
                             // nobody may have open); otherwise an existing
                             // table is an InvalidArgument error
};

// Creates an empty table: the .dbf (version 0x03, or 0x8B when there are M or
// B fields, with a dBase IV .dbt), the .mdx (unless withIndex is false) and a
// .cpg naming the code page (UTF-8 for new tables).
// Field names are upper-cased; they must be 1-10 letters, digits or "_",
// beginning with a letter, and unique. Widths: C 1-254; N and F 1-20 with at
// most width-2 decimals (0 decimals: any width); D, L, M and B get their fixed
// widths (8, 1, 10, 10) whatever is given. 1-255 fields.
// Throws InvalidArgument for a bad descriptor or an existing table, Io.
void createTable(const std::string &path, const std::vector<FieldDescriptor> &fields,
                 const CreateOptions &options = {});

// The actual path of the table (case-insensitive lookup of the file name in
// its directory), or nullopt when there is none.
std::optional<std::string> findTable(const std::string &path);

// The path of the table's index file: the existing .mdx beside it (any case),
// else the table's path with its extension replaced by "mdx" in the case of
// the table's extension ("data.dbf" -> "data.mdx", "DATA.DBF" -> "DATA.MDX").
std::string indexPathOf(const std::string &tablePath);

// Table-wide operations. Each needs the table open by nobody (TableInUse
// otherwise) and takes the .dbt, .mdx and .cpg along with the .dbf.
// Rewrites build new files and switch them in by rename, so a crash leaves
// the old table whole (an interrupted switch is completed on the next open).

// Copies the table to `to`, replacing any table there (which nobody may have
// open). The source may be open shared by others; it is read under its lock.
void copyTable(const std::string &from, const std::string &to);
// Gives the table a new name; fails with InvalidArgument when `to` exists.
void renameTable(const std::string &from, const std::string &to);
// Removes the table's files.
void deleteTable(const std::string &path);
// Removes every record (tags are kept, empty).
void emptyTable(const std::string &path);
// Removes the deleted records, compacts the memo file and rebuilds every tag.
void packTable(const std::string &path);
// Rebuilds every tag from the records.
void regenerateIndexes(const std::string &path);

// What the engine did on its own to keep a table usable and the user should
// hear about (a switch journal refused and set aside, ...): one line each,
// oldest first, taken out of a process-wide queue.
std::vector<std::string> takeNotices();

// What `Cursor::info()` reports about the files.
struct TableInfo {
    std::string path;            // the .dbf
    std::string memoPath;        // empty when the table has no memo file
    std::string indexPath;       // empty when the table has no index file
    uint8_t version = 0;         // byte 0 of the .dbf
    int year = 0, month = 0, day = 0;   // last update, from the header
    uint32_t headerRecords = 0;  // record count in the header
    uint32_t physicalRecords = 0;// whole records present (may be below a damaged header count)
    uint16_t headerLength = 0;
    uint16_t recordLength = 0;
    uint8_t languageDriver = 0;  // byte 29
    CodePage codePage = CodePage::Utf8;
    char memoKind = 0;           // 0 none, '3' dBase III .dbt, '4' dBase IV .dbt, 'F' FoxPro .fpt
    uint32_t memoBlockSize = 0;
    uint64_t changeCounter = 0;  // bumped by every write made by this engine
};

class Cursor {
public:
    enum class State { Browse, Edit, Insert };
    enum class FindMode {
        Exact,    // a record whose key equals the given key
        Prefix,   // a record whose key begins with the given key
        Nearest,  // the first record at or after the key in the tag's order
    };
    using Bookmark = uint32_t;   // the record number; 0 is no record

    // Called by post() before a record is written, in edit and insert state.
    // It may change fields of the record (through the cursor it is given).
    // Returning false refuses the post: post() throws State and the cursor
    // stays in its edit or insert state. An exception it throws leaves post()
    // the same way.
    using BeforePost = std::function<bool(Cursor &)>;
    // Called by append() once the new, blank record is in insert state.
    using AfterInsert = std::function<void(Cursor &)>;

    // The byte that sorts before, and the byte that sorts after, every
    // character of a key, for range ends such as "A" + KeyHighest. (Keys are
    // UTF-8, so 0xFF never occurs in them.)
    static constexpr char KeyLowest = '\x01';
    static constexpr char KeyHighest = '\xFF';

    // Opens a table (path found without regard to case). On open, an index
    // found dirty (its writer died) or not matching the table (changed by
    // another program, or a restored copy) is rebuilt from the records.
    // Throws: NotFound when the .dbf is missing, or when a table created with
    // an index has lost its .mdx (the message names the index file, so the
    // caller can restore it and retry); TableInUse (exclusive wanted while
    // others have it open, or it is open exclusively elsewhere); Corrupt for a
    // damaged .dbf header; ReadOnly when Shared/Exclusive is asked for a file
    // this process may not write; Io.
    // An index file of ours that cannot be read at all is kept aside as
    // "<name>.mdx.bad" and replaced by an empty one (its tags are lost, the
    // records never); tags whose expression does not fit the table (an
    // index restored from another table) are dropped.
    // A new cursor has no tag selected (physical order), no range, and stands
    // on the first record (bof() set; an empty table has no record and both
    // bof() and eof() set).
    static std::unique_ptr<Cursor> open(const std::string &path, OpenMode mode = OpenMode::Shared);
    ~Cursor();   // cancels a pending edit or insert, releases its locks
    Cursor(const Cursor &) = delete;
    Cursor &operator=(const Cursor &) = delete;

    // Cancels a pending edit or insert and closes. Further calls other than
    // isOpen() and close() throw State.
    void close();
    bool isOpen() const;

    // --- the table ---
    const std::string &path() const;
    OpenMode mode() const;
    CodePage codePage() const;
    const std::vector<FieldDescriptor> &fields() const;
    int fieldCount() const;
    int fieldIndex(std::string_view name) const;   // without regard to case; -1 when absent
    TableInfo info();

    // --- index tags ---
    std::vector<TagDef> tags();
    // Selects a tag by name (without regard to case); an empty name selects
    // physical order. Clears the range; the cursor goes to the first record.
    // NotFound for an unknown tag.
    void selectTag(std::string_view name);
    const std::string &selectedTag() const;       // empty in physical order
    bool selectedTagDescending() const;
    // Exclusive only. Adds a tag built from every record (deleted ones are
    // never in a tag). Keys longer than IndexFile::MaxKeyLength are cut (at a
    // character boundary). A table without an index file gets one. Throws
    // Expression for a bad expression, InvalidArgument for a duplicate or bad
    // name (1-10 letters, digits, "_"; upper-cased), State when not exclusive.
    void addTag(const TagDef &def);
    void deleteTag(std::string_view name);        // exclusive only; NotFound when absent
    void regenerateIndexes();                     // exclusive only
    // Exclusive only: removes deleted records, compacts the memo file,
    // rebuilds every tag. Record numbers change; the cursor goes to the first
    // record of its order (the tag stays selected, the range is cleared).
    void pack();

    // --- key ranges (on the selected tag) ---
    // Limits the cursor to the records whose keys lie between two keys,
    // both ends included, the `to` end matching as a prefix (so "A" to
    // "A\xFF" holds every key beginning with "A", and "B" to "B" every key
    // beginning with "B"). On a descending tag the range runs from the high
    // key to the low key: from "A\xFF" to "\x01". An empty end is open.
    // Character keys are compared as stored: without trailing blanks, and
    // upper-cased only when the tag's expression upper-cases. A blank key
    // counts as lying above KeyLowest, so a blank value falls in the range
    // that begins at KeyLowest. Keys of numeric and date tags are made with
    // Expression::keyOf(Value). The cursor goes to the first record of the
    // range. State when no tag is selected.
    void setRange(std::string_view from, std::string_view to);
    void clearRange();
    bool hasRange() const;

    // --- counting and moving (in the tag's order within the range, or in
    // physical order; deleted records are never visited) ---
    // Records in the range: O(log n) on a tag; physical order keeps a count
    // of deleted records, recounted when another process changed the table.
    uint64_t recordCount();
    // Moves return true when the cursor is on a record afterwards. A move in
    // edit or insert state posts the record first (as leaving a record does);
    // a failing post throws and the cursor does not move.
    // bof()/eof(): first() sets bof, last() sets eof; next() on the last
    // record sets eof and stays on it, prior() on the first sets bof and stays
    // on it; an empty range has both set and no record.
    bool first();
    bool last();
    bool next();
    bool prior();
    // Moves n records forward (negative: back); returns how many it moved.
    // Running past either end sets eof or bof and stays on the last or first.
    int64_t moveBy(int64_t n);
    // Goes to the n-th record of the range (0-based). n at or past the count
    // goes to the last record and sets eof (false returned).
    bool goToPosition(uint64_t n);
    // 0-based position of the current record in the range (O(log n) on a
    // tag, a scan in physical order); the count when there is no record.
    uint64_t position();
    bool bof() const;
    bool eof() const;
    bool hasRecord() const;
    // Finds a key in the range (trailing blanks of the key are ignored).
    // Found: goes to the first such record in the tag's order and returns
    // true. Not found: Exact and Prefix leave the cursor where it was and
    // return false; Nearest goes to the first record after the key in the
    // tag's order (on a descending tag: the first below it), or to the end
    // (eof) when there is none, and returns false. State with no tag.
    bool findKey(std::string_view key, FindMode mode = FindMode::Exact);
    // Key of the current record in the selected tag (empty without one).
    std::string currentKey() const;
    uint32_t recno() const;                       // 0 when there is no record
    Bookmark bookmark() const;
    // Goes to the bookmarked record; false (cursor unchanged) when it is
    // deleted, gone, or outside the range.
    bool goToBookmark(Bookmark b);
    // Re-reads the current record (and follows it to its new place when its
    // key changed); in browse state only.
    void refresh();
    // True when another process changed the table (appended, edited or
    // deleted a record, changed a tag) since this cursor last asked, or
    // since it was opened. Cheap enough to ask every second: it takes the
    // update lock shared for a moment, without waiting, and reads the two
    // file headers (the .dbf's change counter and count, the index's change
    // counter), never a record; taking the lock also makes a network file
    // system drop what it cached of the files. False while another process
    // holds the table for writing (ask again later; `looked`, when given,
    // tells whether the look could be taken). Writes made through this
    // process's own cursors do not count; a change this process has already
    // read through another cursor still does.
    bool changedByOthers(bool *looked = nullptr);

    // --- changing records ---
    State state() const;
    // Insert state with a blank record (not yet in the table); then the
    // after-insert hook runs. Posting appends it; cancel() drops it.
    void append();
    // Edit state on the current record: takes the record lock (RecordLocked
    // when another cursor or process holds it) and re-reads the record.
    // Nothing to edit: State. Deleted meanwhile: NotFound.
    void edit();
    // Writes the record (before-post hook first), updates every tag and
    // releases the record lock; the cursor stays on the record (which may
    // now lie outside the range: the cursor is then on the record that
    // follows its place). A value that does not fit (InvalidArgument) or
    // cannot be encoded (Encoding) was refused by the setter already.
    void post();
    // Drops the changes of edit or insert state and releases the record lock.
    void cancel();
    // Marks the current record deleted (taking and releasing its record
    // lock, or using the one edit() holds), removes it from every tag, and
    // moves to the record that followed it (or the one before at the end).
    void deleteRecord();
    // True when the current record carries the deletion flag (only reachable
    // with setShowDeleted in physical order).
    bool isDeleted() const;
    // Physical order only: also visit deleted records (for tools and recovery).
    void setShowDeleted(bool show);

    // --- fields (by index, 0-based, or by name; NotFound for a bad name,
    // InvalidArgument for a bad index). Getters read the current record
    // (blank values when there is none); setters need edit or insert state
    // (State otherwise). ---
    bool isBlank(int field) const;
    // Text of any field but B: C trimmed of trailing blanks; N and F as
    // stored without padding ("" when blank); D "YYYYMMDD" ("" when blank);
    // L "T" or "F" ("" when blank); M the memo's text.
    std::string getText(int field) const;
    Decimal getDecimal(int field) const;          // N, F (blank reads 0); InvalidArgument otherwise
    JulianDay getDate(int field) const;           // D; 0 when blank
    bool getLogical(int field) const;             // L; T, t, Y, y are true
    // The value as expressions see it: C padded to its width as stored.
    Value getValue(int field) const;
    // M: the stored bytes (in the table's code page); B: the binary data.
    std::string readBlob(int field) const;

    // Sets a field from text: C (encoded in the code page; longer than the
    // width: InvalidArgument, or cut at a character boundary when `cut`),
    // N/F (a decimal number; InvalidArgument when it does not parse or fit),
    // D ("YYYYMMDD" or "YYYY-MM-DD", "" for blank), L ("T","F","Y","N",
    // "" blank), M (text). A character the code page cannot hold: Encoding,
    // the message naming the field.
    void setText(int field, std::string_view text, bool cut = false);
    // N, F: rounded to the field's decimals; InvalidArgument when too wide.
    void setDecimal(int field, const Decimal &d);
    void setDate(int field, JulianDay d);         // D; 0 blanks it
    void setLogical(int field, bool b);           // L
    // Any Value whose type fits the field (Character into C and M, and into
    // N, F, D, L by their text forms).
    void setValue(int field, const Value &v);
    // M: stored bytes as they are (no code page conversion); B: binary data.
    void writeBlob(int field, std::string_view bytes);
    void clearField(int field);                   // blank (memo: no memo)

    bool isBlank(std::string_view field) const;
    std::string getText(std::string_view field) const;
    Decimal getDecimal(std::string_view field) const;
    JulianDay getDate(std::string_view field) const;
    bool getLogical(std::string_view field) const;
    Value getValue(std::string_view field) const;
    std::string readBlob(std::string_view field) const;
    void setText(std::string_view field, std::string_view text, bool cut = false);
    void setDecimal(std::string_view field, const Decimal &d);
    void setDate(std::string_view field, JulianDay d);
    void setLogical(std::string_view field, bool b);
    void setValue(std::string_view field, const Value &v);
    void writeBlob(std::string_view field, std::string_view bytes);
    void clearField(std::string_view field);

    // --- hooks (per cursor; an empty function removes the hook) ---
    void setBeforePost(BeforePost hook);
    void setAfterInsert(AfterInsert hook);

    // --- bulk work ---
    // Between beginBulk() and endBulk() the cursor keeps the table's update
    // lock (other processes wait) and writes index pages once at the end, so
    // many posts cost little more than their record writes. A crash in
    // between leaves every posted record; the index is rebuilt on open.
    // A cursor opened Exclusive works this way by itself: its index pages
    // are written when it closes (or before addTag, deleteTag, pack).
    void beginBulk();
    void endBulk();
    // Between beginRead() and endRead() the cursor keeps the table's update
    // lock shared: writers in other processes wait until endRead(), and in
    // return moving and reading cost no locking and no re-reading of the
    // file headers, and a pass through the records in physical order reads
    // them in large blocks. For scans over the whole table (filters,
    // summaries, exports). Nothing may write to the table in this process
    // meanwhile: a post, append or delete throws State. Inside beginBulk()
    // it changes nothing. close() ends it.
    void beginRead();
    void endRead();

    // --- checking (for tools) ---
    // Checks the files: header against file size, every record's memo
    // pointers and memo chains, every tag's entries against keys recomputed
    // from the live records, and the index file's own structure. Returns the
    // problems found, empty when the table is sound. Reads the whole table.
    std::vector<std::string> check();

    struct Impl;

private:
    explicit Cursor(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

} // namespace qb::engine
