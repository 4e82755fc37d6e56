// Page cache and page allocation of the .mdx file. Pages are read on first
// use and kept decoded; changed pages stay in memory until flush() writes them.
#pragma once

#include "index_page.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace qb::engine::idx {

class PageStore {
public:
    explicit PageStore(std::string what) : what_(std::move(what)) {}

    int fd = -1;
    uint32_t pageCount = 1;   // pages in the file, header page included
    uint32_t freeHead = 0;    // first free page, 0 = none

    // The decoded page; reads it when not cached. Throws Corrupt for a page
    // number outside the file or a damaged page. The reference stays valid
    // until dropClean()/dropAll().
    Node &get(uint32_t page);
    // A fresh empty page of the given type, from the free list or the end of the file.
    Node &allocate(PageType type, uint8_t level);
    // Puts a page on the free list (its old content is not read).
    void release(uint32_t page);
    void markDirty(Node &node);

    // Bulk builds write pages straight to the file instead of through the
    // cache: takePage() gives a page number (from the free list or the end
    // of the file) and forgets any cached copy; writeDirect() queues a whole
    // page image (neighbouring pages go out in one pwrite); flushDirect()
    // writes what is queued.
    uint32_t takePage();
    void writeDirect(uint32_t page, const uint8_t *image);
    void flushDirect();

    bool hasDirty() const { return !dirty_.empty(); }
    // Writes every changed page (runs of neighbouring pages in one pwrite).
    void flush();
    // Forgets cached pages: all of them, or the unchanged ones beyond `limit`.
    void dropAll();
    void trim(size_t limit);

    const std::string &what() const { return what_; }
    [[noreturn]] void corrupt(const std::string &why) const;

private:
    std::string what_;
    std::unordered_map<uint32_t, std::unique_ptr<Node>> cache_;
    std::vector<uint32_t> dirty_;
    std::vector<uint8_t> buffer_;        // one page being read
    std::vector<uint8_t> writeBuffer_;   // page images being written, kept for the next flush
    std::vector<uint8_t> direct_;        // queued page images of writeDirect()
    uint32_t directFirst_ = 0;
};

// Writes/reads exactly `n` bytes at `offset`; throws EngineError(Io) on failure.
void writeAll(int fd, const void *data, size_t n, uint64_t offset, const std::string &what);
// Returns the bytes read (short at the end of the file); throws Io on failure.
size_t readSome(int fd, void *data, size_t n, uint64_t offset, const std::string &what);

} // namespace qb::engine::idx
