// TEMailDlg ("Send E-Mail") and TMultiMediaDlg ("Attachment"): choose the
// program from the most-recently-used list of the settings directory, then
// run it on the field's address or attached file. "&Run" and "&Close" save
// the list; "&Cancel" changes nothing.
#pragma once

#include "launchers.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace qb::store {
class TMessages;
}

namespace qb::comm {

class TLaunchDlg : public QDialog {
    Q_OBJECT
public:
    QComboBox *ComboBox1;
    QPushButton *Button1;
    QPushButton *Button2;
    QLineEdit *Edit1;
    QPushButton *OKBtn;
    QPushButton *BitBtn1;
    QPushButton *CancelBtn;
    QPushButton *HelpBtn;

    // The program list as the dialog holds it now.
    QStringList programs() const { return programs_; }
    // Adds a program as "&Add" does after its file dialog.
    void AddProgram(const QString &path);
    void DeleteProgram();
    void RunClick();
    void CloseClick();

    // Asks for a program file; replaced by tests.
    std::function<QString()> ChooseProgram;

signals:
    void helpRequested(int topic);

protected:
    TLaunchDlg(const QString &caption, const QString &listFile, int helpTopic, store::TMessages &messages,
               QWidget *parent);
    // Fills in the list's combo box from programs_.
    void FillList();
    // Saves the list; false (and told) when it could not be written.
    virtual bool Save() = 0;
    // Starts the program (or the desktop's default) on the dialog's target.
    virtual void Run() = 0;
    void SaveList();

    QString listFile_;
    QStringList programs_;
    store::TMessages &messages_;
    TLauncher launcher_;
};

class TEMailDlg : public TLaunchDlg {
    Q_OBJECT
public:
    TEMailDlg(const QString &settingsDir, const QString &address, store::TMessages &messages,
              QWidget *parent = nullptr, const TLauncher &launcher = TLauncher::Default());
    QCheckBox *CheckBox1;

protected:
    bool Save() override;
    void Run() override;
};

class TMultiMediaDlg : public TLaunchDlg {
    Q_OBJECT
public:
    TMultiMediaDlg(const QString &settingsDir, const QString &file, store::TMessages &messages,
                   QWidget *parent = nullptr, const TLauncher &launcher = TLauncher::Default());
    QPushButton *Button3;
    // The attached file after "&Run" or "&Close".
    QString file() const;
    std::function<QString()> ChooseFile;

protected:
    bool Save() override;
    void Run() override;
};

} // namespace qb::comm
