/*
 * Page-level I/O for the index file. PageStore keeps decoded pages in a cache keyed by page
 * number, reads and checks missing pages on demand, hands out pages from the free list or the end
 * of the file, and writes changed pages back in batches of neighbouring pages. markDirty lists a
 * changed node once and only flush writes it; trim drops only clean pages, so changes stay cached
 * until flushed. takePage and writeDirect form a second path: a page number leaves the cache, its
 * image is queued straight for the file, and flush writes those queued images first.
 */
#include "index_store.h"

#include "errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace qb::engine::idx {

namespace {
// This cap also keeps pageCount++ within uint32_t.
constexpr uint32_t MaxPages = 1u << 31;   // 16 TiB of 8 KiB pages
constexpr size_t WriteBatchPages = 128;   // pages per pwrite
} // namespace

void writeAll(int fd, const void *data, size_t n, uint64_t offset, const std::string &what)
{
    const char *p = static_cast<const char *>(data);
    // Short writes and EINTR are retried until all n bytes are written; any other error throws Io.
    while (n > 0) {
        ssize_t w = ::pwrite(fd, p, n, off_t(offset));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            throw EngineError(ErrorCode::Io, what + ": write failed: " + std::strerror(errno));
        }
        p += w;
        n -= size_t(w);
        offset += uint64_t(w);
    }
}

size_t readSome(int fd, void *data, size_t n, uint64_t offset, const std::string &what)
{
    char *p = static_cast<char *>(data);
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::pread(fd, p + done, n - done, off_t(offset + done));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            throw EngineError(ErrorCode::Io, what + ": read failed: " + std::strerror(errno));
        }
        // End of file: fewer than n bytes are returned and the caller decides whether that is
        // damage.
        if (r == 0)
            break;
        done += size_t(r);
    }
    return done;
}

void PageStore::corrupt(const std::string &why) const
{
    throw EngineError(ErrorCode::Corrupt, what_ + ": " + why);
}

Node &PageStore::get(uint32_t page)
{
    auto it = cache_.find(page);
    if (it != cache_.end()) {
        // Marking it touched keeps it through the first pass of the next trim.
        it->second->touched = true;
        return *it->second;
    }
    if (page == 0 || page >= pageCount)
        corrupt("page number " + std::to_string(page) + " lies outside the file");
    buffer_.resize(PageSize);
    if (readSome(fd, buffer_.data(), PageSize, uint64_t(page) * PageSize, what_) != PageSize)
        corrupt("page " + std::to_string(page) + " lies beyond the end of the file");
    auto node = std::make_unique<Node>();
    decodeNode(buffer_.data(), page, pageCount, what_, *node);
    Node &ref = *node;
    // The node lives in a unique_ptr, so the reference stays valid while the page is cached; trim,
    // dropAll and takePage can erase it.
    cache_.emplace(page, std::move(node));
    return ref;
}

Node &PageStore::allocate(PageType type, uint8_t level)
{
    if (freeHead != 0) {
        Node &n = get(freeHead);
        if (n.type != Free)
            corrupt("free list reaches page " + std::to_string(freeHead) + ", which is in use");
        uint32_t next = n.next;
        // The cached node is reused, so its page number stays; the old free-page content is
        // overwritten at the next flush.
        n.reset(type, level);
        freeHead = next;
        markDirty(n);
        return n;
    }
    if (pageCount >= MaxPages)
        throw EngineError(ErrorCode::Io, what_ + ": the index file is full");
    // A new page exists only in the cache until flush writes it and the file grows.
    uint32_t page = pageCount++;
    auto node = std::make_unique<Node>();
    node->page = page;
    node->reset(type, level);
    Node &ref = *node;
    cache_[page] = std::move(node);
    markDirty(ref);
    return ref;
}

void PageStore::release(uint32_t page)
{
    // The page's old content is never read: a blank node is made when it is not cached. It goes to
    // the head of the list, so with freeHead 5, release(9) links 9 to 5 and makes freeHead 9.
    auto it = cache_.find(page);
    Node *n;
    if (it == cache_.end()) {
        auto node = std::make_unique<Node>();
        node->page = page;
        n = node.get();
        cache_.emplace(page, std::move(node));
    } else {
        n = it->second.get();
    }
    n->reset(Free, 0);
    n->next = freeHead;
    freeHead = page;
    markDirty(*n);
}

void PageStore::markDirty(Node &node)
{
    if (!node.dirty) {
        node.dirty = true;
        dirty_.push_back(node.page);
    }
}

