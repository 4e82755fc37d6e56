// TFilterDlg ("Set Filter"): chooses the fields that carry a condition, opens
// the condition dialog for each, loads and saves filter templates and picks
// the view ("Filter Scope"). The conditions edited here stay in the list
// however the dialog closes; what the caller does afterwards is in Outcome().
#pragma once

#include "locale_formats.h"
#include "filter_list.h"
#include "messages.h"
#include "table.h"
#include "template_list.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace qb::store {

class TFilterDlg : public QDialog {
    Q_OBJECT
public:
    // `fields` are the record table's fields (field number = index);
    // `captions` the field captions (line k: field k + 2). Memo and picture
    // fields, and fields without a caption, are not offered.
    TFilterDlg(TFilterList &list, const std::vector<engine::FieldDescriptor> &fields, const QStringList &captions,
               TMessages &messages, QWidget *parent = nullptr);

    enum class Outcome {
        Unchanged, // closed with the scope in force: nothing to do
        Apply,     // "A&pply": apply the filter, then show "Normal Filter"
        Scope,     // closed with another scope: show ChosenScope() as it is
    };
    Outcome Result() const { return outcome_; }
    TFilterState ChosenScope() const;

    // The values of a field's lookup list, or no value when the field has
    // none ("&Populate" in the condition dialog). Unset: no lookups.
    std::function<std::optional<QStringList>(int fieldNo)> LookupValues;
    // Asks for a template name ("Save Filter As Template", "Template Name:");
    // no value when cancelled. By default an input box.
    std::function<std::optional<QString>()> AskTemplateName;
    // Runs the condition dialog and the template picker (default: exec());
    // tests drive them.
    std::function<int(QDialog &)> RunDialog;
    // The locale of the value edits.
    store::TLocaleFormats Locale;

    QLabel *Label1; // "All Fields:"
    QLabel *Label2; // "Fields Used In Filter:"
    QListWidget *ListBox1;
    QListWidget *ListBox2;
    QPushButton *Add_Btn;
    QPushButton *Remove_Btn;
    QPushButton *RemoveAll_Btn;
    QPushButton *Edit_Btn;
    QPushButton *BitBtn1; // "&Load"
    QPushButton *BitBtn2; // "&Save"
    QGroupBox *Filter_RG;
    QButtonGroup *ScopeButtons;
    QPushButton *OKBtn;     // "A&pply"
    QPushButton *CancelBtn; // "&OK"

    void Add_BtnClick();
    void Remove_BtnClick();
    void RemoveAll_BtnClick();
    void Edit_BtnClick();
    void BitBtn1Click();
    void BitBtn2Click();
    void OKBtnClick();
    void CancelBtnClick();

    // True when the row of ListBox2 shows the tick of a condition in force.
    bool RowTicked(int row) const;

    // "&OK", Esc and closing the window.
    void reject() override;

private:
    void FillUsedFields();
    void UpdateButtons();
    int FieldOfRow(const QListWidget *box, int row) const;
    QString CaptionOf(int fieldNo) const;
    void Finish();

    TFilterList &list_;
    std::vector<engine::FieldDescriptor> fields_;
    QStringList captions_;
    TMessages &messages_;
    Outcome outcome_ = Outcome::Unchanged;
    bool finished_ = false;
};

} // namespace qb::store
