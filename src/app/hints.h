// The tips file hints.txt of the program directory: line 1 holds the number
// of tips N; each tip starts at a line "[k]" (k from 1) and runs up to the
// next line that begins with "[" or the end of the file. Read afresh for
// every tip, so the file is never held open.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <random>

namespace qb::app {

class THintsFile {
public:
    explicit THintsFile(QString path) : path_(std::move(path)) {}

    // The number of tips on line 1 (0 when that line is not a number); no
    // value when the file cannot be read.
    std::optional<int> ReadCount() const;

    enum class TRead { CannotOpen, NotFound, Found };
    // The text lines of tip min(count, k), empty lines included; `lines` is
    // only changed when the heading was found.
    TRead ReadTip(int count, int k, QStringList &lines) const;

    // The first tip shown: one of 1 .. N - 1 chosen at random, 1 when N is 1,
    // 0 (none) when N is 0 or less.
    static int FirstTip(int count, std::mt19937 &random);

    const QString &Path() const { return path_; }

private:
    QString path_;
};

} // namespace qb::app
