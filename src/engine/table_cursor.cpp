// Cursor: a position, range, record buffer and edit state over a shared
// TableFile. Positions on a tag are ranks in the tag's key order; a cursor
// keeps the key and record number of its record and finds its rank again
// whenever the table's version moved (a write by any cursor or process).
#include "table_cursor_impl.h"
#include "table_ops.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb::engine {

// ===================================================================== open

std::unique_ptr<Cursor> Cursor::open(const std::string &path, OpenMode mode)
{
    // The lock descriptor and table from openLocked move into Impl. close releases both.
    auto d = std::make_unique<Impl>();
    LockedTable lt = openLocked(path, mode);
    d->mode = mode;
    d->path = lt.path;
    d->lockFd = std::move(lt.lockFd);
    d->t = std::move(lt.table);
    // exclusiveUsers counts exclusive cursors on the shared table object; close and pack take this
    // one back.
    if (mode == OpenMode::Exclusive)
        ++d->t->exclusiveUsers;
    d->open = true;
    // Changes by others that were made before opening count as seen, so changedByOthers reports
    // only later ones.
    d->seenOthers = d->t->othersChanges;
    d->rec.assign(d->t->header.recordLength, ' ');
    std::unique_ptr<Cursor> c(new Cursor(std::move(d)));
    // No tag is selected yet, so the cursor starts on the first record in physical order.
    c->first();
    return c;
}

Cursor::Cursor(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}

Cursor::~Cursor()
{
    try {
        // A destructor must not throw, so errors from close are swallowed.
        close();
    } catch (...) {
    }
}

void Cursor::close()
{
    if (!d->open)
        return;
    // A pending edit or insert is cancelled, not posted, when the cursor closes.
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
    // A shared lock still held from beginRead is released here.
    if (d->reading) {
        d->reading = false;
        d->t->unlock();
    }
    d->releaseRecordLock();
    if (d->mode == OpenMode::Exclusive) {
        try {
            // An exclusive cursor finishes the index update under the exclusive (true) guard
            // before its exclusive count is given up.
            Guard g(*d->t, true);
            d->t->finishIndexUpdate();
        } catch (...) {
            // left dirty on disk: rebuilt at the next open
        }
        --d->t->exclusiveUsers;
    }
    d->open = false;
    // The table object goes before lockFd, so the open lock is held until the cursor no longer
    // touches the table.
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

// A NotFound from the lookup becomes -1; any other error still propagates.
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

// A snapshot taken under the shared lock. headerRecords is the count stored in the header and
// physicalRecords the count the file holds; check() reports when they differ.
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
        // The memo kind is reported as a single letter: '3', '4' or 'F'.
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

// An empty name returns to physical order; any other name must exist in the index and sets the tag
// number and direction. Either way the range is cleared, and the cursor goes to the first record
// after any pending edit is posted.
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
    // As after post, a zero seenVersion makes the next look find the place again.
    d->seenVersion = 0;
    d->onRecord = false;
    first();
}

const std::string &Cursor::selectedTag() const { return d->tagName; }
bool Cursor::selectedTagDescending() const { return d->desc; }

// Needs an exclusive cursor. The name is upper-cased before it is checked, so "name" and "NAME"
// clash. The expression is compiled before anything changes, so a bad expression throws with the
// index untouched.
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
    // Index work in progress is finished, and the index file made if missing, before the new tag's
    // keys are gathered.
    t.finishIndexUpdate();
    t.ensureIndexFile();
    // Keys of every live record for the new tag, sorted in bounded memory
    // and built bottom-up by the index.
    KeySorter keys(dirOf(t.indexPath));
    // The expression is appended first, so computeKey can address it as the last tag while the
    // records are scanned.
    t.tagExprs.push_back(expr);
    const int tagIndex = int(t.tagExprs.size()) - 1;
    try {
        t.forEachLiveRecord(
            [&](std::string_view r, uint32_t recno) { keys.add(t.computeKey(tagIndex, r, nullptr), recno); });
        keys.finish();
        t.index->beginUpdate();
        t.index->addTagFrom(def, keys);
        t.index->endUpdate(t.stamp());
    } catch (...) {
        // compileTags runs on both the failure and the success path to rebuild tagExprs. version
        // is bumped on both so every cursor re-syncs.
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
        // The name is copied before deleteTag, which changes the tag list.
        const std::string deleted = t.index->tags()[size_t(n)].name;
        t.finishIndexUpdate();
        t.index->beginUpdate();
        t.index->deleteTag(n);
        t.index->endUpdate(t.stamp());
        t.compileTags();
        ++t.version;
        // Another tag was deleted: the cursor keeps its own tag. selectTag runs only after this
        // guard is released, because it takes its own guard.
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
        // Rebuilt under the exclusive guard; the cursor then goes back to the first record, since
        // ranks may all have moved.
        d->t->rebuildAllTags();
    }
    d->seenVersion = 0;
    first();
}

