// Sorting the (key, record number) entries of a tag for a bulk build. Keys
// are gathered in one compact buffer; while they fit the memory budget they
// are sorted there, otherwise each full buffer is sorted and written as a run
// to a temporary file (in the index's directory, removed on close) and the
// runs are merged as the tree is built. So a tag over any number of records
// is built in bounded memory.
#pragma once

#include "errors.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qb::engine {

namespace idx {

// One entry being sorted: `digit` is 8 key bytes from a position on, read as
// a big-endian number; `index` is the caller's.
struct SortSlot {
    uint64_t digit;
    const char *key;
    uint32_t size;
    uint32_t recno;
    uint32_t index;
};

// Sorts slots in tag order (most-significant-digit radix on 8-byte digits).
void sortSlots(std::vector<SortSlot> &slots, size_t begin, size_t end, size_t at);

} // namespace idx

// Entries handed to a bulk build one at a time, in tag order. The key stays
// valid until the next call.
class EntryStream {
public:
    virtual ~EntryStream() = default;
    virtual bool next(std::string_view &key, uint32_t &recno) = 0;
};

class KeySorter final : public EntryStream {
public:
    static constexpr size_t DefaultBudget = size_t(40) << 20;

    // `tempDir`: where runs go when the entries outgrow `memoryBudget` bytes.
    explicit KeySorter(std::string tempDir, size_t memoryBudget = DefaultBudget);
    ~KeySorter() override;
    KeySorter(const KeySorter &) = delete;
    KeySorter &operator=(const KeySorter &) = delete;

    // Adds an entry (key at most IndexFile::MaxKeyLength bytes; the caller cuts).
    void add(std::string_view key, uint32_t recno);
    uint64_t size() const { return count_; }
    // Ends adding: sorts what is in memory. Then next() gives the entries in
    // tag order (key bytes unsigned, a key before a longer key it begins, then
    // record number).
    void finish();
    bool next(std::string_view &key, uint32_t &recno) override;
    // Runs written to the temporary file (0: everything stayed in memory).
    size_t runCount() const { return runs_.size(); }

private:
    struct Run;
    void sortMemory();
    void spill();
    void flushOut();

    std::string dir_;
    size_t budget_;
    uint64_t count_ = 0;
    bool finished_ = false;
    // The run in memory: key bytes, and one slot per entry (see sortSlots).
    std::vector<char> arena_;
    std::vector<idx::SortSlot> slots_;
    size_t slotCap_ = 0, arenaCap_ = 0;
    size_t pos_ = 0;          // next slot to give out (no runs on file)
    // Runs on file.
    int fd_ = -1;
    uint64_t fileEnd_ = 0;
    std::vector<char> out_;
    std::vector<std::unique_ptr<Run>> runs_;
    std::vector<Run *> heap_;
    Run *current_ = nullptr;  // the run whose entry was given out last
};

} // namespace qb::engine
