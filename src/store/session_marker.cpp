#include "session_marker.h"

#include "paths.h"
#include "settings.h"
#include "settings_files.h"

#include <QByteArray>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace qb::store {

namespace {

// Byte 0 is the check lock; slot k is byte 1 + k, both as a lock and as the
// byte that says whether its copy runs.
constexpr off_t kCheckByte = 0;
constexpr int kMaxSlots = 4096;
constexpr char kSlotRunning = '1';
constexpr char kSlotFree = '0';
// A copy stuck inside its check (a hung network file system) keeps the
// others waiting no longer than this.
constexpr auto kCheckWait = std::chrono::seconds(5);

struct THeldSession {
    int Fd = -1;
    int Slot = -1;
};

THeldSession &Held()
{
    static THeldSession held;
    return held;
}

off_t SlotByte(int slot) { return 1 + slot; }

bool SetLock(int fd, short type, off_t byte)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    for (;;) {
        if (fcntl(fd, F_OFD_SETLK, &lock) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// Retries a lock that another copy holds for a moment.
bool SetLockWithin(int fd, short type, off_t byte)
{
    const auto until = std::chrono::steady_clock::now() + kCheckWait;
    while (!SetLock(fd, type, byte)) {
        if (errno != EAGAIN && errno != EACCES)
            return false;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// True while some copy holds the slot's lock (or when that cannot be told).
bool SlotLocked(int fd, int slot)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = SlotByte(slot);
    lock.l_len = 1;
    if (fcntl(fd, F_OFD_GETLK, &lock) != 0)
        return true;
    return lock.l_type != F_UNLCK;
}

// The slot bytes (index k: slot k); bytes never written read as free.
QByteArray ReadSlots(int fd)
{
    QByteArray bytes(1 + kMaxSlots, '\0');
    const ssize_t n = ::pread(fd, bytes.data(), bytes.size(), 0);
    bytes.truncate(n > 0 ? n : 0);
    return bytes.mid(1);
}

bool WriteSlot(int fd, int slot, char state) { return ::pwrite(fd, &state, 1, SlotByte(slot)) == 1; }

bool AnySlotRunning(const QByteArray &states)
{
    return states.contains(kSlotRunning);
}

// Gives up a session of this process without a clean marker.
void ReleaseHeld()
{
    THeldSession &held = Held();
    if (held.Fd < 0)
        return;
    if (held.Slot >= 0)
        WriteSlot(held.Fd, held.Slot, kSlotFree);
    ::close(held.Fd);
    held = THeldSession();
}

} // namespace

TSessionStart BeginSession()
{
    ReleaseHeld();
    TSessionStart start;
    const QString dir = Settings().SettingsDir;
    if (dir.isEmpty())
        return start;
    const QByteArray path = FindFileNoCase(dir, kSessionLockFile).toLocal8Bit();
    // Close-on-exec: a program started from here (a browser, a player) must
    // not keep this copy's slot alive after it ends.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        start.PreviousClosed = PreviousSessionClosed();
        MarkSessionRunning();
        return start;
    }
    // Every user who shares the directory must be able to take a slot.
    ::fchmod(fd, 0666);
    const bool checking = SetLockWithin(fd, F_WRLCK, kCheckByte);
    const QByteArray states = ReadSlots(fd);
    bool dead = false;
    int freeSlot = -1;
    for (int k = 0; k < states.size(); ++k) {
        if (states[k] != kSlotRunning) {
            if (freeSlot < 0)
                freeSlot = k;
        } else if (SlotLocked(fd, k)) {
            start.OthersRunning = true;
        } else {
            // Marked running, yet no copy holds it: that copy died.
            dead = true;
            WriteSlot(fd, k, kSlotFree);
            if (freeSlot < 0)
                freeSlot = k;
        }
    }
    if (freeSlot < 0 && states.size() < kMaxSlots)
        freeSlot = static_cast<int>(states.size());
    // Another copy's running marker is no crash.
    start.PreviousClosed = !dead && (start.OthersRunning || PreviousSessionClosed());

    THeldSession &held = Held();
    held.Fd = fd;
    if (freeSlot >= 0 && SetLock(fd, F_WRLCK, SlotByte(freeSlot)) && WriteSlot(fd, freeSlot, kSlotRunning))
        held.Slot = freeSlot;
    MarkSessionRunning();
    if (checking)
        SetLock(fd, F_UNLCK, kCheckByte);
    return start;
}

bool EndSession()
{
    THeldSession &held = Held();
    if (held.Fd < 0)
        return MarkSessionClosed();
    const bool checking = SetLockWithin(held.Fd, F_WRLCK, kCheckByte);
    if (held.Slot >= 0) {
        WriteSlot(held.Fd, held.Slot, kSlotFree);
        SetLock(held.Fd, F_UNLCK, SlotByte(held.Slot));
        held.Slot = -1;
    }
    // A copy still running, or one that died while this one ran, leaves the
    // running marker for the next start to judge.
    const bool written = !AnySlotRunning(ReadSlots(held.Fd)) && MarkSessionClosed();
    if (checking)
        SetLock(held.Fd, F_UNLCK, kCheckByte);
    ReleaseHeld();
    return written;
}

bool SessionHeld() { return Held().Fd >= 0; }

} // namespace qb::store
