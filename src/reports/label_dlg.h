// The label windows: the label window (TLabelDlg, "Print Labels") with its
// six pages, and the template window (TLabelLoadDlg, "Load Label
// Template"). The window edits a copy of its controls and stores them into
// the current label definition when it prints, previews, saves a template
// and closes; the rules live in label_def, label_stock and label_gen.
#pragma once

#include "label_def.h"
#include "report_dlg.h"
#include "report_source.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QStackedWidget;
class QTabBar;

namespace qb::store {
class TMessages;
}

namespace qb::reports {

class TLabelDlg : public QDialog {
    Q_OBJECT
public:
    TLabelDlg(TLabelRec &current, TReportContext context, store::TMessages &messages, QWidget *parent = nullptr);
    ~TLabelDlg() override;

    // Controls to definition and back.
    void WindowToDef(TLabelRec &def) const;
    void WindowToDef() { WindowToDef(current_); }
    void DefToWindow(const TLabelRec &def);

    void PrintClick();
    void PreviewClick();
    void SelectClick();
    void SaveClick();
    void LoadClick();
    void SetPage(int page);
    void done(int result) override;

    TShowHelp ShowHelp;
    // The template name asked for by Save (a test may answer it).
    std::function<std::optional<QString>()> AskTemplateName;
    // Shows the preview window on the work file (a test may replace it).
    std::function<void(const QString &workFile)> ShowPreview;
    // The run's status window, when it was created (for tests).
    std::function<void(TReportForm &)> OnStatusWindow;
    // Chooses a logo file (a test may answer it).
    std::function<QString()> AskLogoFile;

    // Fields page.
    QListWidget *ListBox1 = nullptr, *ListBox2 = nullptr;
    QPushButton *IncludeBtn = nullptr, *InLineBtn = nullptr, *IncAllBtn = nullptr, *ExcludeBtn = nullptr,
                *ExAllBtn = nullptr, *MoveUpBtn = nullptr, *MoveDownBtn = nullptr;
    // Page page.
    QButtonGroup *OrientationRG = nullptr, *RadioGroup1 = nullptr, *SizeRG = nullptr;
    QLineEdit *PgWidthEd = nullptr, *PgHeightEd = nullptr;
    // Labels page.
    QButtonGroup *LabelType = nullptr, *LabelShape = nullptr;
    QComboBox *AveryType = nullptr;
    QLineEdit *WidthEd = nullptr, *HeightEd = nullptr, *NumAcross = nullptr, *NumDown = nullptr, *SpaceW = nullptr,
              *SpaceH = nullptr, *SpaceL = nullptr, *SpaceT = nullptr, *FromLabelEd = nullptr;
    // Body page.
    QLineEdit *LabelLM = nullptr, *LabelTM = nullptr, *FontEd = nullptr, *StyleEd = nullptr, *SizeEd = nullptr;
    QPushButton *FontBtn = nullptr, *ColorBtn = nullptr;
    // Header/Footer page.
    QPlainTextEdit *HFText = nullptr;
    QLineEdit *HFLeft = nullptr, *HFTop = nullptr, *HFFontEd = nullptr, *HFStyleEd = nullptr, *HFSizeEd = nullptr;
    QPushButton *HFFontBtn = nullptr, *HFColorBtn = nullptr;
    // Logo page.
    QLineEdit *LogoLEd = nullptr, *LogoTEd = nullptr, *LogoFEd = nullptr;
    QPushButton *LogoBtn = nullptr;
    // Buttons.
    QPushButton *PrintBtn = nullptr, *PreviewBtn = nullptr, *SaveBtn = nullptr, *LoadBtn = nullptr,
                *SelectBtn = nullptr, *CloseBtn = nullptr, *HelpBtn = nullptr, *PrevBtn = nullptr, *NextBtn = nullptr;
    QTabBar *TabSet = nullptr;
    QStackedWidget *Pages = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TFont {
        QString Name;
        quint8 Style = 0;
        qint32 Size = 10;
        qint32 Colour = 0;
    };

    void BuildFieldsPage(QWidget *page);
    void BuildPagePage(QWidget *page);
    void BuildLabelsPage(QWidget *page);
    void BuildBodyPage(QWidget *page);
    void BuildHeaderPage(QWidget *page);
    void BuildLogoPage(QWidget *page);
    // An edit taking only the keys of its kind ("length" or "count").
    QLineEdit *KeyEdit(QWidget *parent, const QString &kind);
    QLineEdit *LengthEdit(QWidget *parent);
    QLineEdit *CountEdit(QWidget *parent);
    void ShowBody(int select);
    void UpdateButtons();
    void IncludeField(bool sameLine);
    bool IsMemoOrPicture(int field) const;

    void PaperChanged();
    void UnitsChanged();
    void OrientationChanged();
    // A label type chosen: the stock list from its file (or Custom).
    void LabelTypeChanged(const QString &preferredStock = QString());
    // The chosen stock's section into the stock fields (or Custom).
    void StockChanged();
    void SetCustom();
    // The sheet's fields (label size, pitch, margins, labels across and down).
    void ShowSheet(const TLabelRec &def);
    void LockStockFields(bool locked);
    // A font box ("Font:", "Style:", "Size:" with Change Font and Change
    // Colour) for `font`, added to `into`.
    void AddFontBox(QWidget *page, QLayout *into, const QString &title, TFont &font, QLineEdit *&name,
                    QLineEdit *&style, QLineEdit *&size, QPushButton *&fontBtn, QPushButton *&colourBtn);
    void ChangeFont(TFont &font, QLineEdit *name, QLineEdit *style, QLineEdit *size);
    void ChangeColour(TFont &font, QLineEdit *style);
    void ShowFont(const TFont &font, QLineEdit *name, QLineEdit *style, QLineEdit *size);
    void Run(bool preview);

    TLabelRec &current_;
    TReportContext context_;
    store::TMessages &messages_;
    TBodyItems body_;
    TFont bodyFont_, headerFont_;
    int units_ = 0;
    int orientation_ = 0;
    bool filling_ = false;
    QString customWidth_, customHeight_;
    QString name_;
    std::unique_ptr<QPrinter> printer_;
};

// "Load Label Template".
class TLabelLoadDlg : public QDialog {
    Q_OBJECT
public:
    TLabelLoadDlg(TLabelRec &current, store::TMessages &messages, QWidget *parent = nullptr);
    QListWidget *ListBox1 = nullptr;
    QPushButton *Delete_Btn = nullptr, *OKBtn = nullptr, *BitBtn1 = nullptr;
    TShowHelp ShowHelp;
    void DeleteClick();
    void OkClick();

private:
    TLabelRec &current_;
    store::TMessages &messages_;
    TLabelList list_;
};

// The whole Print Labels command: the label window for the record table's
// view (or its current record), modal.
// `exec` runs the modal window (QDialog::exec when empty).
void RunLabelWindow(QWidget *parent, store::TMessages &messages, bool oneRecord, const TShowHelp &showHelp,
                    const std::function<int(QDialog &)> &exec = {});

} // namespace qb::reports
