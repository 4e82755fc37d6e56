#include "memo_file.h"

#include "dbf_format.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qb::engine {

namespace {

uint32_t be32(const uint8_t *p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t be16(const uint8_t *p) { return uint16_t(p[0] << 8 | p[1]); }

[[noreturn]] void corrupt(const std::string &path, const std::string &what)
{
    throw EngineError(ErrorCode::Corrupt, "Damaged memo file " + path + ": " + what);
}

} // namespace

void MemoFile::create(const std::string &path, const std::string &tableBase)
{
    Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd.valid())
        throwErrno("Cannot create " + path);
    uint8_t h[DefaultBlockSize] = {};
    dbf::putLe32(h, 1);                       // next free block
    dbf::putLe32(h + 4, DefaultBlockSize);    // block size (as dBase IV and later write it)
    std::string name = tableBase.substr(0, 8);
    for (auto &c : name)
        c = char(std::toupper(uint8_t(c)));
    std::memcpy(h + 8, name.data(), name.size());
    h[16] = 0x03;
    dbf::putLe16(h + 20, DefaultBlockSize);   // block length
    pwriteAll(fd.get(), h, sizeof h, 0, path);
}

MemoFile::MemoFile(const std::string &path, bool foxPro, bool writable) : path_(path)
{
    fd_ = Fd(::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC));
    if (!fd_.valid() && writable)
        fd_ = Fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd_.valid())
        throwErrno("Cannot open the memo file " + path);
    uint8_t h[32] = {};
    if (preadSome(fd_.get(), h, sizeof h, 0, path) < 24)
        corrupt(path, "the header is cut short");
    if (foxPro) {
        kind_ = Kind::FoxPro;
        blockSize_ = be16(h + 6);
        if (blockSize_ == 0)
            blockSize_ = 1;
        return;
    }
    const uint16_t len20 = dbf::le16(h + 20);
    if (len20 >= 64 && len20 % 64 == 0) {
        kind_ = Kind::DBase4;
        blockSize_ = len20;
    } else {
        // dBase III: no block size in the header, 512-byte blocks, memos end with 1A.
        kind_ = Kind::DBase3;
        blockSize_ = DefaultBlockSize;
    }
}

// Reads up to n bytes at `offset` (fewer only at the end of the file),
// through the read-ahead block in a sequential pass.
size_t MemoFile::readAt(uint64_t offset, char *dst, size_t n) const
{
    constexpr size_t AheadBytes = size_t(1) << 20;
    if (!sequential_ || n > AheadBytes)
        return preadSome(fd_.get(), dst, n, offset, path_);
    if (offset < aheadStart_ || offset + n > aheadStart_ + ahead_.size()) {
        ahead_.resize(AheadBytes);
        ahead_.resize(preadSome(fd_.get(), ahead_.data(), AheadBytes, offset, path_));
        aheadStart_ = offset;
    }
    const size_t have = size_t(std::min<uint64_t>(n, aheadStart_ + ahead_.size() - offset));
    std::memcpy(dst, ahead_.data() + (offset - aheadStart_), have);
    return have;
}

void MemoFile::read(uint32_t block, std::string &out) const
{
    out.clear();
    if (block == 0)
        return;
    const uint64_t offset = uint64_t(block) * blockSize_;
    // Most memos fit in the first read, which brings their header along.
    char first[1024];
    const size_t got = readAt(offset, first, sizeof first);
    if (got == 0)
        corrupt(path_, "a memo points past the end of the file");
    const auto *h = reinterpret_cast<const uint8_t *>(first);
    // Reads `len` bytes from `start` (bytes past the first read come from the
    // file, whose size bounds them before anything is allocated).
    auto take = [&](uint64_t start, uint64_t len) {
        const uint64_t inFirst = start - offset;
        if (inFirst + len <= got) {
            out.assign(first + inFirst, size_t(len));
            return;
        }
        const uint64_t size = fileSize(fd_.get(), path_);
        if (start > size || len > size - start)
            corrupt(path_, "a memo runs past the end of the file");
        out.resize(size_t(len));
        if (readAt(start, out.data(), out.size()) != out.size())
            corrupt(path_, "a memo is cut short");
    };
    if (kind_ == Kind::FoxPro) {
        if (got < 8)
            corrupt(path_, "a memo block is cut short");
        take(offset + 8, be32(h + 4));
        return;
    }
    if (got >= 8 && h[0] == 0xFF && h[1] == 0xFF && h[2] == 0x08 && h[3] == 0x00) {
        const uint32_t total = dbf::le32(h + 4);
        if (total < 8)
            corrupt(path_, "a memo runs past the end of the file");
        take(offset + 8, total - 8);
        return;
    }
    // A dBase IV file marks every memo block; a block without the mark is
    // damaged (read as text it would run on into other records' memos).
    if (kind_ == Kind::DBase4)
        corrupt(path_, "memo block " + std::to_string(block) + " has lost its signature");
    // dBase III style: text up to the 1A end mark (or the end of the file).
    if (const auto *p = static_cast<const char *>(std::memchr(first, 0x1A, got))) {
        out.assign(first, size_t(p - first));
        return;
    }
    out.assign(first, got);
    if (got < sizeof first)
        return;
    std::string chunk(blockSize_, '\0');
    for (uint64_t at = offset + got;; at += chunk.size()) {
        const size_t n = preadSome(fd_.get(), chunk.data(), chunk.size(), at, path_);
        if (n == 0)
            break;
        const auto *p = static_cast<const char *>(std::memchr(chunk.data(), 0x1A, n));
        if (p) {
            out.append(chunk.data(), size_t(p - chunk.data()));
            return;
        }
        out.append(chunk.data(), n);
    }
}

