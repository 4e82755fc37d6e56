// The account dialog: name, user ID, password, the data directory (shown
// only, and hidden for a new account), the public-files access rights and the
// status. OK with an empty name or user ID keeps the dialog open; entries that
// the check callback refuses (a name or user ID another account has) keep it
// open with a warning.
#pragma once

#include "messages.h"
#include "user_list.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qb::users {

class TUserDlg : public QDialog {
    Q_OBJECT
public:
    using TEntryCheck = std::function<UserEntryCheck(const QString &name, const QString &userId)>;

    // `isNew` hides the data directory; `check` judges the entries on OK.
    TUserDlg(bool isNew, TEntryCheck check, store::TMessages &messages, QWidget *parent = nullptr);

    // Fills the fields from an account, and reads them back (number and data
    // directory of the result are those given to SetUser).
    void SetUser(const TUserRec &user);
    TUserRec User() const;

    QLineEdit *Name_Ed;
    QLineEdit *UserID_Ed;
    QLineEdit *Pass_Ed;
    QLabel *DataDirLabel;
    QLineEdit *DataDir_Ed;
    QGroupBox *Access_GB;
    QButtonGroup *AccessButtons;
    QGroupBox *Status_GB;
    QButtonGroup *StatusButtons;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

private:
    void OKBtnClick();

    TEntryCheck check_;
    store::TMessages &messages_;
    TUserRec user_;
};

} // namespace qb::users
