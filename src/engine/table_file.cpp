#include "table_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb::engine {

namespace {

constexpr uint64_t AppendWindowBytes = uint64_t(8) << 20;

std::mutex registryMutex;
std::map<std::pair<dev_t, ino_t>, std::weak_ptr<TableFile>> registry;

bool knownVersion(uint8_t v)
{
    switch (v) {
    case 0x02: case 0x03: case 0x30: case 0x31: case 0x32: case 0x43: case 0x63:
    case 0x83: case 0x8B: case 0xCB: case 0xF5: case 0xFB:
        return true;
    default:
        return false;
    }
}

class BufferSource : public RecordSource {
public:
    BufferSource(const TableFile &t, std::string_view rec, const PendingMemos *pending)
        : t_(t), rec_(rec), pending_(pending) {}
    Value fieldValue(int index) const override { return t_.fieldValue(rec_, index, pending_); }
    // A character field of plain ASCII (the common case) is its own text.
    void appendText(int index, std::string &out) const override
    {
        const auto &f = t_.fields[size_t(index)];
        if (f.raw == 'C') {
            const std::string_view raw = rec_.substr(size_t(f.offset), size_t(f.width));
            // No byte with the high bit and no zero byte, eight at a time.
            constexpr uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
            bool plain = true;
            size_t i = 0;
            for (; plain && i + 8 <= raw.size(); i += 8) {
                uint64_t w;
                std::memcpy(&w, raw.data() + i, 8);
                plain = !(w & highs) && !((w - ones) & ~w & highs);
            }
            for (; plain && i < raw.size(); ++i)
                plain = uint8_t(raw[i]) - 1u < 0x7Fu;   // 0x01..0x7F
            if (plain) {
                out.append(raw);
                return;
            }
        }
        out += t_.fieldValue(rec_, index, pending_).text;
    }

private:
    const TableFile &t_;
    std::string_view rec_;
    const PendingMemos *pending_;
};

uint64_t mix64(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

Decimal decimalOfDouble(double v, int decimals)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 12), v);
    return Decimal::parse(buf).value_or(Decimal());
}

} // namespace

