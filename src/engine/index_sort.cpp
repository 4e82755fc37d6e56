#include "index_sort.h"

#include "index_page.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qb::engine {

namespace idx {

// Most-significant-digit radix on 8-byte digits: the slots are sorted by one
// 8-byte digit of their keys (read as a number, so a plain integer
// comparison), then each run of equal digits by the next one, and so on, so a
// key's bytes are read about once and the sort mostly compares numbers in one
// compact array instead of chasing key bytes. Keys that end within a digit
// (the digit is padded with zero bytes) come first in their run: they are
// shorter than, and begin, every other key of the run.
namespace {

uint64_t keyDigit(const SortSlot &s, size_t at)
{
    if (at + 8 <= s.size) {
        uint64_t d;
        std::memcpy(&d, s.key + at, 8);
        return __builtin_bswap64(d);
    }
    uint64_t d = 0;
    const size_t n = at < s.size ? s.size - at : 0;
    for (size_t j = 0; j < n; ++j)
        d |= uint64_t(uint8_t(s.key[at + j])) << (56 - 8 * j);
    return d;
}

// Key order from byte `at` on (the bytes before are equal), then record number.
bool slotLess(const SortSlot &a, const SortSlot &b, size_t at)
{
    const std::string_view x(a.key + at, a.size - at), y(b.key + at, b.size - at);
    const int c = compareKeys(x, y);
    return c != 0 ? c < 0 : a.recno < b.recno;
}

// The length of the common beginning of a[at, n) and b[at, n), eight bytes at a time.
size_t commonUpTo(const char *a, const char *b, size_t at, size_t n)
{
    while (at + 8 <= n) {
        uint64_t x, y;
        std::memcpy(&x, a + at, 8);
        std::memcpy(&y, b + at, 8);
        if (x != y) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            return at + size_t(__builtin_ctzll(x ^ y)) / 8;
#else
            return at + size_t(__builtin_clzll(x ^ y)) / 8;
#endif
        }
        at += 8;
    }
    while (at < n && a[at] == b[at])
        ++at;
    return at;
}

// Runs this short are sorted by comparing whole keys: cheaper than more passes.
constexpr size_t SmallRun = 24;

} // namespace

void sortSlots(std::vector<SortSlot> &slots, size_t begin, size_t end, size_t at)
{
    if (end - begin <= SmallRun) {
        std::sort(slots.begin() + long(begin), slots.begin() + long(end),
                  [at](const SortSlot &a, const SortSlot &b) { return slotLess(a, b, at); });
        return;
    }
    // Keys padded with blanks share long stretches: skip every digit the
    // whole range shares (and no key ends in) in one pass.
    size_t common = slots[begin].size;
    // The keys lie scattered in memory: each loop fetches a few ahead.
    constexpr size_t Ahead = 8;
    for (size_t i = begin + 1; i < end && common > at; ++i) {
        if (i + Ahead < end)
            __builtin_prefetch(slots[i + Ahead].key + at);
        common = commonUpTo(slots[i].key, slots[begin].key, at, std::min<size_t>(common, slots[i].size));
    }
    if (common >= at + 8)
        at += (common - at) / 8 * 8;
    bool same = true;   // one digit for all: no sort
    for (size_t i = begin; i < end; ++i) {
        if (i + Ahead < end)
            __builtin_prefetch(slots[i + Ahead].key + at);
        slots[i].digit = keyDigit(slots[i], at);
        same = same && slots[i].digit == slots[begin].digit;
    }
    if (!same)
        std::sort(slots.begin() + long(begin), slots.begin() + long(end),
                  [](const SortSlot &a, const SortSlot &b) { return a.digit < b.digit; });
    for (size_t i = begin; i < end;) {
        size_t j = i + 1;
        while (j < end && slots[j].digit == slots[i].digit)
            ++j;
        if (j - i > 1) {
            // Keys ending within this digit first (shorter first, equal keys
            // by record number), then the longer ones by their next digit.
            const auto mid = std::partition(slots.begin() + long(i), slots.begin() + long(j),
                                            [&](const SortSlot &s) { return s.size <= at + 8; });
            std::sort(slots.begin() + long(i), mid, [](const SortSlot &a, const SortSlot &b) {
                return a.size != b.size ? a.size < b.size : a.recno < b.recno;
            });
            const size_t m = size_t(mid - slots.begin());
            if (j - m > 1)
                sortSlots(slots, m, j, at + 8);
        }
        i = j;
    }
}

} // namespace idx

