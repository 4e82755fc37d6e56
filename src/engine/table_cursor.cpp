// Cursor: a position, range, record buffer and edit state over a shared
// TableFile. Positions on a tag are ranks in the tag's key order; a cursor
// keeps the key and record number of its record and finds its rank again
// whenever the table's version moved (a write by any cursor or process).
#include "table_file.h"
#include "table_ops.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb::engine {

namespace {

class Guard {
public:
    Guard(TableFile &t, bool write) : t_(t) { t_.lock(write); }
    ~Guard() { t_.unlock(); }
    Guard(const Guard &) = delete;
    Guard &operator=(const Guard &) = delete;

private:
    TableFile &t_;
};

std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// The low end of a range: a blank key sorts above KeyLowest (as blank-padded
// keys do in dBase), so trailing control bytes and blanks are dropped.
std::string lowEndKey(std::string_view k)
{
    while (!k.empty() && uint8_t(k.back()) <= 0x20)
        k.remove_suffix(1);
    return std::string(k);
}

bool validTagName(const std::string &n)
{
    if (n.empty() || n.size() > 10 || !std::isalpha(uint8_t(n[0])))
        return false;
    for (char c : n)
        if (!std::isalnum(uint8_t(c)) && c != '_')
            return false;
    return true;
}

} // namespace

struct Cursor::Impl {
    std::shared_ptr<TableFile> t;
    Fd lockFd;
    OpenMode mode = OpenMode::Shared;
    std::string path;
    bool open = false;

    // order
    std::string tagName;
    int tagNo = -1;
    bool desc = false;
    bool ranged = false;
    std::string fromKey, toKey;
    uint64_t lo = 0, hi = 0;
    uint64_t seenVersion = 0;

    // position
    bool onRecord = false;
    bool bof = true, eof = true;
    bool gone = false;          // the record left the tag; `rank` is its follower
    uint32_t recno = 0;
    std::string curKey;
    uint64_t rank = 0;
    std::string rec;

    // editing
    State state = State::Browse;
    std::string savedRec;
    PendingMemos pending;
    uint32_t lockedRecno = 0;
    struct Saved {
        bool onRecord, bof, eof, gone;
        uint32_t recno;
        std::string key;
    } beforeInsert {};
    bool showDeleted = false;
    BeforePost beforePost;
    AfterInsert afterInsert;
    bool inHook = false;
    bool bulk = false;

    // ------------------------------------------------------------ helpers
    void requireOpen() const
    {
        if (!open)
            throw EngineError(ErrorCode::State, "The table is closed");
    }
    void requireExclusive(const char *what) const
    {
        requireOpen();
        if (mode != OpenMode::Exclusive)
            throw EngineError(ErrorCode::State, std::string(what) + " needs the table opened exclusively");
    }
    void requireWritable() const
    {
        requireOpen();
        if (mode == OpenMode::ReadOnly)
            throw EngineError(ErrorCode::ReadOnly, "The table " + path + " is open read-only");
    }
    const dbf::Field &field(int i) const
    {
        requireOpen();
        if (i < 0 || size_t(i) >= t->fields.size())
            throw EngineError(ErrorCode::InvalidArgument, "No field number " + std::to_string(i));
        return t->fields[size_t(i)];
    }
    int fieldByName(std::string_view name) const
    {
        requireOpen();
        for (size_t i = 0; i < t->descs.size(); ++i)
            if (t->descs[i].name.size() == name.size()
                && std::equal(name.begin(), name.end(), t->descs[i].name.begin(),
                              [](char a, char b) { return std::toupper(uint8_t(a)) == std::toupper(uint8_t(b)); }))
                return int(i);
        throw EngineError(ErrorCode::NotFound, "No field " + std::string(name) + " in " + path);
    }
    bool visible(char flag) const { return showDeleted || flag != '*'; }
    bool tagged() const { return !tagName.empty(); }
    IndexFile &index() const { return *t->index; }

    // Range bounds and the current rank, after any change of the table.
    void sync()
    {
        if (seenVersion == t->version)
            return;
        if (tagged()) {
            tagNo = t->index ? t->index->findTag(tagName) : -1;
            if (tagNo < 0) {
                const std::string name = tagName;
                tagName.clear();
                onRecord = false;
                throw EngineError(ErrorCode::NotFound, "The index tag " + name + " of " + path + " is gone");
            }
            computeBounds();
            if (onRecord) {
                const uint64_t r = index().rankOf(tagNo, curKey, recno);
                if (r != IndexFile::npos) {
                    rank = r;
                    gone = false;
                } else {
                    rank = insertionRank(curKey, recno);
                    gone = true;
                }
            }
        }
        seenVersion = t->version;
    }
    void computeBounds()
    {
        const uint64_t size = index().size(tagNo);
        lo = 0;
        hi = size;
        if (ranged) {
            const std::string &lowEnd = desc ? toKey : fromKey;
            const std::string &highEnd = desc ? fromKey : toKey;
            if (!lowEnd.empty())
                lo = index().lowerBound(tagNo, lowEndKey(lowEnd));
            if (!highEnd.empty())
                hi = index().upperBoundPrefix(tagNo, std::string(trimBlanks(highEnd)));
            if (hi < lo)
                hi = lo;
        }
    }
    // Rank at which (key, recno) would stand.
    uint64_t insertionRank(const std::string &key, uint32_t rn)
    {
        uint64_t r = index().lowerBound(tagNo, key);
        std::vector<IndexEntry> batch;
        for (;;) {
            batch.clear();
            index().readRange(tagNo, r, 64, batch);
            if (batch.empty())
                return r;
            for (const auto &e : batch) {
                if (e.key != key || e.recno > rn)
                    return r;
                ++r;
            }
        }
    }
    uint64_t count()
    {
        if (tagged())
            return hi - lo;
        return showDeleted ? t->recordCount : t->recordCount - t->deletedCount();
    }
    // Position of the current record in the range (tag order), or of the
    // record that follows its place when it is gone; may lie outside.
    int64_t tagPos(bool &exact) const
    {
        exact = !gone && rank >= lo && rank < hi;
        if (!desc)
            return int64_t(rank) - int64_t(lo);
        return gone ? int64_t(hi) - int64_t(rank) : int64_t(hi) - 1 - int64_t(rank);
    }
    void loadRecord(uint32_t rn)
    {
        t->readRecord(rn, rec);
        recno = rn;
        onRecord = true;
        gone = false;
    }
    void goPos(uint64_t p)
    {
        if (tagged()) {
            const uint64_t r = desc ? hi - 1 - p : lo + p;
            IndexEntry e = index().entryAt(tagNo, r);
            rank = r;
            curKey = std::move(e.key);
            loadRecord(e.recno);
        } else {
            loadRecord(naturalRecnoAt(p));
        }
    }
    void setEmpty()
    {
        onRecord = false;
        gone = false;
        recno = 0;
        bof = eof = true;
        rec.assign(t->header.recordLength, ' ');
    }

