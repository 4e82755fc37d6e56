// What the exchange benchmarks share: milliseconds of a clock span, the
// progress window timing the gaps between the window system's turns, and a
// timed run of an outside program (sqlite3).
#pragma once

#include "exchange_dialogs.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace bench_exchange {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The progress window, timing the gaps between the window system's turns.
class TimedProgress : public qb::exchange::TExchangeProgressDlg {
public:
    TimedProgress()
    {
        OnTurn = [this] {
            const auto now = Clock::now();
            if (turns_++)
                maxGap_ = std::max(maxGap_, Ms(now - last_));
            last_ = now;
        };
    }
    double maxGap_ = 0;
    int turns_ = 0;
    Clock::time_point last_;
};

// Runs `program` to its end (standard output into `outFile` when one is
// named); its time in ms. Throws when it fails.
inline double RunProcess(const QString &program, const QStringList &args, const QString &outFile = QString())
{
    QProcess p;
    if (!outFile.isEmpty())
        p.setStandardOutputFile(outFile);
    const auto t0 = Clock::now();
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        throw std::runtime_error("sqlite3 failed: " + p.readAllStandardError().toStdString());
    return Ms(Clock::now() - t0);
}

} // namespace bench_exchange
