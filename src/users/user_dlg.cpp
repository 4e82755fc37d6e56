/*
 * Builds and runs the account dialog: line edits for name, user ID and password, a read-only
 * data-directory field, and two radio groups whose button ids are the numeric access and status
 * values. SetUser copies a whole TUserRec into user_ and the widgets. User starts from that copy,
 * so number and data directory pass through unchanged while the edited fields are replaced.
 * OKBtnClick asks the check callback, or with none a plain emptiness test, and accepts only on Ok.
 * Callers read User() after exec returns Accepted.
 */
#include "user_dlg.h"

#include "password_change.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qb::users {

namespace {

// Each button's id is its position in `items`, so an id equals the value stored in TUserRec
// (Access: 0 Read and Write, 1 Read Only, 2 None; Status: 0 Active, 1 Not Active). `group` is set
// through the reference and parented to the box. `items` must not be empty, since button(0) is
// dereferenced to check the first button.
QGroupBox *RadioGroup(const QString &title, const QStringList &items, QButtonGroup *&group, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    auto *layout = new QVBoxLayout(box);
    group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items[i], box);
        group->addButton(button, i);
        layout->addWidget(button);
    }
    group->button(0)->setChecked(true);
    return box;
}

} // namespace

TUserDlg::TUserDlg(bool isNew, TEntryCheck check, store::TMessages &messages, QWidget *parent)
    : QDialog(parent), check_(std::move(check)), messages_(messages)
{
    setWindowTitle(tr("User Account"));
    Name_Ed = new QLineEdit(this);
    Name_Ed->setMaxLength(40);
    Name_Ed->setMinimumWidth(240);
    UserID_Ed = new QLineEdit(this);
    UserID_Ed->setMaxLength(10);
    Pass_Ed = new QLineEdit(this);
    // As many characters as the password dialogs take, so an edit of the
    // account never cuts a password.
    Pass_Ed->setMaxLength(kMaxPasswordLength);
    DataDir_Ed = new QLineEdit(this);
    DataDir_Ed->setReadOnly(true);
    DataDirLabel = new QLabel(tr("Data Directory:"), this);

    auto *fields = new QFormLayout;
    fields->addRow(tr("Name:"), Name_Ed);
    fields->addRow(tr("User ID:"), UserID_Ed);
    fields->addRow(tr("Password:"), Pass_Ed);
    fields->addRow(DataDirLabel, DataDir_Ed);

    Access_GB = RadioGroup(tr("Public Files Access Rights"), {tr("Read and Write"), tr("Read Only"), tr("None")},
                           AccessButtons, this);
    Status_GB = RadioGroup(tr("Current Status"), {tr("Active"), tr("Not Active")}, StatusButtons, this);
    auto *groups = new QHBoxLayout;
    groups->addWidget(Access_GB);
    groups->addWidget(Status_GB);

    OKBtn = new QPushButton(tr("&OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(tr("&Cancel"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(groups);
    layout->addLayout(buttons);
    // With a fixed size the dialog follows its layout, so hiding the data-directory row for a new
    // account shrinks the dialog instead of leaving a gap.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // A new account has no directory to show yet; AddUser assigns it.
    if (isNew) {
        DataDirLabel->hide();
        DataDir_Ed->hide();
    }
    connect(OKBtn, &QPushButton::clicked, this, &TUserDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TUserDlg::SetUser(const TUserRec &user)
{
    user_ = user;
    Name_Ed->setText(user.Name);
    UserID_Ed->setText(user.UserId);
    Pass_Ed->setText(user.Password);
    DataDir_Ed->setText(user.DataDir);
    // A value with no button, say an Access of 7 read from the file, finds none. The previous
    // choice, the first button in a fresh dialog, stays checked, and User() returns that value.
    if (QAbstractButton *b = AccessButtons->button(user.Access))
        b->setChecked(true);
    if (QAbstractButton *b = StatusButtons->button(user.Status))
        b->setChecked(true);
}

TUserRec TUserDlg::User() const
{
    // Starting from the record given to SetUser keeps its number and data directory, which no
    // widget edits.
    TUserRec user = user_;
    user.Name = Name_Ed->text();
    user.UserId = UserID_Ed->text();
    user.Password = Pass_Ed->text();
    // checkedId gives -1 when no button is checked; qMax turns that into 0 (ReadWrite, Active)
    // before the cast to quint8.
    user.Access = static_cast<quint8>(qMax(0, AccessButtons->checkedId()));
    user.Status = static_cast<quint8>(qMax(0, StatusButtons->checkedId()));
    return user;
}

void TUserDlg::OKBtnClick()
{
    // Without a callback only emptiness is judged, so duplicates can never be reported.
    const UserEntryCheck result =
        check_ ? check_(Name_Ed->text(), UserID_Ed->text())
               : (Name_Ed->text().isEmpty() || UserID_Ed->text().isEmpty() ? UserEntryCheck::Incomplete
                                                                           : UserEntryCheck::Ok);
    switch (result) {
    case UserEntryCheck::Ok:
        accept();
        return;
    // No message here: the dialog just stays open until both fields are filled.
    case UserEntryCheck::Incomplete:
        return;
    case UserEntryCheck::NameTaken:
        messages_.Warning(tr("Another account already has this name!"));
        Name_Ed->setFocus();
        return;
    case UserEntryCheck::UserIdTaken:
        messages_.Warning(tr("This User ID is already in use!"));
        UserID_Ed->setFocus();
        return;
    }
}

} // namespace qb::users
