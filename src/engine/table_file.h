// The table object shared by every cursor of one process on one .dbf (found
// by device and inode): descriptors, the cached header, field layout, memo
// file, index file and compiled tag expressions, the update lock, crash
// recovery and the write protocol.
//
// Lock bytes on the .dbf (open-file-description locks, far beyond any data):
//   OpenLockByte    read lock per shared/read-only cursor, write lock for exclusive
//   UpdateLockByte  read lock around reads of header and index, write lock
//                   around every post, append and delete
//   AppendLockByte  write lock while a new record's place is taken
//   RecordLockBase + recno   write lock from edit() to post()/cancel()
//
// Write protocol (under the update write lock): index beginUpdate (dirty flag
// on disk), memo blocks, the record (append: record + 0x1A, then the header
// count), the header's change counter, the tag entries, index endUpdate with
// the table's stamp. On every first taking of the lock an index that is dirty
// (its writer died) or whose stamp does not match the table is rebuilt.
#pragma once

#include "codepage.h"
#include "dbf_format.h"
#include "expr.h"
#include "file_io.h"
#include "index_file.h"
#include "index_sort.h"
#include "memo_file.h"
#include "table.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qb::engine {

constexpr uint64_t LockBase = 0x40000000;
constexpr uint64_t OpenLockByte = LockBase;
constexpr uint64_t UpdateLockByte = LockBase + 1;
constexpr uint64_t AppendLockByte = LockBase + 2;
constexpr uint64_t RecordLockBase = LockBase + 16;

// The state of a table an index file records: its change counter and count.
uint64_t tableStamp(uint64_t counter, uint32_t recordCount);

// Memo contents set in a cursor but not yet posted: nullopt clears the memo.
using PendingMemos = std::map<int, std::optional<std::string>>;

class TableFile {
public:
    // The process's table object for `path` (an existing .dbf), made on
    // first use. `wantWrite`: the caller needs to write (ReadOnly otherwise).
    static std::shared_ptr<TableFile> acquire(const std::string &path, bool wantWrite);
    ~TableFile();
    TableFile(const TableFile &) = delete;
    TableFile &operator=(const TableFile &) = delete;

    // --- identity and layout ---
    std::string path;
    bool writable = false;
    dev_t dev = 0;
    ino_t ino = 0;
    Fd fd;
    dbf::Header header;
    std::vector<dbf::Field> fields;
    std::vector<FieldDescriptor> descs;
    uint32_t recordCount = 0;       // whole records present and counted
    CodePage codePage = CodePage::Undeclared;
    std::unique_ptr<MemoFile> memo;
    std::string memoPath;           // expected or actual memo file path
    bool hasMemoFields = false;
    std::unique_ptr<IndexFile> index;
    std::string indexPath;
    std::vector<Expression> tagExprs;
    // Bumped whenever records or tags may have changed (by us or others):
    // cursors re-find their place when it moved.
    uint64_t version = 1;
    // Bumped when a look at the files finds that another process changed
    // the table or its index (never by this process's own writes).
    uint64_t othersChanges = 0;
    int exclusiveUsers = 0;         // an exclusive cursor owns the table: no locking needed
    std::recursive_mutex mu;

    // --- update lock (recursive within the process) ---
    void lock(bool write);
    void unlock();
    bool lockedForWrite() const { return lockDepth_ > 0 && lockWrite_; }
    // lock(false) without waiting: false when another process holds the
    // table for writing (or another thread of this one holds it).
    bool tryLockShared();

    // --- records (caller holds the update lock) ---
    uint64_t recordOffset(uint32_t recno) const
    {
        return uint64_t(header.headerLength) + uint64_t(recno - 1) * header.recordLength;
    }
    // Reads a record. A reader stepping through neighbouring records (a scan
    // in physical order, either way) gets them from a block read ahead in one
    // call; the block is used only while the table's version is the one it
    // was read at, and is dropped by every write of a record.
    void readRecord(uint32_t recno, std::string &buf) const;
    // The deletion flag of a record (through the read-ahead block when it holds it).
    char deletionFlag(uint32_t recno) const;
    void dropReadAhead() const
    {
        aheadCount_ = 0;
        singleRecno_ = 0;
    }
    // Reads the deletion flags of records [first, first+n) into `flags`.
    void readDeletionFlags(uint32_t first, uint32_t n, std::string &flags) const;
    // Record numbers carrying the deletion flag, ascending; cached, and read
    // again after a change by another process.
    const std::vector<uint32_t> &deletedRecnos();
    uint64_t deletedCount() { return deletedRecnos().size(); }
    bool deletedKnown() const { return deletedKnown_; }

