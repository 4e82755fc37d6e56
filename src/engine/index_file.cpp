// The .mdx index file: several tags, each a B+tree with subtree counts.
//
// File layout. Fixed 8 KiB pages; page 0 is the header, every other page a
// leaf, an inner page or a free page. Numbers are little-endian.
//
// Header (page 0):
//   0  char[8]  magic "QBINDEX" 0x1A
//   8  u32      format version (1)
//  12  u32      page size (8192)
//  16  u32      page count, header included; the file may be longer, never shorter
//  20  u32      first free page (0 = none)
//  24  u64      table stamp: the table state this index describes (set by the caller)
//  32  u64      change counter, +1 at the end of every update
//  40  u8       dirty flag: 1 from the start of an update until it is complete
//  41  u8       tag count
//  42  u8[6]    reserved
//  48  u64      updates begun, +1 at the start of every update (so a reader sees
//               that pages may have changed even when a writer died)
//  56  u8[8]    reserved
//  64           tag directory, one entry per tag, in tag order:
//     0  char[12] name, upper case, NUL padded (at most 10 characters)
//    12  u8       flags: 0x01 descending, 0x02 must be rebuilt
//    13  u8       tree height (levels, 0 = empty tree)
//    14  u16      expression length
//    16  u32      root page (0 = empty tree)
//    20  u32      reserved
//    24  u64      entry count
//    32  ...      expression bytes
//
// Tree page:
//   0  u8   type: 1 leaf, 2 inner, 3 free
//   1  u8   level: 0 for leaves, a parent is one above its children
//   2  u16  entry count
//   4  u32  leaves: previous leaf (0 = none)
//   8  u32  leaves: next leaf; free pages: next free page (0 = none)
//  12  u32  reserved
//  16       entries, packed:
//       leaf:  u16 key length, u32 recno, key bytes
//       inner: u16 key length, u32 recno, u32 child page, u64 entries below the
//              child, key bytes; (key, recno) is the lowest entry the child may
//              hold (ignored for the first child, whose bound is the parent's)
//
// Every tree is in ascending order of (key bytes unsigned, a shorter key
// before a longer one it begins; then recno). A descending tag is stored the
// same way; the caller reads it from the end.
//
// Updates. beginUpdate() writes the header with the dirty flag set before any
// page changes; changed pages stay in memory; endUpdate() writes them, then the
// header (new stamp, dirty flag clear, change counter + 1) in one pwrite. A
// writer killed at any point leaves a complete file or a dirty one. The pages
// of a dirty file, or of one where damage was found (a Corrupt error, a
// verify() problem), are not trusted: dirty() is true, insert/erase refuse,
// and the first rebuildTag (or addTag/deleteTag) starts the file afresh,
// marking every other tag "must be rebuilt" until the caller rebuilds it.

#include "index_file.h"

#include "errors.h"
#include "index_page.h"
#include "index_sort.h"
#include "index_store.h"
#include "index_tree.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace qb::engine {

using namespace idx;

namespace {

constexpr char Magic[8] = {'Q', 'B', 'I', 'N', 'D', 'E', 'X', 0x1A};
constexpr uint32_t FormatVersion = 1;
constexpr size_t DirectoryStart = 64;
constexpr size_t TagEntrySize = 32;
constexpr size_t MaxTagName = 10;
constexpr size_t MaxExpression = 1024;
constexpr uint8_t FlagDescending = 0x01;
constexpr uint8_t FlagStale = 0x02;
constexpr size_t CacheLimit = 4096;  // decoded pages kept between calls (some 50 MB at most)

std::string upper(std::string_view s)
{
    std::string r(s);
    for (char &c : r)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return r;
}

class FileIndex final : public IndexFile {
public:
    FileIndex(std::string path, bool writable) : path_(std::move(path)), writable_(writable), store_(what()) {}
    ~FileIndex() override
    {
        if (store_.fd >= 0)
            ::close(store_.fd);
    }

    void openFile(bool create);

    uint64_t tableStamp() const override { return stamp_; }
    bool dirty() const override;
    uint64_t changeCounter() const override { return counter_; }
    bool refresh() override;
    void beginUpdate() override;
    void endUpdate(uint64_t tableStamp) override;