    // --- physical order (deleted records known from the table's list) ---
    bool isDeletedRecno(uint32_t rn)
    {
        if (!t->deletedKnown()) {
            // Stepping to a neighbour needs only its own flag, not a count of
            // the whole table (which a change by another process drops).
            char flag = ' ';
            preadSome(t->fd.get(), &flag, 1, t->recordOffset(rn), t->path);
            return flag == '*';
        }
        const auto &del = t->deletedRecnos();
        return std::binary_search(del.begin(), del.end(), rn);
    }
    // The first visible record at or after `from` (step +1) or at or before
    // it (step -1); 0 when none.
    uint32_t naturalFind(uint32_t from, int step)
    {
        const uint32_t n = t->recordCount;
        if (step < 0 && from > n)
            from = n;
        if (from == 0 || from > n)
            return 0;
        if (showDeleted)
            return from;
        while (from >= 1 && from <= n && isDeletedRecno(from))
            from = step > 0 ? from + 1 : from - 1;
        return from >= 1 && from <= n ? from : 0;
    }
    // Visible records up to and including `rn`.
    uint64_t visibleUpTo(uint32_t rn)
    {
        const auto &del = t->deletedRecnos();
        return rn - uint64_t(std::upper_bound(del.begin(), del.end(), rn) - del.begin());
    }
    uint32_t naturalRecnoAt(uint64_t p)
    {
        if (showDeleted || t->deletedCount() == 0)
            return uint32_t(p + 1);
        // The smallest record number with p + 1 visible records up to it.
        uint64_t lo = p + 1, hi = t->recordCount;
        if (lo > hi)
            throw EngineError(ErrorCode::NotFound, "No record at position " + std::to_string(p));
        while (lo < hi) {
            const uint64_t mid = lo + (hi - lo) / 2;
            if (visibleUpTo(uint32_t(mid)) >= p + 1)
                hi = mid;
            else
                lo = mid + 1;
        }
        return uint32_t(lo);
    }
    uint64_t naturalPosOf(uint32_t rn)
    {
        if (showDeleted)
            return rn - 1;
        return visibleUpTo(rn) - (isDeletedRecno(rn) ? 0 : 1);
    }

    // --- moving (caller holds the read lock and has synced) ---
    bool doFirst()
    {
        if (tagged()) {
            if (count() == 0) {
                setEmpty();
                return false;
            }
            goPos(0);
        } else {
            const uint32_t rn = naturalFind(1, +1);
            if (rn == 0) {
                setEmpty();
                return false;
            }
            loadRecord(rn);
        }
        bof = true;
        eof = false;
        return true;
    }
    bool doLast()
    {
        if (tagged()) {
            const uint64_t c = count();
            if (c == 0) {
                setEmpty();
                return false;
            }
            goPos(c - 1);
        } else {
            const uint32_t rn = naturalFind(t->recordCount, -1);
            if (rn == 0) {
                setEmpty();
                return false;
            }
            loadRecord(rn);
        }
        eof = true;
        bof = false;
        return true;
    }
    // Stays on the current record at an end: re-reads it, or, when it is gone,
    // goes to the nearest end.
    bool stayAtEnd(bool atEof)
    {
        bool exact = true;
        if (tagged())
            tagPos(exact);
        if (onRecord && exact) {
            try {
                t->readRecord(recno, rec);
            } catch (const EngineError &) {
            }
        } else if (!(atEof ? doLast() : doFirst())) {
            return false;
        }
        if (atEof) {
            eof = true;
            bof = false;
        } else {
            bof = true;
            eof = false;
        }
        return false;
    }
    bool doNext()
    {
        if (!onRecord)
            return eof && bof ? doFirst() && (bof = false, true) : false;
        if (tagged()) {
            bool exact;
            const int64_t p = tagPos(exact);
            const int64_t target = std::max<int64_t>(0, exact ? p + 1 : p);
            if (uint64_t(target) < count()) {
                goPos(uint64_t(target));
                bof = eof = false;
                return true;
            }
            return stayAtEnd(true);
        }
        const uint32_t rn = naturalFind(recno + 1, +1);
        if (rn == 0)
            return stayAtEnd(true);
        loadRecord(rn);
        bof = eof = false;
        return true;
    }
    bool doPrior()
    {
        if (!onRecord)
            return eof && bof ? doLast() && (eof = false, true) : false;
        if (tagged()) {
            bool exact;
            const int64_t p = tagPos(exact);
            const int64_t c = int64_t(count());
            const int64_t target = std::min<int64_t>(p - 1, c - 1);
            if (target >= 0) {
                goPos(uint64_t(target));
                bof = eof = false;
                return true;
            }
            return stayAtEnd(false);
        }
        const uint32_t rn = recno > 1 ? naturalFind(recno - 1, -1) : 0;
        if (rn == 0)
            return stayAtEnd(false);
        loadRecord(rn);
        bof = eof = false;
        return true;
    }

    // Re-reads the current record (from disk) and finds its place again.
    void reloadCurrent()
    {
        if (!onRecord)
            return;
        if (recno > t->recordCount) {
            gone = true;
            return;
        }
        t->readRecord(recno, rec);
        if (tagged()) {
            if (!visible(rec[0])) {
                gone = true;
                rank = insertionRank(curKey, recno);
                return;
            }
            curKey = t->computeKey(tagNo, rec, nullptr);
            const uint64_t r = index().rankOf(tagNo, curKey, recno);
            gone = r == IndexFile::npos;
            rank = gone ? insertionRank(curKey, recno) : r;
        }
    }

    void releaseRecordLock()
    {
        if (lockedRecno != 0) {
            ofdUnlock(lockFd.get(), RecordLockBase + lockedRecno, 1);
            lockedRecno = 0;
        }
    }
    void takeRecordLock(uint32_t rn)
    {
        if (mode == OpenMode::Exclusive) {
            return;
        }
        if (!ofdLock(lockFd.get(), F_WRLCK, RecordLockBase + rn, 1, false))
            throw EngineError(ErrorCode::RecordLocked, "Record " + std::to_string(rn) + " of " + path
                                                           + " is in use by another user");
        lockedRecno = rn;
    }

    // --- field writes ---
    void requireEditing() const
    {
        requireOpen();
        if (state == State::Browse)
            throw EngineError(ErrorCode::State, "The record is not being edited");
    }
    char *slot(const dbf::Field &f) { return rec.data() + f.offset; }
    void putPadded(const dbf::Field &f, std::string_view bytes, bool right)
    {
        char *p = slot(f);
        std::memset(p, ' ', size_t(f.width));
        if (right)
            std::memcpy(p + f.width - int(bytes.size()), bytes.data(), bytes.size());
        else
            std::memcpy(p, bytes.data(), bytes.size());
    }
    std::string encodeFor(const dbf::Field &f, std::string_view text) const
    {
        std::string out, bad;
        if (!encodeText(t->codePage, text, out, bad))
            throw EngineError(ErrorCode::Encoding, "Field " + f.desc.name + ": \"" + bad
                                                       + "\" cannot be stored in code page "
                                                       + codePageName(t->codePage));
        return out;
    }
    void requireWritableField(const dbf::Field &f) const
    {
        if (!f.writable)
            throw EngineError(ErrorCode::InvalidArgument, "Field " + f.desc.name + " has a type this engine cannot write");
    }
};