namespace {

constexpr size_t OutBuffer = size_t(1) << 20;    // bytes gathered per write of a run
constexpr size_t InBuffer = size_t(256) << 10;   // bytes read at a time per run in the merge
constexpr size_t EntryHead = 6;                  // u16 key length, u32 recno

[[noreturn]] void ioFailure(const std::string &what)
{
    throw EngineError(ErrorCode::Io, what + ": " + std::strerror(errno));
}

} // namespace

// A sorted run on file, read back through a buffer during the merge.
struct KeySorter::Run {
    uint64_t at = 0, end = 0;   // the part of the file not yet read
    std::vector<char> buf;
    size_t pos = 0, fill = 0;
    std::string key;
    uint32_t recno = 0;

    bool ensure(int fd, size_t n)
    {
        if (fill - pos >= n)
            return true;
        std::memmove(buf.data(), buf.data() + pos, fill - pos);
        fill -= pos;
        pos = 0;
        while (fill < n && at < end) {
            const size_t want = size_t(std::min<uint64_t>(buf.size() - fill, end - at));
            const ssize_t r = ::pread(fd, buf.data() + fill, want, off_t(at));
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                ioFailure("Cannot read back sorted index keys");
            }
            if (r == 0)
                throw EngineError(ErrorCode::Io, "The temporary file of sorted index keys is cut short");
            fill += size_t(r);
            at += uint64_t(r);
        }
        return fill - pos >= n;
    }

    // Reads the next entry into key/recno; false at the end of the run.
    bool load(int fd)
    {
        if (!ensure(fd, EntryHead))
            return false;
        const auto *p = reinterpret_cast<const uint8_t *>(buf.data() + pos);
        const size_t n = idx::get16(p);
        recno = idx::get32(p + 2);
        if (!ensure(fd, EntryHead + n))
            throw EngineError(ErrorCode::Io, "The temporary file of sorted index keys is cut short");
        key.assign(buf.data() + pos + EntryHead, n);
        pos += EntryHead + n;
        return true;
    }
};

KeySorter::KeySorter(std::string tempDir, size_t memoryBudget)
    : dir_(std::move(tempDir)), budget_(std::max<size_t>(memoryBudget, 64 * 1024))
{
}

KeySorter::~KeySorter()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void KeySorter::add(std::string_view key, uint32_t recno)
{
    if (finished_)
        throw EngineError(ErrorCode::State, "Index keys were added after sorting");
    if (arenaCap_ == 0) {
        // Reserved once: only the part used takes memory.
        arenaCap_ = budget_;
        slotCap_ = budget_ / sizeof(idx::SortSlot);
        arena_.reserve(arenaCap_);
        slots_.reserve(slotCap_);
    }
    if (!slots_.empty()
        && (slots_.size() == slotCap_ || arena_.size() + key.size() + (slots_.size() + 1) * sizeof(idx::SortSlot) > budget_))
        spill();
    // The key's place in the arena is kept in `digit` until the sort.
    slots_.push_back({uint64_t(arena_.size()), nullptr, uint32_t(key.size()), recno, 0});
    arena_.insert(arena_.end(), key.begin(), key.end());
    ++count_;
}

