// Table-wide operations: create, copy, rename, delete, empty, pack and
// regenerate. Every rewrite builds complete new files beside the table, then
// writes a switch journal listing the renames (holding a lock on it while it
// works) and performs them; a journal found unlocked on the next open
// belongs to a process that died mid-switch and is completed then, but only
// when it names nothing but the table's own files and every file it moves is
// still the one the interrupted operation left. Any other journal is set
// aside untouched and reported as a notice.
#include "table_ops.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sstream>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

namespace qb::engine {

namespace {

const char *const kSiblingExts[] = {"dbt", "fpt", "mdx", "cpg"};

std::string switchPathOf(const std::string &tablePath)
{
    return dirOf(tablePath) + "/" + baseOf(tablePath) + ".qbswitch";
}

struct SwitchOp {
    bool rename = true;
    std::string from, to;   // delete: `to` only
};

// What a file was when a switch journal was written: inode, size and
// modification time. A file found with the same identity at completion is the
// very file the operation made (renames keep all three), and one found with
// another was put there since.
std::string identityOf(const std::string &path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return "-";
    return std::to_string(uint64_t(st.st_ino)) + ":" + std::to_string(uint64_t(st.st_size)) + ":"
           + std::to_string(int64_t(st.st_mtim.tv_sec)) + "." + std::to_string(long(st.st_mtim.tv_nsec))
           + (S_ISREG(st.st_mode) ? "" : ":special");
}

bool sameNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(uint8_t(x)) == std::tolower(uint8_t(y));
           });
}

// The extension ("dbf", "dbt", ...) when `name` is one of the files of the
// table named `base`: "<base>.<ext>", or with `fresh` "<base>.<ext>.qbnew".
std::optional<std::string> ownExtension(const std::string &name, const std::string &base, bool fresh)
{
    if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
        return std::nullopt;
    static const char *const exts[] = {"dbf", "dbt", "fpt", "mdx", "cpg"};
    for (const char *ext : exts) {
        const std::string own = base + "." + ext + (fresh ? ".qbnew" : "");
        if (sameNoCase(name, own))
            return std::string(ext);
    }
    return std::nullopt;
}

// One line of a switch journal (format 2): file names only, all in the
// table's directory.
//   rename <TAB> <new file> <TAB> <table file> <TAB> <new file's identity> <TAB> <table file's identity before>
//   delete <TAB> <table file> <TAB> <its identity before>
struct JournalOp {
    bool rename = true;
    std::string from, to;         // file names
    std::string fromId, toBefore; // delete: toBefore only
};

constexpr const char *JournalHeader = "QBSWITCH 2";

std::string nameIn(const std::string &dir, const std::string &path)
{
    if (dirOf(path) != dir)
        throw EngineError(ErrorCode::InvalidArgument, "A switch may only move files of its table: " + path);
    return fileOf(path);
}

// Reads a journal; nullopt (with the reason) when it names anything but
// the table's own files or does not parse.
std::optional<std::vector<JournalOp>> parseJournal(const std::string &text, const std::string &base,
                                                   std::string &why)
{
    std::vector<JournalOp> ops;
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != JournalHeader) {
        why = "it is not a switch journal of this version";
        return std::nullopt;
    }
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        std::vector<std::string> parts;
        for (size_t start = 0;;) {
            const size_t tab = line.find('\t', start);
            parts.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        if (parts.size() == 5 && parts[0] == "rename") {
            const auto fromExt = ownExtension(parts[1], base, true);
            const auto toExt = ownExtension(parts[2], base, false);
            if (!fromExt || !toExt || *fromExt != *toExt) {
                why = "it names a file that is not one of the table's own (" + parts[1] + ", " + parts[2] + ")";
                return std::nullopt;
            }
            ops.push_back({true, parts[1], parts[2], parts[3], parts[4]});
        } else if (parts.size() == 3 && parts[0] == "delete") {
            const auto ext = ownExtension(parts[1], base, false);
            if (!ext || *ext == "dbf") {
                why = "it would delete a file that is not one of the table's companions (" + parts[1] + ")";
                return std::nullopt;
            }
            ops.push_back({false, {}, parts[1], {}, parts[2]});
        } else {
            why = "a line of it does not read";
            return std::nullopt;
        }
        if (ops.size() > 16) {
            why = "it is too long";
            return std::nullopt;
        }
    }
    if (ops.empty())
        why = "it is empty";
    return ops.empty() ? std::nullopt : std::optional(std::move(ops));
}

