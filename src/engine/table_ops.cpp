// Table-wide operations: create, copy, rename, delete, empty, pack and
// regenerate. Every rewrite builds complete new files beside the table, then
// writes a switch file listing the renames (holding a lock on it while it
// works) and performs them; a switch file found unlocked on the next open
// belongs to a process that died mid-switch and is completed then.
#include "table_ops.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sstream>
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

void perform(const std::vector<SwitchOp> &ops)
{
    for (const auto &op : ops) {
        if (op.rename) {
            if (::rename(op.from.c_str(), op.to.c_str()) != 0 && errno != ENOENT)
                throwErrno("Cannot rename " + op.from + " to " + op.to);
        } else if (::unlink(op.to.c_str()) != 0 && errno != ENOENT) {
            throwErrno("Cannot remove " + op.to);
        }
    }
}

// Writes the switch file (locked while we work), performs it and removes it.
void runSwitch(const std::string &tablePath, const std::vector<SwitchOp> &ops)
{
    const std::string marker = switchPathOf(tablePath);
    std::string text = "QBSWITCH 1\n";
    for (const auto &op : ops)
        text += op.rename ? "rename\t" + op.from + "\t" + op.to + "\n" : "delete\t" + op.to + "\n";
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
    perform(ops);
    ::unlink(marker.c_str());
}

std::vector<SwitchOp> parseSwitch(const std::string &text)
{
    std::vector<SwitchOp> ops;
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != "QBSWITCH 1")
        return ops;
    while (std::getline(in, line)) {
        std::vector<std::string> parts;
        size_t start = 0;
        for (;;) {
            const size_t tab = line.find('\t', start);
            parts.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        if (parts.size() == 3 && parts[0] == "rename")
            ops.push_back({true, parts[1], parts[2]});
        else if (parts.size() == 2 && parts[0] == "delete")
            ops.push_back({false, {}, parts[1]});
    }
    return ops;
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
    const auto marker = findNoCase(dirOf(tablePath), baseOf(tablePath) + ".qbswitch");
    if (!marker)
        return;
    Fd fd(::open(marker->c_str(), O_RDWR | O_CLOEXEC));
    if (!fd.valid())
        return;
    if (!ofdLock(fd.get(), F_WRLCK, 0, 1, false))
        throw EngineError(ErrorCode::TableInUse, "The table " + tablePath + " is being rewritten by someone else");
    std::string text(64 * 1024, '\0');
    text.resize(preadSome(fd.get(), text.data(), text.size(), 0, *marker));
    perform(parseSwitch(text));
    ::unlink(marker->c_str());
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
        std::vector<std::vector<IndexEntry>> entries(t.tagExprs.size());
        const std::string dbfTmp = tempOf(t.path);
        fresh.push_back({"dbf", dbfTmp});
        Fd out(::open(dbfTmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (!out.valid())
            throwErrno("Cannot create " + dbfTmp);
        uint32_t kept = 0;
        uint64_t at = t.header.headerLength;
        std::string outBuf;
        if (!empty) {
            const size_t perChunk = std::max<size_t>(1, (1u << 16) / len);
            std::string chunk, memo, rec;
            for (uint32_t first = 1; first <= t.recordCount;) {
                const uint32_t k = uint32_t(std::min<size_t>(perChunk, t.recordCount - first + 1));
                chunk.resize(size_t(k) * len);
                if (preadSome(t.fd.get(), chunk.data(), chunk.size(), t.recordOffset(first), t.path) < chunk.size())
                    throw EngineError(ErrorCode::Corrupt, "The table " + t.path + " is cut short");
                for (uint32_t i = 0; i < k; ++i) {
                    if (chunk[size_t(i) * len] == '*')
                        continue;
                    rec.assign(chunk.data() + size_t(i) * len, len);
                    ++kept;
                    for (size_t tag = 0; tag < entries.size(); ++tag)
                        entries[tag].push_back({t.computeKey(int(tag), rec, nullptr), kept});
                    if (newMemo) {
                        for (size_t f = 0; f < t.fields.size(); ++f) {
                            const auto &fl = t.fields[f];
                            if (fl.desc.type != 'M' && !(fl.desc.type == 'B' && fl.width != 8))
                                continue;
                            try {
                                memo = t.memoBytes(rec, int(f), nullptr);
                            } catch (const EngineError &) {
                                memo.clear();   // a damaged memo is dropped, the record kept
                            }
                            dbf::writeMemoPointer(rec.data() + fl.offset, fl.width,
                                                  newMemo->write(memo, fl.desc.type == 'B'));
                        }
                    }
                    outBuf += rec;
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
            for (size_t tag = 0; tag < defs.size() && tag < entries.size(); ++tag)
                ix->addTag(defs[tag], std::move(entries[tag]));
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
    std::vector<SwitchOp> ops;
    // The .dbf first: once it has moved, the switch file beside the new name
    // completes the rest.
    ops.push_back({true, *source, to});
    for (const char *ext : kSiblingExts)
        if (auto s = findSibling(*source, ext))
            ops.push_back({true, *s, siblingPath(to, ext)});
    runSwitch(to, ops);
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
    perform(ops);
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
