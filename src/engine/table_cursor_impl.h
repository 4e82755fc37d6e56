// The inside of a Cursor, shared by the files that implement it
// (table_cursor.cpp: moving and editing; table_fields.cpp: field values).
#pragma once

#include "table_file.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>

namespace qb::engine {

namespace cursor_detail {

// The cursor's private state and the helpers its moving, editing and field code share. Impl holds
// the open table, the active index tag with an optional key range, the position (record number,
// key and rank in the tag), and the edit buffer with pending memo writes. The movement helpers
// assume the caller holds the table lock through a Guard, which locks in its constructor and
// unlocks in its destructor, and has called sync() so that range bounds and rank match the table's
// current version. Without a tag, order is physical record number, and deleted records are skipped
// unless showDeleted is set. Record locks are one-byte locks on lockFd at RecordLockBase plus the
// record number, and exclusive mode takes none.
class Guard {
public:
    Guard(TableFile &t, bool write) : t_(t) { t_.lock(write); }
    ~Guard() { t_.unlock(); }
    Guard(const Guard &) = delete;
    Guard &operator=(const Guard &) = delete;

private:
    TableFile &t_;
};

// Drops only trailing spaces, so "AB  " becomes "AB". It is used for the high end of a range,
// which is then passed to upperBoundPrefix.
inline std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// The low end of a range: a blank key sorts above KeyLowest (as blank-padded
// keys do in dBase), so trailing control bytes and blanks are dropped.
inline std::string lowEndKey(std::string_view k)
{
    // Every byte up to 0x20 is dropped, which includes NUL, tab and blank, so "AB\t " becomes
    // "AB". The uint8_t cast keeps bytes of 0x80 and above from comparing as negative and being
    // dropped.
    while (!k.empty() && uint8_t(k.back()) <= 0x20)
        k.remove_suffix(1);
    return std::string(k);
}

// A valid name has 1 to 10 characters, starts with a letter, and uses only letters, digits or
// underscores: "CUST_NO" passes, "1ST" and "A-B" fail. The casts keep bytes of 0x80 and above out
// of undefined behaviour in the ctype calls.
inline bool validTagName(const std::string &n)
{
    if (n.empty() || n.size() > 10 || !std::isalpha(uint8_t(n[0])))
        return false;
    for (char c : n)
        if (!std::isalnum(uint8_t(c)) && c != '_')
            return false;
    return true;
}

} // namespace cursor_detail

using cursor_detail::Guard;
using cursor_detail::lowEndKey;
using cursor_detail::trimBlanks;
using cursor_detail::validTagName;

struct Cursor::Impl {
    std::shared_ptr<TableFile> t;
    // Descriptor on which the record locks are taken, tested and released.
    Fd lockFd;
    OpenMode mode = OpenMode::Shared;
    std::string path;
    bool open = false;

    // order
    std::string tagName;
    // Number of tagName in the index file. sync() looks it up again after every change of the
    // table.
    int tagNo = -1;
    // When set, positions count from the high end of the rank range, so position 0 is rank hi - 1.
    bool desc = false;
    bool ranged = false;
    std::string fromKey, toKey;
    // Half-open range [lo, hi) of tag ranks inside fromKey..toKey. When the cursor is not ranged
    // it covers the whole tag.
    uint64_t lo = 0, hi = 0;
    // The TableFile::version that sync() last handled. While it matches, bounds and rank are
    // current.
    uint64_t seenVersion = 0;
    uint64_t seenOthers = 0;    // TableFile::othersChanges at the last changedByOthers()

    // position
    bool onRecord = false;
    // Both flags set while onRecord is false means there is no position (empty or not yet moved).
    // doNext and doPrior then start from an end.
    bool bof = true, eof = true;
    bool gone = false;          // the record left the tag; `rank` is its follower
    uint32_t recno = 0;
    std::string curKey;
    // Rank of (curKey, recno) in the whole tag, not in the range.
    uint64_t rank = 0;
    // The record's raw bytes. Byte 0 is the deletion flag that visible() tests.
    std::string rec;

    // editing
    State state = State::Browse;
    std::string savedRec;
    // Memo and blob values set during editing, keyed by field number. nullopt means cleared. The
    // getters read these before the memo file.
    PendingMemos pending;
    // Record whose lock this cursor holds; 0 when it holds none.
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
    bool reading = false;      // between beginRead() and endRead()