// After posting, ending bulk mode and dropping any shared read lock, the table files are rewritten
// under the exclusive guard. The old TableFile and lock descriptor then refer to replaced files,
// so the path is reopened and the table acquired again.
void Cursor::pack()
{
    d->requireExclusive("Packing");
    if (d->state != State::Browse)
        post();
    if (d->bulk)
        endBulk();
    endRead();
    {
        Guard g(*d->t, true);
        rewriteTable(*d->t, false);
    }
    // The files were replaced: drop the old table object and lock the new file.
    const std::string tag = d->tagName;
    // The old object stops counting this cursor before it is released.
    --d->t->exclusiveUsers;
    d->t.reset();
    Fd lf(::open(d->path.c_str(), O_RDWR | O_CLOEXEC));
    // The trailing false makes the lock attempt return at once rather than wait. If another
    // process holds the new file, the cursor is left closed.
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
    // tagName is cleared so selectTag selects the tag afresh. If the tag no longer exists,
    // physical order is used.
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
    // A range needs a tag. Setting one posts any edit, forgets the position and goes to the first
    // record within the new bounds.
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

namespace {

// Moving leaves a pending edit or insert by posting it (as leaving a record
// does), then steps under the table's shared lock with the cursor in sync.
template <class Step>
auto moveWith(Cursor &cursor, Cursor::Impl &d, Step step)
{
    d.requireOpen();
    if (d.state != Cursor::State::Browse)
        cursor.post();
    Guard g(*d.t, false);
    // The sync runs under the shared guard, so the step starts from a position checked against the
    // table's current version.
    d.sync();
    return step();
}

} // namespace

uint64_t Cursor::recordCount()
{
    d->requireOpen();
    Guard g(*d->t, false);
    // Synced first, so the count reflects writes made since the last look.
    d->sync();
    return d->count();
}

bool Cursor::first()
{
    return moveWith(*this, *d, [&] { return d->doFirst(); });
}

bool Cursor::last()
{
    return moveWith(*this, *d, [&] { return d->doLast(); });
}

bool Cursor::next()
{
    return moveWith(*this, *d, [&] { return d->doNext(); });
}

bool Cursor::prior()
{
    return moveWith(*this, *d, [&] { return d->doPrior(); });
}

int64_t Cursor::moveBy(int64_t n)
{
    return moveWith(*this, *d, [&]() -> int64_t {
        // The result is the signed number of records actually moved; n == 0 only re-reads the
        // current record.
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
        // On a tag, the move is rank arithmetic rather than single steps.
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
            // If the record is gone and tagPos gives p = 5, the rank of the following entry, then
            // +1 lands on 5 (base 4) and -1 lands on 4 (base 5).
            const int64_t target = base + n;
            // Past the end, the cursor stays on the last record with eof set and reports the moves
            // made. For example, c = 10, base 7 and n = 5 return 2.
            if (target >= c) {
                d->goPos(uint64_t(c - 1));
                d->eof = true;
                d->bof = false;
                return (c - 1) - base;
            }
            // Before the start, for example base 3 and n = -10, the cursor lands on rank 0 and
            // returns -3.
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
        // Physical order steps one record at a time, so the count reflects records actually
        // reached.
        int64_t moved = 0;
        if (n > 0) {
            while (moved < n && d->doNext())
                ++moved;
        } else {
            while (moved > n && d->doPrior())
                --moved;
        }
        return moved;
    });
}

bool Cursor::goToPosition(uint64_t n)
{
    // n is zero-based. A position past the end puts the cursor on the last record with eof set and
    // returns false.
    return moveWith(*this, *d, [&] {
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
    });
}

uint64_t Cursor::position()
{
    d->requireOpen();
    Guard g(*d->t, false);
    d->sync();
    // With no record, the position is the count, one past the last.
    if (!d->onRecord)
        return d->count();
    if (d->tagged()) {
        bool exact;
        const int64_t p = d->tagPos(exact);
        // A gone record's rank is clamped into 0..count.
        return uint64_t(std::clamp<int64_t>(p, 0, int64_t(d->count())));
    }
    return d->naturalPosOf(d->recno);
}

bool Cursor::bof() const { return d->bof; }
bool Cursor::eof() const { return d->eof; }
bool Cursor::hasRecord() const { return d->open && d->onRecord; }

// Searches the selected tag between lo and hi after passing the key through trimBlanks. Exact and
// Prefix succeed only when the entry found matches, and otherwise leave the position alone.
// Nearest always moves and returns whether the key was hit exactly.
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
            // Ascending: the first rank whose key is not below the key, raised to lo.
            r = std::max(ix.lowerBound(tag, key), d->lo);
        } else {
            // Descending: the candidate is the last rank before end. end comes from
            // upperBoundPrefix for Prefix, or from the bound of the key followed by a zero byte
            // for Exact, capped at hi.
            std::string upper = key;
            uint64_t end = mode == FindMode::Prefix ? ix.upperBoundPrefix(tag, key)
                                                    : ix.lowerBound(tag, upper + '\0');
            end = std::min(end, d->hi);
            // end 0 leaves no rank below it.
            if (end == 0)
                return false;
            r = end - 1;
        }
        // The descending path caps only the top, so inRange also rejects a rank below lo.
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
        // Nearest on a descending tag takes the last rank before the prefix bound, if that is
        // still above lo.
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
    // While editing, the key is computed from the edit buffer and pending changes, so it can
    // differ from the stored key.
    if (d->state != State::Browse)
        return d->t->computeKey(d->tagNo, d->rec, &d->pending);
    return d->curKey;
}

