// TFindDlg: the "Search" window. Modeless and on top; the main window makes
// it on its Find command, installs its notifications on Logic() and places
// it beside itself. The rules are TFindLogic's: this window turns clicks and
// typing into its calls and shows its state. While a search runs every
// control but Stop is disabled and the window cannot be closed (closing asks
// the search to stop). Closing stores the find settings and destroys the
// window (WA_DeleteOnClose).
#pragma once

#include "find_logic.h"

#include <QDialog>
#include <QList>
#include <QPointer>

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace qb::search {

class TFindDlg : public QDialog {
    Q_OBJECT
public:
    TFindDlg(store::TTable &recordTable, store::TMessages &messages, const QVector<TFindField> &fields,
             QWidget *parent = nullptr);
    ~TFindDlg() override;

    TFindLogic &Logic() { return *logic_; }

    // The field captions changed (labels renamed, another database): the list
    // is made again, the choice kept on its field.
    void SetFieldList(const QVector<TFindField> &fields);
    // Find Next and Find Previous off (the main window reset the filter).
    void ResetFindNext() { logic_->ResetFindNext(); }

    QComboBox *ComboBox1;     // "Fields To Be Searched:"
    QCheckBox *CheckBox1;     // "Don't Search Multiline Fields"
    QCheckBox *CheckBox2;     // "Non-Stop Search Mode"
    QGroupBox *RadioGroup1;   // "Start From"
    QRadioButton *Beginning;
    QRadioButton *End;
    QComboBox *Edit1;         // "Text To Search For:"
    QPushButton *BitBtn1;     // "&Find"
    QPushButton *BitBtn2;     // "Find &Next"
    QPushButton *BitBtn3;     // "Find &Previous"
    QPushButton *BitBtn4;     // "&Stop"
    QPushButton *OKBtn;       // "&Close"
    QPushButton *BitBtn5;     // Help
    QLabel *Label3;           // "Current Record:"
    QLabel *Label5;           // the letter
    QLabel *Label4;           // the position

signals:
    void helpRequested(int topic);

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;

private:
    void ShowState();
    void ShowProgress();
    void SetSearching(bool searching);

    std::unique_ptr<TFindLogic> logic_;
    QList<QPointer<QWidget>> enabledBefore_;
    bool updating_ = false;
};

} // namespace qb::search