// ===================================================================== open

std::unique_ptr<Cursor> Cursor::open(const std::string &path, OpenMode mode)
{
    auto d = std::make_unique<Impl>();
    LockedTable lt = openLocked(path, mode);
    d->mode = mode;
    d->path = lt.path;
    d->lockFd = std::move(lt.lockFd);
    d->t = std::move(lt.table);
    if (mode == OpenMode::Exclusive)
        ++d->t->exclusiveUsers;
    d->open = true;
    d->rec.assign(d->t->header.recordLength, ' ');
    std::unique_ptr<Cursor> c(new Cursor(std::move(d)));
    c->first();
    return c;
}

Cursor::Cursor(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}

Cursor::~Cursor()
{
    try {
        close();
    } catch (...) {
    }
}

void Cursor::close()
{
    if (!d->open)
        return;
    if (d->state != State::Browse) {
        try {
            cancel();
        } catch (...) {
        }
    }
    if (d->bulk) {
        d->bulk = false;
        try {
            d->t->endBulk();
        } catch (...) {
        }
    }
    d->releaseRecordLock();
    if (d->mode == OpenMode::Exclusive) {
        try {
            Guard g(*d->t, true);
            d->t->finishIndexUpdate();
        } catch (...) {
            // left dirty on disk: rebuilt at the next open
        }
        --d->t->exclusiveUsers;
    }
    d->open = false;
    d->t.reset();
    d->lockFd.reset();   // drops the open lock and any record lock of this cursor
}

bool Cursor::isOpen() const { return d->open; }

// =================================================================== table

const std::string &Cursor::path() const { return d->path; }
OpenMode Cursor::mode() const { return d->mode; }
CodePage Cursor::codePage() const { d->requireOpen(); return d->t->codePage; }
const std::vector<FieldDescriptor> &Cursor::fields() const { d->requireOpen(); return d->t->descs; }
int Cursor::fieldCount() const { d->requireOpen(); return int(d->t->descs.size()); }

int Cursor::fieldIndex(std::string_view name) const
{
    try {
        return d->fieldByName(name);
    } catch (const EngineError &e) {
        if (e.code() == ErrorCode::NotFound)
            return -1;
        throw;
    }
}

TableInfo Cursor::info()
{
    d->requireOpen();
    Guard g(*d->t, false);
    const TableFile &t = *d->t;
    TableInfo i;
    i.path = t.path;
    i.memoPath = t.memo ? t.memo->path() : std::string();
    i.indexPath = t.index ? t.indexPath : std::string();
    i.version = t.header.version;
    i.year = t.header.year;
    i.month = t.header.month;
    i.day = t.header.day;
    i.headerRecords = t.header.recordCount;
    i.physicalRecords = t.recordCount;
    i.headerLength = t.header.headerLength;
    i.recordLength = t.header.recordLength;
    i.languageDriver = t.header.driver;
    i.codePage = t.codePage;
    if (t.memo) {
        switch (t.memo->kind()) {
        case MemoFile::Kind::DBase3: i.memoKind = '3'; break;
        case MemoFile::Kind::DBase4: i.memoKind = '4'; break;
        case MemoFile::Kind::FoxPro: i.memoKind = 'F'; break;
        }
        i.memoBlockSize = t.memo->blockSize();
    }
    i.changeCounter = t.header.counter;
    return i;
}

// ==================================================================== tags

std::vector<TagDef> Cursor::tags()
{
    d->requireOpen();
    Guard g(*d->t, false);
    if (!d->t->index)
        return {};
    return d->t->index->tags();
}

void Cursor::selectTag(std::string_view name)
{
    d->requireOpen();
    if (d->state != State::Browse)
        post();
    if (name.empty()) {
        d->tagName.clear();
        d->tagNo = -1;
        d->desc = false;
    } else {
        Guard g(*d->t, false);
        const int n = d->t->index ? d->t->index->findTag(name) : -1;
        if (n < 0)
            throw EngineError(ErrorCode::NotFound, "No index tag " + std::string(name) + " in " + d->path);
        const TagDef &def = d->t->index->tags()[size_t(n)];
        d->tagName = def.name;
        d->tagNo = n;
        d->desc = def.descending;
    }
    d->ranged = false;
    d->fromKey.clear();
    d->toKey.clear();
    d->seenVersion = 0;
    d->onRecord = false;
    first();
}

const std::string &Cursor::selectedTag() const { return d->tagName; }
bool Cursor::selectedTagDescending() const { return d->desc; }

void Cursor::addTag(const TagDef &defIn)
{
    d->requireExclusive("Adding an index tag");
    if (d->state != State::Browse)
        post();
    TagDef def = defIn;
    for (auto &c : def.name)
        c = char(std::toupper(uint8_t(c)));
    if (!validTagName(def.name))
        throw EngineError(ErrorCode::InvalidArgument, "\"" + defIn.name + "\" is not a valid tag name");
    TableFile &t = *d->t;
    Guard g(t, true);
    Expression expr = Expression::compile(def.expression, t.descs);
    if (t.index && t.index->findTag(def.name) >= 0)
        throw EngineError(ErrorCode::InvalidArgument, "The index tag " + def.name + " exists already");
    t.finishIndexUpdate();
    t.ensureIndexFile();
    // Keys of every live record for the new tag, built bottom-up by the index.
    std::vector<IndexEntry> entries;
    entries.reserve(t.recordCount);
    t.tagExprs.push_back(expr);
    const int tagIndex = int(t.tagExprs.size()) - 1;
    try {
        std::string chunk;
        const size_t len = t.header.recordLength;
        const size_t perChunk = std::max<size_t>(1, (1u << 20) / len);
        for (uint32_t first = 1; first <= t.recordCount;) {
            const uint32_t k = uint32_t(std::min<size_t>(perChunk, t.recordCount - first + 1));
            chunk.resize(size_t(k) * len);
            if (preadSome(t.fd.get(), chunk.data(), chunk.size(), t.recordOffset(first), t.path) < chunk.size())
                throw EngineError(ErrorCode::Corrupt, "The table " + t.path + " is cut short");
            for (uint32_t i = 0; i < k; ++i) {
                const std::string_view r(chunk.data() + i * len, len);
                if (r[0] != '*')
                    entries.push_back({t.computeKey(tagIndex, r, nullptr), first + i});
            }
            first += k;
        }
        t.index->beginUpdate();
        t.index->addTag(def, std::move(entries));
        t.index->endUpdate(t.stamp());
    } catch (...) {
        t.compileTags();
        ++t.version;
        throw;
    }
    t.compileTags();
    ++t.version;
}

