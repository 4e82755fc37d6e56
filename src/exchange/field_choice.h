// The field lists of the export and import options: all fields on the left,
// the fields included on the right, the moves between them and the rules
// that enable the buttons. The options dialog shows this state.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace qb::exchange {

struct TFieldEntry {
    QString Label;
    int Field = -1;    // record-table field number
    bool operator==(const TFieldEntry &) const = default;
};

// The user fields of the record table that may be exchanged: every user
// field except the picture fields, labelled with its caption (a field with
// no caption gets "Field " and its number).
QVector<TFieldEntry> ExchangeableFields(const QStringList &labels, int fieldCount, const QVector<int> &pictureFields);

class TFieldChoice {
public:
    explicit TFieldChoice(QVector<TFieldEntry> all);

    const QVector<TFieldEntry> &All() const { return all_; }
    const QVector<TFieldEntry> &Included() const { return included_; }
    int AllSelected = -1;       // row in All(), -1 none
    int IncludedSelected = -1;  // row in Included(), -1 none

    // Appends the selected field unless it is there already, selects it on
    // the right and moves the left selection one line down.
    void Include();
    // The right list becomes all fields in order, first line selected.
    void IncludeAll();
    // Removes the selected field; the same row, or else the last, is selected.
    void Exclude();
    void ExcludeAll();
    void MoveUp();
    void MoveDown();

    bool CanInclude() const { return !all_.isEmpty(); }
    bool CanExclude() const { return !included_.isEmpty(); }   // also moves and OK

    // The field numbers of the right list, in order.
    std::vector<int> Fields() const;

private:
    QVector<TFieldEntry> all_;
    QVector<TFieldEntry> included_;
};

// The separator or delimiter of an "Other:" choice: the typed character, 0
// when the edit is empty. Characters beyond one byte cannot separate a byte
// stream and count as empty.
char OtherCharacter(const QString &typed);

} // namespace qb::exchange
