/*
 * Builds the Set Filter dialog over a shared TFilterList. The left list offers the eligible
 * fields, the right list mirrors the list's conditions in order, and each button changes the list
 * directly before FillUsedFields rebuilds the right list from it. The condition dialog and the
 * template picker run through RunDialog, and template names come from AskTemplateName, so both can
 * be replaced. Closing decides Result(): OKBtnClick records Apply, while reject() goes through
 * Finish, which compares the checked scope with the list's FilterState; finished_ keeps whichever
 * outcome came first.
 */
#include "filter_dlg.h"

#include "filter_field_dlg.h"
#include "filter_load_dlg.h"
#include "paths.h"
#include "settings.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qb::store {

namespace {

// Item data slots: the field number of a row, and whether its condition is in force (read by
// RowTicked).
constexpr int kFieldRole = Qt::UserRole;
constexpr int kActiveRole = Qt::UserRole + 1;
// Side of the square tick pixmaps, also used as ListBox2's icon size so the icons are drawn
// unscaled.
constexpr int kTickSize = 14;

QPixmap TickPixmap(const QColor &colour)
{
    QPixmap pixmap(kTickSize, kTickSize);
    pixmap.fill(Qt::transparent);
    // An invalid colour leaves the pixmap fully transparent, which serves as the blank icon.
    if (colour.isValid()) {
        QPainter p(&pixmap);
        p.setPen(QPen(colour, 2));
        const QPoint tick[] = {{2, 7}, {5, 10}, {11, 3}};
        p.drawPolyline(tick, 3);
    }
    return pixmap;
}

// The mark before a used field: a tick, 2 pixels wide, when its condition is
// in force, yellow on the selected row and black otherwise; a blank of the
// same size when not, so the captions line up.
QIcon TickIcon(bool active)
{
    // Both icons are built once, on the first call, and shared by every row afterwards.
    static const QIcon tick = [] {
        QIcon icon(TickPixmap(Qt::black));
        icon.addPixmap(TickPixmap(Qt::yellow), QIcon::Selected);
        return icon;
    }();
    static const QIcon blank(TickPixmap(QColor()));
    return active ? tick : blank;
}

} // namespace

