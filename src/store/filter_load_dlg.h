// TLoadFiltersDlg ("Load Filter Template"): picks a filter template from
// filters.tml; "&Delete" removes a template and its file after asking.
#pragma once

#include "messages.h"
#include "template_list.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace qb::store {

class TLoadFiltersDlg : public QDialog {
    Q_OBJECT
public:
    TLoadFiltersDlg(TTemplateList &templates, TMessages &messages, QWidget *parent = nullptr);

    // After "&OK": the chosen template's name and file name (empty when none).
    QString ChosenName() const { return chosenName_; }
    QString ChosenFileName() const { return chosenFile_; }

    QLabel *Label1;
    QListWidget *ListBox1;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    QPushButton *BitBtn1; // "&Delete"

    void OKBtnClick();
    void BitBtn1Click();

private:
    void UpdateButtons();

    TTemplateList &templates_;
    TMessages &messages_;
    QString chosenName_;
    QString chosenFile_;
};

} // namespace qb::store
