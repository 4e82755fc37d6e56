/*
 * Runs the account-list dialog over a TUserAccounts it owns. The constructor loads it, each
 * command changes it and refills the list box, and done saves it when the dialog ends. The input
 * box and account dialog are reached only through the inputBox_ and editor_ hooks, which default
 * to QInputDialog and TUserDlg and can be replaced from outside. Commands find their account by
 * the selected name through IndexOf, which depends on names being unique in the list.
 */
#include "user_lst_dlg.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::users {

TUserLstDlg::TUserLstDlg(store::TMessages &messages, QWidget *parent, TInputBox inputBox, TAccountEditor editor)
    : QDialog(parent), messages_(messages), inputBox_(std::move(inputBox)), editor_(std::move(editor))
{
    setWindowTitle(tr("User Accounts"));
    if (!inputBox_) {
        // The default hooks capture `this` and are stored in the dialog, so they are called only
        // while it exists.
        inputBox_ = [this](const QString &title, const QString &prompt) -> std::optional<QString> {
            bool ok = false;
            const QString text = QInputDialog::getText(this, title, prompt, QLineEdit::Normal, QString(), &ok);
            return ok ? std::optional<QString>(text) : std::nullopt;
        };
    }
    if (!editor_) {
        editor_ = [this](bool isNew, const TUserRec &user,
                         TUserDlg::TEntryCheck check) -> std::optional<TUserRec> {
            // A modal TUserDlg on the stack; User() is read only after OK, so Cancel yields no
            // value.
            TUserDlg dialog(isNew, std::move(check), messages_, this);
            dialog.SetUser(user);
            if (dialog.exec() != QDialog::Accepted)
                return std::nullopt;
            return dialog.User();
        };
    }

    User_Lst = new QListWidget(this);
    User_Lst->setMinimumSize(260, 220);
    auto *listLabel = new QLabel(tr("User List:"), this);
    listLabel->setBuddy(User_Lst);
    EditBtn = new QPushButton(tr("&Edit"), this);
    NewBtn = new QPushButton(tr("&New"), this);
    DeleteBtn = new QPushButton(tr("&Delete"), this);
    CloseBtn = new QPushButton(tr("&Close"), this);
    // The help window does not exist yet; the button is in its place.
    HelpBtn = new QPushButton(tr("&Help"), this);

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {EditBtn, NewBtn, DeleteBtn, CloseBtn, HelpBtn})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *list = new QVBoxLayout;
    list->addWidget(listLabel);
    list->addWidget(User_Lst);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(list);
    layout->addLayout(buttons);

    connect(EditBtn, &QPushButton::clicked, this, &TUserLstDlg::EditBtnClick);
    connect(User_Lst, &QListWidget::itemDoubleClicked, this, &TUserLstDlg::EditBtnClick);
    connect(NewBtn, &QPushButton::clicked, this, &TUserLstDlg::NewBtnClick);
    connect(DeleteBtn, &QPushButton::clicked, this, &TUserLstDlg::DeleteBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);

    // The list is filled even when the read was damaged, so the accounts read before the damage
    // stay visible while the commands are disabled.
    accounts_.Load();
    Fill(QString());
    if (!accounts_.Readable()) {
        // What was read is shown; nothing may change until the file is whole.
        for (QPushButton *b : {EditBtn, NewBtn, DeleteBtn})
            b->setEnabled(false);
        messages_.Error(UsersUnreadableText());
    }
}

void TUserLstDlg::Fill(const QString &selectName)
{
    User_Lst->clear();
    const QStringList names = accounts_.SortedNames();
    User_Lst->addItems(names);
    // A name not in the list gives -1 from indexOf, which qMax turns into row 0; an empty name
    // also selects the first row.
    const int row = selectName.isEmpty() ? 0 : qMax(0, static_cast<int>(names.indexOf(selectName)));
    if (User_Lst->count() > 0)
        User_Lst->setCurrentRow(row);
}

QString TUserLstDlg::SelectedName() const
{
    const QListWidgetItem *item = User_Lst->currentItem();
    return item ? item->text() : QString();
}

void TUserLstDlg::EditBtnClick()
{
    // Rows are in sorted order, not list order, so the account is found by its name rather than by
    // its row.
    const int index = accounts_.IndexOf(SelectedName());
    if (index < 0)
        return;
    const std::optional<TUserRec> entries =
        editor_(false, accounts_.List()[index],
                [this, index](const QString &name, const QString &userId) { return accounts_.Check(index, name, userId); });
    // The list is refilled only when Update accepted the entries, and the edited account, by its
    // possibly new name, is selected.
    if (entries && accounts_.Update(index, *entries))
        Fill(entries->Name);
}

void TUserLstDlg::NewBtnClick()
{
    const std::optional<TUserRec> entries =
        editor_(true, TUserRec(),
                [this](const QString &name, const QString &userId) { return accounts_.Check(-1, name, userId); });
    if (!entries)
        return;
    // Add returns -1 when nothing was added; the list box is then left as it was.
    if (accounts_.Add(*entries, messages_) >= 0)
        Fill(entries->Name);
}

void TUserLstDlg::DeleteBtnClick()
{
    const int index = accounts_.IndexOf(SelectedName());
    if (index < 0)
        return;
    if (!messages_.Confirm(tr("Delete Selected User and his Data?")))
        return;
    const std::optional<QString> typed = inputBox_(tr("Confirm User Deletion"), tr("Type in YES:"));
    // The comparison is exact: "yes" or Cancel stops the deletion.
    if (!typed || *typed != QLatin1String("YES"))
        return;
    // The row is taken before the refill, so the same position stays selected. Deleting row 4 of 5
    // leaves 4 rows and selects row 3.
    const int row = User_Lst->currentRow();
    accounts_.Remove(index);
    Fill(QString());
    if (User_Lst->count() > 0)
        User_Lst->setCurrentRow(qMin(row, User_Lst->count() - 1));
}

void TUserLstDlg::done(int result)
{
    // A list that was not read whole is never saved over the file.
    if (accounts_.Readable() && !accounts_.Save())
        messages_.Error(tr("Could not save the user accounts!"));
    QDialog::done(result);
}

} // namespace qb::users