void Cursor::deleteTag(std::string_view name)
{
    d->requireExclusive("Deleting an index tag");
    if (d->state != State::Browse)
        post();
    TableFile &t = *d->t;
    {
        Guard g(t, true);
        const int n = t.index ? t.index->findTag(name) : -1;
        if (n < 0)
            throw EngineError(ErrorCode::NotFound, "No index tag " + std::string(name) + " in " + d->path);
        const std::string deleted = t.index->tags()[size_t(n)].name;
        t.finishIndexUpdate();
        t.index->beginUpdate();
        t.index->deleteTag(n);
        t.index->endUpdate(t.stamp());
        t.compileTags();
        ++t.version;
        if (deleted != d->tagName)
            return;
    }
    selectTag("");
}

void Cursor::regenerateIndexes()
{
    d->requireExclusive("Regenerating the indexes");
    if (d->state != State::Browse)
        post();
    {
        Guard g(*d->t, true);
        d->t->rebuildAllTags();
    }
    d->seenVersion = 0;
    first();
}

void Cursor::pack()
{
    d->requireExclusive("Packing");
    if (d->state != State::Browse)
        post();
    if (d->bulk)
        endBulk();
    {
        Guard g(*d->t, true);
        rewriteTable(*d->t, false);
    }
    // The files were replaced: drop the old table object and lock the new file.
    const std::string tag = d->tagName;
    --d->t->exclusiveUsers;
    d->t.reset();
    Fd lf(::open(d->path.c_str(), O_RDWR | O_CLOEXEC));
    if (!lf.valid() || !ofdLock(lf.get(), F_WRLCK, OpenLockByte, 1, false)) {
        d->open = false;
        d->lockFd.reset();
        throw EngineError(ErrorCode::TableInUse, "The table " + d->path + " was packed, but someone opened it at once");
    }
    try {
        d->t = TableFile::acquire(d->path, true);
    } catch (...) {
        d->open = false;
        d->lockFd.reset();
        throw;
    }
    ++d->t->exclusiveUsers;
    d->lockFd = std::move(lf);
    d->tagName.clear();
    try {
        selectTag(tag);
    } catch (const EngineError &) {
        selectTag("");
    }
}

// =================================================================== ranges

void Cursor::setRange(std::string_view from, std::string_view to)
{
    d->requireOpen();
    if (!d->tagged())
        throw EngineError(ErrorCode::State, "A key range needs an index tag");
    if (d->state != State::Browse)
        post();
    d->ranged = true;
    d->fromKey.assign(from);
    d->toKey.assign(to);
    d->seenVersion = 0;
    d->onRecord = false;
    first();
}

void Cursor::clearRange()
{
    d->requireOpen();
    if (d->state != State::Browse)
        post();
    d->ranged = false;
    d->fromKey.clear();
    d->toKey.clear();
    d->seenVersion = 0;
    d->onRecord = false;
    first();
}

bool Cursor::hasRange() const { return d->ranged; }

// ================================================================= moving

uint64_t Cursor::recordCount()
{
    d->requireOpen();
    Guard g(*d->t, false);
    d->sync();
    return d->count();
}

bool Cursor::first()
{
    d->requireOpen();
    if (d->state != State::Browse)
        post();
    Guard g(*d->t, false);
    d->sync();
    return d->doFirst();
}

bool Cursor::last()
{
    d->requireOpen();
    if (d->state != State::Browse)
        post();
    Guard g(*d->t, false);
    d->sync();
    return d->doLast();
}

bool Cursor::next()
{
    d->requireOpen();
    if (d->state != State::Browse)
        post();
    Guard g(*d->t, false);
    d->sync();
    return d->doNext();
}

bool Cursor::prior()
{
    d->requireOpen();
    if (d->state != State::Browse)
        post();
    Guard g(*d->t, false);
    d->sync();
    return d->doPrior();
}

int64_t Cursor::moveBy(int64_t n)
{
    d->requireOpen();
    if (d->state != State::Browse)
        post();
    Guard g(*d->t, false);
    d->sync();
    if (n == 0 || !d->onRecord) {
        if (!d->onRecord && n != 0) {
            // From an empty position, a move forward starts at the first record.
            if (n > 0 && d->doFirst())
                return 1 + [&] { int64_t m = 0; while (m < n - 1 && d->doNext()) ++m; return m; }();
            return 0;
        }
        d->reloadCurrent();
        return 0;
    }
    if (d->tagged()) {
        bool exact;
        const int64_t p = d->tagPos(exact);
        const int64_t c = int64_t(d->count());
        if (c == 0) {
            d->setEmpty();
            return 0;
        }
        // A gone record sits between its neighbours.
        const int64_t base = exact ? p : (n > 0 ? p - 1 : p);
        const int64_t target = base + n;
        if (target >= c) {
            d->goPos(uint64_t(c - 1));
            d->eof = true;
            d->bof = false;
            return (c - 1) - base;
        }
        if (target < 0) {
            d->goPos(0);
            d->bof = true;
            d->eof = false;
            return -base;
        }
        d->goPos(uint64_t(target));
        d->bof = d->eof = false;
        return n;
    }
    int64_t moved = 0;
    if (n > 0) {
        while (moved < n && d->doNext())
            ++moved;
    } else {
        while (moved > n && d->doPrior())
            --moved;
    }
    return moved;
}

bool Cursor::goToPosition(uint64_t n)
{
    d->requireOpen();
    if (d->state != State::Browse)
        post();
    Guard g(*d->t, false);
    d->sync();
    const uint64_t c = d->count();
    if (n < c) {
        d->goPos(n);
        d->bof = n == 0;
        d->eof = false;
        return true;
    }
    if (c == 0) {
        d->setEmpty();
        return false;
    }
    d->goPos(c - 1);
    d->eof = true;
    d->bof = false;
    return false;
}

uint64_t Cursor::position()
{
    d->requireOpen();
    Guard g(*d->t, false);
    d->sync();
    if (!d->onRecord)
        return d->count();
    if (d->tagged()) {
        bool exact;
        const int64_t p = d->tagPos(exact);
        return uint64_t(std::clamp<int64_t>(p, 0, int64_t(d->count())));
    }
    return d->naturalPosOf(d->recno);
}

bool Cursor::bof() const { return d->bof; }
bool Cursor::eof() const { return d->eof; }
bool Cursor::hasRecord() const { return d->open && d->onRecord; }

