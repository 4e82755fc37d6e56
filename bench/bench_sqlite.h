#pragma once

#include "bench_ops.h"

struct sqlite3;

namespace qb::bench {

class SqliteTarget : public BenchTarget {
public:
    explicit SqliteTarget(const std::string &path);
    ~SqliteTarget() override;
    std::string name() const override { return "SQLite"; }
    void bulkAppend(uint64_t n) override;
    void addTitleTag() override;
    void addProducerDateTag() override;
    uint64_t countLetterRanges() override;
    int readPageFromMiddle(char letter) override;
    uint64_t scanWithCondition() override;
    void deleteTenth() override;
    void pack() override;
    uint64_t recordCount() override;
    // Find's non-stop pass: every record's FILTERMARK set to whether `column`
    // contains `word` (LIKE, a..z folded), in one transaction.
    void markContaining(const std::string &column, const std::string &word);
    // The index our record table keeps on the marks (FILTERMARK + entry number).
    void addMarkIndex();
    uint64_t countMarked();

private:
    void exec(const std::string &sql);
    uint64_t scalar(const std::string &sql);
    sqlite3 *db_ = nullptr;
};

} // namespace qb::bench
