// The shared driver of the record-store benchmarks: arguments are table sizes
// (default 100,000) and an optional "--dir DIR" for the generated tables (a
// temporary directory otherwise); each size runs in a fresh subdirectory.
#pragma once

#include "settings.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <vector>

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