bool Cursor::findKey(std::string_view keyIn, FindMode mode)
{
    d->requireOpen();
    if (!d->tagged())
        throw EngineError(ErrorCode::State, "Finding a key needs an index tag");
    if (d->state != State::Browse)
        post();
    Guard g(*d->t, false);
    d->sync();
    IndexFile &ix = d->index();
    const int tag = d->tagNo;
    const std::string key(trimBlanks(keyIn));
    auto matches = [&](const std::string &k) {
        if (mode == FindMode::Prefix)
            return k.compare(0, key.size(), key) == 0;
        return k == key;
    };
    auto inRange = [&](uint64_t r) { return r >= d->lo && r < d->hi; };
    auto goRank = [&](uint64_t r) {
        IndexEntry e = ix.entryAt(tag, r);
        d->rank = r;
        d->curKey = std::move(e.key);
        d->loadRecord(e.recno);
        d->bof = d->eof = false;
    };
    if (mode != FindMode::Nearest) {
        uint64_t r;
        if (!d->desc) {
            r = std::max(ix.lowerBound(tag, key), d->lo);
        } else {
            std::string upper = key;
            uint64_t end = mode == FindMode::Prefix ? ix.upperBoundPrefix(tag, key)
                                                    : ix.lowerBound(tag, upper + '\0');
            end = std::min(end, d->hi);
            if (end == 0)
                return false;
            r = end - 1;
        }
        if (!inRange(r))
            return false;
        if (!matches(ix.entryAt(tag, r).key))
            return false;
        goRank(r);
        return true;
    }
    if (!d->desc) {
        const uint64_t r = std::max(ix.lowerBound(tag, key), d->lo);
        if (r < d->hi) {
            goRank(r);
            return d->curKey == key;
        }
    } else {
        const uint64_t end = std::min(ix.upperBoundPrefix(tag, key), d->hi);
        if (end > d->lo) {
            goRank(end - 1);
            return d->curKey == key;
        }
    }
    // Nothing at or after the key: the end of the range.
    if (d->count() == 0) {
        d->setEmpty();
    } else {
        d->goPos(d->count() - 1);
        d->eof = true;
        d->bof = false;
    }
    return false;
}

std::string Cursor::currentKey() const
{
    if (!d->open || !d->tagged() || !d->onRecord)
        return {};
    if (d->state != State::Browse)
        return d->t->computeKey(d->tagNo, d->rec, &d->pending);
    return d->curKey;
}

uint32_t Cursor::recno() const { return d->open && d->onRecord ? d->recno : 0; }
Cursor::Bookmark Cursor::bookmark() const { return recno(); }

bool Cursor::goToBookmark(Bookmark b)
{
    d->requireOpen();
    if (d->state != State::Browse)
        post();
    Guard g(*d->t, false);
    d->sync();
    if (b == 0 || b > d->t->recordCount)
        return false;
    std::string r;
    d->t->readRecord(b, r);
    if (!d->visible(r[0]))
        return false;
    if (d->tagged()) {
        std::string key = d->t->computeKey(d->tagNo, r, nullptr);
        const uint64_t rank = d->index().rankOf(d->tagNo, key, b);
        if (rank == IndexFile::npos || rank < d->lo || rank >= d->hi)
            return false;
        d->rank = rank;
        d->curKey = std::move(key);
    }
    d->rec = std::move(r);
    d->recno = b;
    d->onRecord = true;
    d->gone = false;
    d->bof = d->eof = false;
    return true;
}

void Cursor::refresh()
{
    d->requireOpen();
    if (d->state != State::Browse)
        throw EngineError(ErrorCode::State, "A record being edited cannot be re-read");
    Guard g(*d->t, false);
    d->sync();
    d->reloadCurrent();
}

// ================================================================ editing

Cursor::State Cursor::state() const { return d->state; }

void Cursor::append()
{
    d->requireWritable();
    if (d->state != State::Browse)
        post();
    d->beforeInsert = {d->onRecord, d->bof, d->eof, d->gone, d->recno, d->curKey};
    d->rec.assign(d->t->header.recordLength, ' ');
    // Binary fields of foreign types start as zero bytes, not blanks.
    for (const auto &f : d->t->fields)
        if (f.raw == 'I' || f.raw == 'Y' || f.raw == 'T' || (f.raw == 'B' && f.desc.type == 'F'))
            std::memset(d->rec.data() + f.offset, 0, size_t(f.width));
    d->pending.clear();
    d->state = State::Insert;
    if (d->afterInsert) {
        try {
            d->afterInsert(*this);
        } catch (...) {
            cancel();
            throw;
        }
    }
}

void Cursor::edit()
{
    d->requireWritable();
    if (d->state == State::Edit)
        return;
    if (d->state == State::Insert)
        throw EngineError(ErrorCode::State, "A new record is being inserted");
    {
        Guard g(*d->t, false);
        d->sync();
        bool exact = true;
        if (d->tagged())
            d->tagPos(exact);
        if (!d->onRecord || !exact)
            throw EngineError(ErrorCode::State, "There is no record to edit");
    }
    d->takeRecordLock(d->recno);
    try {
        Guard g(*d->t, false);
        d->t->readRecord(d->recno, d->rec);
        if (d->rec[0] == '*')
            throw EngineError(ErrorCode::NotFound, "Record " + std::to_string(d->recno) + " was deleted");
    } catch (...) {
        d->releaseRecordLock();
        throw;
    }
    d->savedRec = d->rec;
    d->pending.clear();
    d->state = State::Edit;
}

void Cursor::post()
{
    d->requireOpen();
    if (d->state == State::Browse)
        return;
    if (d->beforePost && !d->inHook) {
        d->inHook = true;
        bool ok;
        try {
            ok = d->beforePost(*this);
        } catch (...) {
            d->inHook = false;
            throw;
        }
        d->inHook = false;
        if (!ok)
            throw EngineError(ErrorCode::State, "The record was refused");
        if (d->state == State::Browse)
            return;   // the hook settled the record itself
    }
    TableFile &t = *d->t;
    if (d->state == State::Edit && d->pending.empty() && d->rec == d->savedRec) {
        // Nothing changed: nothing to write.
        d->releaseRecordLock();
        d->state = State::Browse;
        return;
    }
    {
        Guard g(t, true);
        t.beginChange();
        try {
            const std::vector<std::string> newKeys = t.computeKeys(d->rec, &d->pending);
            if (d->state == State::Edit) {
                std::string old;
                t.readRecord(d->recno, old);
                if (old[0] == '*')
                    throw EngineError(ErrorCode::NotFound, "Record " + std::to_string(d->recno) + " was deleted");
                const std::vector<std::string> oldKeys = t.computeKeys(old, nullptr);
                t.storeMemos(d->rec, d->pending);
                t.writeRecord(d->recno, d->rec);
                for (size_t i = 0; i < newKeys.size(); ++i) {
                    if (oldKeys[i] == newKeys[i])
                        continue;
                    t.index->erase(int(i), oldKeys[i], d->recno);
                    t.index->insert(int(i), newKeys[i], d->recno);
                }
            } else {
                d->rec[0] = ' ';
                t.storeMemos(d->rec, d->pending);
                d->recno = t.appendRecord(d->rec);
                for (size_t i = 0; i < newKeys.size(); ++i)
                    t.index->insert(int(i), newKeys[i], d->recno);
            }
            t.endChange();
            if (d->tagged())
                d->curKey = newKeys[size_t(d->tagNo)];
        } catch (...) {
            t.abortChange();
            throw;
        }
    }
    d->releaseRecordLock();
    d->state = State::Browse;
    d->pending.clear();
    d->onRecord = true;
    d->gone = false;
    d->bof = d->eof = false;
    d->seenVersion = 0;   // find the record's place (it may have moved) at the next look
}