std::shared_ptr<TableFile> TableFile::acquire(const std::string &path, bool wantWrite)
{
    Fd f(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    bool canWrite = f.valid();
    if (!f.valid()) {
        const int e = errno;
        if (e == ENOENT)
            throw EngineError(ErrorCode::NotFound, "The table " + path + " does not exist");
        if (e == EACCES || e == EROFS || e == EPERM) {
            if (wantWrite)
                throw EngineError(ErrorCode::ReadOnly, "The table " + path + " cannot be written: " + std::strerror(e));
            f = Fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        }
        if (!f.valid())
            throwErrno("Cannot open the table " + path);
    }
    struct stat st;
    if (::fstat(f.get(), &st) != 0)
        throwErrno("Cannot examine " + path);
    std::lock_guard<std::mutex> g(registryMutex);
    const auto key = std::make_pair(st.st_dev, st.st_ino);
    auto it = registry.find(key);
    if (it != registry.end()) {
        if (auto existing = it->second.lock()) {
            if (wantWrite && !existing->writable)
                throw EngineError(ErrorCode::ReadOnly, "The table " + path + " is open read-only in this process");
            return existing;
        }
    }
    std::shared_ptr<TableFile> t(new TableFile);
    t->path = path;
    t->writable = canWrite;
    t->dev = st.st_dev;
    t->ino = st.st_ino;
    t->init(std::move(f), wantWrite);
    registry[key] = t;
    t->registered_ = true;
    return t;
}

TableFile::~TableFile()
{
    try {
        closeAppendWindow();
    } catch (...) {
    }
    if (!registered_)
        return;
    std::lock_guard<std::mutex> g(registryMutex);
    auto it = registry.find({dev, ino});
    if (it != registry.end() && it->second.expired())
        registry.erase(it);
}

void TableFile::init(Fd f, bool wantWrite)
{
    fd = std::move(f);
    uint8_t b[dbf::HeaderSize];
    if (preadSome(fd.get(), b, sizeof b, 0, path) < sizeof b)
        throw EngineError(ErrorCode::Corrupt, "The table " + path + " is too short to be a dBase table");
    header = dbf::parseHeader(b);
    // dBase 7 tables are read (import, dump), never written.
    const bool v7 = dbf::isDBase7(header.version);
    if (v7 && wantWrite)
        throw EngineError(ErrorCode::ReadOnly, "The table " + path + " is a dBase 7 table: it can only be opened read-only");
    if (v7)
        writable = false;
    if (!v7 && !knownVersion(header.version))
        throw EngineError(ErrorCode::Corrupt, "The file " + path + " is not a dBase table");
    // A table without fields has a header of 33 bytes (68 for dBase 7) and
    // records of the deletion flag alone.
    if (header.headerLength < dbf::HeaderSize + (v7 ? 36 : 0) + 1 || header.recordLength < 1)
        throw EngineError(ErrorCode::Corrupt, "The table " + path + " has a damaged header");
    std::string hb(header.headerLength, '\0');
    if (preadSome(fd.get(), hb.data(), hb.size(), 0, path) < hb.size())
        throw EngineError(ErrorCode::Corrupt, "The table " + path + " is cut short inside its header");
    try {
        fields = dbf::parseFields(hb, header.recordLength, header.version);
    } catch (const EngineError &e) {
        throw EngineError(ErrorCode::Corrupt, "The table " + path + " has a damaged header: " + e.what());
    }
    for (const auto &fl : fields) {
        descs.push_back(fl.desc);
        if (fl.desc.type == 'M' || (fl.desc.type == 'B' && fl.width != 8))
            hasMemoFields = true;
    }
    reloadHeader();

    // Code page: the .cpg beside the table, else the language-driver byte.
    codePage = codePageOfDriver(header.driver);
    if (auto cpg = findSibling(path, "cpg")) {
        if (auto text = readSmallFile(*cpg, 256)) {
            const CodePage c = codePageOfCpg(*text);
            if (c != CodePage::Undeclared)
                codePage = c;
        }
    }

    if (hasMemoFields) {
        const bool fox = dbf::isFoxPro(header.version);
        const auto found = findSibling(path, fox ? "fpt" : "dbt");
        memoPath = found ? *found : siblingPath(path, fox ? "fpt" : "dbt");
        if (found)
            memo = std::make_unique<MemoFile>(*found, fox, writable);
    }

    const bool required = header.ours && (header.flags & dbf::FlagIndex);
    const auto mdx = findSibling(path, "mdx");
    indexPath = mdx ? *mdx : siblingPath(path, "mdx");
    if (required && !mdx)
        throw EngineError(ErrorCode::NotFound, "The index file " + indexPath + " is missing");
    if (mdx)
        openIndex(*mdx, required);
    // Take the lock once: rebuilds an index left dirty or out of date.
    lock(false);
    unlock();
}

namespace {

// The update lock for the few steps of opening, before the table object is
// in use.
class RawLock {
public:
    RawLock(int fd, short type) : fd_(fd) { ofdLock(fd_, type, UpdateLockByte, 1, true); }
    ~RawLock() { ofdUnlock(fd_, UpdateLockByte, 1); }
    RawLock(const RawLock &) = delete;
    RawLock &operator=(const RawLock &) = delete;

private:
    int fd_;
};

} // namespace

void TableFile::openIndex(const std::string &mdx, bool required)
{
    {
        RawLock g(fd.get(), F_RDLCK);
        try {
            index = IndexFile::open(mdx, writable);
        } catch (const EngineError &) {
            index.reset();
        }
    }
    if (!index && required && writable) {
        // Our own index is unreadable. Its tag definitions are lost with it,
        // but the records are not: the damaged file is kept aside as ".bad"
        // and the table goes on with a fresh, empty index, so that nothing
        // (such as replacing an unopenable table) destroys the records.
        RawLock g(fd.get(), F_WRLCK);
        try {
            index = IndexFile::open(mdx, writable);
        } catch (const EngineError &) {
            if (::rename(mdx.c_str(), (mdx + ".bad").c_str()) != 0)
                throwErrno("Cannot set the damaged index file " + mdx + " aside");
            index = IndexFile::create(mdx);
            index->beginUpdate();
            index->endUpdate(stamp());
        }
    }
    // A foreign table may carry another program's index: then it has no tags.
    if (!index)
        return;
    // Tags whose expression does not fit the table (an index restored from
    // another table) cannot be kept up to date: they are dropped.
    std::vector<int> unfit;
    for (size_t i = 0; i < index->tags().size(); ++i) {
        try {
            (void)Expression::compile(index->tags()[i].expression, descs);
        } catch (const EngineError &) {
            unfit.push_back(int(i));
        }
    }
    if (!unfit.empty()) {
        if (!writable) {
            index.reset();
            return;
        }
        RawLock g(fd.get(), F_WRLCK);
        index->refresh();
        const uint64_t keep = index->tableStamp();
        index->beginUpdate();
        for (auto it = unfit.rbegin(); it != unfit.rend(); ++it)
            index->deleteTag(*it);
        index->endUpdate(keep);
    }
    compileTags();
}

void TableFile::reloadHeader()
{
    uint8_t b[dbf::HeaderSize];
    if (preadSome(fd.get(), b, sizeof b, 0, path) < sizeof b)
        throw EngineError(ErrorCode::Corrupt, "The table " + path + " is cut short");
    const dbf::Header h = dbf::parseHeader(b);
    if (h.headerLength != header.headerLength || h.recordLength != header.recordLength)
        throw EngineError(ErrorCode::Corrupt, "The structure of the table " + path + " was changed while it was open");
    header = h;
    dropReadAhead();
    const uint64_t size = fileSize(fd.get(), path);
    uint64_t whole = 0;
    if (size > header.headerLength)
        whole = (size - header.headerLength) / header.recordLength;
    recordCount = uint32_t(std::min<uint64_t>(header.recordCount, whole));
    committedCount_ = recordCount;
    if (recordCount == 0) {
        // Nothing to look for: the list of deleted records is known (and
        // stays known while records are appended).
        deleted_.clear();
        deletedKnown_ = true;
    }
}

void TableFile::refresh()
{
    if (exclusiveUsers > 0)
        return;
    // Another process may have added memos since we last held the lock.
    if (memo)
        memo->forget();
    uint8_t b[dbf::HeaderSize];
    if (preadSome(fd.get(), b, sizeof b, 0, path) < sizeof b)
        throw EngineError(ErrorCode::Corrupt, "The table " + path + " is cut short");
    if (std::memcmp(b, header.raw, sizeof b) != 0) {
        deletedKnown_ = false;
        reloadHeader();
        ++version;
        ++othersChanges;
    }
    if (index && index->refresh()) {
        ++version;
        ++othersChanges;
        deletedKnown_ = false;
        const auto &defs = index->tags();
        bool same = defs.size() == tagExprs.size();
        for (size_t i = 0; same && i < defs.size(); ++i)
            same = defs[i].expression == tagExprs[i].text();
        if (!same)
            compileTags();
    }
}

// A writer that died in bulk work or exclusive use (its index update never
// finished) may have appended whole records whose posts returned while it
// held the header's count back. Those records are counted again; a record
// cut short by the kill is not. Called under the update write lock, before
// the tags are rebuilt.
void TableFile::adoptRecordsOfDeadWriter()
{
    if (!index || !index->dirty() || !writable)
        return;
    const uint64_t size = fileSize(fd.get(), path);
    if (size <= header.headerLength)
        return;
    const uint64_t whole = std::min<uint64_t>((size - header.headerLength) / header.recordLength, UINT32_MAX);
    // Only records that look like ours: a deletion flag of blank or '*'.
    uint32_t n = std::min<uint64_t>(header.recordCount, whole);
    while (n < whole) {
        char flag = 0;
        if (preadSome(fd.get(), &flag, 1, recordOffset(n + 1), path) != 1 || (flag != ' ' && flag != '*'))
            break;
        ++n;
    }
    // The zero bytes of a dead writer's append window after its end mark
    // were never posted: the file ends after the records again.
    const uint64_t end = recordOffset(n + 1);
    dropReadAhead();
    if (n >= header.recordCount && size > end + 1 && size - end <= AppendWindowBytes + header.recordLength + 65536) {
        char mark = 1;
        if (preadSome(fd.get(), &mark, 1, end, path) == 1 && (mark == dbf::EndMark || mark == 0)
            && ::ftruncate(fd.get(), off_t(end + 1)) == 0)
            pwriteAll(fd.get(), &dbf::EndMark, 1, end, path);
    }
    if (n <= header.recordCount)
        return;
    recordCount = n;
    committedCount_ = n;
    deletedKnown_ = false;
    writeHeader();
    ++version;
}

uint64_t tableStamp(uint64_t counter, uint32_t count)
{
    return mix64(counter ^ mix64(uint64_t(count) + 0x51ED));
}

uint64_t TableFile::stamp() const
{
    return tableStamp(header.counter, recordCount);
}

bool TableFile::indexStale() const
{
    return index && !indexUpdating_ && (brokenUpdate_ || index->dirty() || index->tableStamp() != stamp());
}

void TableFile::lock(bool write)
{
    mu.lock();
    if (lockDepth_ > 0) {
        if (write && !lockWrite_) {
            mu.unlock();
            throw EngineError(ErrorCode::State, "A write was started inside a read of the table");
        }
        ++lockDepth_;
        return;
    }
    const bool locking = exclusiveUsers == 0;
    try {
        if (locking)
            ofdLock(fd.get(), write ? F_WRLCK : F_RDLCK, UpdateLockByte, 1, true);
        lockDepth_ = 1;
        lockWrite_ = write;
        refresh();
        for (int attempt = 0; attempt < 3 && indexStale(); ++attempt) {
            if (!writable) {
                // Cannot repair a table we may not write: go on without its tags.
                index.reset();
                tagExprs.clear();
                ++version;
                break;
            }
            if (lockWrite_ || !locking) {
                adoptRecordsOfDeadWriter();
                rebuildAllTags();
                continue;
            }
            // Repair needs the write lock: nobody is mid-update once we hold it.
            ofdUnlock(fd.get(), UpdateLockByte, 1);
            ofdLock(fd.get(), F_WRLCK, UpdateLockByte, 1, true);
            refresh();
            if (indexStale()) {
                adoptRecordsOfDeadWriter();
                rebuildAllTags();
            }
            ofdLock(fd.get(), F_RDLCK, UpdateLockByte, 1, true);
            refresh();
        }
    } catch (...) {
        if (locking)
            ofdUnlock(fd.get(), UpdateLockByte, 1);
        lockDepth_ = 0;
        mu.unlock();
        throw;
    }
}

void TableFile::unlock()
{
    if (lockDepth_ <= 0)
        return;
    if (--lockDepth_ == 0 && exclusiveUsers == 0)
        ofdUnlock(fd.get(), UpdateLockByte, 1);
    mu.unlock();
}

namespace {
constexpr size_t ReadAheadBytes = 32 * 1024;
constexpr size_t LongReadAheadBytes = 256 * 1024;   // once a pass has gone on for a while
} // namespace


// The bytes of a record (or, with `wholeRecord` false, at least its flag):
// from the read-ahead block when it holds the record; else, when the record
// neighbours the one read last, from a new block read in the direction of
// travel; else read alone.
const char *TableFile::recordBytes(uint32_t recno, bool wholeRecord) const
{
    if (recno == 0 || recno > recordCount)
        throw EngineError(ErrorCode::NotFound, "Record " + std::to_string(recno) + " does not exist");
    const size_t len = header.recordLength;
    if (aheadCount_ > 0 && aheadVersion_ == version && recno >= aheadFirst_ && recno - aheadFirst_ < aheadCount_) {
        lastRead_ = recno;
        return ahead_.data() + size_t(recno - aheadFirst_) * len;
    }
    // Two steps in a row to the neighbour make a pass: a single step (a
    // delete moving on, a look at the next record) is read alone.
    const bool forward = lastRead_ != 0 && recno == lastRead_ + 1;
    const bool backward = lastRead_ != 0 && recno + 1 == lastRead_;
    if (recno != lastRead_)   // a second read of one record (its flag, then all of it) keeps the streak
        streak_ = forward || backward ? streak_ + 1 : 0;
    lastRead_ = recno;
    if (streak_ >= 2) {
        const size_t block = streak_ >= 1024 ? LongReadAheadBytes : ReadAheadBytes;
        const uint32_t want = uint32_t(std::max<size_t>(1, block / len));
        const uint32_t first = forward ? recno : (recno > want ? recno - want + 1 : 1);
        const uint32_t n = std::min<uint32_t>(want, recordCount - first + 1);
        aheadCount_ = 0;
        ahead_.resize(size_t(n) * len);
        if (preadSome(fd.get(), ahead_.data(), ahead_.size(), recordOffset(first), path) < ahead_.size())
            throw EngineError(ErrorCode::Corrupt, "The table " + path + " is cut short");
        aheadFirst_ = first;
        aheadCount_ = n;
        aheadVersion_ = version;
        return ahead_.data() + size_t(recno - first) * len;
    }
    // A record read alone is read whole and kept until the next write or
    // change: a look at its flag and then at all of it, or a move to it and
    // then a delete or edit of it, cost one read.
    if (singleRecno_ == recno && singleVersion_ == version)
        return single_.data();
    single_.resize(len);
    singleRecno_ = 0;
    const size_t got = preadSome(fd.get(), single_.data(), len, recordOffset(recno), path);
    if (got < (wholeRecord ? len : 1))
        throw EngineError(ErrorCode::Corrupt, "The table " + path + " is cut short");
    if (got == len) {
        singleRecno_ = recno;
        singleVersion_ = version;
    }
    return single_.data();
}

void TableFile::readRecord(uint32_t recno, std::string &buf) const
{
    const char *p = recordBytes(recno, true);
    buf.assign(p, header.recordLength);
}

char TableFile::deletionFlag(uint32_t recno) const
{
    return *recordBytes(recno, false);
}

void TableFile::readDeletionFlags(uint32_t first, uint32_t n, std::string &flags) const
{
    flags.clear();
    if (first == 0 || first > recordCount)
        return;
    n = std::min<uint32_t>(n, recordCount - first + 1);
    flags.resize(n);
    const size_t perChunk = std::max<size_t>(1, (1u << 20) / header.recordLength);
    std::string chunk;
    for (uint32_t done = 0; done < n;) {
        const uint32_t k = uint32_t(std::min<size_t>(perChunk, n - done));
        chunk.resize(size_t(k) * header.recordLength);
        const size_t got = preadSome(fd.get(), chunk.data(), chunk.size(), recordOffset(first + done), path);
        if (got < chunk.size())
            throw EngineError(ErrorCode::Corrupt, "The table " + path + " is cut short");
        for (uint32_t i = 0; i < k; ++i)
            flags[done + i] = chunk[size_t(i) * header.recordLength];
        done += k;
    }
}

const std::vector<uint32_t> &TableFile::deletedRecnos()
{
    if (!deletedKnown_) {
        deleted_.clear();
        std::string flags;
        const uint32_t chunk = 1u << 16;
        for (uint32_t first = 1; first <= recordCount; first += chunk) {
            readDeletionFlags(first, chunk, flags);
            for (size_t i = 0; i < flags.size(); ++i)
                if (flags[i] == '*')
                    deleted_.push_back(first + uint32_t(i));
            if (recordCount - first < chunk)
                break;
        }
        deletedKnown_ = true;
    }
    return deleted_;
}

void TableFile::noteDeleted(uint32_t recno)
{
    if (!deletedKnown_)
        return;
    auto it = std::lower_bound(deleted_.begin(), deleted_.end(), recno);
    if (it == deleted_.end() || *it != recno)
        deleted_.insert(it, recno);
}

std::string TableFile::memoBytes(std::string_view rec, int field, const PendingMemos *pending) const
{
    if (pending) {
        auto it = pending->find(field);
        if (it != pending->end())
            return it->second ? *it->second : std::string();
    }
    const auto &f = fields[size_t(field)];
    const uint32_t block = dbf::readMemoPointer(rec.substr(size_t(f.offset), size_t(f.width)));
    if (block == 0)
        return {};
    if (!memo)
        throw EngineError(ErrorCode::NotFound, "The memo file " + memoPath + " is missing");
    std::string out;
    memo->read(block, out);
    return out;
}

Value TableFile::fieldValue(std::string_view rec, int field, const PendingMemos *pending) const
{
    const auto &f = fields[size_t(field)];
    const std::string_view raw = rec.substr(size_t(f.offset), size_t(f.width));
    const auto *u = reinterpret_cast<const uint8_t *>(raw.data());
    switch (f.raw) {
    case 'N': case 'F':
        return Value::numeric(dbf::parseNumber(raw).value_or(Decimal()));
    case 'I':
        return Value::numeric(Decimal::fromInteger(int32_t(dbf::le32(u))));
    case 'Y':
        return Value::numeric(Decimal::fromScaled(__int128(int64_t(dbf::le64(u))) * 100000000));
    case 'B':
        if (f.desc.type == 'F') {
            double d;
            std::memcpy(&d, raw.data(), 8);
            return Value::numeric(decimalOfDouble(d, f.desc.decimals));
        }
        return Value::character({});
    case 'G': case 'P':
        return Value::character({});
    case 'D':
        return Value::ofDate(dbf::parseDate(raw));
    case 'T':
        return Value::ofDate(raw.size() >= 4 ? JulianDay(int32_t(dbf::le32(u))) : 0);
    case '+': case 'O': case '@':
        return dbf::dBase7Value(f.raw, raw, f.desc.decimals);
    case 'L':
        return Value::ofLogical(!raw.empty() && std::strchr("TtYy", raw[0]) != nullptr && raw[0] != 0);
    case 'M':
        try {
            return Value::character(decodeText(codePage, memoBytes(rec, field, pending)));
        } catch (const EngineError &) {
            return Value::character({});
        }
    default: {
        std::string text = decodeText(codePage, raw);
        std::replace(text.begin(), text.end(), '\0', ' ');
        return Value::character(std::move(text));
    }
    }
}

std::string TableFile::computeKey(int tag, std::string_view rec, const PendingMemos *pending) const
{
    BufferSource src(*this, rec, pending);
    std::string k;
    try {
        k = tagExprs[size_t(tag)].key(src);
    } catch (const EngineError &) {
        k.clear();
    }
    if (k.size() > IndexFile::MaxKeyLength)
        k.resize(cutAtCharacter(CodePage::Utf8, k, IndexFile::MaxKeyLength));
    return k;
}

std::vector<std::string> TableFile::computeKeys(std::string_view rec, const PendingMemos *pending) const
{
    std::vector<std::string> keys;
    keys.reserve(tagExprs.size());
    for (size_t i = 0; i < tagExprs.size(); ++i)
        keys.push_back(computeKey(int(i), rec, pending));
    return keys;
}

void TableFile::compileTags()
{
    std::vector<Expression> exprs;
    if (index) {
        for (const auto &def : index->tags()) {
            try {
                exprs.push_back(Expression::compile(def.expression, descs));
            } catch (const EngineError &e) {
                throw EngineError(ErrorCode::Corrupt, "The index tag " + def.name + " of " + path
                                                          + " does not fit the table: " + e.what());
            }
        }
    }
    tagExprs = std::move(exprs);
}

void TableFile::forEachLiveRecord(const std::function<void(std::string_view, uint32_t)> &visit)
{
    const size_t len = header.recordLength;
    const size_t perChunk = std::max<size_t>(1, (1u << 16) / len);
    std::string chunk;
    for (uint32_t first = 1; first <= recordCount;) {
        const uint32_t k = uint32_t(std::min<size_t>(perChunk, recordCount - first + 1));
        chunk.resize(size_t(k) * len);
        if (preadSome(fd.get(), chunk.data(), chunk.size(), recordOffset(first), path) < chunk.size())
            throw EngineError(ErrorCode::Corrupt, "The table " + path + " is cut short");
        for (uint32_t i = 0; i < k; ++i) {
            const std::string_view rec(chunk.data() + size_t(i) * len, len);
            if (rec[0] != '*')
                visit(rec, first + i);
        }
        first += k;
    }
}

std::vector<std::vector<IndexEntry>> TableFile::collectEntries()
{
    std::vector<std::vector<IndexEntry>> entries(tagExprs.size());
    if (tagExprs.empty())
        return entries;
    for (auto &e : entries)
        e.reserve(recordCount);
    forEachLiveRecord([&](std::string_view rec, uint32_t recno) {
        for (size_t t = 0; t < tagExprs.size(); ++t)
            entries[t].push_back({computeKey(int(t), rec, nullptr), recno});
    });
    return entries;
}

std::vector<std::unique_ptr<KeySorter>> TableFile::sortedEntries()
{
    std::vector<std::unique_ptr<KeySorter>> sorters;
    const std::string dir = dirOf(indexPath);
    for (size_t t = 0; t < tagExprs.size(); ++t)
        sorters.push_back(std::make_unique<KeySorter>(dir, KeySorter::DefaultBudget / tagExprs.size()));
    if (sorters.empty())
        return sorters;
    forEachLiveRecord([&](std::string_view rec, uint32_t recno) {
        for (size_t t = 0; t < tagExprs.size(); ++t)
            sorters[t]->add(computeKey(int(t), rec, nullptr), recno);
    });
    for (auto &s : sorters)
        s->finish();
    return sorters;
}

void TableFile::rebuildAllTags()
{
    if (!index)
        return;
    auto entries = sortedEntries();
    if (!indexUpdating_)
        index->beginUpdate();
    indexUpdating_ = true;
    for (size_t t = 0; t < entries.size(); ++t) {
        index->rebuildTagFrom(int(t), *entries[t]);
        entries[t].reset();
    }
    if (bulkDepth_ == 0) {
        flushPending();
        index->endUpdate(stamp());
        indexUpdating_ = false;
    }
    brokenUpdate_ = false;
    ++version;
}

void TableFile::ensureIndexFile()
{
    if (index)
        return;
    if (!writable)
        throw EngineError(ErrorCode::ReadOnly, "The table " + path + " cannot be written");
    indexPath = siblingPath(path, "mdx");
    index = IndexFile::create(indexPath);
    header.flags |= dbf::FlagIndex;
    writeHeader();
    index->beginUpdate();
    index->endUpdate(stamp());
    tagExprs.clear();
    ++version;
}

void TableFile::beginChange()
{
    appendedInChange_ = 0;
    if (!writable)
        throw EngineError(ErrorCode::ReadOnly, "The table " + path + " cannot be written");
    if (index && !indexUpdating_) {
        index->beginUpdate();
        indexUpdating_ = true;
    }
}

void TableFile::storeMemos(std::string &rec, const PendingMemos &pending)
{
    for (const auto &[field, data] : pending) {
        const auto &f = fields[size_t(field)];
        uint32_t block = 0;
        if (data && !data->empty()) {
            if (!memo)
                throw EngineError(ErrorCode::NotFound, "The memo file " + memoPath + " is missing");
            // Bulk work and exclusive use write the next-free pointer once at the end.
            const bool defer = (bulkDepth_ > 0 || exclusiveUsers > 0) && index && indexUpdating_;
            block = memo->write(*data, f.desc.type == 'B', defer);
        }
        dbf::writeMemoPointer(rec.data() + f.offset, f.width, block);
    }
}

void TableFile::writeRecord(uint32_t recno, const std::string &rec)
{
    dropReadAhead();
    pwriteAll(fd.get(), rec.data(), rec.size(), recordOffset(recno), path);
}

uint32_t TableFile::appendRecord(const std::string &rec)
{
    if (recordCount == UINT32_MAX)
        throw EngineError(ErrorCode::InvalidArgument, "The table " + path + " is full");
    // The append lock covers taking the place through the header write in
    // endChange(). Bulk work holds the update lock throughout, which keeps
    // every other writer out already.
    if (exclusiveUsers == 0 && bulkDepth_ == 0 && !appendLocked_) {
        ofdLock(fd.get(), F_WRLCK, AppendLockByte, 1, true);
        appendLocked_ = true;
    }
    const uint32_t recno = recordCount + 1;
    dropReadAhead();
    if (bulkDepth_ > 0 && appendMapped(recno, rec)) {
        recordCount = recno;
        appendedInChange_ = recno;
        return recno;
    }
    appendBuf_.assign(rec);
    appendBuf_ += dbf::EndMark;
    pwriteAll(fd.get(), appendBuf_.data(), appendBuf_.size(), recordOffset(recno), path);
    recordCount = recno;
    appendedInChange_ = recno;
    return recno;
}

bool TableFile::appendMapped(uint32_t recno, const std::string &rec)
{
    if (windowUnsupported_)
        return false;
    const uint64_t at = recordOffset(recno);
    const uint64_t end = at + rec.size() + 1;   // the record and the end mark
    if (!window_ || at < windowStart_ || end > windowStart_ + windowLength_) {
        closeAppendWindow();
        const uint64_t page = uint64_t(::sysconf(_SC_PAGESIZE));
        const uint64_t start = at / page * page;
        // Windows grow from 1 MiB to AppendWindowBytes: a short bulk append
        // reserves and maps little.
        windowNext_ = std::clamp<uint64_t>(windowNext_ * 2, uint64_t(1) << 20, AppendWindowBytes);
        const uint64_t length = std::max<uint64_t>(windowNext_, (end - start + page - 1) / page * page);
        // Reserve the blocks first: writing into a mapping of space the disk
        // does not have would kill the process instead of failing a post.
        int rc;
        while ((rc = ::fallocate(fd.get(), 0, off_t(start), off_t(length))) != 0 && errno == EINTR) {
        }
        if (rc != 0) {
            if (errno == EOPNOTSUPP || errno == ENOSYS) {
                windowUnsupported_ = true;
                return false;
            }
            throwErrno("Cannot extend the table " + path);
        }
        void *p = ::mmap(nullptr, size_t(length), PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), off_t(start));
        if (p == MAP_FAILED) {
            windowUnsupported_ = true;
            const uint64_t keep = recordOffset(recordCount + 1) + 1;
            (void)::ftruncate(fd.get(), off_t(keep));
            return false;
        }
#ifdef MADV_POPULATE_WRITE
        // One call maps the whole window writable instead of a fault per page.
        (void)::madvise(p, size_t(length), MADV_POPULATE_WRITE);
#endif
        window_ = static_cast<char *>(p);
        windowStart_ = start;
        windowLength_ = length;
    }
    // The deletion flag goes in last: until then the place holds the end
    // mark the previous append left, so a writer killed in the middle of the
    // copy leaves no half record that looks whole.
    char *dst = window_ + (at - windowStart_);
    std::memcpy(dst + 1, rec.data() + 1, rec.size() - 1);
    dst[rec.size()] = dbf::EndMark;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_release);
    *static_cast<volatile char *>(dst) = rec[0];
    return true;
}