void KeySorter::sortMemory()
{
    for (auto &s : slots_) {
        s.key = arena_.data() + s.digit;
        s.digit = 0;
    }
    if (slots_.size() > 1)
        idx::sortSlots(slots_, 0, slots_.size(), 0);
}

void KeySorter::flushOut()
{
    size_t done = 0;
    while (done < out_.size()) {
        const ssize_t w = ::pwrite(fd_, out_.data() + done, out_.size() - done, off_t(fileEnd_ + done));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            ioFailure("Cannot write sorted index keys to a temporary file in " + dir_);
        }
        done += size_t(w);
    }
    fileEnd_ += done;
    out_.clear();
}

void KeySorter::spill()
{
    if (fd_ < 0) {
        fd_ = ::open(dir_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            // A file system without unnamed files: a named one, removed at once.
            std::string name = dir_ + "/.qbsortXXXXXX";
            fd_ = ::mkostemp(name.data(), O_CLOEXEC);
            if (fd_ < 0)
                ioFailure("Cannot make a temporary file for sorting index keys in " + dir_);
            ::unlink(name.c_str());
        }
        out_.reserve(OutBuffer);
    }
    sortMemory();
    auto run = std::make_unique<Run>();
    run->at = fileEnd_ + out_.size();
    // Entries straight into the output buffer; the keys lie scattered over
    // the arena in sorted order, so the ones a few places ahead are fetched early.
    const size_t count = slots_.size();
    for (size_t i = 0; i < count; ++i) {
        if (i + 8 < count)
            __builtin_prefetch(slots_[i + 8].key);
        const auto &s = slots_[i];
        if (out_.size() + EntryHead + s.size > OutBuffer)
            flushOut();
        const size_t at = out_.size();
        out_.resize(at + EntryHead + s.size);
        auto *p = reinterpret_cast<uint8_t *>(out_.data() + at);
        idx::put16(p, uint16_t(s.size));
        idx::put32(p + 2, s.recno);
        if (s.size)
            std::memcpy(p + EntryHead, s.key, s.size);
    }
    flushOut();
    run->end = fileEnd_;
    runs_.push_back(std::move(run));
    slots_.clear();
    arena_.clear();
}

void KeySorter::finish()
{
    if (finished_)
        return;
    finished_ = true;
    if (runs_.empty()) {
        sortMemory();
        return;
    }
    if (!slots_.empty())
        spill();
    std::vector<char>().swap(arena_);
    std::vector<idx::SortSlot>().swap(slots_);
    std::vector<char>().swap(out_);
    for (auto &r : runs_) {
        r->buf.resize(InBuffer);
        if (r->load(fd_))
            heap_.push_back(r.get());
    }
    std::make_heap(heap_.begin(), heap_.end(), [](const Run *a, const Run *b) {
        return idx::compareEntries(a->key, a->recno, b->key, b->recno) > 0;
    });
}

bool KeySorter::next(std::string_view &key, uint32_t &recno)
{
    if (!finished_)
        finish();
    if (runs_.empty()) {
        if (pos_ >= slots_.size())
            return false;
        if (pos_ + 8 < slots_.size())
            __builtin_prefetch(slots_[pos_ + 8].key);
        const auto &s = slots_[pos_++];
        key = std::string_view(s.key, s.size);
        recno = s.recno;
        return true;
    }
    const auto later = [](const Run *a, const Run *b) {
        return idx::compareEntries(a->key, a->recno, b->key, b->recno) > 0;
    };
    if (current_) {
        if (current_->load(fd_)) {
            heap_.push_back(current_);
            std::push_heap(heap_.begin(), heap_.end(), later);
        } else {
            std::vector<char>().swap(current_->buf);
        }
        current_ = nullptr;
    }
    if (heap_.empty())
        return false;
    std::pop_heap(heap_.begin(), heap_.end(), later);
    current_ = heap_.back();
    heap_.pop_back();
    key = current_->key;
    recno = current_->recno;
    return true;
}

} // namespace qb::engine