// True when every step of the journal can still be taken or was taken:
// each new file is the one the operation wrote (same identity) and each
// file it replaces or deletes is still the one it found; `why` otherwise.
bool journalHolds(const std::vector<JournalOp> &ops, const std::string &dir, std::string &why)
{
    for (const auto &op : ops) {
        const std::string to = dir + "/" + op.to;
        const std::string now = identityOf(to);
        if (!op.rename) {
            if (now != "-" && now != op.toBefore) {
                why = op.to + " has changed since the journal was written";
                return false;
            }
            continue;
        }
        const std::string from = dir + "/" + op.from;
        const std::string fromNow = identityOf(from);
        if (fromNow == "-") {
            if (now != op.fromId) {
                why = op.from + " is missing";
                return false;
            }
            continue;   // moved before the interruption
        }
        if (fromNow != op.fromId) {
            why = op.from + " is not the complete file the interrupted operation wrote";
            return false;
        }
        if (now != op.toBefore) {
            why = op.to + " is newer than the journal";
            return false;
        }
    }
    return true;
}

std::mutex noticeMutex;
std::vector<std::string> noticeQueue;

// Renames a journal that is not carried out to "<name>.bad" (or ".bad2", ...)
// and says so.
void setJournalAside(const std::string &marker, const std::string &why)
{
    std::string bad = marker + ".bad";
    for (int n = 2; ::access(bad.c_str(), F_OK) == 0 && n < 1000; ++n)
        bad = marker + ".bad" + std::to_string(n);
    if (::rename(marker.c_str(), bad.c_str()) != 0)
        throwErrno("Cannot set the switch journal " + marker + " aside");
    addNotice("The switch journal " + marker + " was not carried out: " + why + ". No file was renamed or deleted; "
              "the journal was kept as " + bad + ".");
}

void perform(const std::vector<SwitchOp> &ops, size_t &done)
{
    for (done = 0; done < ops.size(); ++done) {
        const auto &op = ops[done];
        if (op.rename) {
            if (::rename(op.from.c_str(), op.to.c_str()) != 0 && errno != ENOENT)
                throwErrno("Cannot rename " + op.from + " to " + op.to);
        } else if (::unlink(op.to.c_str()) != 0 && errno != ENOENT) {
            throwErrno("Cannot remove " + op.to);
        }
    }
}

// Writes the switch journal (locked while we work), performs it and removes
// it. Every path of `ops` lies in the table's directory. A switch that fails
// before its first step leaves no journal and no new file behind; one that
// fails later keeps its journal, so the next open completes it.
void runSwitch(const std::string &tablePath, const std::vector<SwitchOp> &ops)
{
    const std::string dir = dirOf(tablePath);
    const std::string marker = switchPathOf(tablePath);
    std::string text = std::string(JournalHeader) + "\n";
    for (const auto &op : ops) {
        struct stat st;
        if (::lstat(op.to.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            for (const auto &o : ops)
                if (o.rename)
                    ::unlink(o.from.c_str());
            throw EngineError(ErrorCode::InvalidArgument, op.to + " is in the way: it is not a file");
        }
        if (op.rename)
            text += "rename\t" + nameIn(dir, op.from) + "\t" + nameIn(dir, op.to) + "\t" + identityOf(op.from) + "\t"
                    + identityOf(op.to) + "\n";
        else
            text += "delete\t" + nameIn(dir, op.to) + "\t" + identityOf(op.to) + "\n";
    }
    const std::string tmp = marker + ".tmp" + std::to_string(::getpid());
    Fd fd(::open(tmp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd.valid())
        throwErrno("Cannot create " + tmp);
    ofdLock(fd.get(), F_WRLCK, 0, 1, true);
    pwriteAll(fd.get(), text.data(), text.size(), 0, tmp);
    if (::rename(tmp.c_str(), marker.c_str()) != 0) {
        ::unlink(tmp.c_str());
        throwErrno("Cannot create " + marker);
    }
    size_t done = 0;
    try {
        perform(ops, done);
    } catch (...) {
        if (done == 0) {
            for (const auto &op : ops)
                if (op.rename)
                    ::unlink(op.from.c_str());
            ::unlink(marker.c_str());
        }
        throw;
    }
    ::unlink(marker.c_str());
}

std::string tempOf(const std::string &path) { return path + ".qbnew"; }

// Copies a whole file to `to` (created or replaced).
void copyFile(const std::string &from, const std::string &to)
{
    Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.valid())
        throwErrno("Cannot open " + from);
    Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!out.valid())
        throwErrno("Cannot create " + to);
    std::string buf(1 << 20, '\0');
    for (uint64_t at = 0;;) {
        const size_t n = preadSome(in.get(), buf.data(), buf.size(), at, from);
        if (n == 0)
            break;
        pwriteAll(out.get(), buf.data(), n, at, to);
        at += n;
    }
}