TFilterDlg::TFilterDlg(TFilterList &list, const std::vector<engine::FieldDescriptor> &fields,
                       const QStringList &captions, TMessages &messages, QWidget *parent)
    : QDialog(parent), list_(list), fields_(fields), captions_(captions), messages_(messages)
{
    setWindowTitle(QStringLiteral("Set Filter"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Label1 = new QLabel(QStringLiteral("All Fields:"), this);
    Label2 = new QLabel(QStringLiteral("Fields Used In Filter:"), this);
    ListBox1 = new QListWidget(this);
    ListBox2 = new QListWidget(this);
    ListBox2->setIconSize(QSize(kTickSize, kTickSize));
    Label1->setBuddy(ListBox1);
    Label2->setBuddy(ListBox2);
    // Field numbers start at 2 because caption line k belongs to field k + 2; only numbers below
    // 256 are offered.
    for (int fieldNo = 2; fieldNo < static_cast<int>(fields_.size()) && fieldNo < 256; ++fieldNo) {
        const char type = fields_[fieldNo].type;
        if (type == 'M' || type == 'B' || CaptionOf(fieldNo).isEmpty())
            continue;
        auto *item = new QListWidgetItem(CaptionOf(fieldNo), ListBox1);
        item->setData(kFieldRole, fieldNo);
    }
    // Selecting the first row lets Add work at once without a click.
    if (ListBox1->count() > 0)
        ListBox1->setCurrentRow(0);

    Add_Btn = new QPushButton(QStringLiteral("&Add"), this);
    Remove_Btn = new QPushButton(QStringLiteral("&Remove"), this);
    RemoveAll_Btn = new QPushButton(QStringLiteral("Re&move All"), this);
    Edit_Btn = new QPushButton(QStringLiteral("&Edit"), this);
    BitBtn1 = new QPushButton(QStringLiteral("&Load"), this);
    BitBtn2 = new QPushButton(QStringLiteral("&Save"), this);

    Filter_RG = new QGroupBox(QStringLiteral("Filter Scope"), this);
    ScopeButtons = new QButtonGroup(this);
    auto *scopeLayout = new QVBoxLayout(Filter_RG);
    const QStringList scopes = FilterStateCaptions();
    for (int i = 0; i < scopes.size(); ++i) {
        auto *button = new QRadioButton(scopes[i], Filter_RG);
        ScopeButtons->addButton(button, i);
        scopeLayout->addWidget(button);
    }
    // A stored FilterState above FilterReversed checks button 0 instead; button ids equal the
    // scope values.
    ScopeButtons->button(list_.FilterState <= FilterReversed ? list_.FilterState : 0)->setChecked(true);

    OKBtn = new QPushButton(QStringLiteral("A&pply"), this);
    CancelBtn = new QPushButton(QStringLiteral("&OK"), this);
    // The "&OK" button is the default, so Enter closes through reject() without applying.
    CancelBtn->setDefault(true);

    auto *middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(Add_Btn);
    middle->addWidget(Remove_Btn);
    middle->addWidget(RemoveAll_Btn);
    middle->addWidget(Edit_Btn);
    middle->addStretch();
    auto *lists = new QGridLayout;
    lists->addWidget(Label1, 0, 0);
    lists->addWidget(ListBox1, 1, 0);
    lists->addLayout(middle, 1, 1);
    lists->addWidget(Label2, 0, 2);
    lists->addWidget(ListBox2, 1, 2);
    auto *templates = new QHBoxLayout;
    templates->addWidget(BitBtn1);
    templates->addWidget(BitBtn2);
    templates->addStretch();
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(Filter_RG);
    bottom->addStretch();
    auto *buttons = new QVBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    bottom->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(templates);
    layout->addLayout(bottom);
    resize(480, 400);

    connect(Add_Btn, &QPushButton::clicked, this, &TFilterDlg::Add_BtnClick);
    // Double-clicking a field adds it like Add; double-clicking a used field opens its condition
    // like Edit.
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TFilterDlg::Add_BtnClick);
    connect(Remove_Btn, &QPushButton::clicked, this, &TFilterDlg::Remove_BtnClick);
    connect(RemoveAll_Btn, &QPushButton::clicked, this, &TFilterDlg::RemoveAll_BtnClick);
    connect(Edit_Btn, &QPushButton::clicked, this, &TFilterDlg::Edit_BtnClick);
    connect(ListBox2, &QListWidget::itemDoubleClicked, this, &TFilterDlg::Edit_BtnClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TFilterDlg::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFilterDlg::BitBtn2Click);
    connect(OKBtn, &QPushButton::clicked, this, &TFilterDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TFilterDlg::CancelBtnClick);
    // UpdateButtons ignores the row number the signal passes and checks the list as a whole.
    connect(ListBox2, &QListWidget::currentRowChanged, this, &TFilterDlg::UpdateButtons);

    // Returns no value when the input box is cancelled; BitBtn2Click also ignores an empty name.
    AskTemplateName = [this]() -> std::optional<QString> {
        bool ok = false;
        const QString name = QInputDialog::getText(this, QStringLiteral("Save Filter As Template"),
                                                   QStringLiteral("Template Name:"), QLineEdit::Normal, QString(),
                                                   &ok);
        if (!ok)
            return std::nullopt;
        return name;
    };
    // Shows the dialog modally and hands back its result code.
    RunDialog = [](QDialog &dialog) { return dialog.exec(); };

    // Filled last, since UpdateButtons touches every button created above.
    FillUsedFields();
}

QString TFilterDlg::CaptionOf(int fieldNo) const
{
    const int line = fieldNo - 2;
    return line >= 0 && line < captions_.size() ? captions_[line] : QString();
}

int TFilterDlg::FieldOfRow(const QListWidget *box, int row) const
{
    const QListWidgetItem *item = box->item(row);
    // -1 when the row does not exist, as for currentRow() of an empty list.
    return item ? item->data(kFieldRole).toInt() : -1;
}

void TFilterDlg::FillUsedFields()
{
    // The current row is remembered so the selection stays near it after the rebuild; removing the
    // last of 3 rows clamps row 2 to 1.
    const int row = ListBox2->currentRow();
    ListBox2->clear();
    // Rows are created in condition order, so a row index of ListBox2 is also the condition's
    // index in the list, which Remove and Edit rely on.
    for (const TFilter &condition : list_.Conditions()) {
        QString caption = CaptionOf(condition.FieldNo);
        // A field without a caption falls back to its descriptor name, or to its number when it
        // lies outside the field table.
        if (caption.isEmpty())
            caption = condition.FieldNo < fields_.size() ? QString::fromStdString(fields_[condition.FieldNo].name)
                                                         : QString::number(condition.FieldNo);
        auto *item = new QListWidgetItem(caption, ListBox2);
        item->setData(kFieldRole, int(condition.FieldNo));
        item->setData(kActiveRole, condition.Inactive == 0);
        item->setIcon(TickIcon(condition.Inactive == 0));
    }
    if (ListBox2->count() > 0)
        ListBox2->setCurrentRow(std::clamp(row, 0, ListBox2->count() - 1));
    UpdateButtons();
}

void TFilterDlg::UpdateButtons()
{
    const bool any = ListBox2->count() > 0;
    Edit_Btn->setEnabled(any);
    Remove_Btn->setEnabled(any);
    RemoveAll_Btn->setEnabled(any);
    // Apply needs at least one condition in force, not merely a used field.
    OKBtn->setEnabled(list_.HasActiveCondition());
}

bool TFilterDlg::RowTicked(int row) const
{
    const QListWidgetItem *item = ListBox2->item(row);
    return item && item->data(kActiveRole).toBool();
}

void TFilterDlg::Add_BtnClick()
{
    const int fieldNo = FieldOfRow(ListBox1, ListBox1->currentRow());
    // Nothing is added without a selected field, or when the field already carries a condition.
    if (fieldNo < 0 || list_.IndexOfField(fieldNo) >= 0)
        return;
    list_.AddCondition(fieldNo);
    FillUsedFields();
    // The new condition is last in the list, so its row is the last one.
    ListBox2->setCurrentRow(ListBox2->count() - 1);
}

void TFilterDlg::Remove_BtnClick()
{
    const int row = ListBox2->currentRow();
    if (row < 0)
        return;
    list_.DeleteCondition(row);
    FillUsedFields();
}

void TFilterDlg::RemoveAll_BtnClick()
{
    list_.ClearConditions();
    FillUsedFields();
}

void TFilterDlg::Edit_BtnClick()
{
    const int row = ListBox2->currentRow();
    // Condition returns null for a row without a condition, including -1 when nothing is selected.
    TFilter *condition = list_.Condition(row);
    if (!condition)
        return;
    const int fieldNo = condition->FieldNo;
    // Fields past the table are edited as 'C', which the condition dialog treats as text.
    const char type = fieldNo < static_cast<int>(fields_.size()) ? fields_[fieldNo].type : 'C';
    std::optional<QStringList> lookup;
    if (LookupValues)
        lookup = LookupValues(fieldNo);
    TFieldFilterDlg dialog(list_, *condition, ListBox2->item(row)->text(), type, lookup, messages_, Locale, this);
    // The result is not checked: the condition dialog writes into the condition itself on OK, and
    // the rebuild shows either state.
    RunDialog(dialog);
    FillUsedFields();
}

void TFilterDlg::BitBtn1Click()
{
    TLoadFiltersDlg dialog(FilterTemplates(), messages_, this);
    // Nothing is loaded when the picker is cancelled or no template was chosen.
    if (RunDialog(dialog) != QDialog::Accepted || dialog.ChosenName().isEmpty())
        return;
    LoadFilterTemplate(list_, dialog.ChosenName(), messages_);
    FillUsedFields();
}

void TFilterDlg::BitBtn2Click()
{
    if (!AskTemplateName)
        return;
    const std::optional<QString> name = AskTemplateName();
    // A cancelled prompt or an empty name saves nothing.
    if (!name || name->isEmpty())
        return;
    SaveFilterTemplate(list_, *name, messages_);
}

TFilterState TFilterDlg::ChosenScope() const
{
    const int id = ScopeButtons->checkedId();
    // No checked button, or an id past FilterReversed, falls back to FilterAllRecords.
    return id >= 0 && id <= FilterReversed ? static_cast<TFilterState>(id) : FilterAllRecords;
}

void TFilterDlg::OKBtnClick()
{
    // Rechecked here because the call can come without the enabled button, for example directly
    // from code.
    if (!list_.HasActiveCondition())
        return;
    outcome_ = Outcome::Apply;
    // Setting finished_ keeps a later reject() from replacing Apply.
    finished_ = true;
    accept();
}

void TFilterDlg::Finish()
{
    if (finished_)
        return;
    finished_ = true;
    // A checked button other than list_.FilterState gives Scope; the same scope as in force gives
    // Unchanged.
    outcome_ = ChosenScope() != list_.FilterState ? Outcome::Scope : Outcome::Unchanged;
}

void TFilterDlg::CancelBtnClick() { reject(); }

void TFilterDlg::reject()
{
    // The outcome is settled before QDialog closes, so it is ready when exec() returns.
    Finish();
    QDialog::reject();
}

} // namespace qb::store
