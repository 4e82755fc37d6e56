/*
 * Wraps the POSIX calls the engine uses for its table files and reports failures as
 * EngineError(Io) carrying the strerror text. Fd owns a descriptor and closes it once. The
 * positioned read and write loops, and ofdLock, retry when a call is interrupted with EINTR. Locks
 * use open-file-description byte ranges, which belong to the open file rather than to the process.
 * Path helpers split names, find companion files by extension regardless of case, and replace a
 * file by writing a temporary file and renaming it.
 */
#include "file_io.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb::engine {

Fd &Fd::operator=(Fd &&o) noexcept
{
    // Without the self-check, a self-move would close the descriptor and then take back -1.
    if (this != &o) {
        reset();
        fd_ = o.release();
    }
    return *this;
}

Fd::~Fd() { reset(); }

// Resetting to -1 makes repeated reset() calls and the destructor close the descriptor only once.
// Errors from close are not reported.
void Fd::reset()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void throwErrno(const std::string &what)
{
    // errno is saved before the message is built, because building it can change errno.
    const int e = errno;
    throw EngineError(ErrorCode::Io, what + ": " + std::strerror(e));
}

// Loops because pread may return fewer bytes than asked. It stops at end of file, so the returned
// count can be below size; only that many bytes of buf are filled.
size_t preadSome(int fd, void *buf, size_t size, uint64_t offset, const std::string &what)
{
    size_t done = 0;
    auto *p = static_cast<char *>(buf);
    while (done < size) {
        const ssize_t n = ::pread(fd, p + done, size - done, off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwErrno("Cannot read " + what);
        }
        if (n == 0)
            break;
        done += size_t(n);
    }
    return done;
}

// Repeats pwrite from where the last call stopped until every byte is written, retrying when
// interrupted.
void pwriteAll(int fd, const void *buf, size_t size, uint64_t offset, const std::string &what)
{
    size_t done = 0;
    const auto *p = static_cast<const char *>(buf);
    while (done < size) {
        const ssize_t n = ::pwrite(fd, p + done, size - done, off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwErrno("Cannot write " + what);
        }
        done += size_t(n);
    }
}

uint64_t fileSize(int fd, const std::string &what)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        throwErrno("Cannot examine " + what);
    return uint64_t(st.st_size);
}

// wait selects the blocking F_OFD_SETLKW. A non-blocking attempt returns false when another lock
// conflicts. A len of 0 covers the range from start to the end of the file.
bool ofdLock(int fd, short type, uint64_t start, uint64_t len, bool wait)
{
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(start);
    fl.l_len = off_t(len);
    for (;;) {
        if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (!wait && (errno == EAGAIN || errno == EACCES))
            return false;
        throwErrno("Cannot lock the table");
    }
}

// F_OFD_GETLK replaces l_type with F_UNLCK when the requested lock could be placed, so true means
// no conflicting lock is held.
bool ofdFree(int fd, short type, uint64_t start, uint64_t len)
{
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(start);
    fl.l_len = off_t(len);
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0)
        throwErrno("Cannot test a lock of the table");
    return fl.l_type == F_UNLCK;
}

// Retries only when interrupted; any other failure is silently dropped.
void ofdUnlock(int fd, uint64_t start, uint64_t len)
{
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(start);
    fl.l_len = off_t(len);
    while (::fcntl(fd, F_OFD_SETLK, &fl) != 0 && errno == EINTR) {
    }
}

// "a/b/t.dbf" gives "a/b", "t.dbf" gives ".", and "/t.dbf" gives "/".
std::string dirOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string fileOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Only the last extension is removed: "t.x.dbf" gives "t.x". A name that begins with its only dot,
// such as ".cdx", is kept whole.
std::string baseOf(const std::string &path)
{
    std::string f = fileOf(path);
    const auto dot = f.rfind('.');
    if (dot != std::string::npos && dot > 0)
        f.resize(dot);
    return f;
}

bool fileExists(const std::string &path)
{
    struct stat st;
    // stat follows symlinks, and directories and other non-regular files count as missing.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The exact spelling is tried first. Otherwise the first case-insensitive regular-file match in
// directory order is returned. Returns nullopt when the directory cannot be opened.
std::optional<std::string> findNoCase(const std::string &dir, const std::string &name)
{
    const std::string exact = dir + "/" + name;
    if (fileExists(exact))
        return exact;
    DIR *dp = ::opendir(dir.c_str());
    if (!dp)
        return std::nullopt;
    std::optional<std::string> found;
    while (const dirent *e = ::readdir(dp)) {
        if (::strcasecmp(e->d_name, name.c_str()) == 0) {
            const std::string p = dir + "/" + e->d_name;
            if (fileExists(p)) {
                found = p;
                break;
            }
        }
    }
    ::closedir(dp);
    return found;
}

// True only when the extension has at least one capital and no lowercase letter: "T.DBF" is true,
// while "t.Dbf" and "t.123" are false.
static bool extensionIsUpper(const std::string &tablePath)
{
    const std::string f = fileOf(tablePath);
    const auto dot = f.rfind('.');
    if (dot == std::string::npos)
        return false;
    bool anyUpper = false;
    for (size_t i = dot + 1; i < f.size(); ++i) {
        if (f[i] >= 'a' && f[i] <= 'z')
            return false;
        if (f[i] >= 'A' && f[i] <= 'Z')
            anyUpper = true;
    }
    return anyUpper;
}

// The new extension takes the case of the table's extension: "data/T.DBF" with "cdx" gives
// "data/T.CDX". A bare name gets a "./" prefix.
std::string siblingPath(const std::string &tablePath, std::string_view ext)
{
    std::string e(ext);
    if (extensionIsUpper(tablePath))
        for (auto &c : e)
            c = char(std::toupper(uint8_t(c)));
    return dirOf(tablePath) + "/" + baseOf(tablePath) + "." + e;
}

std::optional<std::string> findSibling(const std::string &tablePath, std::string_view ext)
{
    const std::string preferred = siblingPath(tablePath, ext);
    if (fileExists(preferred))
        return preferred;
    return findNoCase(dirOf(tablePath), baseOf(tablePath) + "." + std::string(ext));
}

// The process id in the temporary name keeps concurrent processes from sharing one temp file. The
// descriptor is closed before rename, which then replaces path in a single step.
void writeFileAtomically(const std::string &path, std::string_view contents)
{
    const std::string tmp = path + ".tmp" + std::to_string(::getpid());
    Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd.valid())
        throwErrno("Cannot create " + tmp);
    pwriteAll(fd.get(), contents.data(), contents.size(), 0, tmp);
    fd.reset();
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        throwErrno("Cannot rename " + tmp + " to " + path);
    }
}

// Returns nullopt only when open fails; read errors throw. A file longer than limit is returned
// truncated to limit bytes.
std::optional<std::string> readSmallFile(const std::string &path, size_t limit)
{
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        return std::nullopt;
    std::string s(limit, '\0');
    s.resize(preadSome(fd.get(), s.data(), limit, 0, path));
    return s;
}

} // namespace qb::engine
