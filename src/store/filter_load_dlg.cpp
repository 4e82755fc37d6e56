/*
 * Lists a template list's names for the user, then either hands back the chosen entry's name and
 * file name or deletes an entry once the user confirms. The widget rows are filled from
 * templates_.Names() in order. Row i is therefore treated as entry i of templates_.Entries(), and
 * both button handlers check the row against Count() before indexing. UpdateButtons ties the
 * enabling of OK and Delete to whether any row is current.
 */
#include "filter_load_dlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::store {

TLoadFiltersDlg::TLoadFiltersDlg(TTemplateList &templates, TMessages &messages, QWidget *parent)
    : QDialog(parent), templates_(templates), messages_(messages)
{
    setWindowTitle(QStringLiteral("Load Filter Template"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    Label1 = new QLabel(QStringLiteral("Filter Templates:"), this);
    ListBox1 = new QListWidget(this);
    ListBox1->addItems(templates_.Names());
    // Preselecting row 0 makes OK usable at once. An empty list leaves currentRow at -1, which
    // keeps OK and Delete disabled.
    if (ListBox1->count() > 0)
        ListBox1->setCurrentRow(0);
    Label1->setBuddy(ListBox1);
    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
    BitBtn1 = new QPushButton(QStringLiteral("&Delete"), this);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(BitBtn1);
    buttons->addStretch();
    auto *left = new QVBoxLayout;
    left->addWidget(Label1);
    left->addWidget(ListBox1);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
    resize(320, 240);

    connect(OKBtn, &QPushButton::clicked, this, &TLoadFiltersDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn1, &QPushButton::clicked, this, &TLoadFiltersDlg::BitBtn1Click);
    // A double-click accepts the same way OK does, using the row that is current at that moment.
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TLoadFiltersDlg::OKBtnClick);
    connect(ListBox1, &QListWidget::currentRowChanged, this, &TLoadFiltersDlg::UpdateButtons);
    // This first call is made by hand because setCurrentRow(0) ran before currentRowChanged was
    // connected, so that signal reached no handler.
    UpdateButtons();
}

void TLoadFiltersDlg::UpdateButtons()
{
    const bool chosen = ListBox1->currentRow() >= 0;
    OKBtn->setEnabled(chosen);
    BitBtn1->setEnabled(chosen);
}

void TLoadFiltersDlg::OKBtnClick()
{
    const int row = ListBox1->currentRow();
    if (row < 0 || row >= templates_.Count())
        return;
    // The name and file name are stored before accept() so that ChosenName and ChosenFileName are
    // already set when the dialog's exec returns.
    chosenName_ = templates_.Entries()[row].Name;
    chosenFile_ = templates_.Entries()[row].FileName;
    accept();
}

void TLoadFiltersDlg::BitBtn1Click()
{
    const int row = ListBox1->currentRow();
    if (row < 0 || row >= templates_.Count())
        return;
    if (!messages_.Confirm(QStringLiteral("Delete Selected Template?")))
        return;
    // The template is deleted before the widget row is removed. Doing it in this order keeps
    // widget rows and template entries aligned. takeItem gives up ownership of the item, so it is
    // deleted here.
    templates_.DeleteTemplate(row);
    delete ListBox1->takeItem(row);
    // The buttons are checked again because removing the last row can leave no current row.
    UpdateButtons();
}

} // namespace qb::store