uint32_t Cursor::recno() const { return d->open && d->onRecord ? d->recno : 0; }
// A bookmark is the record number; 0 stands for no record.
Cursor::Bookmark Cursor::bookmark() const { return recno(); }

bool Cursor::goToBookmark(Bookmark b)
{
    d->requireOpen();
    if (d->state != State::Browse)
        post();
    Guard g(*d->t, false);
    d->sync();
    // Numbers outside 1..recordCount, records hidden by visible() and, on a tag, ranks not found
    // or outside the range are refused. The position fields are left as they were.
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
    // Re-reading would throw away the edit, so it is refused while not browsing.
    if (d->state != State::Browse)
        throw EngineError(ErrorCode::State, "A record being edited cannot be re-read");
    Guard g(*d->t, false);
    d->sync();
    d->reloadCurrent();
}

bool Cursor::changedByOthers(bool *looked)
{
    d->requireOpen();
    TableFile &t = *d->t;
    // Does not wait. If the lock is busy, looked is false and seenOthers is untouched, so the
    // change is still reported on a later call.
    const bool locked = t.tryLockShared();
    if (looked)
        *looked = locked;
    if (!locked)
        return false;
    const uint64_t now = t.othersChanges;
    t.unlock();
    const bool changed = now != d->seenOthers;
    d->seenOthers = now;
    return changed;
}

// ================================================================ editing

Cursor::State Cursor::state() const { return d->state; }

void Cursor::append()
{
    d->requireWritable();
    if (d->state != State::Browse)
        post();
    // The position is saved so cancel can return to it.
    d->beforeInsert = {d->onRecord, d->bof, d->eof, d->gone, d->recno, d->curKey};
    d->rec.assign(d->t->header.recordLength, ' ');
    // Binary fields of foreign types start as zero bytes, not blanks.
    for (const auto &f : d->t->fields)
        if (f.raw == 'I' || f.raw == 'Y' || f.raw == 'T' || (f.raw == 'B' && f.desc.type == 'F'))
            std::memset(d->rec.data() + f.offset, 0, size_t(f.width));
    d->pending.clear();
    d->state = State::Insert;
    // afterInsert may fill in defaults. If it throws, the insert is cancelled before the error
    // propagates.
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
        // The position is checked under a shared guard, the record lock is taken outside any
        // guard, and the record is then read again. The edit therefore starts from the stored
        // bytes, not the cached ones.
        Guard g(*d->t, false);
        d->sync();
        bool exact = true;
        // On a tag, exact tells whether the cursor still sits on its entry; a gone record cannot
        // be edited.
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
    // savedRec lets post skip an unchanged record and lets cancel restore the buffer.
    d->savedRec = d->rec;
    d->pending.clear();
    d->state = State::Edit;
}

