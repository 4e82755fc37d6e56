/*
 * Builds the colour dialogs on top of the process-wide scheme returned by ColorScheme(). TColorDlg
 * maps each radio button id i to role firstRole + i. It shows that role's palette index as the
 * current row of a TPaletteList and writes a clicked row straight into the live scheme. done()
 * then saves color.lst on OK, or otherwise restores the copy taken at construction. TLoadColorsDlg
 * reads a TColorList from the template file, keeps list_ and its list widget in step as templates
 * are deleted, and writes the file back on OK only when the load was not damaged;
 * SaveColorTemplate appends the live scheme to that file under a new name.
 */
#include "color_dlg.h"

#include "settings.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace qb::app {

namespace {

const QString kDamagedTemplates =
    QStringLiteral("The color template file is damaged: only the templates before the damage are listed, and the "
                   "file is left as it is.");

// Paints a palette row in its colour; the selected row gets the frame.
class TPaletteDelegate : public QStyledItemDelegate {
public:
    TPaletteDelegate(int rowHeight, QObject *parent) : QStyledItemDelegate(parent), rowHeight_(rowHeight) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int row = index.row();
        painter->fillRect(option.rect, PaletteColor(row));
        if (option.state & QStyle::State_Selected) {
            // Rows 12 and later get a yellow frame and earlier rows a black one; the rectangle is
            // shrunk by one pixel so the two-pixel pen stays inside the cell.
            QPen pen(row < 12 ? Qt::black : Qt::yellow);
            pen.setWidth(2);
            painter->setPen(pen);
            painter->drawRect(option.rect.adjusted(1, 1, -1, -1));
        }
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {40, rowHeight_}; }

private:
    int rowHeight_;
};

} // namespace

TPaletteList::TPaletteList(int rowHeight, QWidget *parent) : QListWidget(parent), rowHeight_(rowHeight)
{
    setObjectName(QStringLiteral("Color_Lst"));
    setToolTip(QStringLiteral("Click to select a Color"));
    setItemDelegate(new TPaletteDelegate(rowHeight, this));
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // One item per palette index, so a list row number is a palette index and the dialogs use rows
    // and indices interchangeably.
    for (int i = 0; i < kPaletteSize; ++i) {
        auto *item = new QListWidgetItem(PaletteNames()[i], this);
        item->setToolTip(PaletteNames()[i]);
    }
}

QSize TPaletteList::sizeHint() const
{
    // Tall enough for all 16 rows without scrolling: with the default 12-pixel rows and a 1-pixel
    // frame, 12 * 16 + 2 = 194.
    return {60, rowHeight_ * kPaletteSize + 2 * frameWidth()};
}

std::function<void(int)> &DialogHelp()
{
    // Empty until the program assigns a callback; ShowDialogHelp tests it, so an empty function is
    // never called.
    static std::function<void(int)> help;
    return help;
}

void ShowDialogHelp(int topic)
{
    if (DialogHelp())
        DialogHelp()(topic);
}

// ------------------------------------------------------------------ TColorDlg