void Cursor::cancel()
{
    d->requireOpen();
    if (d->state == State::Browse)
        return;
    d->pending.clear();
    if (d->state == State::Edit) {
        d->rec = d->savedRec;
        d->releaseRecordLock();
        d->state = State::Browse;
        return;
    }
    d->state = State::Browse;
    const auto &s = d->beforeInsert;
    d->onRecord = s.onRecord;
    d->bof = s.bof;
    d->eof = s.eof;
    d->gone = s.gone;
    d->recno = s.recno;
    d->curKey = s.key;
    d->seenVersion = 0;
    Guard g(*d->t, false);
    d->sync();
    if (d->onRecord) {
        try {
            d->reloadCurrent();
        } catch (const EngineError &) {
            d->setEmpty();
        }
    } else {
        d->rec.assign(d->t->header.recordLength, ' ');
    }
}

void Cursor::deleteRecord()
{
    d->requireWritable();
    if (d->state == State::Insert) {
        cancel();
        return;
    }
    {
        Guard g(*d->t, false);
        d->sync();
        bool exact = true;
        if (d->tagged())
            d->tagPos(exact);
        if (!d->onRecord || !exact)
            throw EngineError(ErrorCode::State, "There is no record to delete");
    }
    const bool hadLock = d->state == State::Edit;
    if (!hadLock)
        d->takeRecordLock(d->recno);
    TableFile &t = *d->t;
    try {
        Guard g(t, true);
        std::string old;
        t.readRecord(d->recno, old);
        if (old[0] != '*') {
            t.beginChange();
            try {
                const std::vector<std::string> keys = t.computeKeys(old, nullptr);
                const char flag = '*';
                pwriteAll(t.fd.get(), &flag, 1, t.recordOffset(d->recno), t.path);
                for (size_t i = 0; i < keys.size(); ++i)
                    t.index->erase(int(i), keys[i], d->recno);
                t.noteDeleted(d->recno);
                t.endChange();
            } catch (...) {
                t.abortChange();
                throw;
            }
        }
    } catch (...) {
        if (!hadLock)
            d->releaseRecordLock();
        throw;
    }
    d->releaseRecordLock();
    d->state = State::Browse;
    d->pending.clear();
    // Go to the record that followed, or the one before at the end.
    Guard g(t, false);
    d->sync();
    if (d->tagged()) {
        d->gone = true;
        d->rank = d->insertionRank(d->curKey, d->recno);
        bool exact;
        const int64_t p = std::max<int64_t>(0, d->tagPos(exact));
        const uint64_t c = d->count();
        if (uint64_t(p) < c) {
            d->goPos(uint64_t(p));
            d->bof = d->eof = false;
        } else if (c > 0) {
            d->goPos(c - 1);
            d->eof = true;
            d->bof = false;
        } else {
            d->setEmpty();
        }
        return;
    }
    if (d->showDeleted) {
        d->t->readRecord(d->recno, d->rec);
        return;
    }
    uint32_t rn = d->naturalFind(d->recno + 1, +1);
    if (rn != 0) {
        d->loadRecord(rn);
        d->bof = d->eof = false;
    } else if ((rn = d->naturalFind(d->recno, -1)) != 0) {
        d->loadRecord(rn);
        d->eof = true;
        d->bof = false;
    } else {
        d->setEmpty();
    }
}

bool Cursor::isDeleted() const { return d->open && d->onRecord && d->rec[0] == '*'; }

void Cursor::setShowDeleted(bool show)
{
    d->requireOpen();
    if (d->tagged() && show)
        throw EngineError(ErrorCode::State, "Deleted records are shown only in physical order");
    d->showDeleted = show;
    d->seenVersion = 0;
}

// ================================================================= fields

bool Cursor::isBlank(int i) const
{
    const auto &f = d->field(i);
    if (f.desc.type == 'M' || f.desc.type == 'B') {
        if (f.raw == 'B' && f.desc.type == 'F')
            return false;
        auto it = d->pending.find(i);
        if (it != d->pending.end())
            return !it->second || it->second->empty();
        return dbf::readMemoPointer(std::string_view(d->rec).substr(size_t(f.offset), size_t(f.width))) == 0;
    }
    if (f.raw == 'I' || f.raw == 'Y' || f.raw == 'T' || f.raw == 'B')
        return false;
    return dbf::allBlank(std::string_view(d->rec).substr(size_t(f.offset), size_t(f.width)));
}

std::string Cursor::getText(int i) const
{
    const auto &f = d->field(i);
    const std::string_view raw = std::string_view(d->rec).substr(size_t(f.offset), size_t(f.width));
    switch (f.raw) {
    case 'N': case 'F':
        return std::string(dbf::trim(raw));
    case 'I': case 'Y':
        return d->t->fieldValue(d->rec, i, nullptr).number.toString(f.desc.decimals);
    case 'B':
        if (f.desc.type == 'F')
            return d->t->fieldValue(d->rec, i, nullptr).number.toString(f.desc.decimals);
        throw EngineError(ErrorCode::InvalidArgument, "Field " + f.desc.name + " is binary: read it with readBlob");
    case 'G': case 'P':
        throw EngineError(ErrorCode::InvalidArgument, "Field " + f.desc.name + " is binary: read it with readBlob");
    case 'D':
        return std::string(dbf::trim(raw));
    case 'T': {
        const JulianDay jd = d->t->fieldValue(d->rec, i, nullptr).date;
        return jd ? dbf::formatDate(jd) : std::string();
    }
    case 'L':
        if (raw.empty() || std::strchr("TtYy", raw[0]) == nullptr || raw[0] == 0)
            return std::strchr("FfNn", raw[0]) && raw[0] ? "F" : "";
        return "T";
    case 'M':
        return decodeText(d->t->codePage, d->t->memoBytes(d->rec, i, &d->pending));
    default: {
        std::string s = decodeText(d->t->codePage, dbf::trimRight(raw));
        std::replace(s.begin(), s.end(), '\0', ' ');
        return s;
    }
    }
}

