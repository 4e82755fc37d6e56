// The operations measured, one implementation per engine, on the same data.
#pragma once

#include <cstdint>
#include <string>

namespace qb::bench {

class BenchTarget {
public:
    virtual ~BenchTarget() = default;
    virtual std::string name() const = 0;
    // Appends records 0..n-1 of makeRecord(), one post (insert) each.
    virtual void bulkAppend(uint64_t n) = 0;
    // Adds the title tag "UPPER(SUBSTR(TITLE,1,99))".
    virtual void addTitleTag() = 0;
    // Adds the two-field tag "UPPER(PRODUCER)+DTOS(VDATE)".
    virtual void addProducerDateTag() = 0;
    // Counts the records of each letter range A..Z on the title tag; returns the sum.
    virtual uint64_t countLetterRanges() = 0;
    // Goes to the middle record of letter `letter`'s range on the title tag and
    // reads 20 records (every field) from there; returns the records read.
    virtual int readPageFromMiddle(char letter) = 0;
    // Reads every record in physical order, counting those with PRICE > 50000
    // and a title containing "STUDIO" (upper-cased).
    virtual uint64_t scanWithCondition() = 0;
    // The same, one call per record without holding the table for the whole
    // pass (our engine locks and checks for changes at every move; SQLite
    // runs the same query).
    virtual uint64_t scanRecordByRecord() { return scanWithCondition(); }
    // Deletes every tenth record (by entry number).
    virtual void deleteTenth() = 0;
    // Removes the deleted records for good and rebuilds the tags.
    virtual void pack() = 0;
    virtual uint64_t recordCount() = 0;
};

} // namespace qb::bench