// Unmaps the append window and cuts the file back to its records and end mark.
void TableFile::closeAppendWindow()
{
    if (!window_)
        return;
    ::munmap(window_, size_t(windowLength_));
    window_ = nullptr;
    windowLength_ = 0;
    // Failing to cut leaves zero bytes after the end mark, which no reader
    // takes for records (the header's count stands); the next bulk end or
    // writer recovery cuts them.
    const uint64_t keep = recordOffset(recordCount + 1) + 1;
    (void)::ftruncate(fd.get(), off_t(keep));
}

void TableFile::releaseAppendLock()
{
    if (appendLocked_) {
        ofdUnlock(fd.get(), AppendLockByte, 1);
        appendLocked_ = false;
    }
}

// Writes what bulk work or exclusive use left for the end: the header's
// count and the memo file's next-free pointer. Before every index endUpdate,
// so that the index's stamp names the table as it is on disk.
void TableFile::flushPending()
{
    if (headerPending_)
        writeHeader();
    if (memo)
        memo->flushPointer();
}

void TableFile::writeHeader()
{
    headerPending_ = false;
    header.recordCount = recordCount;
    ++header.counter;
    const std::time_t now = std::time(nullptr);
    if (now != dateStampedAt_) {
        dbf::stampToday(header);
        dateStampedAt_ = now;
    }
    dbf::encodeHeader(header);
    pwriteAll(fd.get(), header.raw, dbf::HeaderSize, 0, path);
}

