// TFieldFilterDlg ("Filter For " + the field's caption): edits the condition
// of one field: the operator and its values, with value controls chosen by
// the field's type (text edits, currency edits or date edits), and for "One
// Of" a list of values, one per line.
#pragma once

#include "locale_formats.h"
#include "filter_list.h"
#include "messages.h"

#include <QDate>
#include <QDialog>

#include <functional>
#include <optional>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace qb::editors {
class TCurrencyEdit;
class TDateEdit;
} // namespace qb::editors

namespace qb::store {

class TFilterEdit;

class TFieldFilterDlg : public QDialog {
    Q_OBJECT
public:
    // `fieldType` is the field's dBase type letter (N and F: number, D: date,
    // anything else: text). `lookupValues`, when given, are the values of the
    // field's lookup list (the "&Populate" button fills "One Of" from them).
    TFieldFilterDlg(TFilterList &list, TFilter &condition, const QString &caption, char fieldType,
                    std::optional<QStringList> lookupValues, TMessages &messages,
                    const store::TLocaleFormats &locale = store::TLocaleFormats(), QWidget *parent = nullptr);

    // Which controls the field's type chose.
    enum class ValueKind { Text, Number, Date };
    ValueKind Kind() const { return kind_; }
    // The FieldType stored for this kind: 1, 6 or 9.
    quint8 StoredFieldType() const;

    int Operator() const;
    void SetOperator(int op);

    // The date the "&Add" button's calendar gives; no value when it was
    // cancelled. By default the calendar pop-up below the button.
    std::function<std::optional<QDate>()> PickDate;

    QLabel *Label1;     // "Select Records For Which Value Of"
    QLabel *FieldLabel; // the field's caption
    QGroupBox *RadioGroup1;
    QButtonGroup *RadioButtons;
    QLabel *Label2;     // "THAN" / "TO"
    QLabel *Label3;     // "AND"
    TFilterEdit *Edit1 = nullptr;
    TFilterEdit *Edit2 = nullptr;
    editors::TCurrencyEdit *CurrencyEdit1 = nullptr;
    editors::TCurrencyEdit *CurrencyEdit2 = nullptr;
    editors::TDateEdit *DateEdit1 = nullptr;
    editors::TDateEdit *DateEdit2 = nullptr;
    QPlainTextEdit *Memo1;
    QPushButton *BitBtn1; // "&Populate" or "&Add"; hidden for other fields
    QPushButton *BitBtn2; // "&Remove"
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

    void OKBtnClick();
    void BitBtn1Click();
    void BitBtn2Click();
    void RadioGroup1Click();

    // The texts of the two value controls, as shown.
    QString ValueText1() const;
    QString ValueText2() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *ValueControl1() const;
    QWidget *ValueControl2() const;
    void SetValueText(QWidget *control, const QString &text);
    bool ValueEmpty(QWidget *control) const;
    void DateFormatChosen();

    TFilterList &list_;
    TFilter &condition_;
    TMessages &messages_;
    ValueKind kind_ = ValueKind::Text;
    bool hasLookup_ = false;
    QStringList lookupValues_;
};

} // namespace qb::store
