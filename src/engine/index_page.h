// Tree pages of the .mdx file in memory, and their encoding on disk.
// Internal to the index file; the layout is described in index_file.cpp.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace qb::engine::idx {

constexpr uint32_t PageSize = 8192;
constexpr size_t PageHeaderSize = 16;
constexpr size_t PageCapacity = PageSize - PageHeaderSize;  // bytes for entries
constexpr size_t LeafEntryOverhead = 6;                       // key length, recno
constexpr size_t InnerEntryOverhead = 18;                     // + child page, subtree count
constexpr size_t MaxKeyBytes = 480;
constexpr unsigned MaxHeight = 40;          // far above any real tree; bounds every descent
constexpr uint64_t MaxCount = 1ull << 48;   // more entries than any file can hold

enum PageType : uint8_t { Leaf = 1, Inner = 2, Free = 3 };

// Key order: unsigned bytes, a key before any longer key it begins.
inline int compareKeys(std::string_view a, std::string_view b)
{
    size_t n = a.size() < b.size() ? a.size() : b.size();
    int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    if (c != 0)
        return c < 0 ? -1 : 1;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Entry order: key, then record number.
inline int compareEntries(std::string_view ak, uint32_t ar, std::string_view bk, uint32_t br)
{
    int c = compareKeys(ak, bk);
    if (c != 0)
        return c;
    return ar < br ? -1 : (ar > br ? 1 : 0);
}

// One decoded page. Leaves use keys/recnos; inner nodes add children/counts,
// where entry i's (key, recno) is the lowest entry child i may hold (entry 0's
// is not used when searching: its lower bound comes from the parent).
struct Node {
    uint32_t page = 0;
    PageType type = Leaf;
    uint8_t level = 0;       // 0 for leaves, parent level = child level + 1
    uint32_t prev = 0;       // leaves: neighbouring leaves (0 = none)
    uint32_t next = 0;       // leaves: next leaf; free pages: next free page
    std::vector<std::string> keys;
    std::vector<uint32_t> recnos;
    std::vector<uint32_t> children;
    std::vector<uint64_t> counts;
    size_t bytes = 0;        // encoded size of the entries
    bool dirty = false;
    bool touched = false;    // used since the cache was last trimmed

    size_t size() const { return keys.size(); }
    bool isLeaf() const { return type == Leaf; }
    size_t entryBytes(size_t keyLength) const
    {
        return keyLength + (type == Leaf ? LeafEntryOverhead : InnerEntryOverhead);
    }
    uint64_t total() const;  // entries below this node

    void reset(PageType t, uint8_t lvl);
    void insertAt(size_t i, std::string key, uint32_t recno, uint32_t child = 0, uint64_t count = 0);
    void eraseAt(size_t i);
    // Moves entries [from, size) to the end of `to` (same type).
    void moveTail(size_t from, Node &to);
};

// Writes a whole page image (PageSize bytes).
void encodeNode(const Node &node, uint8_t *page);
// Reads a page image; throws EngineError(Corrupt) naming `what` and the page
// when the page is not a sound leaf, inner or free page of a file of
// `pageCount` pages.
void decodeNode(const uint8_t *page, uint32_t pageNo, uint32_t pageCount, const std::string &what, Node &out);

// Little-endian helpers shared with the header code.
inline void put16(uint8_t *p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void put32(uint8_t *p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); }
inline void put64(uint8_t *p, uint64_t v) { for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i)); }
inline uint16_t get16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t get32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint64_t get64(const uint8_t *p) { return uint64_t(get32(p)) | uint64_t(get32(p + 4)) << 32; }

} // namespace qb::engine::idx