void TableFile::endChange()
{
    // Bulk work and exclusive use write the header's count once at the end:
    // the index stays marked dirty on disk meanwhile, and a writer killed in
    // between has its whole records taken back on the next open
    // (adoptRecordsOfDeadWriter). Shared posts write it every time.
    if ((bulkDepth_ > 0 || exclusiveUsers > 0) && index && indexUpdating_) {
        header.recordCount = recordCount;
        headerPending_ = true;
    } else {
        writeHeader();
    }
    committedCount_ = recordCount;
    releaseAppendLock();
    ++version;
    // With the table held exclusively nobody else reads the index: its pages
    // are written when the exclusive user leaves (a crash before that leaves
    // it dirty, and it is rebuilt on open).
    if (bulkDepth_ == 0 && exclusiveUsers == 0)
        finishIndexUpdate();
}

void TableFile::finishIndexUpdate()
{
    if (!index || !indexUpdating_ || bulkDepth_ > 0)
        return;
    if (brokenUpdate_) {
        rebuildAllTags();
    } else {
        flushPending();
        index->endUpdate(stamp());
        indexUpdating_ = false;
    }
}

void TableFile::abortChange()
{
    releaseAppendLock();
    if (memo)
        memo->forget();
    ++version;
    deletedKnown_ = false;
    brokenUpdate_ = true;
    if (headerPending_) {
        // The disk header is behind on purpose: the count of the last
        // completed post stands.
        recordCount = committedCount_;
        header.recordCount = recordCount;
    } else {
        try {
            reloadHeader();
        } catch (const EngineError &) {
        }
    }
    // A record the failed change appended at the end of the file is cut
    // off again, so that it cannot be taken back later as the post of a
    // writer that died (adoptRecordsOfDeadWriter).
    if (window_ && appendedInChange_ != 0) {
        // The record lies in the append window: blank it to zero bytes, so
        // that nobody takes it for a record, and cut the file back.
        const uint64_t at = recordOffset(appendedInChange_);
        if (at >= windowStart_ && at + header.recordLength + 1 <= windowStart_ + windowLength_)
            std::memset(window_ + (at - windowStart_), 0, header.recordLength + 1);
        try {
            closeAppendWindow();
            pwriteAll(fd.get(), &dbf::EndMark, 1, recordOffset(recordCount + 1), path);
        } catch (const EngineError &) {
        }
        appendedInChange_ = 0;
    }
    try {
        const uint32_t appended = appendedInChange_;
        if (writable && appended != 0 && appended == recordCount + 1
            && fileSize(fd.get(), path) == recordOffset(appended + 1) + 1
            && ::ftruncate(fd.get(), off_t(recordOffset(appended))) == 0)
            pwriteAll(fd.get(), &dbf::EndMark, 1, recordOffset(appended), path);
    } catch (const EngineError &) {
    }
    appendedInChange_ = 0;
    if (bulkDepth_ == 0) {
        try {
            rebuildAllTags();
        } catch (const EngineError &) {
            // stays marked: rebuilt at the next taking of the lock
            indexUpdating_ = false;
        }
    }
}

