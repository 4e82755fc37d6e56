// TListDlg, "Edit Lists": the list editor over the lookup lists of the
// database directory. The "Lists" radio group picks a list (one per lookup
// field, in field order); the grid shows its entries in "IDX" order; Edit,
// New and Delete change one entry at a time; "&Update Lists" adds to every
// list the values the records hold; when the editor goes, every list table
// is packed (deleted entries removed for good). The lookups of the record
// page see the changes when they read their lists again afterwards.
//
// A thin window over lookup_lists.h.
#pragma once

#include "lookup_lists.h"
#include "messages.h"

#include <QDialog>

#include <functional>
#include <vector>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace qb::search {

class TListDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpTopic = 65;

    // `lists`: the lookup lists in field order (empty: the main window gave
    // no GetListName, and Update Lists and the pack on close do nothing).
    // `recordTablePath`: the record table Update Lists reads. `listIndex`:
    // the list shown first.
    TListDlg(std::vector<TListSource> lists, QString dir, QString recordTablePath, store::TMessages &messages,
             int listIndex = 0, QWidget *parent = nullptr);
    // Packs the list tables (once).
    ~TListDlg() override;

    // The input box of Edit and New: (title, prompt, text, ok) -> text.
    // QInputDialog by default; tests replace it.
    std::function<QString(const QString &, const QString &, const QString &, bool *)> InputBox;
    // Opens a help topic; none by default.
    std::function<void(int)> ShowHelp;

    void SelectList(int index);
    int CurrentList() const { return current_; }
    // The entries shown, in order.
    QStringList Shown() const;
    // Selects the shown entry at row (for the buttons).
    void SelectRow(int row);

    void Edit_BtnClick();
    void New_BtnClick();
    void Delete_BtnClick();
    void UpdateBtnClick();
    // Closes the list and packs every list table; run once.
    void PackOnClose();

    QGroupBox *RadioGroup1;
    QButtonGroup *RadioButtons;
    QLabel *Label1;
    QTableWidget *DBGrid1;
    QPushButton *Edit_Btn, *New_Btn, *Delete_Btn, *UpdateBtn, *OKBtn, *HelpBtn;

private:
    void ShowEntries(int keepRow = 0);

    std::vector<TListSource> lists_;
    QString dir_;
    QString recordTablePath_;
    store::TMessages &messages_;
    TListTable table_;
    std::vector<TListTable::Entry> entries_;
    int current_ = -1;
    bool packed_ = false;
};

// Runs the list editor modally over the record page's lookup lists; `lists`
// as for TListDlg. Returns when it has closed and packed the lists.
void RunListDlg(std::vector<TListSource> lists, const QString &recordTablePath, store::TMessages &messages,
                int listIndex, QWidget *parent, const std::function<void(int)> &showHelp = {});

} // namespace qb::search
