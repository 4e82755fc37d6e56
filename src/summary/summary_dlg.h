// The summary window "Summary": choose a field under "Summary By:" and the
// grid shows, per value of that field, the number of records, their amount
// and its share, with the totals under the grid; sorted by name or value;
// "&Graph" opens the graph window and "&Print" prints the table.
#pragma once

#include "filter_list.h"
#include "locale_formats.h"
#include "summary.h"
#include "summary_print.h"

#include <QDialog>

#include <functional>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableView;

namespace qb::store {
class TMessages;
}

namespace qb::summary {

class TSummaryModel;

// A field the summary can group by.
struct TSummaryField {
    int FieldNo = 0;
    QString Label;
};

class TSummaryDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpTopic = 115;

    // `tablePath`: the record table's file, read through a second cursor.
    TSummaryDlg(const QString &tablePath, std::vector<TSummaryField> fields, store::TFilterState filter,
                const store::TLocaleFormats &formats, store::TMessages &messages, QWidget *parent = nullptr);
    ~TSummaryDlg() override;

    const TSummary &Summary() const { return summary_; }
    // The grid's rows and totals as shown.
    const TSummaryTable &Table() const { return table_; }

    QComboBox *ComboBox1;
    QTableView *StringGrid1;
    QLabel *TotalLabel, *TotalCount, *TotalAmount;
    QGroupBox *SortBy;
    QRadioButton *SortByName, *SortByValue;
    QPushButton *BitBtn1, *BitBtn2, *OKBtn, *HelpBtn;

    // The handlers.
    void ComboBox1Change();
    void SortByClick();
    void BitBtn1Click(); // "&Graph"
    void BitBtn2Click(); // "&Print"

    // Opens a help topic (the program's help window); nothing when unset.
    std::function<void(int)> ShowHelp;
    // Runs the graph window; exec() by default. Tests drive it instead.
    std::function<void(QDialog &)> RunGraph;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void ShowSummary(const TServeFn &serve);
    // Runs work with the hourglass and the window's input held, serving the
    // window system every few milliseconds through the function it is given.
    void RunBusy(const std::function<void(const TServeFn &)> &work);
    void FitColumns();
    void PlaceTotals();
    bool CheckNotEmpty();

    QString tablePath_;
    std::vector<TSummaryField> fields_;
    store::TFilterState filter_;
    store::TLocaleFormats formats_;
    store::TMessages &messages_;
    TSummary summary_;
    TSummaryTable table_;
    TSummaryModel *model_;
    QWidget *totals_;
    bool computing_ = false;
};

// The fields of the open record table a summary can group by, with their
// captions (FieldLabels(), the field's name where there is none).
std::vector<TSummaryField> SummaryFieldsOf(const std::vector<engine::FieldDescriptor> &fields,
                                           const QStringList &labels);

// The main window's "Summary" command: the dialog on the record table of
// CurrentTables() with the filter state and number notation of FilterList().
// `showHelp` opens a help topic.
void RunSummary(QWidget *parent, store::TMessages &messages, const std::function<void(int)> &showHelp);

} // namespace qb::summary
