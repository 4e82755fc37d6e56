/*
 * Builds a new table file, plus its memo, index and code-page siblings, from a source table whose
 * layout matches a template. Each public builder first checks the layout with SameLayout. It then
 * wraps its record supply in a CopySource: one reads every record of the source chunk by chunk in
 * physical order, the other reads a given list of record numbers. CopyRecords drains that source
 * under the source's shared lock. It writes live records in batches behind a header taken from the
 * template, copies memos into a new memo file, gathers tag keys and builds each tag once at the
 * end. Any failure unlinks every file the call has created so far.
 */
#include "table_copy.h"

#include "table.h"
#include "table_file.h"
#include "table_ops.h"

#include <algorithm>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace qb::engine {

namespace {

// Two tables match only when field count, record length and code page agree and, field by field,
// name, type, width, decimals, byte offset and raw type byte agree too. Record bytes can then move
// between them unchanged.
bool SameLayout(const TableFile &a, const TableFile &b)
{
    if (a.descs.size() != b.descs.size() || a.header.recordLength != b.header.recordLength
        || a.codePage != b.codePage)
        return false;
    for (size_t i = 0; i < a.descs.size(); ++i) {
        const FieldDescriptor &x = a.descs[i], &y = b.descs[i];
        if (x.name != y.name || x.type != y.type || x.width != y.width || x.decimals != y.decimals
            || a.fields[i].offset != b.fields[i].offset || a.fields[i].raw != b.fields[i].raw)
            return false;
    }
    return true;
}

// Holds a table's shared update lock for the length of the copy.
class ReadLock {
public:
    // The lock is taken with false (shared) on construction and released on destruction, so an
    // exception thrown inside the scope still unlocks.
    explicit ReadLock(TableFile &t) : t_(t) { t_.lock(false); }
    ~ReadLock() { t_.unlock(); }

private:
    TableFile &t_;
};

// An existing file is truncated, and a failed create throws with the errno text. The bytes go in
// from offset 0.
void WriteFile(const std::string &path, const std::string &bytes)
{
    Fd out(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!out.valid())
        throwErrno("Cannot create " + path);
    pwriteAll(out.get(), bytes.data(), bytes.size(), 0, path);
}

// Unlink results are ignored, so a path that was never created is simply passed over.
void RemoveFiles(const std::vector<std::string> &paths)
{
    for (const std::string &p : paths)
        ::unlink(p.c_str());
}

} // namespace

