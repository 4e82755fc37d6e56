// The account-list dialog: the accounts' names in alphabetical order with
// Edit, New, Delete and Close. Changes are kept in memory and saved to
// users.lst when the dialog closes (whichever way); deleting an account
// deletes its files at once.
#pragma once

#include "messages.h"
#include "user_accounts.h"
#include "user_dlg.h"

#include <QDialog>

#include <functional>
#include <optional>

class QListWidget;
class QPushButton;

namespace qb::users {

class TUserLstDlg : public QDialog {
    Q_OBJECT
public:
    // A one-line input box: the text entered, or no value on Cancel.
    using TInputBox = std::function<std::optional<QString>(const QString &title, const QString &prompt)>;
    // Shows the account dialog for `user` (a new one when isNew); the entries on
    // OK, no value on Cancel.
    using TAccountEditor =
        std::function<std::optional<TUserRec>(bool isNew, const TUserRec &user, TUserDlg::TEntryCheck check)>;

    // Loads the accounts. Without the optional hooks the real input box and
    // account dialog are used.
    explicit TUserLstDlg(store::TMessages &messages, QWidget *parent = nullptr, TInputBox inputBox = {},
                         TAccountEditor editor = {});

    const TUserAccounts &Accounts() const { return accounts_; }

    // Saves the list whatever the result; a failed save is reported. A list
    // that could not be read whole (users.lst damaged) is not saved: the
    // dialog said so when it opened and kept its commands disabled.
    void done(int result) override;

    QListWidget *User_Lst;
    QPushButton *EditBtn;
    QPushButton *NewBtn;
    QPushButton *DeleteBtn;
    QPushButton *CloseBtn;
    QPushButton *HelpBtn;

    void EditBtnClick();
    void NewBtnClick();
    void DeleteBtnClick();

private:
    void Fill(const QString &selectName);
    QString SelectedName() const;

    store::TMessages &messages_;
    TInputBox inputBox_;
    TAccountEditor editor_;
    TUserAccounts accounts_;
};

} // namespace qb::users
