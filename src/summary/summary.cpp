/*
 * Groups the record table's rows by one field's value into TSummary items, each holding a record
 * count and an exact amount sum, alongside running totals. ComputeSummary clears the summary and
 * reads every record through a second, read-only cursor. Records pass or fail by their filter
 * mark, and each remaining key goes to ItemFor or ItemForUtf8 and then AddAt, which find items
 * through a case-insensitive index of lookup forms. Sort reorders the items and remaps that index,
 * and FillTable or the text getters turn items into strings with the locale's decimal separator,
 * calling serve now and then.
 */
#include "summary.h"

#include "field_layout.h"
#include "table.h"

#include <algorithm>
#include <memory>

namespace qb::summary {

namespace {

// Replaces every '.' of an engine number text with the locale's separator: with a comma separator
// "12.50" becomes "12,50", and with "." the text is returned unchanged.
QString WithSeparator(std::string text, const store::TLocaleFormats &formats)
{
    QString s = QString::fromStdString(text);
    if (formats.DecimalSeparator != QLatin1String("."))
        s.replace(QLatin1Char('.'), formats.DecimalSeparator);
    return s;
}

// How many records are read between two calls of the serve function.
constexpr int kServeEvery = 512;

} // namespace

// Lower-cases ASCII letters in a copy. At the first byte of 0x80 or above, the whole key is
// case-folded by Qt instead and prefixed with byte 0x80, which no ASCII form can start with, so
// the two kinds never collide. Example: "AbC" gives "abc".
std::string TSummary::LookupForm(const std::string &utf8)
{
    std::string form = utf8;
    for (char &ch : form) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80)
            return "\x80" + QString::fromStdString(utf8).toCaseFolded().toStdString();
        if (b >= 'A' && b <= 'Z')
            ch = char(b - 'A' + 'a');
    }
    return form;
}

// Unlike LookupForm, the non-ASCII form has no marker, so ASCII and non-ASCII keys sort together
// in the code point order of their folded UTF-8.
std::string TSummary::SortForm(const QString &key)
{
    for (QChar ch : key) {
        if (ch.unicode() >= 0x80)
            return key.toCaseFolded().toStdString();
    }
    return LookupForm(key.toStdString());
}

int TSummary::ItemFor(const QString &key)
{
    return ItemForUtf8(key.toStdString());
}

// Reindex first so the lookup sees current positions. try_emplace stores Count() as the would-be
// index, and only a new form appends an item, at exactly that index, keeping the spelling first
// met. "Apple" then "APPLE" give the same index.
int TSummary::ItemForUtf8(const std::string &key)
{
    Reindex();
    auto [it, added] = index_.try_emplace(LookupForm(key), Count());
    if (added)
        items_.push_back({QString::fromStdString(key), {}});
    return it->second;
}

void TSummary::AddAt(int index, const engine::Decimal &amount)
{
    // No range check: index must come from ItemFor or ItemForUtf8.
    TSummaryRec &rec = items_[size_t(index)].Rec;
    ++rec.Count;
    rec.Amount = rec.Amount + amount;
    ++totalCount_;
    totalAmount_ = totalAmount_ + amount;
}

void TSummary::Clear()
{
    items_.clear();
    index_.clear();
    indexValid_ = true;
    totalCount_ = 0;
    totalAmount_ = engine::Decimal();
}

int TSummary::IndexOf(const QString &key) const
{
    Reindex();
    auto it = index_.find(LookupForm(key.toStdString()));
    return it == index_.end() ? -1 : it->second;
}

// Rebuilds the map from each item's lookup form when marked stale; emplace keeps the first
// position should two keys share a form.
void TSummary::Reindex() const
{
    if (indexValid_)
        return;
    index_.clear();
    for (int i = 0; i < Count(); ++i)
        index_.emplace(LookupForm(items_[size_t(i)].Key.toStdString()), i);
    indexValid_ = true;
}