// Takes the exclusive open lock of an existing table file; TableInUse when
// someone has it open.
Fd lockExclusive(const std::string &path)
{
    Fd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (!fd.valid())
        throwErrno("Cannot open the table " + path);
    if (!ofdLock(fd.get(), F_WRLCK, OpenLockByte, 1, false))
        throw EngineError(ErrorCode::TableInUse, "The table " + path + " is in use by someone else");
    return fd;
}

// The renames and deletions that put new files (by extension) in place of
// a table's files at `target`; `fresh` maps an extension ("dbf", "dbt", ...)
// to the new file. `removeOthers`: files of the old table the new one does
// not have are removed (a replaced table), else kept (a rewrite).
std::vector<SwitchOp> switchOps(const std::string &target, const std::vector<std::pair<std::string, std::string>> &fresh,
                                bool removeOthers)
{
    std::vector<SwitchOp> ops;
    auto destFor = [&](const std::string &ext) {
        if (ext == "dbf")
            return target;
        return findSibling(target, ext).value_or(siblingPath(target, ext));
    };
    // Siblings first, the .dbf last: a table is never seen with its new
    // records and an old memo file.
    for (const char *ext : kSiblingExts) {
        auto it = std::find_if(fresh.begin(), fresh.end(), [&](const auto &p) { return p.first == ext; });
        if (it != fresh.end())
            ops.push_back({true, it->second, destFor(ext)});
        else if (auto old = findSibling(target, ext); old && removeOthers)
            ops.push_back({false, {}, *old});
    }
    for (const auto &[ext, file] : fresh)
        if (ext == "dbf")
            ops.push_back({true, file, target});
    return ops;
}

void removeTemps(const std::vector<std::pair<std::string, std::string>> &fresh)
{
    for (const auto &p : fresh)
        ::unlink(p.second.c_str());
}

} // namespace

// ================================================================= helpers

std::optional<std::string> findTable(const std::string &path)
{
    if (fileExists(path))
        return path;
    return findNoCase(dirOf(path), fileOf(path));
}

std::string indexPathOf(const std::string &tablePath)
{
    const std::string p = findTable(tablePath).value_or(tablePath);
    return findSibling(p, "mdx").value_or(siblingPath(p, "mdx"));
}