Decimal Cursor::getDecimal(int i) const
{
    const auto &f = d->field(i);
    if (f.desc.type != 'N' && f.desc.type != 'F')
        throw EngineError(ErrorCode::InvalidArgument, "Field " + f.desc.name + " is not numeric");
    if (f.raw == 'N' || f.raw == 'F') {
        const auto v = dbf::parseNumber(std::string_view(d->rec).substr(size_t(f.offset), size_t(f.width)));
        if (!v)
            throw EngineError(ErrorCode::Corrupt, "Field " + f.desc.name + " holds no number");
        return *v;
    }
    return d->t->fieldValue(d->rec, i, nullptr).number;
}

JulianDay Cursor::getDate(int i) const
{
    const auto &f = d->field(i);
    if (f.desc.type != 'D')
        throw EngineError(ErrorCode::InvalidArgument, "Field " + f.desc.name + " is not a date");
    return d->t->fieldValue(d->rec, i, nullptr).date;
}

bool Cursor::getLogical(int i) const
{
    const auto &f = d->field(i);
    if (f.desc.type != 'L')
        throw EngineError(ErrorCode::InvalidArgument, "Field " + f.desc.name + " is not logical");
    return d->t->fieldValue(d->rec, i, nullptr).logical;
}

Value Cursor::getValue(int i) const
{
    const auto &f = d->field(i);
    if (f.desc.type == 'M')
        return Value::character(decodeText(d->t->codePage, d->t->memoBytes(d->rec, i, &d->pending)));
    if ((f.raw == 'N' || f.raw == 'F') && !dbf::parseNumber(std::string_view(d->rec).substr(size_t(f.offset), size_t(f.width))))
        throw EngineError(ErrorCode::Corrupt, "Field " + f.desc.name + " holds no number");
    return d->t->fieldValue(d->rec, i, &d->pending);
}

std::string Cursor::readBlob(int i) const
{
    const auto &f = d->field(i);
    if (f.desc.type != 'M' && f.desc.type != 'B')
        throw EngineError(ErrorCode::InvalidArgument, "Field " + f.desc.name + " is not a memo or binary field");
    if (f.raw == 'B' && f.desc.type == 'F')
        throw EngineError(ErrorCode::InvalidArgument, "Field " + f.desc.name + " is not a memo or binary field");
    return d->t->memoBytes(d->rec, i, &d->pending);
}

void Cursor::setText(int i, std::string_view text, bool cut)
{
    const auto &f = d->field(i);
    d->requireEditing();
    d->requireWritableField(f);
    switch (f.desc.type) {
    case 'C': {
        std::string enc = d->encodeFor(f, text);
        if (enc.size() > size_t(f.width)) {
            const size_t kept = dbf::trimRight(enc).size();
            if (kept <= size_t(f.width)) {
                enc.resize(kept);
            } else if (cut) {
                enc.resize(cutAtCharacter(d->t->codePage, enc, size_t(f.width)));
            } else {
                throw EngineError(ErrorCode::InvalidArgument, "Field " + f.desc.name + ": the text is longer than "
                                                                  + std::to_string(f.width) + " bytes");
            }
        }
        d->putPadded(f, enc, false);
        return;
    }
    case 'N': case 'F': {
        if (dbf::trim(text).empty()) {
            clearField(i);
            return;
        }
        const auto v = dbf::parseNumber(text);
        if (!v)
            throw EngineError(ErrorCode::InvalidArgument, "Field " + f.desc.name + ": \"" + std::string(text)
                                                              + "\" is not a number");
        setDecimal(i, *v);
        return;
    }
    case 'D': {
        const std::string_view s = dbf::trim(text);
        if (s.empty()) {
            setDate(i, 0);
            return;
        }
        std::string digits;
        for (char c : s)
            if (c != '-')
                digits += c;
        const JulianDay jd = digits.size() == 8 ? dbf::parseDate(digits) : 0;
        if (jd == 0)
            throw EngineError(ErrorCode::InvalidArgument, "Field " + f.desc.name + ": \"" + std::string(text)
                                                              + "\" is not a date");
        setDate(i, jd);
        return;
    }
    case 'L': {
        std::string s(dbf::trim(text));
        if (s.size() == 3 && s[0] == '.' && s[2] == '.')
            s = s.substr(1, 1);
        if (s.empty()) {
            clearField(i);
        } else if (s.size() == 1 && std::strchr("TtYy", s[0])) {
            setLogical(i, true);
        } else if (s.size() == 1 && std::strchr("FfNn", s[0])) {
            setLogical(i, false);
        } else {
            throw EngineError(ErrorCode::InvalidArgument, "Field " + f.desc.name + ": \"" + s + "\" is not a logical value");
        }
        return;
    }
    case 'M':
        d->pending[i] = d->encodeFor(f, text);
        return;
    default:
        throw EngineError(ErrorCode::InvalidArgument, "Field " + f.desc.name + " is binary: write it with writeBlob");
    }
}

void Cursor::setDecimal(int i, const Decimal &value)
{
    const auto &f = d->field(i);
    d->requireEditing();
    d->requireWritableField(f);
    if (f.desc.type != 'N' && f.desc.type != 'F')
        throw EngineError(ErrorCode::InvalidArgument, "Field " + f.desc.name + " is not numeric");
    const Decimal v = value.rounded(f.desc.decimals);
    auto tooBig = [&] {
        return EngineError(ErrorCode::InvalidArgument, "Field " + f.desc.name + ": " + v.toString(f.desc.decimals)
                                                           + " does not fit the field");
    };
    uint8_t *p = reinterpret_cast<uint8_t *>(d->slot(f));
    switch (f.raw) {
    case 'I': {
        const int64_t n = v.truncated();
        if (n < INT32_MIN || n > INT32_MAX)
            throw tooBig();
        dbf::putLe32(p, uint32_t(int32_t(n)));
        return;
    }
    case 'Y': {
        const __int128 scaled = v.scaled() / 100000000;   // to 4 decimals
        if (scaled < INT64_MIN || scaled > INT64_MAX)
            throw tooBig();
        dbf::putLe64(p, uint64_t(int64_t(scaled)));
        return;
    }
    case 'B': {
        const double x = v.toDouble();
        std::memcpy(p, &x, 8);
        return;
    }
    default: {
        const std::string s = v.toString(f.desc.decimals);
        if (s.size() > size_t(f.width))
            throw tooBig();
        d->putPadded(f, s, true);
    }
    }
}

void Cursor::setDate(int i, JulianDay jd)
{
    const auto &f = d->field(i);
    d->requireEditing();
    if (f.desc.type != 'D')
        throw EngineError(ErrorCode::InvalidArgument, "Field " + f.desc.name + " is not a date");
    if (f.raw == 'T') {
        auto *p = reinterpret_cast<uint8_t *>(d->slot(f));
        dbf::putLe32(p, uint32_t(jd));
        dbf::putLe32(p + 4, 0);
        return;
    }
    const std::string s = dbf::formatDate(jd);
    if (jd != 0 && s == std::string(8, ' '))
        throw EngineError(ErrorCode::InvalidArgument, "Field " + f.desc.name + ": the date is out of range");
    d->putPadded(f, s, false);
}

