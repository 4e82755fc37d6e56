// POSIX file helpers for the table layer: owned descriptors, whole reads and
// writes with clear errors, open-file-description byte-range locks, and
// case-insensitive lookup of a table's files.
#pragma once

#include "errors.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace qb::engine {

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd &&o) noexcept : fd_(o.release()) {}
    Fd &operator=(Fd &&o) noexcept;
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd();
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() { int f = fd_; fd_ = -1; return f; }
    void reset();

private:
    int fd_ = -1;
};

[[noreturn]] void throwErrno(const std::string &what);

// Reads up to `size` bytes at `offset`; returns how many were read (fewer
// only at the end of the file). Throws Io on failure.
size_t preadSome(int fd, void *buf, size_t size, uint64_t offset, const std::string &what);
void pwriteAll(int fd, const void *buf, size_t size, uint64_t offset, const std::string &what);
uint64_t fileSize(int fd, const std::string &what);

// Open-file-description locks on [start, start+len). `wait` blocks until the
// lock is granted; otherwise returns false when another holder conflicts.
bool ofdLock(int fd, short type, uint64_t start, uint64_t len, bool wait);
void ofdUnlock(int fd, uint64_t start, uint64_t len);
// True when no other open file description holds a lock on [start, start+len)
// that conflicts with a lock of `type` (one F_OFD_GETLK; nothing is taken).
bool ofdFree(int fd, short type, uint64_t start, uint64_t len);

// Path helpers.
std::string dirOf(const std::string &path);          // "." when none
std::string fileOf(const std::string &path);
std::string baseOf(const std::string &path);         // file name without its extension
bool fileExists(const std::string &path);
// The existing file in `dir` whose name equals `name` without regard to case
// (the exact name preferred), or nullopt.
std::optional<std::string> findNoCase(const std::string &dir, const std::string &name);
// The sibling of a table file with extension `ext` (given lower case): the
// existing one in any case, else nullopt.
std::optional<std::string> findSibling(const std::string &tablePath, std::string_view ext);
// The path a new sibling gets: extension in the case of the table's extension.
std::string siblingPath(const std::string &tablePath, std::string_view ext);

// Writes a whole small file (replacing it through a temporary and rename).
void writeFileAtomically(const std::string &path, std::string_view contents);
// Reads a whole small file (at most `limit` bytes); nullopt when missing.
std::optional<std::string> readSmallFile(const std::string &path, size_t limit);

} // namespace qb::engine