    // --- values ---
    Value fieldValue(std::string_view rec, int field, const PendingMemos *pending) const;
    std::string memoBytes(std::string_view rec, int field, const PendingMemos *pending) const;
    std::string computeKey(int tag, std::string_view rec, const PendingMemos *pending) const;
    std::vector<std::string> computeKeys(std::string_view rec, const PendingMemos *pending) const;

    // --- writes (caller holds the update write lock) ---
    void beginChange();
    // Writes a record in place (with its pending memos stored first; the
    // pointers in `rec` are updated).
    void storeMemos(std::string &rec, const PendingMemos &pending);
    void writeRecord(uint32_t recno, const std::string &rec);
    uint32_t appendRecord(const std::string &rec);
    void endChange();
    void abortChange();
    // Ends an index update left open (bulk work or exclusive use).
    void finishIndexUpdate();             // after a failure mid-change: rebuild at the next lock
    void noteDeleted(uint32_t recno);

    // --- bulk ---
    void beginBulk();
    void endBulk();
    bool inBulk() const { return bulkDepth_ > 0; }

    // --- tags ---
    void compileTags();
    void rebuildAllTags();          // caller holds the update write lock
    // Calls `visit` with each record not marked deleted, in physical order,
    // reading 64 KiB at a time; Corrupt when the file is cut short.
    void forEachLiveRecord(const std::function<void(std::string_view rec, uint32_t recno)> &visit);
    // Entries of every tag for the live records.
    std::vector<std::vector<IndexEntry>> collectEntries();
    // The same, each tag's sorted in bounded memory (runs beside the index
    // when they outgrow it), ready for a bulk build.
    std::vector<std::unique_ptr<KeySorter>> sortedEntries();
    uint64_t stamp() const;
    void ensureIndexFile();         // creates an .mdx for a table that has none

    // Re-reads the header from disk (the caller holds the lock).
    void reloadHeader();

private:
    TableFile() = default;
    void init(Fd f, bool wantWrite);
    void openIndex(const std::string &mdx, bool required);
    void refresh();
    bool indexStale() const;
    void writeHeader();
    void releaseAppendLock();
    void flushPending();
    void adoptRecordsOfDeadWriter();

    int lockDepth_ = 0;
    bool lockWrite_ = false;
    int bulkDepth_ = 0;
    bool indexUpdating_ = false;
    bool brokenUpdate_ = false;
    std::vector<uint32_t> deleted_;
    bool deletedKnown_ = false;
    bool appendLocked_ = false;
    bool registered_ = false;
    long dateStampedAt_ = 0;
    std::string appendBuf_;
    // Bulk appends go through a shared mapping of the space beyond the last
    // record (reserved with fallocate, so a full disk is an error, never a
    // fault): a record copied there is in the file's pages at once, as a
    // pwrite would leave it, without a system call per record. The file is
    // cut back to its records and end mark when the bulk work ends; a writer
    // killed meanwhile leaves zero bytes after its end mark, which the next
    // writer cuts off (adoptRecordsOfDeadWriter).
    bool appendMapped(uint32_t recno, const std::string &rec);
    void closeAppendWindow();
    char *window_ = nullptr;
    uint64_t windowStart_ = 0, windowLength_ = 0, windowNext_ = 0;
    bool windowUnsupported_ = false;
    bool headerPending_ = false;     // the header's count is not yet on disk (bulk, exclusive)
    uint32_t committedCount_ = 0;    // records of the last completed change
    uint32_t appendedInChange_ = 0;  // record appended by the change under way (0: none)

    // Read-ahead (see readRecord); guarded by the update lock like the rest.
    const char *recordBytes(uint32_t recno, bool wholeRecord) const;
    mutable std::string ahead_;
    mutable uint32_t aheadFirst_ = 0, aheadCount_ = 0;
    mutable uint64_t aheadVersion_ = 0;
    mutable uint32_t lastRead_ = 0;
    mutable uint32_t streak_ = 0;   // steps to a neighbour in a row
    mutable std::string single_;
    mutable uint32_t singleRecno_ = 0;   // the record single_ holds whole (0: none)
    mutable uint64_t singleVersion_ = 0;
};

} // namespace qb::engine
