// The run of one copy of the program as shut.dat records it, when several
// copies may work in one settings directory at the same time (users sharing a
// data root). shut.dat keeps its two markers. Beside it, shut.lck holds one
// byte per running copy ('1' while that copy runs) and each copy holds an
// open-file-description lock on its own slot, which the system drops however
// the copy ends, a crash included. A slot marked '1' whose lock is gone is a
// copy that died. Byte 0 of the lock file is held alone while a start or an
// end reads and changes the slots. So a start tells a running marker left by
// a copy that still runs from one left by a copy that died, every crash is
// reported at the next start, and only the last copy to close, with no dead
// copy behind it, writes the clean marker.
//
// Logic only (POSIX and QtCore). When the lock file cannot be used, the plain
// marker rules apply: a warning too many is better than a crash not reported.
#pragma once

#include <QString>

namespace qb::store {

// The lock file beside shut.dat.
inline const QString kSessionLockFile = QStringLiteral("shut.lck");

struct TSessionStart {
    // False when a copy of the program that worked in the settings directory
    // did not end normally: shut.dat holds the running marker and no other
    // copy runs, or a copy's slot is marked running while no copy holds it.
    bool PreviousClosed = true;
    // Another copy of the program runs in the same settings directory.
    bool OthersRunning = false;
};

// Start of the run in Settings().SettingsDir: decides what shut.dat means,
// takes a slot for this copy and writes the running marker. A session this
// process already holds is ended first, without the clean marker.
TSessionStart BeginSession();

// End of the run: gives up this copy's slot and writes the clean marker when
// no other copy runs or died while this one ran (without a session begun,
// as the plain rules say: always). True when the clean marker was written.
bool EndSession();

// True while this process holds a session's slot.
bool SessionHeld();

} // namespace qb::store