void TableFile::beginBulk()
{
    lock(true);
    if (bulkDepth_++ == 0) {
        try {
            beginChange();
        } catch (...) {
            --bulkDepth_;
            unlock();
            throw;
        }
    }
}

void TableFile::endBulk()
{
    if (bulkDepth_ <= 0)
        return;
    if (bulkDepth_ == 1)
        closeAppendWindow();
    if (--bulkDepth_ == 0 && index && indexUpdating_) {
        try {
            if (brokenUpdate_) {
                rebuildAllTags();
            } else {
                flushPending();
                index->endUpdate(stamp());
                indexUpdating_ = false;
            }
        } catch (...) {
            unlock();
            throw;
        }
    }
    unlock();
}

// The update lock's byte is tried first without waiting; once this open
// file description holds it shared, lock(false) takes it again at once (a
// lock the description already holds never conflicts with itself) and does
// the usual look at the headers.
bool TableFile::tryLockShared()
{
    if (!mu.try_lock())
        return false;
    const bool probe = lockDepth_ == 0 && exclusiveUsers == 0;
    if (probe && !ofdLock(fd.get(), F_RDLCK, UpdateLockByte, 1, false)) {
        mu.unlock();
        return false;
    }
    try {
        lock(false);
    } catch (...) {
        mu.unlock();
        throw;   // lock() has let the byte go
    }
    mu.unlock();   // lock() holds the mutex for the caller's unlock()
    return true;
}

} // namespace qb::engine
