/*
 * Implements one tag's B+tree over the PageStore cache, with sorted (key, recno) entries in doubly
 * linked leaves and, in inner pages, a separator, a child page and that child's entry count per
 * slot. Queries descend from the root, adding up the counts of children to the left to turn a
 * position into a rank; readRange then walks the leaf links. Insert and erase recurse down and
 * update each parent's counts and separators on the way back up, through a returned Split or
 * through fixChild. The root's growth and collapse go through r_, which is the caller's TreeRoot.
 * build writes leaves through writeDirect and builds the inner levels in the cache. collectPages
 * and verify walk the same structure but report damage instead of throwing.
 */
#include "index_tree.h"

#include "errors.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace qb::engine::idx {

namespace {
// Bulk-built pages stop at 90% of capacity, so the first inserts after a build do not split them
// at once.
constexpr size_t FillLimit = PageCapacity * 9 / 10;  // bulk-built pages leave room for inserts
// An erase that leaves a child with fewer bytes than a quarter of a page makes fixChild try a
// merge.
constexpr size_t Underfull = PageCapacity / 4;       // below this a page merges with a neighbour
constexpr size_t MaxProblems = 50;
} // namespace

void Tree::corrupt(const std::string &why) const
{
    // Prefixes the tag name, so a Corrupt error names the damaged tree.
    s_.corrupt("tag " + name_ + ": " + why);
}

Node &Tree::rootNode()
{
    // The height is checked first because it bounds the descent; a nonzero root with height 0
    // cannot be right.
    if (r_.height == 0 || r_.height > MaxHeight)
        corrupt("impossible tree height");
    Node &n = s_.get(r_.root);
    // The root's level must be height - 1; for example, height 3 needs a level 2 root.
    if (n.type == Free || n.level != r_.height - 1)
        corrupt("root page " + std::to_string(r_.root) + " does not match the tree");
    if (n.size() == 0)
        corrupt("empty root page");
    return n;
}

Node &Tree::child(Node &parent, size_t i)
{
    // The child's level must be exactly one below the parent's. This also rejects free pages, and
    // because the level strictly falls, a damaged link cannot make a descent loop.
    Node &c = s_.get(parent.children[i]);
    if (c.type == Free || c.level + 1 != parent.level)
        corrupt("page " + std::to_string(parent.page) + " refers to page " + std::to_string(c.page) +
                ", which is not its child");
    if (c.size() == 0)
        corrupt("empty page " + std::to_string(c.page));
    return c;
}

