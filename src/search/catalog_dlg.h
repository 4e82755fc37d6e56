// The catalog windows: TLoadDbDlg "Load Database" (the databases of the
// private or public directory, with New, Edit, Delete, Load and Cancel over
// TCatalogBrowser) and TEditDbDlg, the name and description of one database
// ("Edit Database Information", or "Create New Database").
#pragma once

#include "catalog.h"

#include <QDialog>

#include <functional>
#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace qb::search {

class TEditDbDlg : public QDialog {
    Q_OBJECT
public:
    explicit TEditDbDlg(bool isNew, QWidget *parent = nullptr);

    void SetEntry(const TCatalogEntry &entry);
    QString DatabaseName() const;
    QString Description() const;
    void SetShowHelp(std::function<void(int)> showHelp);

    QLineEdit *Edit1;  // "Database Name:"
    QLineEdit *Edit2;  // "Database Description:"
    QLineEdit *Edit3;  // "Disk File Name:" (read-only)
    QPushButton *OKBtn, *CancelBtn, *HelpBtn;

private:
    std::function<void(int)> showHelp_;
};

class TLoadDbDlg : public QDialog {
    Q_OBJECT
public:
    // Works on the program's open catalog. The typed confirmation and the
    // security check of a delete are the program's dialogs unless
    // Browser's hooks are replaced; the edit dialog runs through RunEditDialog.
    TLoadDbDlg(store::TTable &catalog, store::TMessages &messages, QWidget *parent = nullptr);

    TCatalogBrowser Browser;
    // Runs the edit dialog (exec() by default); tests fill it in and return
    // the dialog's result.
    std::function<int(TEditDbDlg &)> RunEditDialog;
    void SetShowHelp(std::function<void(int)> showHelp);

    // After "&Load": the chosen file name; nothing after Cancel or a load
    // without a choice.
    const std::optional<QString> &Chosen() const { return chosen_; }

    QListWidget *ListBox1;
    QGroupBox *RadioGroup1;
    QRadioButton *PrivateBtn, *PublicBtn;
    QPushButton *Edit_Btn, *New_Btn, *Delete_Btn, *OKBtn, *CancelBtn, *HelpBtn;

    void Edit_BtnClick();
    void New_BtnClick();
    void Delete_BtnClick();
    void OKBtnClick();

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ShowList();
    void ShowType();
    void TypeClicked(bool isPublic);
    void UpdateButtons();

    std::optional<QString> chosen_;
    std::function<void(int)> showHelp_;
    bool closing_ = false;
};

// The main window's "Load" command: runs TLoadDbDlg over the catalog and
// returns the chosen file name (DatabaseDir then names its directory).
std::optional<QString> RunLoadDatabaseDialog(store::TTable &catalog, store::TMessages &messages, QWidget *parent,
                                             const std::function<void(int)> &showHelp = {});

} // namespace qb::search
