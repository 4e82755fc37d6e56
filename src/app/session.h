// The parts of a run that are not windows: the open-file limit, the check for
// an unclean end of the previous run, and the ordered writes of the settings
// when the main window closes. Windows and later pieces of work register the
// writers of the state they own, so the order of the writes lives here only.
#pragma once

#include "messages.h"
#include "window_placement.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace qb::app {

// The open-file limit every run wants: the record table, its memo and index,
// the catalog, the copy buffer, lookup lists, backups and report files are
// open side by side.
constexpr unsigned long kWantedOpenFiles = 4096;

// Raises the process's soft limit of open files to kWantedOpenFiles (or the
// hard limit when that is lower). A limit that is already higher is kept: the
// limit is never lowered. Returns the soft limit in force afterwards.
unsigned long RaiseOpenFileLimit();

constexpr int kUncleanShutdownHelpTopic = 123;
// The warning shown once when the previous run did not end normally.
QString UncleanShutdownText();

// Reads shut.dat in the settings directory and writes the running marker
// (store::BeginSession: a running marker of another copy that still runs is
// no crash). When a previous run did not close normally, calls `beep` and
// shows the warning (OK and Help, topic 123). True when it was shown.
bool CheckPreviousShutdown(store::TMessages &messages, const std::function<void()> &beep);

// When a registered writer runs among the writes of a closing main window.
enum class SaveStage {
    View,        // after wnd.dat, before the options files: sort order, list header, filters
    Definitions, // after the options files: the report list
};

class TStateSavers {
public:
    // Writers of one stage run in the order they were added.
    void Add(SaveStage stage, std::function<void()> writer);
    void Run(SaveStage stage) const;

private:
    std::vector<std::pair<SaveStage, std::function<void()>>> writers_;
};

// The writes of a closing main window, in this order: wnd.dat (when a
// placement is given), the View writers, the program-level options.dat (the
// program directory and a different home directory), the per-database
// options.dat with the three template lists, the Definitions writers. A file
// that cannot be written is skipped without a message.
void WriteClosingState(const TStateSavers &savers, const std::optional<TWindowPlacement> &placement);

} // namespace qb::app

namespace qb::app {

// The main window's caption for the open database: "Tellarion Quillbook -
// Database: " + its name, with " [Read Only Mode]" when it is read-only.
QString MainWindowCaption(const QString &databaseName, bool readOnly);

} // namespace qb::app
