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
    explicit ReadLock(TableFile &t) : t_(t) { t_.lock(false); }
    ~ReadLock() { t_.unlock(); }

private:
    TableFile &t_;
};

void WriteFile(const std::string &path, const std::string &bytes)
{
    Fd out(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!out.valid())
        throwErrno("Cannot create " + path);
    pwriteAll(out.get(), bytes.data(), bytes.size(), 0, path);
}

void RemoveFiles(const std::vector<std::string> &paths)
{
    for (const std::string &p : paths)
        ::unlink(p.c_str());
}

} // namespace

CopyCount buildRenumberedCopy(const std::string &from, const std::string &like, const std::string &to, bool keepTags,
                              int numberField, const std::function<void(uint64_t, uint64_t)> &progress)
{
    LockedTable src = openLocked(from, OpenMode::ReadOnly);
    LockedTable tpl = openLocked(like, OpenMode::ReadOnly);
    TableFile &s = *src.table;
    TableFile &t = *tpl.table;
    if (!SameLayout(s, t))
        throw EngineError(ErrorCode::InvalidArgument, "The table " + from + " does not have the fields of " + like);
    if (numberField < 0 || size_t(numberField) >= t.fields.size() || t.fields[size_t(numberField)].raw != 'N')
        throw EngineError(ErrorCode::InvalidArgument, "No number field to renumber");
    if (findTable(to))
        deleteTable(to);

    const size_t len = t.header.recordLength;
    std::string headerBytes(t.header.headerLength, '\0');
    {
        ReadLock lk(t);
        if (preadSome(t.fd.get(), headerBytes.data(), headerBytes.size(), 0, t.path) < headerBytes.size())
            throw EngineError(ErrorCode::Corrupt, "The table " + like + " is cut short");
    }
    const dbf::Field &number = t.fields[size_t(numberField)];
    const bool withMemo = t.hasMemoFields;
    const std::string memoPath = siblingPath(to, dbf::isFoxPro(t.header.version) ? "fpt" : "dbt");
    const std::string indexPath = siblingPath(to, "mdx");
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
        std::vector<std::vector<IndexEntry>> entries(keepTags && t.index ? t.tagExprs.size() : 0);
        Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (!out.valid())
            throwErrno("Cannot create " + to);
        uint32_t kept = 0;
        uint64_t at = t.header.headerLength;
        std::string outBuf;
        {
            ReadLock lk(s);
            const uint32_t total = s.recordCount;
            const size_t perChunk = std::max<size_t>(1, (1u << 16) / len);
            std::string chunk, memoText, rec;
            for (uint32_t first = 1; first <= total;) {
                const uint32_t k = uint32_t(std::min<size_t>(perChunk, total - first + 1));
                chunk.resize(size_t(k) * len);
                if (preadSome(s.fd.get(), chunk.data(), chunk.size(), s.recordOffset(first), s.path) < chunk.size())
                    throw EngineError(ErrorCode::Corrupt, "The table " + from + " is cut short");
                for (uint32_t i = 0; i < k; ++i) {
                    if (chunk[size_t(i) * len] == '*')
                        continue;
                    rec.assign(chunk.data() + size_t(i) * len, len);
                    rec[0] = ' ';
                    ++kept;
                    const std::string n = std::to_string(kept);
                    if (n.size() > size_t(number.width))
                        throw EngineError(ErrorCode::InvalidArgument, "Too many records to number");
                    std::memset(rec.data() + number.offset, ' ', size_t(number.width));
                    std::memcpy(rec.data() + number.offset + number.width - int(n.size()), n.data(), n.size());
                    bool lost = false;
                    if (memo) {
                        for (size_t f = 0; f < t.fields.size(); ++f) {
                            const dbf::Field &fl = t.fields[f];
                            if (fl.desc.type != 'M' && !(fl.desc.type == 'B' && fl.width != 8))
                                continue;
                            try {
                                memoText = s.memoBytes(rec, int(f), nullptr);
                            } catch (const EngineError &) {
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
                    if (outBuf.size() >= (1u << 20)) {
                        pwriteAll(out.get(), outBuf.data(), outBuf.size(), at, to);
                        at += outBuf.size();
                        outBuf.clear();
                    }
                    if (progress)
                        progress(uint64_t(first) + i, total);
                }
                first += k;
            }
        }
        if (memo)
            memo->endBatch();
        outBuf += dbf::EndMark;
        pwriteAll(out.get(), outBuf.data(), outBuf.size(), at, to);
        dbf::Header h = t.header;
        h.recordCount = kept;
        h.counter = 1;
        dbf::stampToday(h);
        dbf::encodeHeader(h);
        std::memcpy(headerBytes.data(), h.raw, dbf::HeaderSize);
        pwriteAll(out.get(), headerBytes.data(), headerBytes.size(), 0, to);
        out.reset();

        if (t.index) {
            made.push_back(indexPath);
            auto ix = IndexFile::create(indexPath);
            ix->beginUpdate();
            const auto defs = t.index->tags();
            for (size_t tag = 0; tag < defs.size() && tag < entries.size(); ++tag) {
                // Each tag is a sort of every key: the caller gets a turn between them.
                if (progress)
                    progress(s.recordCount, s.recordCount);
                ix->addTag(defs[tag], std::move(entries[tag]));
            }
            ix->endUpdate(tableStamp(h.counter, kept));
        }
        if (auto cpg = findSibling(t.path, "cpg")) {
            std::string bytes(4096, '\0');
            Fd in(::open(cpg->c_str(), O_RDONLY | O_CLOEXEC));
            if (in.valid()) {
                bytes.resize(preadSome(in.get(), bytes.data(), bytes.size(), 0, *cpg));
                made.push_back(siblingPath(to, "cpg"));
                WriteFile(made.back(), bytes);
            }
        }
        count.copied = kept;
    } catch (...) {
        RemoveFiles(made);
        throw;
    }
    return count;
}

} // namespace qb::engine
