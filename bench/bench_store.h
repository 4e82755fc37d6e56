// What the record-store benchmarks share: a message sink that prints instead
// of asking, a timer, a fresh database made from the template, and the driver
// (arguments are table sizes, default 100,000, and an optional "--dir DIR" for
// the generated tables, a temporary directory otherwise; each size runs in a
// fresh subdirectory).
#pragma once

#include "messages.h"
#include "settings.h"
#include "tables.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <vector>

class QuietMessages : public qb::store::TMessages {
public:
    void Show(qb::store::MessageKind, const QString &text, int) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
    bool Ask(qb::store::MessageKind, const QString &text, int) override
    {
        std::fprintf(stderr, "question: %s\n", qPrintable(text));
        return false;
    }
};

inline double TimeMs(const std::function<void()> &f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Points the settings at `dir` and makes an empty data.dbf there from the template.
inline void UseFreshDatabase(const QString &dir)
{
    auto &s = qb::store::Settings();
    s.DatabaseDir = dir;
    s.SettingsDir = dir;
    s.CurrentTableName = QStringLiteral("data.dbf");
    qb::store::CreateFromTemplate(QStringLiteral("data.dbf"), true, dir);
}

inline int RunBenchSizes(int argc, char **argv, const QString &prefix,
                         const std::function<void(qint64, const QString &)> &runSize)
{
    QString base;
    std::vector<qint64> sizes;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--dir" && i + 1 < argc)
            base = QString::fromLocal8Bit(argv[++i]);
        else
            sizes.push_back(std::stoll(a));
    }
    if (sizes.empty())
        sizes = {100000};
    QTemporaryDir tmp;
    if (base.isEmpty())
        base = tmp.path();
    qb::store::Settings().ProgramDir = QStringLiteral(QB_BENCH_PROGRAM_DIR);
    for (qint64 n : sizes) {
        const QString dir = base + "/" + prefix + "_n" + QString::number(n);
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        try {
            runSize(n, dir);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "failed: %s\n", e.what());
            return 1;
        }
    }
    return 0;
}
