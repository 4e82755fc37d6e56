// The sort dialog "Sort Options": the primary and the secondary sort field
// (every field but memo and picture fields, with "Entry Order" and "NONE")
// and a direction for each. When both fields are character fields the
// secondary direction follows the primary one and cannot be chosen.
// "&OK" accepts; the caller then runs the sort change with Selection().
#pragma once

#include "sort_order.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QGroupBox;
class QRadioButton;
class QPushButton;

namespace qb::store {

class TSortDlg : public QDialog {
    Q_OBJECT

public:
    // Opens with `selection`; the captions come from FieldLabels(), the
    // field kinds from StringFields(), MemoFields() and BlobFields().
    explicit TSortDlg(const TSortSelection &selection, QWidget *parent = nullptr);

    // The selection the controls show.
    TSortSelection Selection() const;

    QComboBox *Sort_CB;
    QComboBox *Sort2_CB;
    QGroupBox *Order_GB;
    QGroupBox *Order2_GB;
    QRadioButton *Ascending1;
    QRadioButton *Descending1;
    QRadioButton *Ascending2;
    QRadioButton *Descending2;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

private:
    void FollowPrimary();
    bool BothCharacter() const;
};

// Runs the dialog modally; the chosen selection, or none when cancelled.
std::optional<TSortSelection> RunSortDialog(const TSortSelection &selection, QWidget *parent = nullptr);

} // namespace qb::store
