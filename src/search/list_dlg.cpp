/*
 * Shows a modal editor over a set of lookup list tables. The radio group picks a list by index,
 * SelectList opens it through a single TListTable, and ShowEntries copies its entries into
 * entries_ and the one-column grid, whose rows match entries_ index for index. The Edit, New and
 * Delete handlers act on the grid's current row through the table and then call ShowEntries again
 * to refresh. Update Lists closes the open list, fills every list from the record table and
 * reopens the first one. PackOnClose runs from RunListDlg after exec and again from the
 * destructor, but packs the lists only on its first call.
 */
#include "list_dlg.h"

#include "settings.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qb::search {

namespace {

// Sets the wait cursor for its lifetime and restores it in the destructor, so the cursor comes
// back even when the work inside throws; copying is deleted because each copy would restore once
// more.
class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;
};

} // namespace

TListDlg::TListDlg(std::vector<TListSource> lists, QString dir, QString recordTablePath, store::TMessages &messages,
                   int listIndex, QWidget *parent)
    : QDialog(parent), lists_(std::move(lists)), dir_(std::move(dir)), recordTablePath_(std::move(recordTablePath)),
      messages_(messages)
{
    setObjectName(QStringLiteral("ListDlg"));
    setWindowTitle(QStringLiteral("Edit Lists"));
    setModal(true);
    setProperty("helpTopic", kHelpTopic);
    // The default input box is a modal QInputDialog parented to this dialog; the Edit and New
    // handlers ask only through this member, so replacing it changes how every one of their
    // prompts is answered.
    InputBox = [this](const QString &title, const QString &prompt, const QString &text, bool *ok) {
        return QInputDialog::getText(this, title, prompt, QLineEdit::Normal, text, ok);
    };

    RadioGroup1 = new QGroupBox(QStringLiteral("Lists"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setToolTip(QStringLiteral("Select List for Editing"));
    RadioButtons = new QButtonGroup(this);
    auto *radioLayout = new QVBoxLayout(RadioGroup1);
    // Each radio button's id is its index in lists_, so idClicked hands SelectList the list index
    // directly.
    for (int i = 0; i < int(lists_.size()); ++i) {
        auto *b = new QRadioButton(lists_[size_t(i)].Caption, RadioGroup1);
        RadioButtons->addButton(b, i);
        radioLayout->addWidget(b);
    }
    radioLayout->addStretch(1);
    connect(RadioButtons, &QButtonGroup::idClicked, this, &TListDlg::SelectList);

    Label1 = new QLabel(QStringLiteral("List Elements:"), this);
    DBGrid1 = new QTableWidget(0, 1, this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setToolTip(QStringLiteral("Click Here To Select List Item"));
    // The grid is read-only; entries change only through the Edit, New and Delete handlers, which
    // write to the table and then redraw.
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->horizontalHeader()->hide();
    DBGrid1->verticalHeader()->hide();
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
    DBGrid1->setMinimumSize(220, 260);
    Label1->setBuddy(DBGrid1);

    auto make = [this](const QString &caption, const QString &hint, const char *name) {
        auto *b = new QPushButton(caption, this);
        b->setToolTip(hint);
        b->setObjectName(QString::fromLatin1(name));
        // No push button becomes the default on focus, so Enter always goes to Close, made the
        // default below.
        b->setAutoDefault(false);
        return b;
    };
    Edit_Btn = make(QStringLiteral("&Edit"), QStringLiteral("Edit List Item"), "Edit_Btn");
    New_Btn = make(QStringLiteral("&New"), QStringLiteral("Create New List Item"), "New_Btn");
    Delete_Btn = make(QStringLiteral("&Delete"), QStringLiteral("Delete List Item"), "Delete_Btn");
    UpdateBtn = make(QStringLiteral("&Update Lists"), QStringLiteral("Update All Lists From Current Database"),
                     "UpdateBtn");
    OKBtn = make(QStringLiteral("&Close"), QStringLiteral("Close This Window"), "OKBtn");
    HelpBtn = make(QStringLiteral("Help"), QString(), "HelpBtn");
    OKBtn->setDefault(true);
    connect(Edit_Btn, &QPushButton::clicked, this, &TListDlg::Edit_BtnClick);
    connect(New_Btn, &QPushButton::clicked, this, &TListDlg::New_BtnClick);
    connect(Delete_Btn, &QPushButton::clicked, this, &TListDlg::Delete_BtnClick);
    connect(UpdateBtn, &QPushButton::clicked, this, &TListDlg::UpdateBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    // ShowHelp is looked up at click time, since RunListDlg sets it only after construction; with
    // none set the Help button does nothing.
    connect(HelpBtn, &QPushButton::clicked, this, [this] {
        if (ShowHelp)
            ShowHelp(kHelpTopic);
    });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { Edit_BtnClick(); });

    auto *gridColumn = new QVBoxLayout;
    gridColumn->addWidget(Label1);
    gridColumn->addWidget(DBGrid1, 1);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {Edit_Btn, New_Btn, Delete_Btn, UpdateBtn})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(HelpBtn);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(RadioGroup1);
    layout->addLayout(gridColumn, 1);
    layout->addLayout(buttons);

    // The starting list is clamped into range: with three lists, 7 becomes 2 and -1 becomes 0.
    // With no lists nothing is opened and current_ stays -1.
    if (!lists_.empty())
        SelectList(std::clamp(listIndex, 0, int(lists_.size()) - 1));
    // The size is settled before centring, so the frame rectangle moved to the centre of the
    // primary screen's free area has its final size.
    adjustSize();
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

// Packs on destruction too; packed_ turns this call into a no-op after the one RunListDlg makes.
TListDlg::~TListDlg() { PackOnClose(); }

void TListDlg::SelectList(int index)
{
    // Out-of-range indexes are ignored, leaving the current list open.
    if (index < 0 || index >= int(lists_.size()))
        return;
    // Checking the button keeps the radio group in step when the list is chosen by code rather
    // than by a click.
    if (QAbstractButton *b = RadioButtons->button(index))
        b->setChecked(true);
    current_ = index;
    // The previous list's cursor is released before the next is opened; if Open fails the table
    // stays closed, the grid is emptied and the buttons do nothing until another list opens.
    table_.Close();
    table_.Open(dir_, lists_[size_t(index)].FileName, messages_);
    ShowEntries(0);
}

void TListDlg::ShowEntries(int keepRow)
{
    // Reads the entries again from the table, with bookmarks, so row r of the grid always stands
    // for entries_[r]; painting is held off while the rows are rebuilt.
    entries_ = table_.Entries();
    DBGrid1->setUpdatesEnabled(false);
    DBGrid1->clearContents();
    DBGrid1->setRowCount(int(entries_.size()));
    for (int r = 0; r < int(entries_.size()); ++r)
        DBGrid1->setItem(r, 0, new QTableWidgetItem(entries_[size_t(r)].Text));
    DBGrid1->setUpdatesEnabled(true);
    // The row to keep is clamped: after deleting row 4 of five entries, four remain and row 3 is
    // selected.
    if (!entries_.empty())
        SelectRow(std::clamp(keepRow, 0, int(entries_.size()) - 1));
}

QStringList TListDlg::Shown() const
{
    QStringList shown;
    for (const auto &e : entries_)
        shown.append(e.Text);
    return shown;
}

void TListDlg::SelectRow(int row)
{
    if (row < 0 || row >= DBGrid1->rowCount())
        return;
    // Both the current cell and the selection are set, because the handlers read currentRow.
    DBGrid1->setCurrentCell(row, 0);
    DBGrid1->selectRow(row);
}

void TListDlg::Edit_BtnClick()
{
    const int row = DBGrid1->currentRow();
    if (!table_.IsOpen() || row < 0 || row >= int(entries_.size()))
        return;
    bool ok = false;
    const QString text =
        InputBox(QStringLiteral("Edit Item"), QStringLiteral("Modify List Item:"), entries_[size_t(row)].Text, &ok);
    // An empty entry offers nothing: taken as Cancel.
    if (ok && !text.trimmed().isEmpty()) {
        // After the change the list is redrawn in its table order, where the edited text may have
        // moved; the scan selects the row now holding it, the last such row if the text occurs
        // more than once, and leaves the selection near the old row if none matches.
        if (table_.Modify(entries_[size_t(row)].Record, text)) {
            ShowEntries(row);
            for (int r = 0; r < int(entries_.size()); ++r)
                if (entries_[size_t(r)].Text == text)
                    SelectRow(r);
        } else {
            messages_.Error(QStringLiteral("Could not Modify the Item!"));
        }
    }
    // Focus returns to the grid whether the edit was made, refused or cancelled.
    DBGrid1->setFocus();
}

void TListDlg::New_BtnClick()
{
    if (!table_.IsOpen())
        return;
    bool ok = false;
    const QString text = InputBox(QStringLiteral("Add New Item"), QStringLiteral("New List Item:"), QString(), &ok);
    if (ok && !text.trimmed().isEmpty()) {
        // The new entry lands where the table's order puts it, so the grid is redrawn from the top
        // and then the row holding the text is found and selected.
        if (table_.Add(text)) {
            ShowEntries(0);
            for (int r = 0; r < int(entries_.size()); ++r)
                if (entries_[size_t(r)].Text == text)
                    SelectRow(r);
        } else {
            messages_.Error(QStringLiteral("Could not Add the Item!"));
        }
    }
    DBGrid1->setFocus();
}

void TListDlg::Delete_BtnClick()
{
    const int row = DBGrid1->currentRow();
    if (!table_.IsOpen() || row < 0 || row >= int(entries_.size()))
        return;
    // Deletion waits for a yes to the confirmation; afterwards the grid keeps the same row
    // position, clamped when the last row went.
    if (messages_.Ask(store::MessageKind::Warning, QStringLiteral("Are you sure you want to Delete this Item?"))) {
        if (table_.Remove(entries_[size_t(row)].Record))
            ShowEntries(row);
        else
            messages_.Error(QStringLiteral("Could not Delete the Item!"));
    }
    DBGrid1->setFocus();
}

void TListDlg::UpdateBtnClick()
{
    if (lists_.empty())
        return;
    {
        // The wait cursor and the held grid painting last only for this block, so both are back
        // before SelectList redraws.
        TWaitCursor wait;
        DBGrid1->setUpdatesEnabled(false);
        // The dialog's own cursor on the shown list is closed so this dialog holds no list table
        // while UpdateLists opens each one.
        table_.Close();
        // The messages of a list that fails come with the normal cursor.
        struct TNormalCursorMessages : store::TMessages {
            store::TMessages &inner;
            explicit TNormalCursorMessages(store::TMessages &m) : inner(m) {}
            void Show(store::MessageKind kind, const QString &text, int topic) override
            {
                QApplication::setOverrideCursor(Qt::ArrowCursor);
                inner.Show(kind, text, topic);
                QApplication::restoreOverrideCursor();
            }
            bool Ask(store::MessageKind kind, const QString &text, int topic) override
            {
                QApplication::setOverrideCursor(Qt::ArrowCursor);
                const bool yes = inner.Ask(kind, text, topic);
                QApplication::restoreOverrideCursor();
                return yes;
            }
        } messages(messages_);
        UpdateLists(recordTablePath_, dir_, lists_, messages);
        DBGrid1->setUpdatesEnabled(true);
    }
    // The editor always returns to the first list afterwards, whichever list was shown before.
    SelectList(0);
}

void TListDlg::PackOnClose()
{
    if (packed_)
        return;
    // The flag is set before any work, so a pack that fails is not tried again by a later call.
    packed_ = true;
    // The editor's cursor is closed first so the shown list is not held open by this dialog during
    // packing.
    table_.Close();
    if (lists_.empty())
        return;
    TWaitCursor wait;
    PackLists(dir_, lists_, messages_);
}

void RunListDlg(std::vector<TListSource> lists, const QString &recordTablePath, store::TMessages &messages,
                int listIndex, QWidget *parent, const std::function<void(int)> &showHelp)
{
    // The database directory is read from the settings once, when the dialog is made.
    TListDlg dlg(std::move(lists), store::Settings().DatabaseDir, recordTablePath, messages, listIndex, parent);
    dlg.ShowHelp = showHelp;
    dlg.exec();
    // Packs before returning rather than leaving it to the destructor, so callers reading the
    // lists next see them packed; the destructor's call then does nothing.
    dlg.PackOnClose();
}

} // namespace qb::search
