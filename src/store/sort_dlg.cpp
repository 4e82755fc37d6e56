/*
 * Builds the modal sort dialog: two field combos, each paired with an ascending/descending radio
 * group, plus OK and Cancel buttons. Both combos list field numbers as item data, skipping memo
 * and blob fields. Every change of either combo or of the primary direction runs FollowPrimary.
 * While both chosen fields are character fields, FollowPrimary locks the secondary direction to
 * the primary's, as ChangeSortOrder will. Selection() reads the item data and the descending
 * buttons back into a TSortSelection. RunSortDialog returns that selection only when the dialog
 * was accepted.
 */
#include "sort_dlg.h"

#include "field_layout.h"
#include "settings.h"
#include "tables.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qb::store {

namespace {

// Fills a field combo: the first item (field 0), then every caption whose
// field is neither memo nor picture; each item carries its field number, so
// two fields with the same caption stay apart.
void FillFields(QComboBox *combo, const QString &first, int current)
{
    // Item 0 carries field number 0, which Selection() reports as entry order for the primary
    // combo and as none for the secondary.
    combo->addItem(first, 0);
    for (int i = 0; i < FieldLabels().size(); ++i) {
        // Labels start at the first non-system field, so label 0 is field SystemFieldCount, label
        // 1 is SystemFieldCount + 1, and so on.
        const size_t fieldNo = size_t(i + SystemFieldCount);
        // The memo and blob bit tests are only made below 256, so a field numbered 256 or higher
        // is always listed.
        if (fieldNo < 256 && (MemoFields().test(fieldNo) || BlobFields().test(fieldNo)))
            continue;
        combo->addItem(FieldLabels().at(i), int(fieldNo));
    }
    // A current value below SystemFieldCount selects item 0. So does a field number that is not
    // listed, such as a memo field read from a saved order.
    const int at = combo->findData(current < SystemFieldCount ? 0 : current);
    combo->setCurrentIndex(at < 0 ? 0 : at);
}

QGroupBox *DirectionGroup(QWidget *parent, const QString &name, QRadioButton *&ascending, QRadioButton *&descending,
                          bool isDescending)
{
    auto *box = new QGroupBox(QStringLiteral("Sort Order"), parent);
    box->setObjectName(name);
    ascending = new QRadioButton(QStringLiteral("Ascending"), box);
    descending = new QRadioButton(QStringLiteral("Descending"), box);
    (isDescending ? descending : ascending)->setChecked(true);
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(ascending);
    layout->addWidget(descending);
    return box;
}

bool IsCharacterField(int fieldNo)
{
    // True only for a real field below 256 whose bit is set in StringFields(); entry order and
    // none are never character fields.
    return fieldNo >= SystemFieldCount && fieldNo < 256 && StringFields().test(size_t(fieldNo));
}

} // namespace

TSortDlg::TSortDlg(const TSortSelection &selection, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Sort Options"));
    Sort_CB = new QComboBox(this);
    Sort_CB->setObjectName(QStringLiteral("Sort_CB"));
    Sort2_CB = new QComboBox(this);
    Sort2_CB->setObjectName(QStringLiteral("Sort2_CB"));
    FillFields(Sort_CB, QStringLiteral("Entry Order"), selection.SortField1);
    FillFields(Sort2_CB, QStringLiteral("NONE"), selection.SortField2);
    Order_GB = DirectionGroup(this, QStringLiteral("Order_GB"), Ascending1, Descending1, selection.Descending1 != 0);
    Order2_GB = DirectionGroup(this, QStringLiteral("Order2_GB"), Ascending2, Descending2, selection.Descending2 != 0);
    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));

    auto *label1 = new QLabel(QStringLiteral("Primary Sort Field:"), this);
    label1->setBuddy(Sort_CB);
    auto *label2 = new QLabel(QStringLiteral("Secondary Sort Field:"), this);
    label2->setBuddy(Sort2_CB);
    auto *grid = new QGridLayout;
    grid->addWidget(label1, 0, 0);
    grid->addWidget(Sort_CB, 1, 0);
    grid->addWidget(Order_GB, 2, 0);
    grid->addWidget(label2, 0, 1);
    grid->addWidget(Sort2_CB, 1, 1);
    grid->addWidget(Order2_GB, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Both field combos and the primary direction feed the same check, so the secondary group's
    // state is recomputed after any relevant change.
    connect(Sort_CB, &QComboBox::currentIndexChanged, this, [this] { FollowPrimary(); });
    connect(Sort2_CB, &QComboBox::currentIndexChanged, this, [this] { FollowPrimary(); });
    // Sibling radio buttons are auto-exclusive, so Descending1 toggles on every primary direction
    // change and Ascending1 needs no connection of its own.
    connect(Descending1, &QRadioButton::toggled, this, [this] { FollowPrimary(); });
    // Run once so the dialog opens already locked when the starting selection has two character
    // fields.
    FollowPrimary();
}

bool TSortDlg::BothCharacter() const
{
    return IsCharacterField(Sort_CB->currentData().toInt()) && IsCharacterField(Sort2_CB->currentData().toInt());
}

void TSortDlg::FollowPrimary()
{
    const bool both = BothCharacter();
    // The secondary group is greyed out only while it would be overridden anyway.
    Order2_GB->setEnabled(!both);
    if (both)
        (Descending1->isChecked() ? Descending2 : Ascending2)->setChecked(true);
}

TSortSelection TSortDlg::Selection() const
{
    TSortSelection s;
    // Item data are the field numbers stored by FillFields; 0 stands for entry order here and for
    // none in the secondary field.
    s.SortField1 = quint8(Sort_CB->currentData().toInt());
    s.Descending1 = Descending1->isChecked() ? 1 : 0;
    s.SortField2 = quint8(Sort2_CB->currentData().toInt());
    s.Descending2 = Descending2->isChecked() ? 1 : 0;
    return s;
}

std::optional<TSortSelection> RunSortDialog(const TSortSelection &selection, QWidget *parent)
{
    // The dialog lives on the stack and is destroyed when this function returns, so Selection() is
    // read before returning.
    TSortDlg dlg(selection, parent);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.Selection();
}

} // namespace qb::store
