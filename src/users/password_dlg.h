// The password dialog of the password-change command: one label and one
// hidden-text field of at most 20 characters.
#pragma once

#include "messages.h"

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qb::users {

class TPasswordDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPasswordDlg(const QString &label, QWidget *parent = nullptr);

    QLabel *Label1;
    QLineEdit *Password;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
};

// Shows the password dialog with `label`; the entry, or no value on Cancel.
std::optional<QString> AskPassword(const QString &label, QWidget *parent = nullptr);

// The main window's password command with the real dialog.
bool ChangePassword(QWidget *parent, store::TMessages &messages);

} // namespace qb::users
