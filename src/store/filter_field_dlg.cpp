/*
 * Builds the condition dialog for one TFilter. The field type sets kind_, which picks text,
 * currency or date value edits; the seven operator buttons switch between one value, two values
 * and a memo of values, and the condition's current values are loaded at the end of construction.
 * OKBtnClick checks the values and writes them back through list_.SetCondition and
 * condition_.Values before accepting, while every other way out leaves the condition untouched.
 * The memo buttons add calendar dates or lookup values and remove the current line, and a date
 * format chosen in the first date edit is copied to the second and stored in Settings.
 */
#include "filter_field_dlg.h"

#include "cal_pop.h"
#include "currency_edit.h"
#include "date_edit.h"
#include "date_mask.h"
#include "filter_edit.h"
#include "locale_formats.h"
#include "settings.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

namespace qb::store {

namespace {

// Button ids are these indices and serve directly as operator codes, for Operator() and
// SetOperator() alike.
const char *const kOperatorCaptions[] = {"<", "<=", "=", ">=", ">", "Between", "One Of"};
const QString kEmptyExpression = QStringLiteral("The Field expression cannot be Empty!");

// The date edits' format for a FilterDateFormat code; 3 is the year alone,
// the only other format their menu offers.
QString DateEditFormat(int code) { return code >= 0 && code <= 2 ? FilterDateFormatText(code) : QStringLiteral("yyyy"); }

QStringList NonEmptyLines(const QString &text)
{
    QStringList lines;
    // A trailing '\r' is dropped, so text with CRLF line ends gives the same lines; lines
    // IsBlankText calls blank are skipped.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        QString l = line;
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
        if (!IsBlankText(l))
            lines.append(l);
    }
    return lines;
}

} // namespace

TFieldFilterDlg::TFieldFilterDlg(TFilterList &list, TFilter &condition, const QString &caption, char fieldType,
                                 std::optional<QStringList> lookupValues, TMessages &messages,
                                 const store::TLocaleFormats &locale, QWidget *parent)
    : QDialog(parent), list_(list), condition_(condition), messages_(messages)
{
    setWindowTitle(QStringLiteral("Filter For ") + caption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // 'N' and 'F' give number edits, 'D' date edits, and every other type keeps the text edits.
    if (fieldType == 'N' || fieldType == 'F')
        kind_ = ValueKind::Number;
    else if (fieldType == 'D')
        kind_ = ValueKind::Date;
    // Records whether a list was given at all, even an empty one, since that decides the Populate
    // button.
    hasLookup_ = lookupValues.has_value();
    if (lookupValues)
        lookupValues_ = *lookupValues;

    Label1 = new QLabel(QStringLiteral("Select Records For Which Value Of"), this);
    FieldLabel = new QLabel(caption, this);
    QFont bold = FieldLabel->font();
    bold.setBold(true);
    FieldLabel->setFont(bold);

    RadioGroup1 = new QGroupBox(QStringLiteral("Is"), this);
    RadioButtons = new QButtonGroup(this);
    auto *radioLayout = new QVBoxLayout(RadioGroup1);
    for (int i = 0; i < 7; ++i) {
        auto *button = new QRadioButton(QString::fromLatin1(kOperatorCaptions[i]), RadioGroup1);
        RadioButtons->addButton(button, i);
        radioLayout->addWidget(button);
    }

    Label2 = new QLabel(this);
    Label3 = new QLabel(QStringLiteral("AND"), this);
    QWidget *value1 = nullptr;
    QWidget *value2 = nullptr;
    // Exactly one pair of value edits is created; ValueControl1/2 find it by testing which
    // pointers are set.
    switch (kind_) {
    case ValueKind::Text:
        value1 = Edit1 = new TFilterEdit(this);
        value2 = Edit2 = new TFilterEdit(this);
        break;
    case ValueKind::Number:
        value1 = CurrencyEdit1 = new editors::TCurrencyEdit(locale, this);
        value2 = CurrencyEdit2 = new editors::TCurrencyEdit(locale, this);
        break;
    case ValueKind::Date: {
        value1 = DateEdit1 = new editors::TDateEdit(locale, this);
        value2 = DateEdit2 = new editors::TDateEdit(locale, this);
        // Both date edits open in the format last stored in Settings.
        const QString format = DateEditFormat(Settings().FilterDateFormat);
        DateEdit1->SetDateFormat(format);
        DateEdit2->SetDateFormat(format);
        connect(DateEdit1, &editors::TDateEdit::formatChosen, this, &TFieldFilterDlg::DateFormatChosen);
        break;
    }
    }

    Memo1 = new QPlainTextEdit(this);
    Memo1->setToolTip(QStringLiteral("Enter One Value Per Line Here"));
    // Lets eventFilter enable Remove only while the memo has focus.
    Memo1->installEventFilter(this);
    BitBtn1 = new QPushButton(this);
    BitBtn2 = new QPushButton(QStringLiteral("&Remove"), this);
    BitBtn2->setToolTip(QStringLiteral("Remove Current Line"));
    // The memo keeps the focus while its buttons are clicked.
    BitBtn1->setFocusPolicy(Qt::NoFocus);
    BitBtn2->setFocusPolicy(Qt::NoFocus);
    BitBtn2->setEnabled(false);
    // BitBtn1 gets a caption only for dates or lookup fields; otherwise RadioGroup1Click keeps it
    // hidden.
    if (kind_ == ValueKind::Date) {
        BitBtn1->setText(QStringLiteral("&Add"));
        BitBtn1->setToolTip(QStringLiteral("Add Dates From Calendar"));
    } else if (hasLookup_) {
        BitBtn1->setText(QStringLiteral("&Populate"));
        BitBtn1->setToolTip(QStringLiteral("Fill The List With All Values"));
    }

    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);

    auto *values = new QGridLayout;
    values->addWidget(Label2, 0, 0);
    values->addWidget(value1, 0, 1);
    values->addWidget(Label3, 1, 0);
    values->addWidget(value2, 1, 1);
    auto *memoButtons = new QVBoxLayout;
    memoButtons->addWidget(BitBtn1);
    memoButtons->addWidget(BitBtn2);
    memoButtons->addStretch();
    auto *memoRow = new QHBoxLayout;
    memoRow->addWidget(Memo1, 1);
    memoRow->addLayout(memoButtons);
    auto *right = new QVBoxLayout;
    right->addLayout(values);
    right->addLayout(memoRow, 1);
    right->addStretch();
    auto *middle = new QHBoxLayout;
    middle->addWidget(RadioGroup1);
    middle->addLayout(right, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(FieldLabel);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);
    resize(420, 300);

    // The condition as it stands.
    SetValueText(value1, condition_.Value1);
    SetValueText(value2, condition_.Value2);
    Memo1->setPlainText(condition_.Values.join(QLatin1Char('\n')));
    // A stored operator past OpOneOf opens as OpLess; SetOperator also sets which controls are
    // shown.
    SetOperator(condition_.Operator <= OpOneOf ? int(condition_.Operator) : int(OpLess));

    connect(RadioButtons, &QButtonGroup::idClicked, this, &TFieldFilterDlg::RadioGroup1Click);
    connect(OKBtn, &QPushButton::clicked, this, &TFieldFilterDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn1, &QPushButton::clicked, this, &TFieldFilterDlg::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFieldFilterDlg::BitBtn2Click);

    // Opens the calendar popup at BitBtn1 starting on today; BitBtn1Click stops adding dates when
    // it returns no value.
    PickDate = [this]() -> std::optional<QDate> {
        const QDate today = QDate::currentDate();
        return editors::TfrmCalPop::pick(BitBtn1, today, today);
    };
}