void TSummary::Sort(TSummaryOrder order, const TServeFn &serve)
{
    // A long sort still gives the window its turns.
    int sinceServe = 0;
    auto turn = [&] {
        // Serves once per kServeEvery * 8 = 4096 comparisons or moves; without a serve function
        // nothing is counted.
        if (serve && ++sinceServe >= kServeEvery * 8) {
            sinceServe = 0;
            serve();
        }
    };
    // The new order as old positions.
    std::vector<int> placed(items_.size());
    if (order == TSummaryOrder::Name) {
        // Comparing the case-folded keys is comparing the keys without
        // regard to case; each key is folded once (short keys need no
        // allocation as std::string).
        std::vector<std::pair<std::string, int>> folded;
        folded.reserve(items_.size());
        for (int i = 0; i < Count(); ++i) {
            folded.emplace_back(SortForm(items_[size_t(i)].Key), i);
            turn();
        }
        std::stable_sort(folded.begin(), folded.end(), [&](const auto &a, const auto &b) {
            turn();
            return a.first < b.first;
        });
        for (size_t k = 0; k < folded.size(); ++k)
            placed[k] = folded[k].second;
    } else {
        // Placing each item before the first placed one whose amount is not
        // greater is a stable descending sort of the reversed order.
        for (int i = 0; i < Count(); ++i)
            placed[size_t(i)] = Count() - 1 - i;
        // Example: amounts A 5, B 5, C 7 start reversed as [C, B, A]; the stable descending sort
        // gives C, B, A, so of the equal amounts the later item B comes first.
        std::stable_sort(placed.begin(), placed.end(), [&](int a, int b) {
            turn();
            return items_[size_t(a)].Rec.Amount > items_[size_t(b)].Rec.Amount;
        });
    }
    std::vector<TSummaryItem> sorted;
    sorted.reserve(items_.size());
    // newPos maps an item's old position to its new one, for remapping the index.
    std::vector<int> newPos(items_.size());
    for (size_t k = 0; k < placed.size(); ++k) {
        sorted.push_back(std::move(items_[size_t(placed[k])]));
        newPos[size_t(placed[k])] = int(k);
        turn();
    }
    items_ = std::move(sorted);
    // Remapping each entry in place keeps the index valid without a rebuild; a stale index is
    // rebuilt from the new order by Reindex anyway.
    if (indexValid_) {
        for (auto &entry : index_) {
            entry.second = newPos[size_t(entry.second)];
            turn();
        }
    }
}

void TSummary::FillTable(TSummaryTable &table, const store::TLocaleFormats &formats, const TServeFn &serve) const
{
    // Rows are built in local lists and moved into table at the end, so table is written only once
    // every row exists.
    QStringList keys, counts, amounts, percents;
    keys.reserve(Count());
    counts.reserve(Count());
    amounts.reserve(Count());
    percents.reserve(Count());
    int sinceServe = 0;
    for (const TSummaryItem &item : items_) {
        keys.append(item.Key);
        counts.append(QString::number(item.Rec.Count));
        amounts.append(AmountText(item.Rec.Amount, formats));
        percents.append(PercentText(item.Rec.Amount, totalAmount_, formats));
        if (serve && ++sinceServe >= kServeEvery) {
            sinceServe = 0;
            serve();
        }
    }
    table.Keys = std::move(keys);
    table.Counts = std::move(counts);
    table.Amounts = std::move(amounts);
    table.Percents = std::move(percents);
    table.TotalCount = TotalCountText();
    table.TotalAmount = TotalAmountText(formats);
}

QStringList TSummary::Keys() const
{
    QStringList out;
    out.reserve(Count());
    for (const TSummaryItem &item : items_)
        out.append(item.Key);
    return out;
}

QStringList TSummary::CountTexts() const
{
    QStringList out;
    out.reserve(Count());
    for (const TSummaryItem &item : items_)
        out.append(QString::number(item.Rec.Count));
    return out;
}

QStringList TSummary::AmountTexts(const store::TLocaleFormats &formats) const
{
    QStringList out;
    out.reserve(Count());
    for (const TSummaryItem &item : items_)
        out.append(AmountText(item.Rec.Amount, formats));
    return out;
}

QStringList TSummary::PercentTexts(const store::TLocaleFormats &formats) const
{
    QStringList out;
    out.reserve(Count());
    for (const TSummaryItem &item : items_)
        out.append(PercentText(item.Rec.Amount, totalAmount_, formats));
    return out;
}

QString TSummary::TotalAmountText(const store::TLocaleFormats &formats) const
{
    return AmountText(totalAmount_, formats);
}

QString AmountText(const engine::Decimal &amount, const store::TLocaleFormats &formats)
{
    return WithSeparator(amount.toString(2), formats);
}

QString PercentText(const engine::Decimal &amount, const engine::Decimal &total, const store::TLocaleFormats &formats)
{
    // A zero total gives "0.0" instead of dividing, as does a checked step that yields no result.
    // Example: amount 1 of total 3 gives 100 / 3, shown as "33.3".
    if (total.isZero())
        return WithSeparator("0.0", formats);
    // Exact decimal arithmetic, rounded half away from zero at one place.
    const auto hundredfold = amount.checkedMul(engine::Decimal::fromInteger(100));
    const auto share = hundredfold ? hundredfold->checkedDiv(total) : std::nullopt;
    if (!share)
        return WithSeparator("0.0", formats);
    return WithSeparator(share->toString(1), formats);
}

