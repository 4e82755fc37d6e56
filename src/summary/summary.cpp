#include "summary.h"

#include "field_layout.h"
#include "table.h"

#include <algorithm>
#include <memory>

namespace qb::summary {

namespace {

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

int TSummary::ItemFor(const QString &key)
{
    const QString folded = key.toCaseFolded();
    auto it = index_.constFind(folded);
    if (it != index_.constEnd())
        return it.value();
    const int i = Count();
    items_.push_back({key, {}});
    index_.insert(folded, i);
    return i;
}

void TSummary::AddAt(int index, const engine::Decimal &amount)
{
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
    totalCount_ = 0;
    totalAmount_ = engine::Decimal();
}

int TSummary::IndexOf(const QString &key) const
{
    return index_.value(key.toCaseFolded(), -1);
}

void TSummary::Reindex()
{
    index_.clear();
    for (int i = 0; i < Count(); ++i)
        index_.insert(items_[size_t(i)].Key.toCaseFolded(), i);
}

void TSummary::Sort(TSummaryOrder order)
{
    if (order == TSummaryOrder::Name) {
        std::stable_sort(items_.begin(), items_.end(), [](const TSummaryItem &a, const TSummaryItem &b) {
            return QString::compare(a.Key, b.Key, Qt::CaseInsensitive) < 0;
        });
    } else {
        // Placing each item before the first placed one whose amount is not
        // greater is a stable descending sort of the reversed order.
        std::reverse(items_.begin(), items_.end());
        std::stable_sort(items_.begin(), items_.end(), [](const TSummaryItem &a, const TSummaryItem &b) {
            return a.Rec.Amount > b.Rec.Amount;
        });
    }
    Reindex();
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
    if (total.isZero())
        return WithSeparator("0.0", formats);
    // Exact decimal arithmetic, rounded half away from zero at one place.
    const auto share = (amount * engine::Decimal::fromInteger(100)).checkedDiv(total);
    if (!share)
        return WithSeparator("0.0", formats);
    return WithSeparator(share->toString(1), formats);
}

QString DateKey(engine::JulianDay date)
{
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
    const bool above1 = !mark.empty() && mark[0] > '1' && mark[0] <= '9';
    return state == store::FilterNormal ? above1 : !above1;
}

std::vector<int> SummaryFields(const std::vector<engine::FieldDescriptor> &fields)
{
    std::vector<int> out;
    for (int f = store::SystemFieldCount; f < int(fields.size()); ++f) {
        const char type = fields[size_t(f)].type;
        if (type != 'M' && type != 'B')
            out.push_back(f);
    }
    return out;
}

void ComputeSummary(const std::string &tablePath, int fieldNo, store::TFilterState state, TSummary &summary,
                    const TServeFn &serve)
{
    summary.Clear();
    std::unique_ptr<engine::Cursor> c = engine::Cursor::open(tablePath, engine::OpenMode::ReadOnly);
    const auto &fields = c->fields();
    if (fieldNo < 0 || fieldNo >= int(fields.size()))
        throw engine::EngineError(engine::ErrorCode::InvalidArgument,
                                  "The table has no field number " + std::to_string(fieldNo));
    const char type = fields[size_t(fieldNo)].type;
    const bool isDate = type == 'D';
    const bool hasAmount = kAmountField < int(fields.size())
        && (fields[kAmountField].type == 'N' || fields[kAmountField].type == 'F');
    const bool hasMark = store::kFilterMarkField < int(fields.size());

    // Items by the exact text met (or the date's month), so the case-folded
    // lookup runs once per distinct spelling rather than once per record.
    std::unordered_map<std::string, int> itemOfText;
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
                const int monthKey = year * 12 + month;
                auto it = itemOfMonth.find(monthKey);
                if (it == itemOfMonth.end())
                    it = itemOfMonth.emplace(monthKey, summary.ItemFor(DateKey(d))).first;
                summary.AddAt(it->second, amount);
            } else {
                std::string text = c->getText(fieldNo);
                auto it = itemOfText.find(text);
                if (it == itemOfText.end()) {
                    const int item = summary.ItemFor(QString::fromStdString(text));
                    it = itemOfText.emplace(std::move(text), item).first;
                }
                summary.AddAt(it->second, amount);
            }
        }
        c->endRead();
    } catch (...) {
        summary.Clear();
        throw;
    }
}

} // namespace qb::summary