// The first block a new memo may take: the header's next-free pointer, but
// never below the end of the file: a stale pointer (a writer died between
// its blocks and the header) must not make us overwrite blocks that records
// may point at.
void MemoFile::findNext()
{
    uint8_t h[4];
    if (preadSome(fd_.get(), h, 4, 0, path_) != 4)
        corrupt(path_, "the header is cut short");
    uint32_t next = kind_ == Kind::FoxPro ? be32(h) : dbf::le32(h);
    const uint64_t size = fileSize(fd_.get(), path_);
    const uint64_t endBlock = (size + blockSize_ - 1) / blockSize_;
    const uint64_t firstFree = kind_ == Kind::FoxPro ? (512 + blockSize_ - 1) / blockSize_ : 1;
    if (next < endBlock || next < firstFree)
        next = uint32_t(std::min<uint64_t>(std::max<uint64_t>(endBlock, firstFree), UINT32_MAX));
    next_ = next;
    known_ = true;
}

void MemoFile::writeNextPointer(uint32_t next)
{
    uint8_t nh[4];
    if (kind_ == Kind::FoxPro) {
        for (int i = 0; i < 4; ++i)
            nh[i] = uint8_t(next >> (24 - 8 * i));
    } else {
        dbf::putLe32(nh, next);
    }
    pwriteAll(fd_.get(), nh, 4, 0, path_);
}

uint32_t MemoFile::write(std::string_view data, bool binary, bool deferPointer)
{
    if (data.empty())
        return 0;
    if (data.size() > 0x7FFFFFF0u)
        throw EngineError(ErrorCode::InvalidArgument, "A memo of more than 2 GB cannot be stored");
    if (kind_ == Kind::DBase3 && binary)
        throw EngineError(ErrorCode::InvalidArgument, "A dBase III memo file cannot hold binary data (" + path_ + ")");
    if (!known_)
        findNext();
    const uint32_t next = next_;
    std::string local;
    std::string &buf = batching_ ? batch_ : local;
    const size_t start = buf.size();
    switch (kind_) {
    case Kind::DBase4: {
        char h[8] = {char(0xFF), char(0xFF), 0x08, 0};
        dbf::putLe32(reinterpret_cast<uint8_t *>(h + 4), uint32_t(data.size() + 8));
        buf.append(h, 8);
        buf.append(data);
        break;
    }
    case Kind::DBase3:
        buf.append(data);
        buf += "\x1A\x1A";
        break;
    case Kind::FoxPro: {
        uint8_t fh[8];
        const uint32_t type = binary ? 0 : 1;
        const uint32_t len = uint32_t(data.size());
        for (int i = 0; i < 4; ++i) {
            fh[i] = uint8_t(type >> (24 - 8 * i));
            fh[4 + i] = uint8_t(len >> (24 - 8 * i));
        }
        buf.append(reinterpret_cast<const char *>(fh), 8);
        buf.append(data);
        break;
    }
    }
    const uint64_t blocks = (buf.size() - start + blockSize_ - 1) / blockSize_;
    if (uint64_t(next) + blocks > UINT32_MAX) {
        buf.resize(start);
        throw EngineError(ErrorCode::InvalidArgument, "The memo file is full: pack the table");
    }
    buf.resize(start + blocks * blockSize_, '\0');
    next_ = uint32_t(next + blocks);
    if (batching_) {
        if (batch_.size() >= (1u << 20))
            flushBatch();
        return next;
    }
    try {
        pwriteAll(fd_.get(), buf.data(), buf.size(), uint64_t(next) * blockSize_, path_);
        if (deferPointer) {
            pointerPending_ = true;
        } else {
            writeNextPointer(next_);
            pointerPending_ = false;
        }
    } catch (...) {
        known_ = false;
        throw;
    }
    return next;
}

void MemoFile::flushPointer()
{
    if (!pointerPending_)
        return;
    writeNextPointer(next_);
    pointerPending_ = false;
}

void MemoFile::beginBatch()
{
    if (!known_)
        findNext();
    batching_ = true;
    batch_.clear();
    batchStart_ = next_;
}

void MemoFile::flushBatch()
{
    if (!batch_.empty())
        pwriteAll(fd_.get(), batch_.data(), batch_.size(), uint64_t(batchStart_) * blockSize_, path_);
    batch_.clear();
    batchStart_ = next_;
}

void MemoFile::endBatch()
{
    if (!batching_)
        return;
    flushBatch();
    batching_ = false;
    writeNextPointer(next_);
}

} // namespace qb::engine
