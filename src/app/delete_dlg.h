// TDeleteDlg1, the typed confirmation dialog: an operation that cannot be
// undone goes ahead only when the user types "YES" (shown in upper case,
// three characters at most) and presses OK.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qb::app {

class TDeleteDlg1 : public QDialog {
    Q_OBJECT
public:
    // The defaults are the record page's texts.
    explicit TDeleteDlg1(QWidget *parent = nullptr);

    void SetTexts(const QString &caption, const QString &firstLine, const QString &warningLine);
    // True after OK with exactly "YES" in the edit.
    bool Confirmed() const { return confirmed_; }

    // Shows the dialog modally; true when confirmed. Empty texts keep the defaults.
    static bool Ask(QWidget *parent, const QString &caption = QString(), const QString &firstLine = QString(),
                    const QString &warningLine = QString());

    QLabel *Label1;    // first line
    QLabel *Label2;    // "type in 'YES':"
    QLineEdit *Edit1;
    QLabel *Label3;    // warning line
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool confirmed_ = false;
};

} // namespace qb::app
