// The graph window "Summary Graph": the summary's amounts as bars, a pie
// (values of at most 2 % gathered under "OTHER") or a line, paged by the
// items per page that the window keeps for the rest of the run, with a 3D
// look, a choice of axis labels and printing.
#pragma once

#include "locale_formats.h"
#include "summary_graph.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace qb::store {
class TMessages;
}
namespace qb::chart {
class TChart;
}

namespace qb::summary {

class TPieGraphDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPieGraphDlg(store::TMessages &messages, QWidget *parent = nullptr);

    // The summary's keys and amount texts (read back with `formats`).
    void SetData(const QStringList &keys, const QStringList &amountTexts, const store::TLocaleFormats &formats);
    void SetTitle(const QString &title);

    chart::TChart *Chart1;
    QGroupBox *GraphType;
    QRadioButton *GraphBars, *GraphPie, *GraphLines;
    QCheckBox *CheckBox1;
    QGroupBox *XLabels;
    QRadioButton *LabelsHorizontal, *LabelsVertical, *LabelsNone;
    QLabel *ItemsLabel;
    QLineEdit *Edit1;
    QToolButton *SpeedButton1;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3, *BitBtn4;

    // The handlers.
    void FormShow();
    void GraphTypeClick();
    void CheckBox1Click();
    void XLabelsClick();
    void SpeedButton1Click();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void UpdatePaging();

    store::TMessages &messages_;
    QStringList keys_, amounts_;
    store::TLocaleFormats formats_;
    bool filled_ = false;
};

} // namespace qb::summary
