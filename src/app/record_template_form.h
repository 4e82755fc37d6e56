// TRecordTemplateForm, "Save Record As Template": one check box per date
// field of the copy buffer ("Set Date To System Date:"), the existing
// templates ("Blank" first), the name to save under, Delete, OK, Cancel and
// Help. OK saves the record page as the named template (TRecordTemplates);
// the dialog stays open while the name is refused or the save fails.
#pragma once

#include "record_templates.h"

#include <QDialog>

#include <functional>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qb::app {

class TRecordTemplateForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpTopic = 100;

    TRecordTemplateForm(TRecordTemplates &templates, store::TMessages &messages, QWidget *parent = nullptr);

    // Opens a help topic; none by default.
    std::function<void(int)> ShowHelp;

    // The field numbers of the ticked date fields.
    std::set<int> Ticked() const;

    void ListClick();
    void ListDoubleClick();
    void DeleteBtnClick();
    void OKBtnClick();

    QGroupBox *DateGroup;
    std::vector<std::pair<int, QCheckBox *>> DateBoxes; // field number, its box
    QListWidget *TemplateListBox;
    QLineEdit *NameEdit;
    QPushButton *DeleteBtn, *OKBtn, *CancelBtn, *HelpBtn;

private:
    void FillList();

    TRecordTemplates &templates_;
    store::TMessages &messages_;
};

} // namespace qb::app
