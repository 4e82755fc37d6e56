/*
 * Builds the fields that may be exchanged and keeps the state of the two-list field picker.
 * ExchangeableFields skips the system fields and the picture fields and labels the rest;
 * TFieldChoice holds that list and the included list, each with a selected row where -1 means
 * none. The move methods keep those rows within their lists. OtherCharacter turns an "Other:" edit
 * into one byte.
 */
#include "field_choice.h"

#include "field_layout.h"

namespace qb::exchange {

QVector<TFieldEntry> ExchangeableFields(const QStringList &labels, int fieldCount, const QVector<int> &pictureFields)
{
    QVector<TFieldEntry> out;
    for (int f = store::SystemFieldCount; f < fieldCount; ++f) {
        if (pictureFields.contains(f))
            continue;
        // Labels are indexed from the first user field: field SystemFieldCount+3 reads labels[3],
        // or gets "Field 4" when that caption is blank or missing.
        const int line = f - store::SystemFieldCount;
        QString label = line < labels.size() ? labels.at(line) : QString();
        if (label.trimmed().isEmpty())
            label = QStringLiteral("Field %1").arg(line + 1);
        out.append({label, f});
    }
    return out;
}

TFieldChoice::TFieldChoice(QVector<TFieldEntry> all) : all_(std::move(all))
{
    AllSelected = all_.isEmpty() ? -1 : 0;
}

void TFieldChoice::Include()
{
    if (AllSelected < 0 || AllSelected >= all_.size())
        return;
    const TFieldEntry &e = all_.at(AllSelected);
    // Entries compare by label and field, so including a field twice just reselects its existing
    // row.
    int at = included_.indexOf(e);
    if (at < 0) {
        included_.append(e);
        at = int(included_.size()) - 1;
    }
    IncludedSelected = at;
    // On the last row the left selection stays put.
    if (AllSelected + 1 < all_.size())
        ++AllSelected;
}

void TFieldChoice::IncludeAll()
{
    included_ = all_;
    IncludedSelected = included_.isEmpty() ? -1 : 0;
}

void TFieldChoice::Exclude()
{
    if (IncludedSelected < 0 || IncludedSelected >= included_.size())
        return;
    included_.removeAt(IncludedSelected);
    // Removing the last row selects the new last one, or -1 once the list is empty.
    if (IncludedSelected >= included_.size())
        IncludedSelected = int(included_.size()) - 1;
}

void TFieldChoice::ExcludeAll()
{
    included_.clear();
    IncludedSelected = -1;
}

void TFieldChoice::MoveUp()
{
    if (IncludedSelected <= 0 || IncludedSelected >= included_.size())
        return;
    included_.swapItemsAt(IncludedSelected, IncludedSelected - 1);
    --IncludedSelected;
}

void TFieldChoice::MoveDown()
{
    if (IncludedSelected < 0 || IncludedSelected + 1 >= included_.size())
        return;
    included_.swapItemsAt(IncludedSelected, IncludedSelected + 1);
    ++IncludedSelected;
}

std::vector<int> TFieldChoice::Fields() const
{
    std::vector<int> out;
    for (const TFieldEntry &e : included_)
        out.push_back(e.Field);
    return out;
}

char OtherCharacter(const QString &typed)
{
    if (typed.isEmpty())
        return 0;
    const QByteArray bytes = typed.left(1).toUtf8();
    // A first character of several UTF-8 bytes, such as "é", yields 0.
    return bytes.size() == 1 ? bytes.at(0) : 0;
}

} // namespace qb::exchange