void completeInterruptedSwitch(const std::string &tablePath)
{
    const std::string dir = dirOf(tablePath);
    const auto marker = findNoCase(dir, baseOf(tablePath) + ".qbswitch");
    if (!marker)
        return;
    Fd fd(::open(marker->c_str(), O_RDWR | O_CLOEXEC));
    if (!fd.valid())
        return;
    if (!ofdLock(fd.get(), F_WRLCK, 0, 1, false))
        throw EngineError(ErrorCode::TableInUse, "The table " + tablePath + " is being rewritten by someone else");
    constexpr size_t Limit = 64 * 1024;
    std::string text(Limit + 1, '\0');
    text.resize(preadSome(fd.get(), text.data(), text.size(), 0, *marker));
    std::string why;
    std::optional<std::vector<JournalOp>> plan;
    if (text.size() > Limit)
        why = "it is too long";
    else
        plan = parseJournal(text, baseOf(tablePath), why);
    if (!plan || !journalHolds(*plan, dir, why)) {
        setJournalAside(*marker, why);
        return;
    }
    std::vector<SwitchOp> ops;
    for (const auto &op : *plan)
        ops.push_back({op.rename, op.rename ? dir + "/" + op.from : std::string(), dir + "/" + op.to});
    size_t done = 0;
    perform(ops, done);
    ::unlink(marker->c_str());
}

void addNotice(const std::string &text)
{
    std::lock_guard<std::mutex> g(noticeMutex);
    if (noticeQueue.size() < 100)
        noticeQueue.push_back(text);
}

std::vector<std::string> takeNotices()
{
    std::lock_guard<std::mutex> g(noticeMutex);
    return std::exchange(noticeQueue, {});
}

LockedTable openLocked(const std::string &path, OpenMode mode)
{
    completeInterruptedSwitch(path);
    const auto resolved = findTable(path);
    if (!resolved)
        throw EngineError(ErrorCode::NotFound, "The table " + path + " does not exist");
    for (int attempt = 0;; ++attempt) {
        Fd lf(::open(resolved->c_str(), O_RDWR | O_CLOEXEC));
        if (!lf.valid() && mode == OpenMode::ReadOnly)
            lf = Fd(::open(resolved->c_str(), O_RDONLY | O_CLOEXEC));
        if (!lf.valid()) {
            if (errno == ENOENT)
                throw EngineError(ErrorCode::NotFound, "The table " + path + " does not exist");
            if (errno == EACCES || errno == EROFS || errno == EPERM)
                throw EngineError(ErrorCode::ReadOnly, "The table " + path + " cannot be written");
            throwErrno("Cannot open the table " + path);
        }
        const bool exclusive = mode == OpenMode::Exclusive;
        if (!ofdLock(lf.get(), exclusive ? F_WRLCK : F_RDLCK, OpenLockByte, 1, false))
            throw EngineError(ErrorCode::TableInUse,
                              exclusive ? "The table " + path + " is in use by someone else"
                                        : "The table " + path + " is open exclusively by someone else");
        struct stat st;
        if (::fstat(lf.get(), &st) != 0)
            throwErrno("Cannot examine " + path);
        auto t = TableFile::acquire(*resolved, mode != OpenMode::ReadOnly);
        if (t->dev != st.st_dev || t->ino != st.st_ino) {
            // The file was replaced between the two opens: try again.
            if (attempt < 3)
                continue;
            throw EngineError(ErrorCode::TableInUse, "The table " + path + " keeps being replaced");
        }
        return {std::move(lf), std::move(t), *resolved};
    }
}

// ================================================================== create