quint8 TFieldFilterDlg::StoredFieldType() const
{
    switch (kind_) {
    case ValueKind::Number:
        return FilterTypeFloat;
    case ValueKind::Date:
        return FilterTypeDate;
    default:
        return FilterTypeText;
    }
}

// -1, when nothing is checked, counts as operator 0.
int TFieldFilterDlg::Operator() const { return std::max(0, RadioButtons->checkedId()); }

void TFieldFilterDlg::SetOperator(int op)
{
    if (QAbstractButton *button = RadioButtons->button(op))
        button->setChecked(true);
    // Called directly because setChecked does not emit idClicked.
    RadioGroup1Click();
}

QWidget *TFieldFilterDlg::ValueControl1() const
{
    if (Edit1)
        return Edit1;
    if (CurrencyEdit1)
        return CurrencyEdit1;
    return DateEdit1;
}

QWidget *TFieldFilterDlg::ValueControl2() const
{
    if (Edit2)
        return Edit2;
    if (CurrencyEdit2)
        return CurrencyEdit2;
    return DateEdit2;
}

void TFieldFilterDlg::RadioGroup1Click()
{
    const int op = Operator();
    const bool oneOf = op == OpOneOf;
    const bool between = op == OpBetween;
    // '<' shows "THAN" and one edit, '=' shows "TO", Between hides the label and shows both edits
    // with "AND", and One Of shows only the memo and its buttons.
    Label2->setText(op == OpLess || op == OpGreater ? QStringLiteral("THAN") : QStringLiteral("TO"));
    Label2->setVisible(!oneOf && !between);
    ValueControl1()->setVisible(!oneOf);
    Label3->setVisible(between);
    ValueControl2()->setVisible(between);
    Memo1->setVisible(oneOf);
    BitBtn2->setVisible(oneOf);
    BitBtn1->setVisible(oneOf && (kind_ == ValueKind::Date || hasLookup_));
}