// Child i of an inner node holds the entries from separator i (entry 0: from
// the parent's bound) up to separator i + 1: the last separator <= the target.
size_t Tree::childFor(const Node &n, std::string_view key, uint32_t recno) const
{
    // Separator 0 is never compared: child 0 takes everything below separator 1. With separators
    // "c" and "m" at 1 and 2, target "f" gives mid=2 ("m" > "f", hi=2), then mid=1 ("c" <= "f",
    // lo=2), and the function returns 1.
    size_t lo = 1, hi = n.size();
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (compareEntries(n.keys[mid], n.recnos[mid], key, recno) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo - 1;
}

// Position of the first entry >= (key, recno) in a leaf.
size_t Tree::leafPosition(const Node &n, std::string_view key, uint32_t recno) const
{
    // A plain lower bound; it returns size() when every entry is smaller than the target.
    size_t lo = 0, hi = n.size();
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (compareEntries(n.keys[mid], n.recnos[mid], key, recno) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Finds the first entry for which the monotone predicate holds. An inner node
// is left through the last child whose separator fails it; when that child
// holds no match, the leaf position is its end, whose rank is the next entry's.
template <class Pred>
Tree::Located Tree::locate(Pred atOrAfter)
{
    // On an empty tree the result is rank 0 with no leaf.
    if (r_.root == 0)
        return {0, nullptr, 0};
    Node *n = &rootNode();
    uint64_t rank = 0;
    while (!n->isLeaf()) {
        size_t lo = 1, hi = n->size();
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            if (!atOrAfter(n->keys[mid], n->recnos[mid]))
                lo = mid + 1;
            else
                hi = mid;
        }
        size_t i = lo - 1;
        // The rank adds the entries of every child to the left of the one taken.
        for (size_t j = 0; j < i; ++j)
            rank += n->counts[j];
        n = &child(*n, i);
    }
    size_t lo = 0, hi = n->size();
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (!atOrAfter(n->keys[mid], n->recnos[mid]))
            lo = mid + 1;
        else
            hi = mid;
    }
    // lo can equal the leaf's size when this leaf holds no match. rank + lo is still right,
    // because ranks run on without gaps into the next leaf.
    return {rank + lo, n, lo};
}

Tree::Located Tree::locateRank(uint64_t rank)
{
    if (r_.root == 0)
        corrupt("entry requested from an empty tree");
    Node *n = &rootNode();
    // left is the rank still to cover inside the current subtree.
    uint64_t left = rank;
    while (!n->isLeaf()) {
        size_t i = 0;
        // Skips whole children. With counts {3, 5} and rank 6, child 0 is skipped (left becomes
        // 3), and 3 < 5 picks child 1 at position 3.
        while (i < n->size() && left >= n->counts[i])
            left -= n->counts[i++];
        // A rank at or beyond the subtree's total is reported as corruption, so callers must keep
        // rank below r_.count.
        if (i == n->size())
            corrupt("subtree counts of page " + std::to_string(n->page) + " do not add up");
        n = &child(*n, i);
    }
    if (left >= n->size())
        corrupt("subtree count of leaf page " + std::to_string(n->page) + " is wrong");
    return {rank, n, size_t(left)};
}

uint64_t Tree::lowerBound(std::string_view key)
{
    // The recno is ignored: this is the first entry with this key or a greater one, under any
    // record number.
    return locate([key](std::string_view k, uint32_t) { return compareKeys(k, key) >= 0; }).rank;
}

uint64_t Tree::upperBoundPrefix(std::string_view key)
{
    return locate([key](std::string_view k, uint32_t) {
               // Only the first key.size() bytes are compared. With key "ab", the entry "abz"
               // truncates to "ab" and is not counted as after, so every entry that starts with
               // the key ranks below the result.
               return compareKeys(k.substr(0, key.size()), key) > 0;
           }).rank;
}

uint64_t Tree::rankOf(std::string_view key, uint32_t recno)
{
    if (r_.root == 0)
        return IndexFile::npos;
    Node *n = &rootNode();
    uint64_t rank = 0;
    while (!n->isLeaf()) {
        size_t i = childFor(*n, key, recno);
        for (size_t j = 0; j < i; ++j)
            rank += n->counts[j];
        n = &child(*n, i);
    }
    size_t i = leafPosition(*n, key, recno);
    // A hit needs both the key and the recno to match; otherwise the result is npos.
    if (i < n->size() && compareEntries(n->keys[i], n->recnos[i], key, recno) == 0)
        return rank + i;
    return IndexFile::npos;
}

IndexEntry Tree::entryAt(uint64_t rank)
{
    Located at = locateRank(rank);
    return {at.leaf->keys[at.pos], at.leaf->recnos[at.pos]};
}

void Tree::readRange(uint64_t rank, size_t n, std::vector<IndexEntry> &out)
{
    out.clear();
    // A rank past the end or n == 0 leaves out empty.
    if (rank >= r_.count || n == 0)
        return;
    // The reservation is capped at 4096, so a huge n does not allocate up front.
    out.reserve(std::min<uint64_t>({n, r_.count - rank, 4096}));
    Located at = locateRank(rank);
    Node *leaf = at.leaf;
    size_t pos = at.pos;
    uint32_t hops = 0;
    while (out.size() < n) {
        if (pos < leaf->size()) {
            out.push_back({leaf->keys[pos], leaf->recnos[pos]});
            ++pos;
            continue;
        }
        if (leaf->next == 0)
            break;
        // A chain with more hops than the file has pages must run in a circle.
        if (++hops >= s_.pageCount)
            corrupt("leaf chain runs in a circle");
        Node &next = s_.get(leaf->next);
        // The back link is checked before the leaf is used, so a stray next pointer is reported
        // rather than read.
        if (!next.isLeaf() || next.prev != leaf->page)
            corrupt("leaf page " + std::to_string(leaf->page) + " links to a page that does not link back");
        leaf = &next;
        pos = 0;
    }
}

// --- insert ------------------------------------------------------------------

void Tree::insert(std::string_view key, uint32_t recno)
{
    // The first insert makes a one-leaf tree of height 1.
    if (r_.root == 0) {
        Node &leaf = s_.allocate(Leaf, 0);
        leaf.insertAt(0, std::string(key), recno);
        r_.root = leaf.page;
        r_.height = 1;
        r_.count = 1;
        return;
    }
    Node &root = rootNode();
    Split sp = insertInto(root, key, recno);
    if (sp.happened) {
        // A root split adds a level; the new root holds the old root and the new right page, each
        // with its count.
        if (r_.height >= MaxHeight)
            corrupt("tree too high");
        Node &top = s_.allocate(Inner, r_.height);
        top.insertAt(0, root.keys[0], root.recnos[0], root.page, sp.leftCount);
        top.insertAt(1, std::move(sp.key), sp.recno, sp.page, sp.rightCount);
        r_.root = top.page;
        ++r_.height;
    }
    // count grows by one whether or not a split happened.
    ++r_.count;
}

Tree::Split Tree::insertInto(Node &n, std::string_view key, uint32_t recno)
{
    // atEnd records whether the new entry landed in the last slot, which picks the split style.
    bool atEnd = false;
    if (n.isLeaf()) {
        size_t pos = leafPosition(n, key, recno);
        // A duplicate is treated as damage, because callers check with rankOf first.
        if (pos < n.size() && compareEntries(n.keys[pos], n.recnos[pos], key, recno) == 0)
            corrupt("entry inserted twice");
        n.insertAt(pos, std::string(key), recno);
        s_.markDirty(n);
        atEnd = pos + 1 == n.size();
    } else {
        size_t i = childFor(n, key, recno);
        Split sub = insertInto(child(n, i), key, recno);
        s_.markDirty(n);
        if (sub.happened) {
            // After a child split, child i keeps leftCount and the new sibling goes in right after
            // it with rightCount; together they hold one entry more than before.
            n.counts[i] = sub.leftCount;
            n.insertAt(i + 1, std::move(sub.key), sub.recno, sub.page, sub.rightCount);
            atEnd = i + 2 == n.size();
        } else {
            ++n.counts[i];
        }
    }
    // A page splits only once its bytes exceed the capacity.
    if (n.bytes <= PageCapacity)
        return {};
    return splitNode(n, atEnd);
}

// Splits an overfull page in two halves by bytes, or, when the entry that
// overflowed it went to its end (entries added in key order), leaves the page
// full and starts the new one with that entry alone.
Tree::Split Tree::splitNode(Node &n, bool atEnd)
{
    // In the atEnd case only the last entry moves, so sequential inserts leave full pages behind
    // instead of half-full ones.
    size_t at = n.size() - 1;
    if (!atEnd) {
        // Entries are counted until their bytes reach half of the page's bytes.
        size_t half = n.bytes / 2, acc = 0;
        at = 0;
        while (at < n.size() && acc < half)
            acc += n.entryBytes(n.keys[at++].size());
        // The clamp keeps at least one entry on each side, even when one entry is very large.
        at = std::clamp<size_t>(at, 1, n.size() - 1);
    }
    Node &right = s_.allocate(n.type, n.level);
    n.moveTail(at, right);
    if (n.isLeaf()) {
        // The new right leaf goes between n and n's old successor in the leaf chain.
        right.prev = n.page;
        right.next = n.next;
        if (n.next != 0) {
            Node &after = s_.get(n.next);
            after.prev = right.page;
            s_.markDirty(after);
        }
        n.next = right.page;
    }
    s_.markDirty(n);
    Split sp;
    sp.happened = true;
    // The parent's separator is the right page's first entry; in an inner right page that entry's
    // key is then never consulted.
    sp.key = right.keys[0];
    sp.recno = right.recnos[0];
    sp.page = right.page;
    sp.leftCount = n.total();
    sp.rightCount = right.total();
    return sp;
}

// --- erase -------------------------------------------------------------------

bool Tree::erase(std::string_view key, uint32_t recno)
{
    if (r_.root == 0)
        return false;
    if (!eraseFrom(rootNode(), key, recno))
        return false;
    --r_.count;
    // An inner root with one child gives way to that child, level by level; guard bounds the loop
    // by MaxHeight.
    for (unsigned guard = 0; guard < MaxHeight; ++guard) {
        Node &root = s_.get(r_.root);
        if (!root.isLeaf() && root.size() == 1) {
            uint32_t only = root.children[0];
            s_.release(root.page);
            r_.root = only;
            --r_.height;
        } else if (root.isLeaf() && root.size() == 0) {
            s_.release(root.page);
            r_.root = 0;
            r_.height = 0;
            break;
        } else {
            break;
        }
    }
    return true;
}

bool Tree::eraseFrom(Node &n, std::string_view key, uint32_t recno)
{
    if (n.isLeaf()) {
        size_t i = leafPosition(n, key, recno);
        // When the entry is not found, false goes up and no count on the path changes.
        if (i == n.size() || compareEntries(n.keys[i], n.recnos[i], key, recno) != 0)
            return false;
        n.eraseAt(i);
        s_.markDirty(n);
        return true;
    }
    size_t i = childFor(n, key, recno);
    if (!eraseFrom(child(n, i), key, recno))
        return false;
    // The count is lowered only after the child confirms the erase, and before fixChild, which may
    // merge counts.
    --n.counts[i];
    s_.markDirty(n);
    fixChild(n, i);
    return true;
}

void Tree::unlinkLeaf(Node &leaf)
{
    // Splices the neighbours around the leaf; the leaf's own links are left as they are.
    if (leaf.prev != 0) {
        Node &p = s_.get(leaf.prev);
        p.next = leaf.next;
        s_.markDirty(p);
    }
    if (leaf.next != 0) {
        Node &nx = s_.get(leaf.next);
        nx.prev = leaf.prev;
        s_.markDirty(nx);
    }
}

// After an erase below parent's child i: an empty child goes, an underfull
// one merges with a neighbour when both fit in one page.
void Tree::fixChild(Node &parent, size_t i)
{
    // This uses get, not child(), because the child may now be empty, which child() would report
    // as corrupt.
    Node &c = s_.get(parent.children[i]);
    if (c.size() == 0) {
        if (c.isLeaf())
            unlinkLeaf(c);
        s_.release(c.page);
        // Removing slot 0 makes the next child's entry the new, unconsulted entry 0.
        parent.eraseAt(i);
        return;
    }
    if (c.bytes >= Underfull)
        return;
    // Merging an inner node brings the right node's first entry in with the
    // parent's separator as its key.
    auto fits = [&](size_t left) {
        Node &l = child(parent, left);
        Node &r = child(parent, left + 1);
        size_t rightBytes = r.bytes;
        // An inner merge replaces the right page's first key with the parent's separator, so the
        // size counts that key instead.
        if (!r.isLeaf())
            rightBytes = rightBytes - r.keys[0].size() + parent.keys[left + 1].size();
        return l.bytes + rightBytes <= PageCapacity;
    };
    // The left neighbour is tried first, then the right one.
    if (i > 0 && fits(i - 1))
        mergeChildren(parent, i - 1);
    else if (i + 1 < parent.size() && fits(i))
        mergeChildren(parent, i);
}

void Tree::mergeChildren(Node &parent, size_t li)
{
    Node &left = child(parent, li);
    Node &right = child(parent, li + 1);
    if (!right.isLeaf()) {
        right.bytes -= right.keys[0].size();
        // The right page's entry 0 takes the parent's separator, so it becomes a real separator
        // once it is appended to the left page.
        right.keys[0] = parent.keys[li + 1];
        right.recnos[0] = parent.recnos[li + 1];
        right.bytes += right.keys[0].size();
    }
    // Appends all of the right page's entries to the left page.
    right.moveTail(0, left);
    if (left.isLeaf()) {
        // The right leaf is released, so only left's forward link and the next leaf's back link
        // need changing.
        left.next = right.next;
        if (right.next != 0) {
            Node &after = s_.get(right.next);
            after.prev = left.page;
            s_.markDirty(after);
        }
    }
    // The counts are summed before the right page's slot is erased.
    parent.counts[li] += parent.counts[li + 1];
    uint32_t gone = right.page;
    parent.eraseAt(li + 1);
    s_.markDirty(left);
    s_.markDirty(parent);
    s_.release(gone);
}

// --- bulk build and release ------------------------------------------------------

void Tree::build(EntryStream &sorted)
{
    r_ = TreeRoot{};
    // One slot for the level above: a page's first key and recno, its page number and the entries
    // under it.
    struct Item {
        std::string key;
        uint32_t recno;
        uint32_t page;
        uint64_t count;
    };
    std::vector<Item> items;
    // The leaf being filled, as its page image; it is written once the next
    // leaf's page is known (its forward link).
    std::vector<uint8_t> image(PageSize, 0);
    uint32_t page = 0, prevPage = 0;
    size_t used = 0, entries = 0, lastAt = 0;
    uint64_t total = 0;
    // Fills in the leaf header (type, level 0, entry count, prev and next links) and zeroes the
    // unused tail before queueing the image.
    auto emit = [&](uint32_t nextPage) {
        image[0] = Leaf;
        image[1] = 0;
        put16(&image[2], uint16_t(entries));
        put32(&image[4], prevPage);
        put32(&image[8], nextPage);
        put32(&image[12], 0);
        std::memset(&image[PageHeaderSize + used], 0, PageCapacity - used);
        s_.writeDirect(page, image.data());
        // items.back() is the leaf being emitted, because its item was pushed when the page was
        // started.
        items.back().count = entries;
    };
    std::string_view key;
    uint32_t recno = 0;
    while (sorted.next(key, recno)) {
        if (key.size() > MaxKeyBytes)
            throw EngineError(ErrorCode::InvalidArgument, "a key of " + std::to_string(key.size()) + " bytes is too long");
        if (entries > 0) {
            // The order check reads the previous entry back from the page image.
            const uint8_t *last = &image[PageHeaderSize + lastAt];
            const std::string_view lastKey(reinterpret_cast<const char *>(last + LeafEntryOverhead), get16(last));
            const int c = compareEntries(lastKey, get32(last + 2), key, recno);
            if (c >= 0)
                throw EngineError(ErrorCode::InvalidArgument,
                                  c == 0 ? "record " + std::to_string(recno) + " is given twice with one key"
                                         : "entries for a bulk build are out of order");
        }
        const size_t b = key.size() + LeafEntryOverhead;
        // A new leaf starts when there is none yet, or when this entry would pass FillLimit;
        // entries > 0 lets a large key still go on a page of its own.
        if (page == 0 || (entries > 0 && used + b > FillLimit)) {
            // The next page is taken before the current leaf is emitted, because that page number
            // is the current leaf's forward link.
            const uint32_t fresh = s_.takePage();
            if (page != 0) {
                emit(fresh);
                prevPage = page;
            }
            page = fresh;
            used = entries = 0;
            items.push_back({std::string(key), recno, page, 0});
        }
        uint8_t *p = &image[PageHeaderSize + used];
        put16(p, uint16_t(key.size()));
        put32(p + 2, recno);
        if (!key.empty())
            std::memcpy(p + LeafEntryOverhead, key.data(), key.size());
        lastAt = used;
        used += b;
        ++entries;
        ++total;
    }
    if (page == 0)
        return;
    // The last leaf has no successor; flushDirect writes out the queued images.
    emit(0);
    s_.flushDirect();

    uint8_t level = 0;
    // Each pass groups the level below into inner pages until one page is left; a single leaf
    // gives height 1.
    while (items.size() > 1) {
        if (++level >= MaxHeight)
            corrupt("tree too high");
        std::vector<Item> upper;
        Node *node = nullptr;
        for (Item &it : items) {
            size_t b = it.key.size() + InnerEntryOverhead;
            // A node takes at least two children before FillLimit can close it.
            if (!node || (node->size() > 1 && node->bytes + b > FillLimit)) {
                if (node)
                    upper.back().count = node->total();
                node = &s_.allocate(Inner, level);
                upper.push_back({it.key, it.recno, node->page, 0});
            }
            node->keys.push_back(std::move(it.key));
            node->recnos.push_back(it.recno);
            node->children.push_back(it.page);
            node->counts.push_back(it.count);
            node->bytes += b;
        }
        upper.back().count = node->total();
        items = std::move(upper);
    }
    r_.root = items[0].page;
    // The height is the number of inner levels plus the leaf level.
    r_.height = uint8_t(level + 1);
    r_.count = total;
}

bool Tree::collectPages(std::vector<uint32_t> &pages)
{
    pages.clear();
    if (r_.root == 0)
        return true;
    if (r_.height == 0 || r_.height > MaxHeight)
        return false;
    try {
        std::unordered_set<uint32_t> seen;
        // Each stack slot pairs a page with the level it must have.
        std::vector<std::pair<uint32_t, unsigned>> stack{{r_.root, unsigned(r_.height) - 1}};
        while (!stack.empty()) {
            auto [page, level] = stack.back();
            stack.pop_back();
            // A zero page, a page past the end of the file or a page already seen gives false; the
            // seen set also stops cycles.
            if (page == 0 || page >= s_.pageCount || !seen.insert(page).second)
                return false;
            pages.push_back(page);
            // Leaves are listed but never read.
            if (level == 0)
                continue;
            Node &n = s_.get(page);
            if (n.type != Inner || n.level != level)
                return false;
            for (uint32_t c : n.children)
                stack.push_back({c, level - 1});
        }
    } catch (const EngineError &) {
        // A read error from get() means false instead of an exception.
        return false;
    }
    return true;
}

// --- verify --------------------------------------------------------------------

void Tree::problem(std::vector<std::string> &problems, const std::string &text) const
{
    // Lines past MaxProblems are dropped.
    if (problems.size() < MaxProblems)
        problems.push_back("tag " + name_ + ": " + text);
}

void Tree::verify(std::vector<uint8_t> &owner, std::vector<std::string> &problems)
{
    if (r_.root == 0) {
        if (r_.count != 0 || r_.height != 0)
            problem(problems, "empty tree with a count or height");
        return;
    }
    if (r_.height == 0 || r_.height > MaxHeight) {
        problem(problems, "impossible tree height " + std::to_string(r_.height));
        return;
    }
    std::vector<uint32_t> leaves;
    bool ok = true;
    // ok turns false on damage that makes the rest untrustworthy; the count and link checks are
    // then skipped.
    uint64_t n = verifyNode(r_.root, r_.height - 1u, {}, {}, owner, leaves, problems, ok);
    if (!ok)
        return;
    if (n != r_.count)
        problem(problems, "holds " + std::to_string(n) + " entries, the directory says " + std::to_string(r_.count));
    // Leaves were collected left to right, so each leaf's links must name its neighbours in this
    // list.
    for (size_t i = 0; i < leaves.size(); ++i) {
        Node &leaf = s_.get(leaves[i]);
        uint32_t wantPrev = i > 0 ? leaves[i - 1] : 0;
        uint32_t wantNext = i + 1 < leaves.size() ? leaves[i + 1] : 0;
        if (leaf.prev != wantPrev || leaf.next != wantNext)
            problem(problems, "leaf page " + std::to_string(leaf.page) + " is linked out of order");
    }
}

uint64_t Tree::verifyNode(uint32_t page, unsigned level, Bound lo, Bound hi, std::vector<uint8_t> &owner,
                          std::vector<uint32_t> &leaves, std::vector<std::string> &problems, bool &ok)
{
    std::string where = "page " + std::to_string(page);
    // owner is indexed by page and sized by the caller; page 0 is never a tree page.
    if (page == 0 || page >= owner.size()) {
        problem(problems, where + " lies outside the file");
        ok = false;
        return 0;
    }
    // owner is shared across calls, so a page that two trees use is caught as well.
    if (owner[page]) {
        problem(problems, where + " is used twice");
        ok = false;
        return 0;
    }
    owner[page] = 1;
    Node *np;
    try {
        np = &s_.get(page);
    } catch (const EngineError &e) {
        problem(problems, e.what());
        ok = false;
        return 0;
    }
    Node &n = *np;
    if (n.type == Free || n.level != level) {
        problem(problems, where + " is not a tree page of the expected level");
        ok = false;
        return 0;
    }
    // An empty page is reported, but ok stays true and it counts 0 entries.
    if (n.size() == 0) {
        problem(problems, where + " is empty");
        return 0;
    }
    // Entry 0 of an inner page is not a real separator, so it is not checked.
    size_t first = n.isLeaf() ? 0 : 1;
    for (size_t i = first; i < n.size(); ++i) {
        if (i > first && compareEntries(n.keys[i - 1], n.recnos[i - 1], n.keys[i], n.recnos[i]) >= 0)
            problem(problems, where + " has entries out of order");
        if (lo.set && compareEntries(n.keys[i], n.recnos[i], lo.key, lo.recno) < 0)
            problem(problems, where + " has an entry below its parent's separator");
        if (hi.set && compareEntries(n.keys[i], n.recnos[i], hi.key, hi.recno) >= 0)
            problem(problems, where + " has an entry at or above the next separator");
    }
    if (n.isLeaf()) {
        leaves.push_back(page);
        return n.size();
    }
    uint64_t total = 0;
    for (size_t i = 0; i < n.size() && ok; ++i) {
        // Child i lies between separator i (the parent's lower bound for i = 0) and separator i +
        // 1 (the parent's upper bound for the last child).
        Bound clo = i == 0 ? lo : Bound{true, n.keys[i], n.recnos[i]};
        Bound chi = i + 1 < n.size() ? Bound{true, n.keys[i + 1], n.recnos[i + 1]} : hi;
        uint64_t c = verifyNode(n.children[i], level - 1, clo, chi, owner, leaves, problems, ok);
        if (ok && c != n.counts[i])
            problem(problems, where + " gives child page " + std::to_string(n.children[i]) + " " +
                                  std::to_string(n.counts[i]) + " entries, it holds " + std::to_string(c));
        total += c;
    }
    return total;
}

} // namespace qb::engine::idx
