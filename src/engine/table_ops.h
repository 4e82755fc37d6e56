// Table-wide rewrites shared by the free functions and the exclusive
// cursor: new files are built beside the table and switched in by rename. A
// small switch file, written once every new file is complete, lists the
// renames; a crash during the switch is completed at the next open.
#pragma once

#include "table_file.h"

#include <string>

namespace qb::engine {

// A table opened with its open-mode lock taken (the lock first, so nothing
// is read while someone else holds the table exclusively).
struct LockedTable {
    Fd lockFd;
    std::shared_ptr<TableFile> table;
    std::string path;
};
LockedTable openLocked(const std::string &path, OpenMode mode);

// Completes a switch interrupted by a crash (called before every open).
// Throws TableInUse when the process doing the switch is still alive. A
// journal naming anything but the table's own files (its directory, its base
// name, the known extensions), or whose new files are not the complete files
// it listed, or that would replace a file changed since it was written, is
// renamed to "<journal>.bad" without renaming or deleting anything, and a
// notice says so.
void completeInterruptedSwitch(const std::string &tablePath);

// Queues a notice for takeNotices().
void addNotice(const std::string &text);

// Writes the live records of `t` (all, or none for `empty`) into new files
// and switches them in. The caller holds the table exclusively; `t` must be
// dropped and reopened afterwards.
void rewriteTable(TableFile &t, bool empty);

} // namespace qb::engine