QString DateKey(engine::JulianDay date)
{
    // A blank date (0) keeps 1899-12-30 and so yields "99/12". Adding 100 before the second modulo
    // keeps the digits non-negative: year -5 gives -5 % 100 = -5, then 95.
    int year = 1899, month = 12, day = 30;
    if (date != 0)
        engine::ymdFromJulian(date, year, month, day);
    return QStringLiteral("%1/%2")
        .arg(((year % 100) + 100) % 100, 2, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'));
}

bool FilterAdmits(store::TFilterState state, std::string_view mark)
{
    if (state == store::FilterAllRecords)
        return true;
    // Only the first character decides: a digit 2 to 9 counts as above 1, and an empty mark does
    // not. FilterNormal admits those marks, the other state the rest.
    const bool above1 = !mark.empty() && mark[0] > '1' && mark[0] <= '9';
    return state == store::FilterNormal ? above1 : !above1;
}

std::vector<int> SummaryFields(const std::vector<engine::FieldDescriptor> &fields)
{
    std::vector<int> out;
    // Fields below SystemFieldCount are skipped, as are fields of type 'M' and 'B'.
    for (int f = store::SystemFieldCount; f < int(fields.size()); ++f) {
        const char type = fields[size_t(f)].type;
        if (type != 'M' && type != 'B')
            out.push_back(f);
    }
    return out;
}

void ComputeSummary(const std::string &tablePath, int fieldNo, store::TFilterState state, TSummary &summary,
                    const TServeFn &serve, const store::TLocaleFormats &formats)
{
    // Cleared before opening, so a failed open or a bad field number also leaves the summary
    // empty.
    summary.Clear();
    std::unique_ptr<engine::Cursor> c = engine::Cursor::open(tablePath, engine::OpenMode::ReadOnly);
    const auto &fields = c->fields();
    if (fieldNo < 0 || fieldNo >= int(fields.size()))
        throw engine::EngineError(engine::ErrorCode::InvalidArgument,
                                  "The table has no field number " + std::to_string(fieldNo));
    const char type = fields[size_t(fieldNo)].type;
    const bool isDate = type == 'D';
    const std::string separator = formats.DecimalSeparator.toStdString();
    const bool localNumber = (type == 'N' || type == 'F') && separator != ".";
    // Without an amount field each record adds a zero amount, so counts still grow but CanGraph
    // stays false.
    const bool hasAmount = kAmountField < int(fields.size())
        && (fields[kAmountField].type == 'N' || fields[kAmountField].type == 'F');
    // Without a mark field the mark is empty, which FilterNormal rejects and the reversed state
    // admits.
    const bool hasMark = store::kFilterMarkField < int(fields.size());

    // Items of a date field by the month, so each month's key is made once.
    std::unordered_map<int, int> itemOfMonth;

    try {
        c->beginRead();
        int sinceServe = 0;
        for (bool on = c->first(); on; on = c->next()) {
            if (serve && ++sinceServe >= kServeEvery) {
                sinceServe = 0;
                serve();
            }
            if (state != store::FilterAllRecords
                && !FilterAdmits(state, hasMark ? c->getText(store::kFilterMarkField) : std::string()))
                continue;
            const engine::Decimal amount = hasAmount ? c->getDecimal(kAmountField) : engine::Decimal();
            if (isDate) {
                const engine::JulianDay d = c->getDate(fieldNo);
                int year = 1899, month = 12, day = 30;
                if (d != 0)
                    engine::ymdFromJulian(d, year, month, day);
                // year * 12 + month differs for every month, so each month's DateKey and
                // case-insensitive lookup run once and later records of that month reuse the
                // cached index.
                const int monthKey = year * 12 + month;
                auto it = itemOfMonth.find(monthKey);
                if (it == itemOfMonth.end())
                    it = itemOfMonth.emplace(monthKey, summary.ItemFor(DateKey(d))).first;
                summary.AddAt(it->second, amount);
            } else {
                std::string text = c->getText(fieldNo);
                if (localNumber) {
                    // The first '.' is replaced, so "3.5" groups as "3,5" under a comma locale and
                    // matches the text shown.
                    if (const size_t dot = text.find('.'); dot != std::string::npos)
                        text.replace(dot, 1, separator);
                }
                summary.AddAt(summary.ItemForUtf8(text), amount);
            }
        }
        c->endRead();
    } catch (...) {
        summary.Clear();
        throw;
    }
}

} // namespace qb::summary
