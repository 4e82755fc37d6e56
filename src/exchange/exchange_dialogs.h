// The windows of the export and import commands: the source/target choice,
// the text options with the field lists, the choice of a table in EXPIMP and
// the progress window with its Stop button. Thin: the rules are in
// field_choice.h and exchange_run.h.
#pragma once

#include "exchange_format.h"
#include "exchange_run.h"
#include "field_choice.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>

#include <functional>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace qb::store {
class TPercent;
}

namespace qb::exchange {

constexpr int kExportHelpTopic = 26;
constexpr int kImportHelpTopic = 25;

// Shows a help topic; installed by the program.
using THelpFn = std::function<void(int topic)>;

// "Import Source" / "Export Target": text file or dBase table, and for an
// import a third choice, another program's collection.
class TImportSourceDlg : public QDialog {
    Q_OBJECT
public:
    TImportSourceDlg(bool isExport, const THelpFn &help, QWidget *parent = nullptr);

    QGroupBox *RadioGroup1;
    QRadioButton *TextFileBtn;
    QRadioButton *DbfFileBtn;
    QRadioButton *CollectionBtn = nullptr;   // import only
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    QPushButton *HelpBtn;

    bool DbfChosen() const;
    bool CollectionChosen() const;
};

// "Export Options" / "Import Options": the fields and how they are written.
class TExpImpDlg : public QDialog {
    Q_OBJECT
public:
    TExpImpDlg(bool isExport, QVector<TFieldEntry> fields, const THelpFn &help, QWidget *parent = nullptr);

    QListWidget *SrcList;
    QListWidget *DstList;
    QPushButton *IncludeBtn, *IncAllBtn, *ExcludeBtn, *ExAllBtn, *MoveUpBtn, *MoveDownBtn;
    QRadioButton *RadioButton1, *RadioButton2, *RadioButton3;   // TABs, Commas, Other:
    QRadioButton *RadioButton4, *RadioButton5, *RadioButton6;   // Nothing, Quotes, Other:
    QLineEdit *Edit1, *Edit2;
    QPushButton *OKBtn, *CancelBtn, *HelpBtn;

    // The separator, delimiter and field list as chosen.
    TExchangeFormat Format() const;
    const TFieldChoice &Choice() const { return choice_; }

private:
    void ShowLists();
    void Run(void (TFieldChoice::*op)());

    TFieldChoice choice_;
    bool showing_ = false;
};

// The tables of the exchange directory: "*.DBF" files and the name edit.
class TSelectFileDlg : public QDialog {
    Q_OBJECT
public:
    TSelectFileDlg(const QString &title, const QString &dir, const THelpFn &help, int helpTopic,
                   QWidget *parent = nullptr);

    QListWidget *FileListBox1;
    QLineEdit *FileName;
    QPushButton *OKBtn, *CancelBtn, *HelpBtn;
};

// The progress window of an export or import: the caption is the work in
// hand; a percentage bar, or a "Record #: " line while the total is unknown;
// a Stop button. The window system is served every few milliseconds while the
// work runs, so the window repaints and Stop is heard; the hourglass shows
// meanwhile.
class TExchangeProgressDlg : public QDialog, public TExchangeProgress {
    Q_OBJECT
public:
    static constexpr int kServeIntervalMs = 20;

    explicit TExchangeProgressDlg(QWidget *parent = nullptr);
    ~TExchangeProgressDlg() override;

    void Start(const QString &caption, qint64 total) override;
    bool Step(qint64 done) override;
    void Finish() override;

    store::TPercent *Percent1;
    QLabel *CountLabel;
    QPushButton *StopBtn;
    bool StopRequested() const { return stop_; }
    int Turns() const { return turns_; }
    // Called at every turn of the window system (tests and screenshots).
    std::function<void()> OnTurn;

protected:
    void reject() override;   // Esc stops the work, the window stays

private:
    void Serve();

    qint64 total_ = 0;
    bool stop_ = false;
    bool cursorSet_ = false;
    int turns_ = 0;
    QElapsedTimer sinceTurn_;
};

} // namespace qb::exchange