    // ------------------------------------------------------------ helpers
    void requireOpen() const
    {
        if (!open)
            throw EngineError(ErrorCode::State, "The table is closed");
    }
    // requireOpen runs first, so a closed table reports the closed-table error and not the mode
    // error.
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
    // Negative numbers are rejected before the cast to size_t, so -1 cannot wrap into a huge
    // index.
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
        // Case-insensitive ASCII compare, and the first match wins. Lengths are compared first, so
        // "NAME" never matches "NAMES". Instead of returning -1, an unknown name throws NotFound.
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
        // A no-op unless the table changed, so it is cheap to call before every move.
        if (seenVersion == t->version)
            return;
        if (tagged()) {
            // The tag is looked up by name each time because its number can change with the index.
            // If the tag is gone, tagName is cleared and the cursor is taken off its record before
            // the throw, so later calls use physical order.
            tagNo = t->index ? t->index->findTag(tagName) : -1;
            if (tagNo < 0) {
                const std::string name = tagName;
                tagName.clear();
                onRecord = false;
                throw EngineError(ErrorCode::NotFound, "The index tag " + name + " of " + path + " is gone");
            }
            computeBounds();
            // The current record may have left the tag (deleted, or its key changed). Then rank
            // becomes the place where (curKey, recno) would stand, and gone marks that rank as its
            // follower.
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
        // Recorded for untagged cursors too, which have nothing to recompute.
        seenVersion = t->version;
    }
    void computeBounds()
    {
        const uint64_t size = index().size(tagNo);
        lo = 0;
        hi = size;
        if (ranged) {
            // In a descending cursor fromKey is the high end, so the two keys swap roles.
            const std::string &lowEnd = desc ? toKey : fromKey;
            const std::string &highEnd = desc ? fromKey : toKey;
            if (!lowEnd.empty())
                lo = index().lowerBound(tagNo, lowEndKey(lowEnd));
            if (!highEnd.empty())
                hi = index().upperBoundPrefix(tagNo, std::string(trimBlanks(highEnd)));
            // If the bounds cross, for example lo 5 and hi 3, hi becomes 5 and count() gives 0
            // instead of underflowing.
            if (hi < lo)
                hi = lo;
        }
    }
    // Rank at which (key, recno) would stand.
    uint64_t insertionRank(const std::string &key, uint32_t rn)
    {
        // Starts at lowerBound for the key, then scans equal-key entries in batches of 64 and
        // steps past each one whose recno is at most rn. This relies on equal keys being ordered
        // by record number. Example: entries A/3, B/2, B/7, C/1 and a call with ("B", 5):
        // lowerBound is 1, B/2 advances r to 2, B/7 stops the scan, and the result is 2.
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
        // Tagged cursors count the range. Untagged cursors count all records, or only the
        // undeleted ones.
        if (tagged())
            return hi - lo;
        return showDeleted ? t->recordCount : t->recordCount - t->deletedCount();
    }
    // Position of the current record in the range (tag order), or of the
    // record that follows its place when it is gone; may lie outside.
    int64_t tagPos(bool &exact) const
    {
        // For a gone record the result is the position of the record that would come next in the
        // cursor's direction. Descending example with lo 0 and hi 10: a present record at rank 7
        // is at position 2, and a gone record whose follower is rank 7 gets position 3. The result
        // is negative or at least count() when the record lies outside the range.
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
    // p is a position in the range in the cursor's direction and must be below count(). Descending
    // maps p 0 to rank hi - 1.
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
        // The buffer is filled with blanks of the record length, so getters on an empty cursor
        // read blank fields.
        rec.assign(t->header.recordLength, ' ');
    }