void Cursor::setLogical(int i, bool b)
{
    const auto &f = d->field(i);
    d->requireEditing();
    if (f.desc.type != 'L')
        throw EngineError(ErrorCode::InvalidArgument, "Field " + f.desc.name + " is not logical");
    d->slot(f)[0] = b ? 'T' : 'F';
}

void Cursor::setValue(int i, const Value &v)
{
    const auto &f = d->field(i);
    switch (v.type) {
    case Value::Type::Character:
        setText(i, v.text);
        return;
    case Value::Type::Numeric:
        if (f.desc.type == 'C' || f.desc.type == 'M') {
            setText(i, v.number.toString(f.desc.decimals));
            return;
        }
        setDecimal(i, v.number);
        return;
    case Value::Type::Date:
        if (f.desc.type == 'C' || f.desc.type == 'M') {
            setText(i, v.date ? dbf::formatDate(v.date) : std::string());
            return;
        }
        setDate(i, v.date);
        return;
    case Value::Type::Logical:
        if (f.desc.type == 'C' || f.desc.type == 'M') {
            setText(i, v.logical ? "T" : "F");
            return;
        }
        setLogical(i, v.logical);
        return;
    }
}

void Cursor::writeBlob(int i, std::string_view bytes)
{
    const auto &f = d->field(i);
    d->requireEditing();
    if ((f.desc.type != 'M' && f.desc.type != 'B') || (f.raw == 'B' && f.desc.type == 'F'))
        throw EngineError(ErrorCode::InvalidArgument, "Field " + f.desc.name + " is not a memo or binary field");
    d->requireWritableField(f);
    if (bytes.empty())
        d->pending[i] = std::nullopt;
    else
        d->pending[i] = std::string(bytes);
}

void Cursor::clearField(int i)
{
    const auto &f = d->field(i);
    d->requireEditing();
    d->requireWritableField(f);
    if (f.desc.type == 'M' || (f.desc.type == 'B' && !(f.raw == 'B' && f.width == 8))) {
        d->pending[i] = std::nullopt;
        return;
    }
    if (f.raw == 'I' || f.raw == 'Y' || f.raw == 'T' || f.raw == 'B') {
        std::memset(d->slot(f), 0, size_t(f.width));
        return;
    }
    std::memset(d->slot(f), ' ', size_t(f.width));
}

bool Cursor::isBlank(std::string_view n) const { return isBlank(d->fieldByName(n)); }
std::string Cursor::getText(std::string_view n) const { return getText(d->fieldByName(n)); }
Decimal Cursor::getDecimal(std::string_view n) const { return getDecimal(d->fieldByName(n)); }
JulianDay Cursor::getDate(std::string_view n) const { return getDate(d->fieldByName(n)); }
bool Cursor::getLogical(std::string_view n) const { return getLogical(d->fieldByName(n)); }
Value Cursor::getValue(std::string_view n) const { return getValue(d->fieldByName(n)); }
std::string Cursor::readBlob(std::string_view n) const { return readBlob(d->fieldByName(n)); }
void Cursor::setText(std::string_view n, std::string_view text, bool cut) { setText(d->fieldByName(n), text, cut); }
void Cursor::setDecimal(std::string_view n, const Decimal &v) { setDecimal(d->fieldByName(n), v); }
void Cursor::setDate(std::string_view n, JulianDay v) { setDate(d->fieldByName(n), v); }
void Cursor::setLogical(std::string_view n, bool v) { setLogical(d->fieldByName(n), v); }
void Cursor::setValue(std::string_view n, const Value &v) { setValue(d->fieldByName(n), v); }
void Cursor::writeBlob(std::string_view n, std::string_view bytes) { writeBlob(d->fieldByName(n), bytes); }
void Cursor::clearField(std::string_view n) { clearField(d->fieldByName(n)); }

// ================================================================== hooks

void Cursor::setBeforePost(BeforePost hook) { d->beforePost = std::move(hook); }
void Cursor::setAfterInsert(AfterInsert hook) { d->afterInsert = std::move(hook); }

// =================================================================== bulk

void Cursor::beginBulk()
{
    d->requireWritable();
    if (d->bulk)
        return;
    d->t->beginBulk();
    d->bulk = true;
}

void Cursor::endBulk()
{
    d->requireOpen();
    if (!d->bulk)
        return;
    d->bulk = false;
    d->t->endBulk();
}

// ================================================================== check

std::vector<std::string> Cursor::check()
{
    d->requireOpen();
    TableFile &t = *d->t;
    Guard g(t, false);
    std::vector<std::string> problems;
    if (t.header.recordCount != t.recordCount)
        problems.push_back("The header counts " + std::to_string(t.header.recordCount) + " records, the file holds "
                           + std::to_string(t.recordCount));
    std::string r, memo;
    for (uint32_t rn = 1; rn <= t.recordCount; ++rn) {
        t.readRecord(rn, r);
        if (r[0] != ' ' && r[0] != '*')
            problems.push_back("Record " + std::to_string(rn) + " has a bad deletion flag");
        for (size_t i = 0; i < t.fields.size(); ++i) {
            const auto &f = t.fields[i];
            if (f.desc.type != 'M' && !(f.desc.type == 'B' && f.width != 8))
                continue;
            try {
                t.memoBytes(r, int(i), nullptr);
            } catch (const EngineError &e) {
                problems.push_back("Record " + std::to_string(rn) + ", field " + f.desc.name + ": " + e.what());
            }
        }
    }
    if (t.index) {
        for (auto &p : t.index->verify())
            problems.push_back("Index: " + p);
        auto expected = t.collectEntries();
        const auto &defs = t.index->tags();
        for (size_t tag = 0; tag < expected.size(); ++tag) {
            auto &want = expected[tag];
            std::sort(want.begin(), want.end(), [](const IndexEntry &a, const IndexEntry &b) {
                return a.key != b.key ? a.key < b.key : a.recno < b.recno;
            });
            std::vector<IndexEntry> have;
            const uint64_t n = t.index->size(int(tag));
            t.index->readRange(int(tag), 0, size_t(n), have);
            if (have.size() != want.size()) {
                problems.push_back("Tag " + defs[tag].name + " holds " + std::to_string(have.size())
                                   + " entries for " + std::to_string(want.size()) + " records");
                continue;
            }
            for (size_t k = 0; k < have.size(); ++k) {
                if (!(have[k] == want[k])) {
                    problems.push_back("Tag " + defs[tag].name + " does not match record "
                                       + std::to_string(want[k].recno));
                    break;
                }
            }
        }
    }
    return problems;
}

} // namespace qb::engine