    const std::vector<TagDef> &tags() const override { return defs_; }
    int findTag(std::string_view name) const override;
    int addTag(const TagDef &def, std::vector<IndexEntry> entries) override;
    void deleteTag(int tag) override;
    void rebuildTag(int tag, std::vector<IndexEntry> entries) override;
    int addTagFrom(const TagDef &def, EntryStream &sorted) override;
    void rebuildTagFrom(int tag, EntryStream &sorted) override;

    void insert(int tag, std::string_view key, uint32_t recno) override;
    bool erase(int tag, std::string_view key, uint32_t recno) override;

    uint64_t size(int tag) override;
    uint64_t lowerBound(int tag, std::string_view key) override;
    uint64_t upperBoundPrefix(int tag, std::string_view key) override;
    uint64_t rankOf(int tag, std::string_view key, uint32_t recno) override;
    IndexEntry entryAt(int tag, uint64_t rank) override;
    void readRange(int tag, uint64_t rank, size_t n, std::vector<IndexEntry> &out) override;

    std::vector<std::string> verify() override;

private:
    struct Tag {
        TagDef def;
        TreeRoot tree;
        bool stale = false;
    };

    std::string what() const { return "index file " + path_; }
    [[noreturn]] void fail(ErrorCode code, const std::string &why) const
    {
        throw EngineError(code, what() + ": " + why);
    }

    std::vector<uint8_t> encodeHeader(bool dirtyFlag) const;
    void parseHeader(const std::vector<uint8_t> &raw);
    std::vector<uint8_t> readHeader();
    size_t directoryBytes() const;
    // The part of the header page in use; the rest is not read.
    size_t headerBytes() const { return DirectoryStart + directoryBytes(); }

    Tag &tagAt(int tag);
    Tree tree(Tag &t) { return Tree(store_, t.tree, t.def.name); }
    Tree readTree(int tag);
    void checkWritable() const;
    void checkKey(std::string_view key) const;
    void prepare(std::vector<IndexEntry> &entries) const;
    TagDef checkedDef(const TagDef &def, int except) const;
    void startAfresh();
    void releaseTree(Tag &t);
    bool freeListPages(std::unordered_set<uint32_t> &pages);
    // Runs a read; a damaged page found on the way marks the file for rebuilding.
    template <class F> auto reading(F &&f);
    void rollBack();
    template <class F> void change(F &&f);