// Dirty pages are written in runs of neighbouring pages, one pwrite per run
// (at most WriteBatchPages long). The write buffer is kept between flushes:
// a shared post flushes a handful of pages, and allocating and clearing a
// whole batch buffer every time cost more than the writes themselves.
void PageStore::flush()
{
    flushDirect();
    if (dirty_.empty())
        return;
    std::sort(dirty_.begin(), dirty_.end());
    // A page can be listed twice when takePage erased its node and release made a new one, so
    // duplicates are removed and each page is encoded once.
    dirty_.erase(std::unique(dirty_.begin(), dirty_.end()), dirty_.end());
    // Pages a bulk build took over are written already.
    dirty_.erase(std::remove_if(dirty_.begin(), dirty_.end(), [&](uint32_t p) { return !cache_.count(p); }),
                 dirty_.end());
    if (dirty_.empty())
        return;
    size_t longest = 0;
    // With dirty pages 3, 4, 5, 9 the runs are 1, 2, 3, 1, so the buffer needs three pages; no run
    // counts beyond the batch cap.
    for (size_t i = 0, run = 0; i < dirty_.size(); ++i) {
        run = (i > 0 && dirty_[i] == dirty_[i - 1] + 1) ? run + 1 : 1;
        longest = std::max(longest, std::min(run, WriteBatchPages));
    }
    if (writeBuffer_.size() < longest * PageSize)
        writeBuffer_.resize(longest * PageSize);   // encodeNode fills every byte of a page
    size_t i = 0;
    while (i < dirty_.size()) {
        uint32_t first = dirty_[i];
        size_t n = 0;
        // A run ends at a gap or at the cap: pages 3 to 5 go in one write at offset 3 * 8192, page
        // 9 in another.
        while (i < dirty_.size() && n < WriteBatchPages && dirty_[i] == first + n) {
            Node &node = *cache_.at(dirty_[i]);
            encodeNode(node, writeBuffer_.data() + n * PageSize);
            ++n;
            ++i;
        }
        writeAll(fd, writeBuffer_.data(), n * PageSize, uint64_t(first) * PageSize, what_);
    }
    // Flags are cleared only after every write succeeded; when one throws, the list is kept and a
    // later flush writes the pages again.
    for (uint32_t p : dirty_)
        cache_.at(p)->dirty = false;
    dirty_.clear();
}

void PageStore::dropAll()
{
    // Unwritten changes and queued direct images are discarded, and every reference from get
    // becomes invalid; freeHead and pageCount are not touched.
    cache_.clear();
    dirty_.clear();
    direct_.clear();
}

uint32_t PageStore::takePage()
{
    if (freeHead != 0) {
        const uint32_t page = freeHead;
        Node &n = get(page);
        if (n.type != Free)
            corrupt("free list reaches page " + std::to_string(page) + ", which is in use");
        freeHead = n.next;
        // Erasing the node keeps flush from writing it over the image that writeDirect will supply
        // for this page.
        cache_.erase(page);
        return page;
    }
    if (pageCount >= MaxPages)
        throw EngineError(ErrorCode::Io, what_ + ": the index file is full");
    return pageCount++;
}

void PageStore::writeDirect(uint32_t page, const uint8_t *image)
{
    const size_t queued = direct_.size() / PageSize;
    // Queued images form one run from directFirst_: with 20 first and 3 queued, page 23 is
    // appended, while page 30 first writes pages 20 to 22.
    if (queued > 0 && (page != directFirst_ + queued || queued >= WriteBatchPages))
        flushDirect();
    if (direct_.empty()) {
        directFirst_ = page;
        direct_.reserve(WriteBatchPages * PageSize);
    }
    direct_.insert(direct_.end(), image, image + PageSize);
}

void PageStore::flushDirect()
{
    if (direct_.empty())
        return;
    writeAll(fd, direct_.data(), direct_.size(), uint64_t(directFirst_) * PageSize, what_);
    direct_.clear();
}

// Drops unchanged pages down to 3/4 of the limit: first leaves not used since
// the last trim, then any leaf, then inner pages too.
void PageStore::trim(size_t limit)
{
    if (cache_.size() <= limit)
        return;
    // With a limit of 1000, pages are dropped until 750 remain.
    size_t target = limit / 4 * 3;
    for (int pass = 0; pass < 3 && cache_.size() > target; ++pass) {
        for (auto it = cache_.begin(); it != cache_.end() && cache_.size() > target;) {
            Node &n = *it->second;
            // Pass 0 drops clean non-inner pages unused since the last trim, pass 1 any clean
            // non-inner page, pass 2 any clean page; dirty pages are never dropped, so the cache
            // can stay above target.
            bool drop = !n.dirty && (pass == 2 || (n.type != Inner && (pass == 1 || !n.touched)));
            if (drop) {
                it = cache_.erase(it);
            } else {
                // A page kept now must be used again before the next trim to survive that trim's
                // first pass.
                if (pass == 0)
                    n.touched = false;
                ++it;
            }
        }
    }
}

} // namespace qb::engine::idx
