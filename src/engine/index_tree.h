// One tag's B+tree over the page store: rank queries through subtree counts,
// single-entry insert and erase with splits and merges, bottom-up bulk build.
#pragma once

#include "index_file.h"
#include "index_sort.h"
#include "index_store.h"

#include <string>
#include <string_view>
#include <vector>

namespace qb::engine::idx {

// Where a tag's tree lives; kept in the header's tag directory.
struct TreeRoot {
    uint32_t root = 0;    // 0 = empty tree
    uint8_t height = 0;   // levels, 0 for an empty tree
    uint64_t count = 0;   // entries
};

class Tree {
public:
    Tree(PageStore &store, TreeRoot &root, const std::string &tagName)
        : s_(store), r_(root), name_(tagName) {}

    uint64_t lowerBound(std::string_view key);
    uint64_t upperBoundPrefix(std::string_view key);
    uint64_t rankOf(std::string_view key, uint32_t recno);   // IndexFile::npos when absent
    IndexEntry entryAt(uint64_t rank);
    void readRange(uint64_t rank, size_t n, std::vector<IndexEntry> &out);

    // The entry must not be present (the caller checks with rankOf).
    void insert(std::string_view key, uint32_t recno);
    bool erase(std::string_view key, uint32_t recno);

    // Builds the tree from entries sorted and free of repeats; the tree must
    // be empty. Leaves are written as they fill (not kept in the page cache).
    void build(EntryStream &sorted);
    // Lists every page of the tree (leaves are not read). False when the
    // tree is too damaged to tell its pages apart.
    bool collectPages(std::vector<uint32_t> &pages);

    // Checks every invariant; marks the pages it meets in `owner` (index = page),
    // reporting a page met twice. Appends one line per problem to `problems`.
    void verify(std::vector<uint8_t> &owner, std::vector<std::string> &problems);

private:
    struct Split {
        bool happened = false;
        std::string key;
        uint32_t recno = 0;
        uint32_t page = 0;
        uint64_t leftCount = 0;
        uint64_t rightCount = 0;
    };
    struct Located {
        uint64_t rank;
        Node *leaf;
        size_t pos;
    };

    [[noreturn]] void corrupt(const std::string &why) const;
    Node &rootNode();
    Node &child(Node &parent, size_t i);
    size_t childFor(const Node &n, std::string_view key, uint32_t recno) const;
    size_t leafPosition(const Node &n, std::string_view key, uint32_t recno) const;
    template <class Pred> Located locate(Pred atOrAfter);
    Located locateRank(uint64_t rank);

    Split insertInto(Node &n, std::string_view key, uint32_t recno);
    Split splitNode(Node &n, bool atEnd);
    bool eraseFrom(Node &n, std::string_view key, uint32_t recno);
    void fixChild(Node &parent, size_t i);
    void mergeChildren(Node &parent, size_t left);
    void unlinkLeaf(Node &leaf);

    struct Bound {
        bool set = false;
        std::string_view key;
        uint32_t recno = 0;
    };
    uint64_t verifyNode(uint32_t page, unsigned level, Bound lo, Bound hi, std::vector<uint8_t> &owner,
                        std::vector<uint32_t> &leaves, std::vector<std::string> &problems, bool &ok);
    void problem(std::vector<std::string> &problems, const std::string &text) const;

    PageStore &s_;
    TreeRoot &r_;
    const std::string &name_;
};

} // namespace qb::engine::idx