    std::string path_;
    bool writable_;
    PageStore store_;
    std::vector<Tag> tags_;
    std::vector<TagDef> defs_;
    uint64_t stamp_ = 0;
    uint64_t counter_ = 0;
    uint64_t begun_ = 0;
    bool diskDirty_ = false;   // an update was begun and not finished by anyone we know
    bool needFresh_ = false;   // the pages are not to be trusted (a writer died, damage found)
    bool inUpdate_ = false;
    bool truncate_ = false;    // the file may be longer than its pages after a fresh start
    uint8_t lastFixed_[DirectoryStart] = {};  // the header's fixed part as last read or written
};

// --- header ----------------------------------------------------------------------

size_t FileIndex::directoryBytes() const
{
    size_t n = 0;
    for (const Tag &t : tags_)
        n += TagEntrySize + t.def.expression.size();
    return n;
}

std::vector<uint8_t> FileIndex::encodeHeader(bool dirtyFlag) const
{
    std::vector<uint8_t> h(PageSize, 0);
    std::memcpy(h.data(), Magic, 8);
    put32(&h[8], FormatVersion);
    put32(&h[12], PageSize);
    put32(&h[16], store_.pageCount);
    put32(&h[20], store_.freeHead);
    put64(&h[24], stamp_);
    put64(&h[32], counter_);
    h[40] = dirtyFlag ? 1 : 0;
    h[41] = uint8_t(tags_.size());
    put64(&h[48], begun_);
    uint8_t *p = &h[DirectoryStart];
    for (const Tag &t : tags_) {
        std::memcpy(p, t.def.name.data(), t.def.name.size());
        p[12] = uint8_t((t.def.descending ? FlagDescending : 0) | (t.stale ? FlagStale : 0));
        p[13] = t.tree.height;
        put16(p + 14, uint16_t(t.def.expression.size()));
        put32(p + 16, t.tree.root);
        put64(p + 24, t.tree.count);
        std::memcpy(p + TagEntrySize, t.def.expression.data(), t.def.expression.size());
        p += TagEntrySize + t.def.expression.size();
    }
    return h;
}

void FileIndex::parseHeader(const std::vector<uint8_t> &h)
{
    if (h.size() < PageSize || std::memcmp(h.data(), Magic, 8) != 0)
        fail(ErrorCode::Corrupt, "not an index file of this program");
    if (get32(&h[8]) != FormatVersion)
        fail(ErrorCode::Corrupt, "unsupported format version " + std::to_string(get32(&h[8])));
    if (get32(&h[12]) != PageSize)
        fail(ErrorCode::Corrupt, "unsupported page size " + std::to_string(get32(&h[12])));
    uint32_t pageCount = get32(&h[16]);
    uint32_t freeHead = get32(&h[20]);
    if (pageCount == 0 || freeHead >= pageCount)
        fail(ErrorCode::Corrupt, "header holds impossible page numbers");
    if (h[40] > 1)
        fail(ErrorCode::Corrupt, "header holds an impossible dirty flag");
    size_t tagCount = h[41];
    std::vector<Tag> tags;
    size_t off = DirectoryStart;
    for (size_t i = 0; i < tagCount; ++i) {
        if (off + TagEntrySize > PageSize)
            fail(ErrorCode::Corrupt, "tag directory runs past the header page");
        const uint8_t *p = &h[off];
        Tag t;
        size_t nameLen = 0;
        while (nameLen < 12 && p[nameLen] != 0)
            ++nameLen;
        t.def.name.assign(reinterpret_cast<const char *>(p), nameLen);
        for (size_t k = nameLen; k < 12; ++k)
            if (p[k] != 0)
                nameLen = 0;
        uint8_t flags = p[12];
        t.def.descending = flags & FlagDescending;
        t.stale = flags & FlagStale;
        t.tree.height = p[13];
        size_t exprLen = get16(p + 14);
        t.tree.root = get32(p + 16);
        t.tree.count = get64(p + 24);
        std::string where = "tag " + std::to_string(i + 1);
        if (nameLen == 0 || nameLen > MaxTagName || (flags & ~(FlagDescending | FlagStale)))
            fail(ErrorCode::Corrupt, where + " has a damaged directory entry");
        if (exprLen > MaxExpression || off + TagEntrySize + exprLen > PageSize)
            fail(ErrorCode::Corrupt, where + " has an expression of impossible length");
        t.def.expression.assign(reinterpret_cast<const char *>(p + TagEntrySize), exprLen);
        bool empty = t.tree.root == 0;
        if (t.tree.root >= pageCount || t.tree.height > MaxHeight || t.tree.count > MaxCount ||
            empty != (t.tree.count == 0) || empty != (t.tree.height == 0))
            fail(ErrorCode::Corrupt, "tag " + t.def.name + " has an impossible root, height or entry count");
        for (const Tag &o : tags)
            if (o.def.name == t.def.name)
                fail(ErrorCode::Corrupt, "tag " + t.def.name + " appears twice");
        off += TagEntrySize + exprLen;
        tags.push_back(std::move(t));
    }
    store_.pageCount = pageCount;
    store_.freeHead = freeHead;
    stamp_ = get64(&h[24]);
    counter_ = get64(&h[32]);
    diskDirty_ = h[40] == 1;
    begun_ = get64(&h[48]);
    tags_ = std::move(tags);
    defs_.clear();
    for (const Tag &t : tags_)
        defs_.push_back(t.def);
    needFresh_ = diskDirty_;
    std::memcpy(lastFixed_, h.data(), DirectoryStart);
}

std::vector<uint8_t> FileIndex::readHeader()
{
    std::vector<uint8_t> h(PageSize);
    if (readSome(store_.fd, h.data(), PageSize, 0, what()) != PageSize)
        fail(ErrorCode::Corrupt, "the file is too short for an index file");
    return h;
}

void FileIndex::openFile(bool create)
{
    int flags = (writable_ ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    if (create)
        flags |= O_CREAT | O_TRUNC;
    store_.fd = ::open(path_.c_str(), flags, 0666);
    if (store_.fd < 0) {
        int err = errno;
        if (err == ENOENT && !create)
            fail(ErrorCode::NotFound, "the file does not exist");
        fail(ErrorCode::Io, std::string("cannot open: ") + std::strerror(err));
    }
    if (create) {
        std::vector<uint8_t> h = encodeHeader(false);
        writeAll(store_.fd, h.data(), h.size(), 0, what());
        std::memcpy(lastFixed_, h.data(), DirectoryStart);
        return;
    }
    struct stat st;
    if (::fstat(store_.fd, &st) != 0)
        fail(ErrorCode::Io, std::string("cannot read the file's size: ") + std::strerror(errno));
    if (uint64_t(st.st_size) < PageSize)
        fail(ErrorCode::Corrupt, "the file is too short for an index file");
    parseHeader(readHeader());
    if (uint64_t(store_.pageCount) * PageSize > uint64_t(st.st_size))
        fail(ErrorCode::Corrupt, "the file is shorter than its header says (truncated)");
}

// --- state shared with the table -----------------------------------------------------

bool FileIndex::dirty() const
{
    if (diskDirty_ || needFresh_)
        return true;
    for (const Tag &t : tags_)
        if (t.stale)
            return true;
    return false;
}

bool FileIndex::refresh()
{
    if (inUpdate_)
        return false;
    // Every writer changes the fixed part (updates begun, change counter), so
    // reading it alone tells whether anything changed.
    uint8_t fixed[DirectoryStart];
    if (readSome(store_.fd, fixed, DirectoryStart, 0, what()) == DirectoryStart &&
        std::memcmp(fixed, lastFixed_, DirectoryStart) == 0)
        return false;
    store_.dropAll();
    parseHeader(readHeader());
    return true;
}

void FileIndex::checkWritable() const
{
    if (!writable_)
        fail(ErrorCode::ReadOnly, "opened read-only");
}

void FileIndex::beginUpdate()
{
    checkWritable();
    if (inUpdate_)
        fail(ErrorCode::State, "an update is already in progress");
    store_.trim(CacheLimit);
    ++begun_;
    std::vector<uint8_t> h = encodeHeader(true);
    try {
        writeAll(store_.fd, h.data(), headerBytes(), 0, what());
    } catch (...) {
        --begun_;
        throw;
    }
    std::memcpy(lastFixed_, h.data(), DirectoryStart);
    inUpdate_ = true;
}

void FileIndex::endUpdate(uint64_t tableStamp)
{
    if (!inUpdate_)
        fail(ErrorCode::State, "no update in progress");
    try {
        store_.flush();
        uint64_t oldStamp = stamp_;
        stamp_ = tableStamp;
        ++counter_;
        // A file that must be rebuilt stays marked dirty.
        std::vector<uint8_t> h = encodeHeader(needFresh_);
        try {
            writeAll(store_.fd, h.data(), headerBytes(), 0, what());
        } catch (...) {
            stamp_ = oldStamp;
            --counter_;
            throw;
        }
        std::memcpy(lastFixed_, h.data(), DirectoryStart);
        diskDirty_ = needFresh_;
        inUpdate_ = false;
    } catch (...) {
        rollBack();
        throw;
    }
    if (truncate_) {
        truncate_ = false;
        // Only tidies away pages of the old file; failing here loses nothing.
        (void)::ftruncate(store_.fd, off_t(uint64_t(store_.pageCount) * PageSize));
    }
    store_.trim(CacheLimit);
}

// A change that failed half-way leaves memory out of step with the file:
// forget every change of the update and mark the file for rebuilding. The
// update stays open (the caller rebuilds the tags and ends it); the file
// keeps its dirty flag until then.
void FileIndex::rollBack()
{
    store_.dropAll();
    try {
        parseHeader(readHeader());
    } catch (...) {
    }
    diskDirty_ = true;
    needFresh_ = true;
    truncate_ = false;
}

template <class F>
void FileIndex::change(F &&f)
{
    checkWritable();
    bool own = !inUpdate_;
    if (own)
        beginUpdate();
    try {
        f();
    } catch (...) {
        rollBack();
        if (own)
            inUpdate_ = false;
        throw;
    }
    if (own)
        endUpdate(stamp_);
}

// The pages of a file whose writer died are not trusted: start with an empty
// file and mark every tag for rebuilding.
void FileIndex::startAfresh()
{
    store_.dropAll();
    store_.pageCount = 1;
    store_.freeHead = 0;
    for (Tag &t : tags_) {
        t.tree = TreeRoot{};
        t.stale = true;
    }
    needFresh_ = false;
    diskDirty_ = false;
    truncate_ = true;
}

// Frees a tag's pages. When the tree or the free list is damaged, pages
// cannot be told apart safely: the file starts afresh instead.
void FileIndex::releaseTree(Tag &t)
{
    if (needFresh_) {
        startAfresh();
        return;
    }
    std::vector<uint32_t> pages;
    std::unordered_set<uint32_t> freePages;
    bool sound = freeListPages(freePages) && tree(t).collectPages(pages);
    for (size_t i = 0; sound && i < pages.size(); ++i)
        sound = !freePages.count(pages[i]);
    if (!sound) {
        startAfresh();
        return;
    }
    for (uint32_t p : pages)
        store_.release(p);
    t.tree = TreeRoot{};
}

bool FileIndex::freeListPages(std::unordered_set<uint32_t> &pages)
{
    try {
        for (uint32_t p = store_.freeHead; p != 0; p = store_.get(p).next) {
            if (p >= store_.pageCount || !pages.insert(p).second || store_.get(p).type != Free)
                return false;
        }
    } catch (const EngineError &) {
        return false;
    }
    return true;
}

template <class F>
auto FileIndex::reading(F &&f)
{
    try {
        return f();
    } catch (const EngineError &e) {
        if (e.code() == ErrorCode::Corrupt)
            needFresh_ = true;
        throw;
    }
}

// --- tags ------------------------------------------------------------------------------

FileIndex::Tag &FileIndex::tagAt(int tag)
{
    if (tag < 0 || size_t(tag) >= tags_.size())
        fail(ErrorCode::NotFound, "there is no tag number " + std::to_string(tag));
    return tags_[size_t(tag)];
}

Tree FileIndex::readTree(int tag)
{
    Tag &t = tagAt(tag);
    if (!inUpdate_)
        store_.trim(CacheLimit);
    return tree(t);
}

int FileIndex::findTag(std::string_view name) const
{
    std::string u = upper(name);
    for (size_t i = 0; i < tags_.size(); ++i)
        if (tags_[i].def.name == u)
            return int(i);
    return -1;
}

TagDef FileIndex::checkedDef(const TagDef &def, int except) const
{
    TagDef d = def;
    d.name = upper(def.name);
    if (d.name.empty() || d.name.size() > MaxTagName)
        fail(ErrorCode::InvalidArgument, "a tag name must have 1 to 10 characters: \"" + def.name + "\"");
    for (unsigned char c : d.name)
        if (c <= ' ' || c >= 0x7F)
            fail(ErrorCode::InvalidArgument, "a tag name may hold only letters, digits and signs: \"" + def.name + "\"");
    if (d.expression.size() > MaxExpression)
        fail(ErrorCode::InvalidArgument, "the key expression of tag " + d.name + " is too long");
    int found = findTag(d.name);
    if (found >= 0 && found != except)
        fail(ErrorCode::InvalidArgument, "a tag named " + d.name + " exists already");
    return d;
}

void FileIndex::checkKey(std::string_view key) const
{
    if (key.size() > MaxKeyLength)
        fail(ErrorCode::InvalidArgument,
             "a key of " + std::to_string(key.size()) + " bytes is longer than " + std::to_string(MaxKeyLength));
}

// Sorts entries for a bulk build (see sortSlots) and refuses repeats.
void FileIndex::prepare(std::vector<IndexEntry> &entries) const
{
    for (const IndexEntry &e : entries)
        checkKey(e.key);
    if (entries.size() < 2)
        return;
    std::vector<idx::SortSlot> order(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        order[i] = {0, entries[i].key.data(), uint32_t(entries[i].key.size()), entries[i].recno, uint32_t(i)};
    idx::sortSlots(order, 0, order.size(), 0);
    std::vector<IndexEntry> sorted;
    sorted.reserve(entries.size());
    for (const idx::SortSlot &s : order)
        sorted.push_back(std::move(entries[s.index]));
    entries = std::move(sorted);
    auto dup = std::adjacent_find(entries.begin(), entries.end(), [](const IndexEntry &a, const IndexEntry &b) {
        return a.recno == b.recno && a.key == b.key;
    });
    if (dup != entries.end())
        fail(ErrorCode::InvalidArgument, "record " + std::to_string(dup->recno) + " is given twice with one key");
}

namespace {

// Sorted entries of a vector, handed out one at a time.
class VectorStream final : public EntryStream {
public:
    explicit VectorStream(const std::vector<IndexEntry> &v) : v_(v) {}
    bool next(std::string_view &key, uint32_t &recno) override
    {
        if (i_ >= v_.size())
            return false;
        key = v_[i_].key;
        recno = v_[i_].recno;
        ++i_;
        return true;
    }

private:
    const std::vector<IndexEntry> &v_;
    size_t i_ = 0;
};

} // namespace

int FileIndex::addTag(const TagDef &def, std::vector<IndexEntry> entries)
{
    checkWritable();
    checkedDef(def, -1);
    prepare(entries);
    VectorStream in(entries);
    return addTagFrom(def, in);
}

int FileIndex::addTagFrom(const TagDef &def, EntryStream &sorted)
{
    checkWritable();
    TagDef d = checkedDef(def, -1);
    if (tags_.size() >= 255 ||
        DirectoryStart + directoryBytes() + TagEntrySize + d.expression.size() > PageSize)
        fail(ErrorCode::InvalidArgument, "no room for another tag");
    change([&] {
        if (needFresh_)
            startAfresh();
        Tag t;
        t.def = d;
        Tree(store_, t.tree, t.def.name).build(sorted);
        tags_.push_back(std::move(t));
        defs_.push_back(d);
    });
    return int(tags_.size()) - 1;
}

void FileIndex::deleteTag(int tag)
{
    checkWritable();
    tagAt(tag);
    change([&] {
        releaseTree(tags_[size_t(tag)]);
        tags_.erase(tags_.begin() + tag);
        defs_.erase(defs_.begin() + tag);
    });
}

void FileIndex::rebuildTag(int tag, std::vector<IndexEntry> entries)
{
    checkWritable();
    tagAt(tag);
    prepare(entries);
    VectorStream in(entries);
    rebuildTagFrom(tag, in);
}

void FileIndex::rebuildTagFrom(int tag, EntryStream &sorted)
{
    checkWritable();
    tagAt(tag);
    change([&] {
        Tag &t = tags_[size_t(tag)];
        releaseTree(t);
        tree(t).build(sorted);
        t.stale = false;
    });
}

// --- entries ----------------------------------------------------------------------------

void FileIndex::insert(int tag, std::string_view key, uint32_t recno)
{
    checkWritable();
    Tag &t = tagAt(tag);
    checkKey(key);
    if (needFresh_)
        fail(ErrorCode::State, "every tag must be rebuilt first (an update was interrupted or damage was found)");
    if (t.stale)
        fail(ErrorCode::State, "tag " + t.def.name + " must be rebuilt first");
    if (reading([&] { return tree(t).rankOf(key, recno); }) != npos)
        fail(ErrorCode::InvalidArgument, "tag " + t.def.name + " holds record " + std::to_string(recno) +
                                             " with this key already");
    change([&] { tree(t).insert(key, recno); });
}

bool FileIndex::erase(int tag, std::string_view key, uint32_t recno)
{
    checkWritable();
    Tag &t = tagAt(tag);
    if (needFresh_)
        fail(ErrorCode::State, "every tag must be rebuilt first (an update was interrupted or damage was found)");
    if (t.stale)
        fail(ErrorCode::State, "tag " + t.def.name + " must be rebuilt first");
    if (key.size() > MaxKeyLength || reading([&] { return tree(t).rankOf(key, recno); }) == npos)
        return false;
    bool found = false;
    change([&] { found = tree(t).erase(key, recno); });
    return found;
}

// --- reading ------------------------------------------------------------------------------

uint64_t FileIndex::size(int tag)
{
    return tagAt(tag).tree.count;
}

uint64_t FileIndex::lowerBound(int tag, std::string_view key)
{
    return reading([&] { return readTree(tag).lowerBound(key); });
}

uint64_t FileIndex::upperBoundPrefix(int tag, std::string_view key)
{
    return reading([&] { return readTree(tag).upperBoundPrefix(key); });
}

uint64_t FileIndex::rankOf(int tag, std::string_view key, uint32_t recno)
{
    return reading([&] { return readTree(tag).rankOf(key, recno); });
}

IndexEntry FileIndex::entryAt(int tag, uint64_t rank)
{
    Tag &t = tagAt(tag);
    if (rank >= t.tree.count)
        fail(ErrorCode::InvalidArgument, "tag " + t.def.name + " has no entry at position " + std::to_string(rank));
    return reading([&] { return readTree(tag).entryAt(rank); });
}

void FileIndex::readRange(int tag, uint64_t rank, size_t n, std::vector<IndexEntry> &out)
{
    reading([&] { readTree(tag).readRange(rank, n, out); });
}

// --- verify ---------------------------------------------------------------------------------

std::vector<std::string> FileIndex::verify()
{
    std::vector<std::string> problems;
    if (diskDirty_)
        problems.push_back("an update of the index was interrupted");
    struct stat st;
    if (::fstat(store_.fd, &st) != 0)
        fail(ErrorCode::Io, std::string("cannot read the file's size: ") + std::strerror(errno));
    uint64_t filePages = uint64_t(st.st_size) / PageSize;
    if (!inUpdate_ && store_.pageCount > filePages) {
        problems.push_back("the file is shorter than its header says (truncated)");
        return problems;
    }
    std::vector<uint8_t> owner(store_.pageCount, 0);
    owner[0] = 1;
    for (Tag &t : tags_) {
        if (t.stale) {
            problems.push_back("tag " + t.def.name + " must be rebuilt");
            continue;
        }
        tree(t).verify(owner, problems);
    }
    uint32_t page = store_.freeHead;
    for (uint32_t steps = 0; page != 0; ++steps) {
        std::string where = "free page " + std::to_string(page);
        if (page >= store_.pageCount || steps >= store_.pageCount) {
            problems.push_back("the free list leaves the file or runs in a circle");
            break;
        }
        if (owner[page]) {
            problems.push_back(where + " is also in use");
            break;
        }
        owner[page] = 1;
        try {
            Node &n = store_.get(page);
            if (n.type != Free) {
                problems.push_back(where + " is not marked free");
                break;
            }
            page = n.next;
        } catch (const EngineError &e) {
            problems.push_back(e.what());
            break;
        }
    }
    size_t lost = 0;
    uint32_t firstLost = 0;
    for (uint32_t p = 1; p < store_.pageCount; ++p)
        if (!owner[p] && lost++ == 0)
            firstLost = p;
    if (lost > 0 && problems.empty())
        problems.push_back(std::to_string(lost) + " pages belong to no tag and are not free (first: page " +
                           std::to_string(firstLost) + ")");
    if (!problems.empty())
        needFresh_ = true;  // the next rebuild starts from an empty file
    if (!inUpdate_)
        store_.trim(CacheLimit);
    return problems;
}

} // namespace

std::unique_ptr<IndexFile> IndexFile::create(const std::string &path)
{
    auto f = std::make_unique<FileIndex>(path, true);
    f->openFile(true);
    return f;
}

std::unique_ptr<IndexFile> IndexFile::open(const std::string &path, bool writable)
{
    auto f = std::make_unique<FileIndex>(path, writable);
    f->openFile(false);
    return f;
}

} // namespace qb::engine
