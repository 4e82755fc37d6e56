// The .mdx beside a table: several tags, each a B+tree of (key, record number)
// entries ordered by key bytes (unsigned, a shorter key before a longer one it
// begins) and then by record number. Inner entries carry subtree counts, so a
// rank (the 0-based position of an entry in its tag's order) is found, and the
// entry at a rank is reached, in O(log n).
//
// The file is the engine's own format. Concurrency: one IndexFile per process
// and path, shared by all cursors of the process; the caller holds the table's
// update lock (shared for reads, exclusive for writes) around every call and
// calls refresh() after taking it, so changes by other processes are seen.
//
// Crash safety: writes happen between beginUpdate() and endUpdate(). The dirty
// flag is on disk from the first page write until every page is written; a
// file found dirty (its writer died) is rebuilt by the caller with rebuildTag().
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qb::engine {

class EntryStream;

struct TagDef {
    std::string name;        // upper case, at most 10 characters, unique in the file
    std::string expression;  // dBase key expression, as given
    bool descending = false; // the tag's order is the reverse of the key order
};

struct IndexEntry {
    std::string key;
    uint32_t recno = 0;      // 1-based physical record number
    bool operator==(const IndexEntry &) const = default;
};

class IndexFile {
public:
    static constexpr size_t MaxKeyLength = 480;   // bytes
    static constexpr uint64_t npos = UINT64_MAX;

    // Creates a new empty index (no tags) at `path`, replacing any file there.
    static std::unique_ptr<IndexFile> create(const std::string &path);
    // Opens an existing index. Throws EngineError: NotFound when missing,
    // Corrupt when the file is not an index of ours or is damaged in a way
    // found on open. A file that is damaged deeper throws Corrupt when read.
    static std::unique_ptr<IndexFile> open(const std::string &path, bool writable);
    virtual ~IndexFile() = default;

    // --- state shared with the table ---
    // The table state this index describes (set by the caller, stored in the header).
    virtual uint64_t tableStamp() const = 0;
    // True when a writer began an update and never finished it.
    virtual bool dirty() const = 0;
    // Incremented on disk by every endUpdate(), by any process.
    virtual uint64_t changeCounter() const = 0;
    // Re-reads the header; when another process changed the file since the
    // last look, drops every cached page. Returns true when it did.
    virtual bool refresh() = 0;
    virtual void beginUpdate() = 0;
    // Writes every changed page, stores the stamp, clears the dirty flag and
    // increments the change counter.
    virtual void endUpdate(uint64_t tableStamp) = 0;

    // --- tags ---
    virtual const std::vector<TagDef> &tags() const = 0;
    virtual int findTag(std::string_view name) const = 0;       // without regard to case; -1 when absent
    // Adds a tag built bottom-up from `entries` (any order; sorted here).
    // Throws InvalidArgument for a duplicate name or a key over MaxKeyLength.
    virtual int addTag(const TagDef &def, std::vector<IndexEntry> entries) = 0;
    virtual void deleteTag(int tag) = 0;                        // later tags move down by one
    // Replaces a tag's tree by one built bottom-up from `entries`.
    virtual void rebuildTag(int tag, std::vector<IndexEntry> entries) = 0;
    // The same from entries already in tag order and free of repeats (a
    // KeySorter): the tree is written as the entries come, in bounded memory.
    // Throws InvalidArgument for entries out of order or repeated.
    virtual int addTagFrom(const TagDef &def, EntryStream &sorted) = 0;
    virtual void rebuildTagFrom(int tag, EntryStream &sorted) = 0;

    // --- entries (inside beginUpdate/endUpdate for changes) ---
    virtual void insert(int tag, std::string_view key, uint32_t recno) = 0;
    virtual bool erase(int tag, std::string_view key, uint32_t recno) = 0;

    // --- reading, all O(log n) ---
    virtual uint64_t size(int tag) = 0;
    // Rank of the first entry whose key is >= key.
    virtual uint64_t lowerBound(int tag, std::string_view key) = 0;
    // Rank of the first entry whose key, cut to key.size() bytes, is > key
    // (so every key beginning with `key` lies before it: inclusive prefix end).
    virtual uint64_t upperBoundPrefix(int tag, std::string_view key) = 0;
    // Rank of the entry (key, recno), or npos.
    virtual uint64_t rankOf(int tag, std::string_view key, uint32_t recno) = 0;
    virtual IndexEntry entryAt(int tag, uint64_t rank) = 0;
    // Up to n entries from `rank` on, in order (one tree walk, then leaf links).
    virtual void readRange(int tag, uint64_t rank, size_t n, std::vector<IndexEntry> &out) = 0;

    // Structural check for dbftool check: every invariant of every tag
    // (order, counts, links, free pages). Returns problems found, empty when sound.
    virtual std::vector<std::string> verify() = 0;
};

} // namespace qb::engine