    // --- physical order (deleted records known from the table's list) ---
    bool isDeletedRecno(uint32_t rn)
    {
        if (!t->deletedKnown()) {
            // Stepping to a neighbour needs only its own flag, not a count of
            // the whole table (which a change by another process drops).
            return t->deletionFlag(rn) == '*';
        }
        // The binary search (and the upper_bound in visibleUpTo) needs deletedRecnos sorted in
        // ascending order.
        const auto &del = t->deletedRecnos();
        return std::binary_search(del.begin(), del.end(), rn);
    }
    // The first visible record at or after `from` (step +1) or at or before
    // it (step -1); 0 when none.
    uint32_t naturalFind(uint32_t from, int step)
    {
        const uint32_t n = t->recordCount;
        // A backward search from past the end starts at the last record, which is why doLast can
        // pass recordCount. Example: with 5 records and 4 and 5 deleted, naturalFind(5, -1)
        // returns 3.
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
        // Example: with records 2 and 4 deleted, visibleUpTo(4) is 4 - 2 = 2 (records 1 and 3).
        return rn - uint64_t(std::upper_bound(del.begin(), del.end(), rn) - del.begin());
    }
    uint32_t naturalRecnoAt(uint64_t p)
    {
        // Positions are 0-based. The search starts at p + 1 because at least p + 1 records are
        // needed to hold p + 1 visible ones. Example: 5 records with 2 and 4 deleted, p 2: lo 3
        // and hi 5, mid 4 gives 2 visible, so lo becomes 5. Record 5 is the third visible record.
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
        // A deleted record gets the position of the next visible record. Example: with 2 and 4
        // deleted, record 3 is at position 1 and record 4 is at position 2.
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
        // bof is set after a successful first move to mark being on the first record, not only
        // being before it.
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
        // Untagged cursors leave exact true, so they re-read the same record number.
        bool exact = true;
        if (tagged())
            tagPos(exact);
        if (onRecord && exact) {
            try {
                // A failed re-read is ignored and the old bytes stay in rec.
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
        // Always false, so the move reports that it did not advance. bof or eof is set for the
        // side the move went toward.
        return false;
    }
    bool doNext()
    {
        if (!onRecord)
            return eof && bof ? doFirst() && (bof = false, true) : false;
        if (tagged()) {
            bool exact;
            const int64_t p = tagPos(exact);
            // A gone record before the range gives a negative p, and max turns it into 0. A gone
            // record's position is already its follower, so it is not incremented.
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
            // min brings a position past the range end back to the last record: with count 4 and p
            // 9 the target is 3.
            const int64_t target = std::min<int64_t>(p - 1, c - 1);
            if (target >= 0) {
                goPos(uint64_t(target));
                bof = eof = false;
                return true;
            }
            return stayAtEnd(false);
        }
        // Record 1 has no predecessor. Checking it first also keeps naturalFind from being called
        // with 0.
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
        // A record number past the end (the table shrank) is marked gone and its rank is left as
        // it was.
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
            // The key is recomputed from the fresh bytes, because the key fields may have changed
            // on disk.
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
            // Reset so that a second release does nothing.
            lockedRecno = 0;
        }
    }
    // Inside bulk work (the update write lock held throughout) a delete only
    // makes sure nobody is editing the record: whoever locks it afterwards
    // reads it again under the update lock, after the bulk work, and finds it
    // deleted.
    void requireRecordFree(uint32_t rn)
    {
        if (mode == OpenMode::Exclusive)
            return;
        // Only tests the record's lock byte and takes no lock itself, so bulk work never holds
        // record locks.
        if (!ofdFree(lockFd.get(), F_WRLCK, RecordLockBase + rn, 1))
            throw EngineError(ErrorCode::RecordLocked, "Record " + std::to_string(rn) + " of " + path
                                                           + " is in use by another user");
    }
    void takeRecordLock(uint32_t rn)
    {
        if (mode == OpenMode::Exclusive) {
            return;
        }
        if (!ofdLock(lockFd.get(), F_WRLCK, RecordLockBase + rn, 1, false))
            throw EngineError(ErrorCode::RecordLocked, "Record " + std::to_string(rn) + " of " + path
                                                           + " is in use by another user");
        // Recorded so that releaseRecordLock frees exactly this byte.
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
        // Blank-fills the whole width, then aligns: "12.5" right-aligned in width 6 gives "
        // 12.5". The caller must keep bytes within f.width.
        std::memset(p, ' ', size_t(f.width));
        if (right)
            std::memcpy(p + f.width - int(bytes.size()), bytes.data(), bytes.size());
        else
            std::memcpy(p, bytes.data(), bytes.size());
    }
    std::string encodeFor(const dbf::Field &f, std::string_view text) const
    {
        std::string out, bad;
        // bad receives the text that has no code in the code page, and the message quotes it.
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


} // namespace qb::engine
