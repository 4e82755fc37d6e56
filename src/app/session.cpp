#include "session.h"

#include "product.h"
#include "session_marker.h"
#include "settings.h"
#include "settings_files.h"
#include "template_list.h"

#include <sys/resource.h>

namespace qb::app {

unsigned long RaiseOpenFileLimit()
{
    // The limit is only ever raised: the usual soft limit of 1024 already
    // exceeds what a small fixed limit would give, and lowering it could make
    // the engine fail to open the files of a database.
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    rlim_t wanted = kWantedOpenFiles;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted)
        wanted = limit.rlim_max;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
        rlimit raised = limit;
        raised.rlim_cur = wanted;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    return limit.rlim_cur == RLIM_INFINITY ? static_cast<unsigned long>(-1)
                                           : static_cast<unsigned long>(limit.rlim_cur);
}

QString UncleanShutdownText()
{
    return kProductTitle + QStringLiteral(" was not Closed normally!\rIt is STRONGLY recommended that you "
                                          "Restore the last used database from your backup. For more information "
                                          "click on Help.");
}

bool CheckPreviousShutdown(store::TMessages &messages, const std::function<void()> &beep)
{
    // The running marker is written before the warning waits for the user,
    // so a copy started meanwhile sees this one running.
    const bool unclean = !store::BeginSession().PreviousClosed;
    if (unclean) {
        if (beep)
            beep();
        messages.Warning(UncleanShutdownText(), kUncleanShutdownHelpTopic);
    }
    return unclean;
}

void TStateSavers::Add(SaveStage stage, std::function<void()> writer)
{
    writers_.emplace_back(stage, std::move(writer));
}

void TStateSavers::Run(SaveStage stage) const
{
    for (const auto &[s, writer] : writers_)
        if (s == stage && writer)
            writer();
}

void WriteClosingState(const TStateSavers &savers, const std::optional<TWindowPlacement> &placement)
{
    if (placement)
        SaveWindowPlacement(store::Settings().SettingsDir, *placement);
    savers.Run(SaveStage::View);
    store::SaveProgramOptions();
    store::SaveDatabaseOptions();
    store::SaveTemplateLists();
    savers.Run(SaveStage::Definitions);
}

} // namespace qb::app

namespace qb::app {

QString MainWindowCaption(const QString &databaseName, bool readOnly)
{
    QString caption = kProductTitle + QStringLiteral(" - Database: ") + databaseName;
    if (readOnly)
        caption += QStringLiteral(" [Read Only Mode]");
    return caption;
}

} // namespace qb::app