void Cursor::post()
{
    d->requireOpen();
    if (d->state == State::Browse)
        return;
    // The hook may post or cancel the record itself. inHook stops a post made from inside the hook
    // from running the hook again.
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
        // beginChange and endChange bracket the write; abortChange runs on any throw.
        t.beginChange();
        try {
            // New keys are computed before anything is written, so a key error leaves the record
            // and index untouched.
            const std::vector<std::string> newKeys = t.computeKeys(d->rec, &d->pending);
            if (d->state == State::Edit) {
                std::string old;
                t.readRecord(d->recno, old);
                if (old[0] == '*')
                    throw EngineError(ErrorCode::NotFound, "Record " + std::to_string(d->recno) + " was deleted");
                // Old keys come from the stored bytes, so the entries erased are the ones the
                // index holds for that record.
                const std::vector<std::string> oldKeys = t.computeKeys(old, nullptr);
                t.storeMemos(d->rec, d->pending);
                t.writeRecord(d->recno, d->rec);
                // Only tags whose key changed are touched. Editing a field no tag uses writes no
                // index entry.
                for (size_t i = 0; i < newKeys.size(); ++i) {
                    if (oldKeys[i] == newKeys[i])
                        continue;
                    t.index->erase(int(i), oldKeys[i], d->recno);
                    t.index->insert(int(i), newKeys[i], d->recno);
                }
            } else {
                d->rec[0] = ' ';
                t.storeMemos(d->rec, d->pending);
                // appendRecord gives the new record number, which the index entries then use.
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
    // In Edit, the buffer is restored from savedRec and the record lock is released. In Insert,
    // the saved position is restored and its record re-read; if that record vanished meanwhile,
    // the cursor becomes empty.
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
    // An unposted insert has nothing on disk, so deleting it just cancels it.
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
    // In Edit, the record lock is already held. Otherwise bulk mode uses requireRecordFree instead
    // of taking a lock.
    const bool hadLock = d->state == State::Edit;
    if (!hadLock) {
        if (d->bulk)
            d->requireRecordFree(d->recno);
        else
            d->takeRecordLock(d->recno);
    }
    TableFile &t = *d->t;
    try {
        Guard g(t, true);
        std::string old;
        t.readRecord(d->recno, old);
        // A record already deleted elsewhere is not written again, but the cursor still moves on
        // below.
        if (old[0] != '*') {
            t.beginChange();
            try {
                const std::vector<std::string> keys = t.computeKeys(old, nullptr);
                const char flag = '*';
                t.dropReadAhead();
                // Only the flag byte at the record's offset is written; the rest of the record
                // stays as it was.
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
        // A lock taken by this call is released on failure. One held by an edit stays with the
        // edit.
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
        // On a tag, the deleted entry's insertion rank is where the next record now sits. tagPos
        // then finds that record or, past the end, the cursor goes to the last one.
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
    // With deleted records shown, the cursor stays on the record, which is re-read with its '*'
    // flag.
    if (d->showDeleted) {
        d->t->readRecord(d->recno, d->rec);
        return;
    }
    // In physical order, the cursor moves to the next live record after it; failing that, to the
    // one before it with eof set; failing both, to empty.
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
    // Tags hold no entries for deleted records, so showing them needs physical order.
    if (d->tagged() && show)
        throw EngineError(ErrorCode::State, "Deleted records are shown only in physical order");
    d->showDeleted = show;
    d->seenVersion = 0;
}

// ================================================================== hooks

void Cursor::setBeforePost(BeforePost hook) { d->beforePost = std::move(hook); }
void Cursor::setAfterInsert(AfterInsert hook) { d->afterInsert = std::move(hook); }

// =================================================================== bulk

void Cursor::beginBulk()
{
    d->requireWritable();
    // Calling again does nothing. Bulk mode ends through endBulk, pack or close.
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
    // The flag is cleared before the table call, so a throw cannot leave the cursor marked as in
    // bulk mode.
    d->bulk = false;
    d->t->endBulk();
}

void Cursor::beginRead()
{
    d->requireOpen();
    if (d->reading)
        return;
    // The shared lock is held across calls until endRead, close or pack; repeated calls take it
    // only once.
    d->t->lock(false);
    d->reading = true;
}

void Cursor::endRead()
{
    // There is no open check here; pack calls it before rewriting.
    if (!d->reading)
        return;
    d->reading = false;
    d->t->unlock();
}

// ================================================================== check

std::vector<std::string> Cursor::check()
{
    // Checks under the shared lock: the header count against the file, each record's flag byte and
    // memo readability, and the index's own verify. Then every tag is compared in full with keys
    // recomputed from the records and sorted by key, then by record number.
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
                // When the sizes differ, the entries are not compared one by one.
                continue;
            }
            for (size_t k = 0; k < have.size(); ++k) {
                if (!(have[k] == want[k])) {
                    problems.push_back("Tag " + defs[tag].name + " does not match record "
                                       + std::to_string(want[k].recno));
                    // Only the first mismatch in each tag is reported.
                    break;
                }
            }
        }
    }
    return problems;
}

} // namespace qb::engine
