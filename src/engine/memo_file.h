// Memo files: reads and writes dBase III and IV .dbt and FoxPro .fpt. New
// files get the dBase IV block layout (512-byte blocks, each memo FF FF 08 00
// + length); foreign files are written in their own layout.
// New memos always go to fresh blocks at the end, written before any record
// points at them, so a record never points at half-written data and old
// blocks stay readable until a pack compacts the file.
#pragma once

#include "file_io.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qb::engine {

class MemoFile {
public:
    enum class Kind { DBase3, DBase4, FoxPro };
    static constexpr uint32_t DefaultBlockSize = 512;

    // Creates an empty dBase IV memo file (replacing any file there).
    // `tableBase` is the table's name without extension, stored in the header.
    static void create(const std::string &path, const std::string &tableBase);
    // Opens an existing memo file; the kind comes from the table's version.
    MemoFile(const std::string &path, bool foxPro, bool writable);

    const std::string &path() const { return path_; }
    Kind kind() const { return kind_; }
    uint32_t blockSize() const { return blockSize_; }

    // Reads the memo at `block` into `out`. Throws Corrupt for a pointer past
    // the end or a broken block, never reading more than the file holds.
    void read(uint32_t block, std::string &out) const;
    // Writes a memo into fresh blocks and returns the first block number.
    // The caller holds the table's update write lock. Empty data: returns 0.
    // Binary data cannot go into a dBase III file (InvalidArgument).
    // `deferPointer`: the header's next-free pointer is written by
    // flushPointer() later (a stale pointer is harmless: new memos never go
    // below the end of the file).
    uint32_t write(std::string_view data, bool binary, bool deferPointer = false);
    void flushPointer();

    // The next free block and the file's end are remembered from one write
    // to the next while the caller keeps the table's update lock; forget()
    // drops them (the table calls it whenever it takes the lock afresh, as
    // another process may have written meanwhile).
    void forget() { known_ = false; }

    // For a new file nobody reads yet (a pack's memo file): between
    // beginBatch() and endBatch() memos are gathered in memory and written in
    // large sequential writes, the header last.
    void beginBatch();
    void endBatch();

    // For a pass that reads the memos in the order they were written (a
    // pack): reads come from a block read ahead of them, one read per MiB
    // instead of one or two per memo. The caller keeps others from writing
    // the file meanwhile (exclusive use).
    void beginSequentialReads() const { sequential_ = true; }
    void endSequentialReads() const
    {
        sequential_ = false;
        std::string().swap(ahead_);
    }

private:
    void findNext();
    void writeNextPointer(uint32_t next);
    void flushBatch();
    size_t readAt(uint64_t offset, char *dst, size_t n) const;

    std::string path_;
    Fd fd_;
    Kind kind_ = Kind::DBase4;
    uint32_t blockSize_ = DefaultBlockSize;
    bool known_ = false;
    uint32_t next_ = 0;            // next free block, when known_
    bool pointerPending_ = false;  // next_ is not yet in the header
    bool batching_ = false;
    std::string batch_;            // blocks gathered from batchStart_ on
    uint32_t batchStart_ = 0;
    mutable bool sequential_ = false;
    mutable std::string ahead_;         // bytes read ahead, from aheadStart_ on
    mutable uint64_t aheadStart_ = 0;
};

} // namespace qb::engine
