/*
 * Edits of the in-memory page node and the codec for its page image. A Node keeps its parallel
 * vectors (keys and recnos, plus children and counts on inner pages) the same length and keeps
 * `bytes` equal to the encoded size of its entries, so callers can compare it with PageCapacity
 * without encoding. encodeNode writes a 16-byte header (type, level, entry count, prev, next) and
 * then the packed entries; decodeNode reads the same layout back and checks every field against
 * the file's page count and the limits, throwing Corrupt rather than returning an unsound node.
 */
#include "index_page.h"

#include "errors.h"

namespace qb::engine::idx {

uint64_t Node::total() const
{
    // A leaf counts its own entries; an inner node sums its children's subtree counts, so the
    // result is the number of leaf entries below it, found in time linear in the children.
    if (type != Inner)
        return keys.size();
    uint64_t sum = 0;
    for (uint64_t c : counts)
        sum += c;
    return sum;
}

void Node::reset(PageType t, uint8_t lvl)
{
    type = t;
    level = lvl;
    // The page number and the dirty and touched flags are left as they were.
    prev = next = 0;
    keys.clear();
    recnos.clear();
    children.clear();
    counts.clear();
    bytes = 0;
}

void Node::insertAt(size_t i, std::string key, uint32_t recno, uint32_t child, uint64_t count)
{
    // On a leaf the child and count arguments are ignored; `bytes` grows by 6 plus the key length
    // there, or by 18 plus it on an inner page.
    bytes += entryBytes(key.size());
    keys.insert(keys.begin() + i, std::move(key));
    recnos.insert(recnos.begin() + i, recno);
    if (type == Inner) {
        children.insert(children.begin() + i, child);
        counts.insert(counts.begin() + i, count);
    }
}

void Node::eraseAt(size_t i)
{
    bytes -= entryBytes(keys[i].size());
    keys.erase(keys.begin() + i);
    recnos.erase(recnos.begin() + i);
    if (type == Inner) {
        children.erase(children.begin() + i);
        counts.erase(counts.begin() + i);
    }
}

void Node::moveTail(size_t from, Node &to)
{
    // Entries keep their order; only this node's type decides whether children and counts move, so
    // `to` must be of the same type.
    for (size_t i = from; i < keys.size(); ++i) {
        size_t b = entryBytes(keys[i].size());
        bytes -= b;
        to.bytes += b;
        to.keys.push_back(std::move(keys[i]));
        to.recnos.push_back(recnos[i]);
        if (type == Inner) {
            to.children.push_back(children[i]);
            to.counts.push_back(counts[i]);
        }
    }
    // The moved-from strings at the tail are dropped here.
    keys.resize(from);
    recnos.resize(from);
    if (type == Inner) {
        children.resize(from);
        counts.resize(from);
    }
}

void encodeNode(const Node &node, uint8_t *page)
{
    // Zeroing first leaves every byte past the last entry at zero.
    std::memset(page, 0, PageSize);
    page[0] = node.type;
    page[1] = node.level;
    // Sixteen bits suffice: even with empty keys at most 8176 / 6 = 1362 entries fit a page.
    put16(page + 2, uint16_t(node.keys.size()));
    put32(page + 4, node.prev);
    put32(page + 8, node.next);
    uint8_t *p = page + PageHeaderSize;
    // Each entry is u16 key length, u32 recno, then on inner pages u32 child and u64 count, then
    // the key bytes; an inner entry with a 10-byte key takes 28 bytes.
    for (size_t i = 0; i < node.keys.size(); ++i) {
        const std::string &k = node.keys[i];
        put16(p, uint16_t(k.size()));
        put32(p + 2, node.recnos[i]);
        p += 6;
        if (node.type == Inner) {
            put32(p, node.children[i]);
            put64(p + 4, node.counts[i]);
            p += 12;
        }
        if (!k.empty())
            std::memcpy(p, k.data(), k.size());
        p += k.size();
    }
}

void decodeNode(const uint8_t *page, uint32_t pageNo, uint32_t pageCount, const std::string &what, Node &out)
{
    auto bad = [&](const std::string &why) {
        throw EngineError(ErrorCode::Corrupt,
                          what + ": page " + std::to_string(pageNo) + " is damaged (" + why + ")");
    };
    uint8_t type = page[0];
    if (type != Leaf && type != Inner && type != Free)
        bad("unknown page type " + std::to_string(type));
    out.reset(PageType(type), page[1]);
    out.page = pageNo;
    out.dirty = false;
    out.prev = get32(page + 4);
    out.next = get32(page + 8);
    size_t n = get16(page + 2);
    // A free page carries only its link to the next free page; 0 ends the list.
    if (type == Free) {
        if (out.next >= pageCount)
            bad("free page link out of range");
        return;
    }
    // Leaves are exactly the level-0 pages, and the level cap bounds any descent through damaged
    // pages.
    if ((type == Leaf) != (out.level == 0) || out.level >= MaxHeight)
        bad("level does not match page type");
    if (out.prev >= pageCount || out.next >= pageCount)
        bad("leaf link out of range");
    size_t overhead = type == Leaf ? LeafEntryOverhead : InnerEntryOverhead;
    // Each entry needs at least its overhead, so a count that cannot fit is rejected before
    // anything is reserved.
    if (n * overhead > PageCapacity)
        bad("entry count too large");
    out.keys.reserve(n);
    out.recnos.reserve(n);
    if (type == Inner) {
        out.children.reserve(n);
        out.counts.reserve(n);
    }
    const uint8_t *p = page + PageHeaderSize;
    const uint8_t *end = page + PageSize;
    for (size_t i = 0; i < n; ++i) {
        // Bounds are checked before each field is read, so decoding never reads past the page
        // image.
        if (size_t(end - p) < overhead)
            bad("entries run past the page end");
        size_t len = get16(p);
        uint32_t recno = get32(p + 2);
        p += 6;
        uint32_t child = 0;
        uint64_t count = 0;
        if (type == Inner) {
            child = get32(p);
            count = get64(p + 4);
            p += 12;
            // Page 0 is never a valid child, just as PageStore::get rejects it.
            if (child == 0 || child >= pageCount)
                bad("child page out of range");
            if (child == pageNo)
                bad("page refers to itself");
            if (count == 0 || count > MaxCount)
                bad("impossible subtree count");
        }
        if (len > MaxKeyBytes || size_t(end - p) < len)
            bad("key length out of range");
        out.keys.emplace_back(reinterpret_cast<const char *>(p), len);
        out.recnos.push_back(recno);
        if (type == Inner) {
            out.children.push_back(child);
            out.counts.push_back(count);
        }
        // Rebuilt from the decoded lengths, this matches what entryBytes gives for the same
        // entries.
        out.bytes += len + overhead;
        p += len;
    }
}

} // namespace qb::engine::idx
