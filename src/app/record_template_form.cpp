/*
 * Runs the dialog that saves the record page as a named template. The constructor places the date
 * check boxes by hand and lists the existing names below a leading blank entry. OK checks the
 * trimmed name, then passes it with the ticked date fields to TRecordTemplates::SaveTemplate. List
 * row r stands for template r - 1, since row 0 is the blank entry and can be neither loaded nor
 * deleted. A double click copies a template's name and its ticked dates into the form, so the
 * template can be saved over.
 */
#include "record_template_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::app {

TRecordTemplateForm::TRecordTemplateForm(TRecordTemplates &templates, store::TMessages &messages, QWidget *parent)
    : QDialog(parent), templates_(templates), messages_(messages)
{
    setObjectName(QStringLiteral("RecordTemplateForm"));
    setWindowTitle(QStringLiteral("Save Record As Template"));
    setProperty("helpTopic", kHelpTopic);

    // One box per date field: left 10, the first at top 20, each next 8
    // pixels below the previous one's bottom.
    DateGroup = new QGroupBox(QStringLiteral("Set Date To System Date:"), this);
    // The group has no layout, so each box is placed by hand. A box 17 pixels high placed at 20
    // has bottom() 36, because bottom() is inclusive, so the next box starts at 36 + 1 + 8 = 45.
    // right tracks the right edge of the widest box.
    int top = 20, right = 0;
    for (const TTemplateDateField &d : templates_.DateFields()) {
        auto *box = new QCheckBox(d.Caption, DateGroup);
        box->adjustSize();
        box->move(10, top);
        top = box->geometry().bottom() + 1 + 8;
        right = std::max(right, 10 + box->width());
        DateBoxes.push_back({d.Field, box});
    }
    // This leaves 10 pixels right of the widest box and 4 below the last gap. With no date fields
    // the group is 180 by 24.
    DateGroup->setMinimumSize(std::max(right + 10, 180), top + 4);

    auto *listLabel = new QLabel(QStringLiteral("Existing Templates:"), this);
    TemplateListBox = new QListWidget(this);
    TemplateListBox->setObjectName(QStringLiteral("TemplateListBox"));
    TemplateListBox->setToolTip(QStringLiteral("Double Click To Change"));
    listLabel->setBuddy(TemplateListBox);
    auto *nameLabel = new QLabel(QStringLiteral("Template Name:"), this);
    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    NameEdit->setToolTip(QStringLiteral("Enter New Or Existing Template Name"));
    NameEdit->setMaxLength(kTemplateNameMaxLength);
    nameLabel->setBuddy(NameEdit);

    DeleteBtn = new QPushButton(QStringLiteral("&Delete"), this);
    DeleteBtn->setToolTip(QStringLiteral("Delete Selected Template"));
    DeleteBtn->setAutoDefault(false);
    DeleteBtn->setEnabled(false);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setAutoDefault(false);
    HelpBtn = new QPushButton(QStringLiteral("Help"), this);
    HelpBtn->setAutoDefault(false);

    connect(TemplateListBox, &QListWidget::itemClicked, this, &TRecordTemplateForm::ListClick);
    // currentRowChanged also catches moves made with the keyboard, so Delete follows the selection
    // whichever way it changes.
    connect(TemplateListBox, &QListWidget::currentRowChanged, this, &TRecordTemplateForm::ListClick);
    connect(TemplateListBox, &QListWidget::itemDoubleClicked, this, &TRecordTemplateForm::ListDoubleClick);
    connect(DeleteBtn, &QPushButton::clicked, this, &TRecordTemplateForm::DeleteBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &TRecordTemplateForm::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Help does nothing until the owner sets ShowHelp.
    connect(HelpBtn, &QPushButton::clicked, this, [this] {
        if (ShowHelp)
            ShowHelp(kHelpTopic);
    });

    auto *listColumn = new QVBoxLayout;
    listColumn->addWidget(listLabel);
    listColumn->addWidget(TemplateListBox, 1);
    listColumn->addWidget(nameLabel);
    listColumn->addWidget(NameEdit);
    auto *top_row = new QHBoxLayout;
    top_row->addWidget(DateGroup, 0, Qt::AlignTop);
    top_row->addLayout(listColumn, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(DeleteBtn);
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top_row, 1);
    layout->addLayout(buttons);

    // Filling the list last leaves the blank row selected and Delete off before the dialog shows.
    FillList();
    NameEdit->setFocus();
}

void TRecordTemplateForm::FillList()
{
    TemplateListBox->clear();
    TemplateListBox->addItem(QString::fromLatin1(kBlankTemplate));
    TemplateListBox->addItems(templates_.List.Names());
    TemplateListBox->setCurrentRow(0);
    // Delete is turned off directly as well, not only through the row-change signal.
    DeleteBtn->setEnabled(false);
}

std::set<int> TRecordTemplateForm::Ticked() const
{
    std::set<int> ticked;
    // Each box's field number comes from DateBoxes, so the result holds copy-buffer field numbers,
    // not box positions.
    for (const auto &[field, box] : DateBoxes)
        if (box->isChecked())
            ticked.insert(field);
    return ticked;
}

// Only rows above 0 are real templates, so the blank row and no selection (-1) keep Delete off.
void TRecordTemplateForm::ListClick() { DeleteBtn->setEnabled(TemplateListBox->currentRow() > 0); }

void TRecordTemplateForm::ListDoubleClick()
{
    const int row = TemplateListBox->currentRow();
    if (row <= 0)
        return;
    NameEdit->setText(TemplateListBox->item(row)->text());
    // This loads the record of template row - 1 to see which date fields hold the today marker. A
    // missing record ticks none.
    const std::set<int> ticked = templates_.TickedDateFields(row - 1);
    for (const auto &[field, box] : DateBoxes)
        box->setChecked(ticked.count(field) != 0);
}

void TRecordTemplateForm::DeleteBtnClick()
{
    const int row = TemplateListBox->currentRow();
    if (row <= 0)
        return;
    // Nothing changes if the user declines.
    if (!messages_.Confirm(QStringLiteral("Are you sure you want to Delete selected Template?")))
        return;
    templates_.DeleteTemplate(row - 1);
    // The list is refilled whether or not the delete succeeded, which also reselects the blank
    // row.
    FillList();
}

void TRecordTemplateForm::OKBtnClick()
{
    // The name is trimmed before the check, so a name of only spaces counts as empty.
    const QString name = NameEdit->text().trimmed();
    // The name is checked here as well as in SaveTemplate, so a refused name keeps the dialog open
    // with focus back on the name and the list untouched.
    const QString problem = CheckTemplateName(name);
    if (!problem.isEmpty()) {
        messages_.Warning(problem);
        NameEdit->setFocus();
        return;
    }
    // The dialog is accepted only when the record was written. Otherwise the list is refilled,
    // because SaveTemplate has taken a failed new name back off, and the dialog stays open.
    if (templates_.SaveTemplate(name, Ticked()))
        accept();
    else
        FillList();
}

} // namespace qb::app