TColorDlg::TColorDlg(const QString &title, int firstRole, store::TMessages &messages, QWidget *parent,
                     QStringList items)
    : QDialog(parent), messages_(messages), firstRole_(firstRole), kept_(ColorScheme())
{
    // The window title is always this text; the constructor's title goes on the group box instead.
    setWindowTitle(QStringLiteral("Set Colors"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // With no items given, the dialog edits two roles, firstRole and firstRole + 1.
    if (items.isEmpty())
        items = {QStringLiteral("Text Color"), QStringLiteral("Bgnd Color")};
    itemCount_ = int(items.size());

    RadioGroup1 = new QGroupBox(title, this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    Items = new QButtonGroup(this);
    auto *radios = new QVBoxLayout(RadioGroup1);
    for (int i = 0; i < itemCount_; ++i) {
        auto *radio = new QRadioButton(items[i], RadioGroup1);
        // The button id is the offset from firstRole_, which ItemChosen, ColorChosen and Changed
        // all add back to reach the role.
        Items->addButton(radio, i);
        radios->addWidget(radio);
    }
    radios->addStretch();
    Label1 = new QLabel(QStringLiteral("Colors:"), this);
    Color_Lst = new TPaletteList(12, this);
    Label1->setBuddy(Color_Lst);
    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);

    auto *palette = new QVBoxLayout;
    palette->addWidget(Label1);
    palette->addWidget(Color_Lst);
    auto *top = new QHBoxLayout;
    top->addWidget(RadioGroup1, 1);
    top->addLayout(palette);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    connect(Items, &QButtonGroup::idClicked, this, &TColorDlg::ItemChosen);
    connect(Color_Lst, &QListWidget::currentRowChanged, this, &TColorDlg::ColorChosen);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // Checking a button from code does not emit idClicked, so ItemChosen is called directly to
    // show the first role's colour.
    Items->button(0)->setChecked(true);
    ItemChosen(0);
}

TColorDlg *TColorDlg::ForRows(store::TMessages &messages, QWidget *parent)
{
    // Four items starting at RowText (0) cover roles 0 to 3.
    return new TColorDlg(QStringLiteral("Record Buttons"), RowText, messages, parent,
                         {QStringLiteral("Text Color"), QStringLiteral("Bgnd Color"),
                          QStringLiteral("Selected Button Text Color"), QStringLiteral("Selected Button Bgnd Color")});
}

TColorDlg *TColorDlg::ForLabels(store::TMessages &messages, QWidget *parent)
{
    return new TColorDlg(QStringLiteral("Labels"), LabelsText, messages, parent);
}

TColorDlg *TColorDlg::ForMemos(store::TMessages &messages, QWidget *parent)
{
    return new TColorDlg(QStringLiteral("Multi-Line Fields"), MultiLineText, messages, parent);
}

TColorDlg *TColorDlg::ForCurrency(store::TMessages &messages, QWidget *parent)
{
    // Three items starting at CurrencyPositive (21) cover roles 21, 22 and 23.
    return new TColorDlg(
        QStringLiteral("Currency Fields"), CurrencyPositive, messages, parent,
        {QStringLiteral("Positive Color"), QStringLiteral("Negative Color"), QStringLiteral("Bgnd Color")});
}

TColorDlg *TColorDlg::ForTextFields(store::TMessages &messages, QWidget *parent)
{
    return new TColorDlg(QStringLiteral("Single-Line Fields"), TextFieldsText, messages, parent);
}

void TColorDlg::ItemChosen(int item)
{
    // Blocks currentRowChanged so that showing the role's stored colour does not go through
    // ColorChosen as though the user had picked it.
    const QSignalBlocker block(Color_Lst);
    Color_Lst->setCurrentRow(ColorScheme()[size_t(firstRole_ + item)]);
}

void TColorDlg::ColorChosen(int row)
{
    const int item = Items->checkedId();
    // The row is -1 when the list has no current item, and checkedId is -1 when no button is
    // checked; in either case nothing is written.
    if (row < 0 || item < 0)
        return;
    // Writes into the live scheme at once, so the rest of the program sees the colour before OK;
    // done() undoes it on cancel.
    ColorScheme()[size_t(firstRole_ + item)] = quint8(row);
}

bool TColorDlg::Changed() const
{
    // Compares only this dialog's own roles with the copy taken at construction.
    for (int i = 0; i < itemCount_; ++i)
        if (ColorScheme()[size_t(firstRole_ + i)] != kept_[size_t(firstRole_ + i)])
            return true;
    return false;
}

void TColorDlg::done(int result)
{
    if (result == QDialog::Accepted) {
        // On OK the whole live scheme, not only this dialog's roles, is written to color.lst in
        // the database directory; a write failure is reported, but the dialog still closes as
        // accepted.
        if (!WriteColorFile(store::Settings().DatabaseDir, ColorScheme()))
            messages_.Error(QStringLiteral("Could not Save Options to a File!"));
    } else {
        // Any other result, including closing the window, restores the scheme as it was when the
        // dialog opened.
        ColorScheme() = kept_;
    }
    QDialog::done(result);
}

// ------------------------------------------------------------- TLoadColorsDlg

TLoadColorsDlg::TLoadColorsDlg(const QString &path, store::TMessages &messages, QWidget *parent)
    : QDialog(parent), path_(path), messages_(messages)
{
    setWindowTitle(QStringLiteral("Load Color Template"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // A Missing file does not count as damaged and just gives an empty list.
    damaged_ = list_.LoadFromFile(path_) == TColorList::TLoad::Damaged;

    Label1 = new QLabel(QStringLiteral("Color Templates:"), this);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->addItems(list_.Names());
    // Selects the first template so that OK works without a click.
    if (ListBox1->count() > 0)
        ListBox1->setCurrentRow(0);
    Label1->setBuddy(ListBox1);
    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
    HelpBtn = new QPushButton(QStringLiteral("&Help"), this);
    BitBtn1 = new QPushButton(QStringLiteral("&Delete"), this);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    buttons->addWidget(BitBtn1);
    buttons->addStretch();
    auto *left = new QVBoxLayout;
    left->addWidget(Label1);
    left->addWidget(ListBox1);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
    resize(320, 240);

    connect(OKBtn, &QPushButton::clicked, this, &TLoadColorsDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [] { ShowDialogHelp(100); });
    connect(BitBtn1, &QPushButton::clicked, this, &TLoadColorsDlg::BitBtn1Click);
    // A double-click loads the template the same way as OK.
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TLoadColorsDlg::OKBtnClick);
    // The warning is shown from the constructor, before the dialog becomes visible.
    if (damaged_)
        messages_.Warning(kDamagedTemplates);
}

void TLoadColorsDlg::BitBtn1Click()
{
    const int row = ListBox1->currentRow();
    // Returns on no selection and keeps the widget row in range for list_, whose order matches the
    // widget's.
    if (row < 0 || row >= list_.Count())
        return;
    if (!messages_.Confirm(QStringLiteral("Delete Selected Color Template?")))
        return;
    list_.Delete(row);
    // takeItem only detaches the item, so it is deleted here; list_ and the widget change together
    // so they stay row for row.
    delete ListBox1->takeItem(row);
    if (ListBox1->count() > 0)
        ListBox1->setCurrentRow(std::min(row, ListBox1->count() - 1));
}

void TLoadColorsDlg::OKBtnClick()
{
    const int row = ListBox1->currentRow();
    // Only the live scheme changes here; nothing in this method writes color.lst.
    if (row >= 0 && row < list_.Count())
        ColorScheme() = list_.At(row).Scheme;
    // Deletions reach the file only here; a damaged file is never rewritten.
    if (!damaged_ && !list_.SaveToFile(path_))
        messages_.Error(QStringLiteral("Could not Save Options to a File!"));
    accept();
}

bool SaveColorTemplate(const QString &path, const QString &name, store::TMessages &messages)
{
    // An empty name returns false without any message.
    if (name.isEmpty())
        return false;
    TColorList list;
    // A missing file passes, and the template becomes its only entry; a damaged file is refused so
    // that the records after the damage are not overwritten.
    if (list.LoadFromFile(path) == TColorList::TLoad::Damaged) {
        messages.Error(QStringLiteral("The color template file is damaged - template not saved!"));
        return false;
    }
    // Add also refuses names whose UTF-8 prefix is empty.
    if (!list.Add(name, ColorScheme())) {
        messages.Error(QStringLiteral("Duplicate name - template not saved!"));
        return false;
    }
    if (!list.SaveToFile(path)) {
        messages.Error(QStringLiteral("Could not Save Options to a File!"));
        return false;
    }
    return true;
}

} // namespace qb::app