void TFieldFilterDlg::SetValueText(QWidget *control, const QString &text)
{
    if (auto *edit = qobject_cast<TFilterEdit *>(control)) {
        edit->setText(text);
    } else if (auto *currency = qobject_cast<editors::TCurrencyEdit *>(control)) {
        // Text TextToFloat cannot read with the list's formats leaves the edit cleared.
        if (const auto value = TextToFloat(text, list_.Formats))
            currency->setValue(*value);
        else
            currency->clearValue();
    } else if (auto *date = qobject_cast<editors::TDateEdit *>(control)) {
        date->setText(text); // a text that is not a date in the edit's format leaves it empty
    }
}

bool TFieldFilterDlg::ValueEmpty(QWidget *control) const
{
    if (auto *date = qobject_cast<editors::TDateEdit *>(control))
        return date->isEmpty();
    // Currency edits are read through QLineEdit; any other widget counts as empty.
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        return edit->text().isEmpty();
    return true;
}

// An empty control gives a null string rather than its text.
QString TFieldFilterDlg::ValueText1() const { return ValueEmpty(ValueControl1()) ? QString() : qobject_cast<QLineEdit *>(ValueControl1())->text(); }

QString TFieldFilterDlg::ValueText2() const { return ValueEmpty(ValueControl2()) ? QString() : qobject_cast<QLineEdit *>(ValueControl2())->text(); }

void TFieldFilterDlg::DateFormatChosen()
{
    // The second date edit follows the first, so both values share one format.
    DateEdit2->SetDateFormat(DateEdit1->dateFormat());
    // Stored so the next condition dialog opens in this format.
    Settings().FilterDateFormat = static_cast<qint16>(FilterDateFormatCode(DateEdit1->dateFormat()));
}

void TFieldFilterDlg::OKBtnClick()
{
    // Values still being typed are read as on leaving their controls.
    for (QWidget *control : {ValueControl1(), ValueControl2()}) {
        if (auto *currency = qobject_cast<editors::TCurrencyEdit *>(control)) {
            if (!currency->text().isEmpty()) {
                currency->readText();
                currency->Display();
            }
        } else if (auto *date = qobject_cast<editors::TDateEdit *>(control)) {
            if (!date->isEmpty() && !date->validate()) {
                messages_.Error(QStringLiteral("Invalid Date!"));
                date->setFocus();
                return;
            }
        }
    }
    const int op = Operator();
    // Read for every operator and stored in Values below, even when the memo is hidden.
    const QStringList lines = NonEmptyLines(Memo1->toPlainText());
    if (op == OpOneOf) {
        if (lines.isEmpty()) {
            messages_.Error(kEmptyExpression);
            return;
        }
    } else {
        if (ValueEmpty(ValueControl1())) {
            reject(); // nothing to filter by: the condition stays as it was
            return;
        }
        if (op == OpBetween && ValueEmpty(ValueControl2())) {
            messages_.Error(kEmptyExpression);
            return;
        }
    }
    // The stored type follows kind_ and the operator is the checked button id.
    list_.SetCondition(condition_, ValueText1(), ValueText2(), StoredFieldType(), static_cast<quint8>(op));
    condition_.Values = lines;
    accept();
}

void TFieldFilterDlg::BitBtn1Click()
{
    if (kind_ == ValueKind::Date) {
        // Dates are added until the calendar is cancelled.
        while (PickDate) {
            const std::optional<QDate> date = PickDate();
            if (!date)
                break;
            Memo1->appendPlainText(editors::writeDate(*date, DateEdit1->dateFormat()));
        }
    } else if (hasLookup_) {
        // Replaces the memo's content with all lookup values, one per line.
        Memo1->setPlainText(lookupValues_.join(QLatin1Char('\n')));
    }
}

void TFieldFilterDlg::BitBtn2Click()
{
    QTextCursor cursor = Memo1->textCursor();
    const QTextBlock block = cursor.block();
    // One edit block, so a single undo restores the removed line.
    cursor.beginEditBlock();
    // A line with a successor is removed with its own line end: from its start to the next line's
    // start.
    if (block.next().isValid()) {
        cursor.setPosition(block.position());
        cursor.setPosition(block.next().position(), QTextCursor::KeepAnchor);
    } else if (block.previous().isValid()) {
        // The last line takes the line end before it along.
        cursor.setPosition(block.previous().position() + block.previous().length() - 1);
        // In "a\nb\nc" with the cursor on c, the selection runs from 3 to 5 and removes "\nc",
        // leaving "a\nb".
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    } else {
        // The only line is removed through BlockUnderCursor.
        cursor.select(QTextCursor::BlockUnderCursor);
    }
    cursor.removeSelectedText();
    cursor.endEditBlock();
    Memo1->setTextCursor(cursor);
}

bool TFieldFilterDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Memo1) {
        if (event->type() == QEvent::FocusIn)
            BitBtn2->setEnabled(true);
        else if (event->type() == QEvent::FocusOut)
            BitBtn2->setEnabled(false);
    }
    // Focus events are only observed and then passed on unchanged.
    return QDialog::eventFilter(watched, event);
}

} // namespace qb::store