namespace {

// Where the records of a copy come from: `next` puts the next record's bytes
// into `rec` and says false at the end; `looked`/`total` drive the progress.
struct CopySource {
    std::function<bool(std::string &rec)> next;
    uint64_t looked = 0, total = 0;
};

// Writes the live records `source` gives into a new table `to` with the
// layout of `t`, memos copied from `s` into a fresh memo file and the tags
// built once. `numberField` >= 0 is renumbered from 1. `progress` returning
// false ends the copy early: the table then holds the records copied so far.
CopyCount CopyRecords(TableFile &s, TableFile &t, const std::string &like, const std::string &to, bool keepTags,
                      int numberField, CopySource &source, const std::function<bool(uint64_t, uint64_t)> &progress)
{
    // The old table is removed first. From here on a failure leaves nothing at `to`, because the
    // catch below unlinks each path in `made`.
    if (findTable(to))
        deleteTable(to);
    const size_t len = t.header.recordLength;
    // The template's whole header, field descriptors included, is copied. Only its leading
    // dbf::HeaderSize bytes are re-encoded at the end with the new count.
    std::string headerBytes(t.header.headerLength, '\0');
    {
        ReadLock lk(t);
        // A short read means the template file ends inside its own header.
        if (preadSome(t.fd.get(), headerBytes.data(), headerBytes.size(), 0, t.path) < headerBytes.size())
            throw EngineError(ErrorCode::Corrupt, "The table " + like + " is cut short");
    }
    // Null when no renumbering is asked for; buildCopyOfRecords passes -1.
    const dbf::Field *number = numberField >= 0 ? &t.fields[size_t(numberField)] : nullptr;
    const bool withMemo = t.hasMemoFields;
    // The memo extension follows the template's version: fpt for FoxPro tables, dbt otherwise.
    const std::string memoPath = siblingPath(to, dbf::isFoxPro(t.header.version) ? "fpt" : "dbt");
    const std::string indexPath = siblingPath(to, "mdx");
    // Every file created so far, for cleanup. `to` is listed before it is opened, and unlinking a
    // path that does not exist yet is just an ignored failure.
    std::vector<std::string> made{to};
    CopyCount count;
    try {
        std::unique_ptr<MemoFile> memo;
        if (withMemo) {
            made.push_back(memoPath);
            MemoFile::create(memoPath, baseOf(to));
            memo = std::make_unique<MemoFile>(memoPath, false, true);
            memo->beginBatch();
        }
        // One key list per tag, but only when tags are kept and the template has an index.
        // Otherwise the vector is empty and no keys are computed per record.
        std::vector<std::vector<IndexEntry>> entries(keepTags && t.index ? t.tagExprs.size() : 0);
        Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (!out.valid())
            throwErrno("Cannot create " + to);
        uint32_t kept = 0;
        // Records start right after the header. The header itself is written last, once the kept
        // count is known.
        uint64_t at = t.header.headerLength;
        std::string outBuf, memoText, rec;
        {
            ReadLock lk(s);
            while (source.next(rec)) {
                // Records of the wrong length and records flagged '*' are skipped without being
                // counted.
                const bool live = rec.size() == len && rec[0] != '*';
                if (live) {
                    // The flag byte is overwritten so every written record is marked live.
                    rec[0] = ' ';
                    ++kept;
                    if (number) {
                        // The number is right-aligned and blank-padded: width 5 and kept 42 give "
                        // 42". A kept of 100000 needs 6 digits and stops the copy with an error.
                        const std::string n = std::to_string(kept);
                        if (n.size() > size_t(number->width))
                            throw EngineError(ErrorCode::InvalidArgument, "Too many records to number");
                        std::memset(rec.data() + number->offset, ' ', size_t(number->width));
                        std::memcpy(rec.data() + number->offset + number->width - int(n.size()), n.data(), n.size());
                    }
                    bool lost = false;
                    if (memo) {
                        for (size_t f = 0; f < t.fields.size(); ++f) {
                            const dbf::Field &fl = t.fields[f];
                            // Only memo-pointer fields are handled here: type M, and B fields
                            // whose width is not 8.
                            if (fl.desc.type != 'M' && !(fl.desc.type == 'B' && fl.width != 8))
                                continue;
                            try {
                                // The memo is read from the source, then written into the new memo
                                // file, and the field's pointer in rec is replaced by the new one.
                                memoText = s.memoBytes(rec, int(f), nullptr);
                            } catch (const EngineError &) {
                                // An unreadable memo becomes an empty one so the record is still
                                // written. lost makes count.failed grow once per record, however
                                // many of its memos failed.
                                memoText.clear();
                                lost = true;
                            }
                            dbf::writeMemoPointer(rec.data() + fl.offset, fl.width,
                                                  memo->write(memoText, fl.desc.type == 'B'));
                        }
                    }
                    if (lost)
                        ++count.failed;
                    for (size_t tag = 0; tag < entries.size(); ++tag)
                        entries[tag].push_back({t.computeKey(int(tag), rec, nullptr), kept});
                    outBuf += rec;
                    // The buffer is flushed once 1 MiB (1 << 20 bytes) has gathered; `at` is the
                    // file offset of the next flush.
                    if (outBuf.size() >= (1u << 20)) {
                        pwriteAll(out.get(), outBuf.data(), outBuf.size(), at, to);
                        at += outBuf.size();
                        outBuf.clear();
                    }
                    // Progress is asked only after a live record. False stops reading, and the
                    // records so far are still finished into a complete table below.
                    if (progress && !progress(source.looked, source.total))
                        break;
                }
            }
        }
        if (memo)
            memo->endBatch();
        // The end mark goes after the last record, together with whatever is still buffered.
        outBuf += dbf::EndMark;
        pwriteAll(out.get(), outBuf.data(), outBuf.size(), at, to);
        dbf::Header h = t.header;
        h.recordCount = kept;
        // The new table's change counter starts at 1. The same counter and kept stamp the index
        // below.
        h.counter = 1;
        dbf::stampToday(h);
        dbf::encodeHeader(h);
        std::memcpy(headerBytes.data(), h.raw, dbf::HeaderSize);
        // The header bytes go back over the start of the file: the re-encoded fixed header,
        // followed by the template's field descriptors.
        pwriteAll(out.get(), headerBytes.data(), headerBytes.size(), 0, to);
        out.reset();

        // An index file is made whenever the template has one. With keepTags false, entries is
        // empty and the file gets no tags.
        if (t.index) {
            made.push_back(indexPath);
            auto ix = IndexFile::create(indexPath);
            ix->beginUpdate();
            const auto defs = t.index->tags();
            // Template tag i receives the keys computed with tag expression i; the loop stops at
            // the shorter of the two lists.
            for (size_t tag = 0; tag < defs.size() && tag < entries.size(); ++tag) {
                // Each tag is a sort of every key: the caller gets a turn between them.
                if (progress)
                    progress(source.total, source.total);
                ix->addTag(defs[tag], std::move(entries[tag]));
            }
            ix->endUpdate(tableStamp(h.counter, kept));
        }
        // Only the first 4096 bytes of the template's code-page file are read. A file that cannot
        // be opened is passed over without error.
        if (auto cpg = findSibling(t.path, "cpg")) {
            std::string bytes(4096, '\0');
            Fd in(::open(cpg->c_str(), O_RDONLY | O_CLOEXEC));
            if (in.valid()) {
                bytes.resize(preadSome(in.get(), bytes.data(), bytes.size(), 0, *cpg));
                made.push_back(siblingPath(to, "cpg"));
                WriteFile(made.back(), bytes);
            }
        }
        // copied is set only on success. A throw unlinks the files and returns no count.
        count.copied = kept;
    } catch (...) {
        RemoveFiles(made);
        throw;
    }
    return count;
}

} // namespace