void createTable(const std::string &path, const std::vector<FieldDescriptor> &fieldsIn, const CreateOptions &options)
{
    if (options.codePage == CodePage::Undeclared)
        throw EngineError(ErrorCode::InvalidArgument, "A new table needs a code page");
    const std::vector<FieldDescriptor> fields = dbf::normalizeFields(fieldsIn);
    completeInterruptedSwitch(path);
    const auto existing = findTable(path);
    if (existing && !options.replace)
        throw EngineError(ErrorCode::InvalidArgument, "The table " + *existing + " exists already");
    const std::string target = existing ? *existing : path;
    Fd guard;
    if (existing)
        guard = lockExclusive(*existing);

    dbf::Header h;
    h.driver = driverOfCodePage(options.codePage);
    h.flags = options.withIndex ? dbf::FlagIndex : 0;
    h.counter = 1;
    std::string bytes = dbf::buildHeader(h, fields);
    bytes += dbf::EndMark;

    std::vector<std::pair<std::string, std::string>> fresh;
    try {
        const std::string dbfTmp = tempOf(target);
        fresh.push_back({"dbf", dbfTmp});
        {
            Fd fd(::open(dbfTmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
            if (!fd.valid())
                throwErrno("Cannot create " + dbfTmp);
            pwriteAll(fd.get(), bytes.data(), bytes.size(), 0, dbfTmp);
        }
        if (dbf::needsMemo(fields)) {
            const std::string memoTmp = tempOf(siblingPath(target, "dbt"));
            fresh.push_back({"dbt", memoTmp});
            MemoFile::create(memoTmp, baseOf(target));
        }
        if (options.withIndex) {
            const std::string indexTmp = tempOf(siblingPath(target, "mdx"));
            fresh.push_back({"mdx", indexTmp});
            auto ix = IndexFile::create(indexTmp);
            ix->beginUpdate();
            ix->endUpdate(tableStamp(h.counter, 0));
        }
        const std::string cpgTmp = tempOf(siblingPath(target, "cpg"));
        fresh.push_back({"cpg", cpgTmp});
        writeFileAtomically(cpgTmp, cpgText(options.codePage));
    } catch (...) {
        removeTemps(fresh);
        throw;
    }
    runSwitch(target, switchOps(target, fresh, true));
}

// ================================================================ rewrites

void rewriteTable(TableFile &t, bool empty)
{
    if (!t.writable)
        throw EngineError(ErrorCode::ReadOnly, "The table " + t.path + " cannot be written");
    const size_t len = t.header.recordLength;
    std::string headerBytes(t.header.headerLength, '\0');
    if (preadSome(t.fd.get(), headerBytes.data(), headerBytes.size(), 0, t.path) < headerBytes.size())
        throw EngineError(ErrorCode::Corrupt, "The table " + t.path + " is cut short");

    std::vector<std::pair<std::string, std::string>> fresh;
    try {
        // A dBase IV memo file is compacted into a new one; other kinds are kept as they are.
        std::unique_ptr<MemoFile> newMemo;
        if (t.memo && t.memo->kind() == MemoFile::Kind::DBase4) {
            const std::string memoTmp = tempOf(t.memo->path());
            fresh.push_back({dbf::isFoxPro(t.header.version) ? "fpt" : "dbt", memoTmp});
            MemoFile::create(memoTmp, baseOf(t.path));
            newMemo = std::make_unique<MemoFile>(memoTmp, false, true);
            newMemo->beginBatch();
        }
        // Keys of the kept records, sorted in bounded memory for the new index.
        std::vector<std::unique_ptr<KeySorter>> entries;
        for (size_t tag = 0; tag < t.tagExprs.size(); ++tag)
            entries.push_back(std::make_unique<KeySorter>(dirOf(t.path), KeySorter::DefaultBudget / t.tagExprs.size()));
        const std::string dbfTmp = tempOf(t.path);
        fresh.push_back({"dbf", dbfTmp});
        Fd out(::open(dbfTmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (!out.valid())
            throwErrno("Cannot create " + dbfTmp);
        uint32_t kept = 0;
        uint64_t at = t.header.headerLength;
        std::string outBuf;
        // Memos were written in record order: read them through a block read ahead.
        struct SequentialMemos {
            const MemoFile *m;
            explicit SequentialMemos(const MemoFile *memo) : m(memo) { if (m) m->beginSequentialReads(); }
            ~SequentialMemos() { if (m) m->endSequentialReads(); }
        } sequentialMemos(newMemo ? t.memo.get() : nullptr);
        if (!empty) {
            const size_t perChunk = std::max<size_t>(1, (1u << 18) / len);
            std::string chunk, memo;
            outBuf.reserve((size_t(1) << 20) + len);
            for (uint32_t first = 1; first <= t.recordCount;) {
                const uint32_t k = uint32_t(std::min<size_t>(perChunk, t.recordCount - first + 1));
                chunk.resize(size_t(k) * len);
                if (preadSome(t.fd.get(), chunk.data(), chunk.size(), t.recordOffset(first), t.path) < chunk.size())
                    throw EngineError(ErrorCode::Corrupt, "The table " + t.path + " is cut short");
                for (uint32_t i = 0; i < k; ++i) {
                    if (chunk[size_t(i) * len] == '*')
                        continue;
                    // Straight from the block read into the block to write:
                    // only the memo pointers change.
                    const std::string_view src(chunk.data() + size_t(i) * len, len);
                    ++kept;
                    for (size_t tag = 0; tag < entries.size(); ++tag)
                        entries[tag]->add(t.computeKey(int(tag), src, nullptr), kept);
                    const size_t placed = outBuf.size();
                    outBuf.append(src);
                    if (newMemo) {
                        for (size_t f = 0; f < t.fields.size(); ++f) {
                            const auto &fl = t.fields[f];
                            if (fl.desc.type != 'M' && !(fl.desc.type == 'B' && fl.width != 8))
                                continue;
                            try {
                                memo = t.memoBytes(src, int(f), nullptr);
                            } catch (const EngineError &) {
                                memo.clear();   // a damaged memo is dropped, the record kept
                            }
                            dbf::writeMemoPointer(outBuf.data() + placed + fl.offset, fl.width,
                                                  newMemo->write(memo, fl.desc.type == 'B'));
                        }
                    }
                    if (outBuf.size() >= (1u << 20)) {
                        pwriteAll(out.get(), outBuf.data(), outBuf.size(), at, dbfTmp);
                        at += outBuf.size();
                        outBuf.clear();
                    }
                }
                first += k;
            }
        }
        if (newMemo)
            newMemo->endBatch();
        outBuf += dbf::EndMark;
        pwriteAll(out.get(), outBuf.data(), outBuf.size(), at, dbfTmp);
        dbf::Header h = t.header;
        h.recordCount = kept;
        ++h.counter;
        if (newMemo && t.header.version == 0x83)
            h.version = dbf::VersionMemo;
        dbf::stampToday(h);
        dbf::encodeHeader(h);
        std::memcpy(headerBytes.data(), h.raw, dbf::HeaderSize);
        pwriteAll(out.get(), headerBytes.data(), headerBytes.size(), 0, dbfTmp);
        out.reset();

        if (t.index) {
            const std::string indexTmp = tempOf(t.indexPath);
            fresh.push_back({"mdx", indexTmp});
            auto ix = IndexFile::create(indexTmp);
            ix->beginUpdate();
            const auto defs = t.index->tags();
            for (size_t tag = 0; tag < defs.size() && tag < entries.size(); ++tag) {
                ix->addTagFrom(defs[tag], *entries[tag]);
                entries[tag].reset();
            }
            ix->endUpdate(tableStamp(h.counter, kept));
        }
    } catch (...) {
        removeTemps(fresh);
        throw;
    }
    runSwitch(t.path, switchOps(t.path, fresh, false));
}

// ======================================================== free operations

void copyTable(const std::string &from, const std::string &to)
{
    LockedTable src = openLocked(from, OpenMode::ReadOnly);
    completeInterruptedSwitch(to);
    const auto existing = findTable(to);
    const std::string target = existing ? *existing : to;
    if (existing) {
        struct stat a, b;
        if (::stat(existing->c_str(), &b) == 0 && ::fstat(src.table->fd.get(), &a) == 0 && a.st_dev == b.st_dev
            && a.st_ino == b.st_ino)
            throw EngineError(ErrorCode::InvalidArgument, "A table cannot be copied onto itself");
    }
    Fd guard;
    if (existing)
        guard = lockExclusive(*existing);
    TableFile &t = *src.table;
    std::vector<std::pair<std::string, std::string>> fresh;
    {
        t.lock(false);
        try {
            fresh.push_back({"dbf", tempOf(target)});
            copyFile(t.path, fresh.back().second);
            if (t.memo) {
                const std::string ext = dbf::isFoxPro(t.header.version) ? "fpt" : "dbt";
                fresh.push_back({ext, tempOf(siblingPath(target, ext))});
                copyFile(t.memo->path(), fresh.back().second);
            }
            if (auto mdx = findSibling(t.path, "mdx")) {
                fresh.push_back({"mdx", tempOf(siblingPath(target, "mdx"))});
                copyFile(*mdx, fresh.back().second);
            }
            if (auto cpg = findSibling(t.path, "cpg")) {
                fresh.push_back({"cpg", tempOf(siblingPath(target, "cpg"))});
                copyFile(*cpg, fresh.back().second);
            }
        } catch (...) {
            t.unlock();
            removeTemps(fresh);
            throw;
        }
        t.unlock();
    }
    runSwitch(target, switchOps(target, fresh, true));
}

void renameTable(const std::string &from, const std::string &to)
{
    completeInterruptedSwitch(from);
    const auto source = findTable(from);
    if (!source)
        throw EngineError(ErrorCode::NotFound, "The table " + from + " does not exist");
    completeInterruptedSwitch(to);
    if (findTable(to))
        throw EngineError(ErrorCode::InvalidArgument, "The table " + to + " exists already");
    Fd guard = lockExclusive(*source);
    // The companions first, the .dbf last.
    std::vector<std::pair<std::string, std::string>> moves;
    for (const char *ext : kSiblingExts)
        if (auto s = findSibling(*source, ext))
            moves.push_back({*s, siblingPath(to, ext)});
    moves.push_back({*source, to});
    for (const auto &m : moves) {
        struct stat st;
        if (::lstat(m.second.c_str(), &st) == 0)
            throw EngineError(ErrorCode::InvalidArgument, "The file " + m.second + " exists already");
    }
    // The new names are made as links first, so that a crash leaves the old
    // table whole; then the old names go, the .dbf first. No journal is
    // needed (a journal only ever names its own table's files).
    std::vector<std::string> linked;
    bool links = true;
    for (const auto &m : moves) {
        if (::link(m.first.c_str(), m.second.c_str()) == 0) {
            linked.push_back(m.second);
            continue;
        }
        const int e = errno;
        for (const auto &l : linked)
            ::unlink(l.c_str());
        if (e != EPERM && e != ENOTSUP && e != EOPNOTSUPP && e != EMLINK) {
            errno = e;
            throwErrno("Cannot rename " + m.first + " to " + m.second);
        }
        links = false;   // a file system without hard links: plain renames
        break;
    }
    if (!links) {
        for (auto it = moves.rbegin(); it != moves.rend(); ++it)
            if (::rename(it->first.c_str(), it->second.c_str()) != 0)
                throwErrno("Cannot rename " + it->first + " to " + it->second);
        return;
    }
    if (::unlink(source->c_str()) != 0) {
        const int e = errno;
        for (const auto &l : linked)
            ::unlink(l.c_str());
        errno = e;
        throwErrno("Cannot rename " + *source + " to " + to);
    }
    for (const auto &m : moves)
        if (m.first != *source)
            ::unlink(m.first.c_str());
}

void deleteTable(const std::string &path)
{
    completeInterruptedSwitch(path);
    const auto table = findTable(path);
    if (!table)
        throw EngineError(ErrorCode::NotFound, "The table " + path + " does not exist");
    Fd guard = lockExclusive(*table);
    std::vector<SwitchOp> ops;
    ops.push_back({false, {}, *table});
    for (const char *ext : kSiblingExts)
        if (auto s = findSibling(*table, ext))
            ops.push_back({false, {}, *s});
    size_t done = 0;
    perform(ops, done);
}

void emptyTable(const std::string &path)
{
    LockedTable lt = openLocked(path, OpenMode::Exclusive);
    ++lt.table->exclusiveUsers;
    try {
        lt.table->lock(true);
        try {
            rewriteTable(*lt.table, true);
        } catch (...) {
            lt.table->unlock();
            throw;
        }
        lt.table->unlock();
    } catch (...) {
        --lt.table->exclusiveUsers;
        throw;
    }
    --lt.table->exclusiveUsers;
}

void packTable(const std::string &path)
{
    auto c = Cursor::open(path, OpenMode::Exclusive);
    c->pack();
}

void regenerateIndexes(const std::string &path)
{
    auto c = Cursor::open(path, OpenMode::Exclusive);
    c->regenerateIndexes();
}

} // namespace qb::engine
