// The summary: the records of the record table grouped by the values of one
// field, with per value the number of records, the sum of their amounts (the
// currency field L6) and the value's share of the total amount.
//
// Reading: the record table's file is opened a second time, read-only, and
// read in physical order (the view's order and letter range do not matter);
// the current filter state decides which records count. Keys are compared
// without regard to letter case and shown as first met; a date field groups
// by "yy/mm".
//
// Logic only (the engine and QtCore). Engine failures leave as
// engine::EngineError from ComputeSummary; nothing here shows a message.
#pragma once

#include "decimal.h"
#include "filter_list.h"
#include "locale_formats.h"
#include "value.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace qb::summary {

// Field number of the amount field (L6, the price).
inline constexpr int kAmountField = 7;

// One value's totals.
struct TSummaryRec {
    qint32 Count = 0;
    engine::Decimal Amount; // exact sum of the amounts
};

struct TSummaryItem {
    QString Key; // as first met
    TSummaryRec Rec;
};

enum class TSummaryOrder { Name = 0, Value = 1 };

// What the summary window shows: the grid's rows and the totals.
struct TSummaryTable {
    QString Label; // the chosen field's label
    QStringList Keys, Counts, Amounts, Percents;
    QString TotalCount, TotalAmount;
};

// Called every few hundred records (or items) while long work runs, so the
// window can be served.
using TServeFn = std::function<void()>;

// The item list with its totals and the texts the grid shows.
class TSummary {
public:
    // Adds a record: its item (found without regard to case, or appended)
    // counts one more and adds `amount`.
    void Add(const QString &key, const engine::Decimal &amount) { AddAt(ItemFor(key), amount); }
    // The index of the key's item, appended with count 0 and amount 0 when new.
    int ItemFor(const QString &key);
    // The same for a key held as UTF-8 (the engine's text).
    int ItemForUtf8(const std::string &key);
    // Item `index` counts one more record and adds `amount`.
    void AddAt(int index, const engine::Decimal &amount);
    void Clear();

    const std::vector<TSummaryItem> &Items() const { return items_; }
    int Count() const { return static_cast<int>(items_.size()); }
    qint64 TotalCount() const { return totalCount_; }
    const engine::Decimal &TotalAmount() const { return totalAmount_; }

    // "Name": by key without regard to case. "Value": largest amount first,
    // each item (in the current order) placed before the first already
    // placed item whose amount is not greater, so of equal amounts the one
    // that came later goes first.
    void Sort(TSummaryOrder order, const TServeFn &serve = {});

    // The grid's rows and totals in item order (Label is left as it is).
    void FillTable(TSummaryTable &table, const store::TLocaleFormats &formats, const TServeFn &serve = {}) const;

    // "&Print" needs items; "&Graph" needs items and a total above 0.
    bool CanPrint() const { return !items_.empty(); }
    bool CanGraph() const { return !items_.empty() && totalAmount_ > engine::Decimal(); }

    // Display texts in item order: count as an integer, amount with exactly
    // two decimals, percent of the total amount with one decimal (0 when the
    // total is 0); the locale's decimal separator, no grouping.
    QStringList CountTexts() const;
    QStringList AmountTexts(const store::TLocaleFormats &formats) const;
    QStringList PercentTexts(const store::TLocaleFormats &formats) const;
    QStringList Keys() const;
    QString TotalCountText() const { return QString::number(totalCount_); }
    QString TotalAmountText(const store::TLocaleFormats &formats) const;

    // Item index of a key, found without regard to case; -1 when absent.
    int IndexOf(const QString &key) const;

    // The form keys are looked up by: ASCII text lower-cased byte by byte
    // (which is its case folding), other text case-folded and marked so it
    // never meets an ASCII form.
    static std::string LookupForm(const std::string &utf8);
    // The form keys are sorted by: the case-folded key in UTF-8.
    static std::string SortForm(const QString &key);

private:
    void Reindex() const;

    std::vector<TSummaryItem> items_;
    // Lookup form -> item; rebuilt on demand after the items were re-ordered.
    mutable std::unordered_map<std::string, int> index_;
    mutable bool indexValid_ = true;
    qint64 totalCount_ = 0;
    engine::Decimal totalAmount_;
};

// Text forms of amounts and percentages.
QString AmountText(const engine::Decimal &amount, const store::TLocaleFormats &formats);
QString PercentText(const engine::Decimal &amount, const engine::Decimal &total,
                    const store::TLocaleFormats &formats);

// The key of a date: "yy/mm"; the blank date (0) is the day before the
// first day of 1900's century count, so it groups as "99/12".
QString DateKey(engine::JulianDay date);

// True when the filter state admits a record with this filter mark: all
// records; "Normal Filter" a mark greater than 1; "Reversed Filter" a mark
// of 1 or less (a blank mark counts 0).
bool FilterAdmits(store::TFilterState state, std::string_view mark);

// The fields a summary can group by: the user fields (from field 2) that
// are neither memo nor picture fields, in field order.
std::vector<int> SummaryFields(const std::vector<engine::FieldDescriptor> &fields);

// Reads the table at `tablePath` (a second, read-only cursor in physical
// order) and groups it by field `fieldNo` (the key of a number field is its
// text with the locale's decimal separator); replaces `summary`'s contents
// (left empty when reading fails). Throws engine::EngineError when the table
// will not open or read, InvalidArgument for a field it lacks.
void ComputeSummary(const std::string &tablePath, int fieldNo, store::TFilterState state, TSummary &summary,
                    const TServeFn &serve = {}, const store::TLocaleFormats &formats = {});

} // namespace qb::summary