CopyCount buildRenumberedCopy(const std::string &from, const std::string &like, const std::string &to, bool keepTags,
                              int numberField, const std::function<void(uint64_t, uint64_t)> &progress)
{
    // The template supplies header bytes, field offsets and tag expressions; the source supplies
    // record bytes and memos.
    LockedTable src = openLocked(from, OpenMode::ReadOnly);
    LockedTable tpl = openLocked(like, OpenMode::ReadOnly);
    TableFile &s = *src.table;
    TableFile &t = *tpl.table;
    if (!SameLayout(s, t))
        throw EngineError(ErrorCode::InvalidArgument, "The table " + from + " does not have the fields of " + like);
    // The number field must exist and have raw type 'N'. A negative index would quietly turn
    // renumbering off in CopyRecords, so it is refused here.
    if (numberField < 0 || size_t(numberField) >= t.fields.size() || t.fields[size_t(numberField)].raw != 'N')
        throw EngineError(ErrorCode::InvalidArgument, "No number field to renumber");

    // The live records in physical order, read 64 KiB at a time.
    const size_t len = t.header.recordLength;
    // Records per read are 65536 / len, at least 1. For example, 100-byte records give 655 per
    // chunk, and a record longer than 64 KiB still gives 1.
    const size_t perChunk = std::max<size_t>(1, (1u << 16) / len);
    std::string chunk;
    // first is the number of the chunk's first record, inChunk how many records the chunk holds,
    // and taken how many have been handed out. inChunk 0 forces a read on the first call, with
    // first staying 1.
    uint32_t first = 1, inChunk = 0, taken = 0;
    CopySource source;
    source.next = [&](std::string &rec) {
        if (taken == inChunk) {
            first += inChunk;
            taken = inChunk = 0;
            // The count is read again for every chunk. With 1000 records and 655 per chunk, the
            // second read starts at 656 and takes 345.
            const uint32_t total = s.recordCount;
            if (first > total)
                return false;
            inChunk = uint32_t(std::min<size_t>(perChunk, total - first + 1));
            chunk.resize(size_t(inChunk) * len);
            if (preadSome(s.fd.get(), chunk.data(), chunk.size(), s.recordOffset(first), s.path) < chunk.size())
                throw EngineError(ErrorCode::Corrupt, "The table " + from + " is cut short");
        }
        rec.assign(chunk.data() + size_t(taken) * len, len);
        ++taken;
        // looked is the record number just handed out.
        source.looked = uint64_t(first) + taken - 1;
        source.total = s.recordCount;
        return true;
    };
    // The void progress callback is wrapped in one that always returns true, so this copy never
    // ends early.
    return CopyRecords(s, t, like, to, keepTags, numberField, source, [&progress](uint64_t done, uint64_t total) {
        if (progress)
            progress(done, total);
        return true;
    });
}

CopyCount buildCopyOfRecords(const std::string &from, const std::string &like, const std::string &to, bool keepTags,
                             const std::vector<uint32_t> &recnos,
                             const std::function<bool(uint64_t, uint64_t)> &progress)
{
    LockedTable src = openLocked(from, OpenMode::ReadOnly);
    LockedTable tpl = openLocked(like, OpenMode::ReadOnly);
    TableFile &s = *src.table;
    TableFile &t = *tpl.table;
    if (!SameLayout(s, t))
        throw EngineError(ErrorCode::InvalidArgument, "The table " + from + " does not have the fields of " + like);
    const size_t len = t.header.recordLength;
    size_t i = 0;
    CopySource source;
    // Progress runs against the list length, not the table size.
    source.total = recnos.size();
    source.next = [&](std::string &rec) {
        // A record number beyond the table (cut by another program) is passed over.
        while (i < recnos.size()) {
            const uint32_t r = recnos[i++];
            // looked counts numbers taken from the list, skipped ones included.
            source.looked = i;
            // 0 and numbers above the source's current record count are skipped.
            if (r == 0 || r > s.recordCount)
                continue;
            rec.resize(len);
            // A counted record the file does not hold is damage, not a record to skip.
            if (preadSome(s.fd.get(), rec.data(), len, s.recordOffset(r), s.path) < len)
                throw EngineError(ErrorCode::Corrupt, "The table " + from + " is cut short");
            return true;
        }
        return false;
    };
    // -1 means no renumbering. Deleted records named in recnos are dropped by the live check in
    // CopyRecords.
    return CopyRecords(s, t, like, to, keepTags, -1, source, progress);
}

} // namespace qb::engine
