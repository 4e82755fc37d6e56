/*
 * A modeless, always-on-top "Search" window that is only a view over a TFindLogic object it owns.
 * Control signals become logic calls; the logic calls back through its Window hooks. StateChanged
 * copies the whole logic state into the controls, Progress updates the letter and record counter,
 * Searching turns controls off and on around a search, and ServeEvents keeps the event loop
 * running during a search. An updating_ flag stops the control changes made by ShowState from
 * echoing back into the logic. Closing is refused while a search runs (it asks the search to
 * stop); otherwise it saves the settings and detaches the logic's notifications.
 */
#include "find_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace qb::search {

namespace {

// Button factory with a standard style icon. Auto-default is off so that Enter only reaches the
// Find button, which is the default.
QPushButton *MakeButton(QWidget *parent, const char *name, const QString &text, const QString &hint,
                        QStyle::StandardPixmap icon)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setAutoDefault(false);
    return b;
}

} // namespace

// The window has a title bar and a close button only, and stays above the main window so it is
// visible while results show there.
TFindDlg::TFindDlg(store::TTable &recordTable, store::TMessages &messages, const QVector<TFindField> &fields,
                   QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      logic_(std::make_unique<TFindLogic>(recordTable, messages))
{
    setObjectName(QStringLiteral("FindDlg"));
    setWindowTitle(QStringLiteral("Search"));
    // Modeless: the main window stays usable, and shows hits while this window is open.
    setModal(false);
    setProperty("helpTopic", kFindHelpTopic);

    auto *fieldsLabel = new QLabel(QStringLiteral("Fields To Be Searched:"), this);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setToolTip(QStringLiteral("Select Which Fields Should Be Searched"));
    // The field combo is sized to at least twenty characters plus an icon, so long captions do not
    // keep resizing the window.
    ComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComboBox1->setMinimumContentsLength(20);
    ComboBox1->setMaxVisibleItems(24);
    fieldsLabel->setBuddy(ComboBox1);

    CheckBox1 = new QCheckBox(QStringLiteral("Don't Search Multiline Fields"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setToolTip(QStringLiteral("Search is Faster if Checked"));
    CheckBox2 = new QCheckBox(QStringLiteral("Non-Stop Search Mode"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox2->setToolTip(QStringLiteral("Search Through Entire Database In One Pass"));

    RadioGroup1 = new QGroupBox(QStringLiteral("Start From"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setToolTip(QStringLiteral("Determines Search Direction"));
    Beginning = new QRadioButton(QStringLiteral("Beginning"), RadioGroup1);
    End = new QRadioButton(QStringLiteral("End"), RadioGroup1);
    auto *radios = new QHBoxLayout(RadioGroup1);
    radios->addWidget(Beginning);
    radios->addWidget(End);
    radios->addStretch(1);

    auto *textLabel = new QLabel(QStringLiteral("Text To Search For:"), this);
    Edit1 = new QComboBox(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEditable(true);
    // Typed text is never added to the list by the combo. The history belongs to the logic and
    // returns through ShowState.
    Edit1->setInsertPolicy(QComboBox::NoInsert);
    Edit1->setToolTip(QStringLiteral("Enter Text You Want To Search For"));
    // The same limit that TextChanged applies when it truncates Text.
    Edit1->lineEdit()->setMaxLength(kMaxSearchTextLength);
    Edit1->setMinimumContentsLength(20);
    Edit1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    textLabel->setBuddy(Edit1);

    Label3 = new QLabel(QStringLiteral("Current Record:"), this);
    Label5 = new QLabel(this);
    Label5->setObjectName(QStringLiteral("Label5"));
    // Fixed minimum widths for the letter and the counter, so the layout does not jump as the
    // values change during a search.
    Label5->setMinimumWidth(Label5->fontMetrics().horizontalAdvance(QStringLiteral("WW")));
    Label4 = new QLabel(this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setMinimumWidth(Label4->fontMetrics().horizontalAdvance(QStringLiteral("00000000")));

    BitBtn1 = MakeButton(this, "BitBtn1", QStringLiteral("&Find"), QStringLiteral("Start Search From Beginning or End of File"),
                         QStyle::SP_FileDialogContentsView);
    BitBtn1->setDefault(true);
    BitBtn2 = MakeButton(this, "BitBtn2", QStringLiteral("Find &Next"), QStringLiteral("Find Next Record"),
                         QStyle::SP_ArrowDown);
    BitBtn3 = MakeButton(this, "BitBtn3", QStringLiteral("Find &Previous"), QStringLiteral("Find Previous Record"),
                         QStyle::SP_ArrowUp);
    BitBtn4 = MakeButton(this, "BitBtn4", QStringLiteral("&Stop"), QStringLiteral("Stop Searching"),
                         QStyle::SP_BrowserStop);
    OKBtn = MakeButton(this, "OKBtn", QStringLiteral("&Close"), QStringLiteral("Close Search Window"),
                       QStyle::SP_DialogCloseButton);
    BitBtn5 = MakeButton(this, "BitBtn5", QStringLiteral("Help"), QStringLiteral("Display Help Window"),
                         QStyle::SP_DialogHelpButton);

    auto *left = new QVBoxLayout;
    left->addWidget(fieldsLabel);
    left->addWidget(ComboBox1);
    left->addWidget(CheckBox1);
    left->addWidget(CheckBox2);
    left->addWidget(RadioGroup1);
    left->addWidget(textLabel);
    left->addWidget(Edit1);
    auto *current = new QHBoxLayout;
    current->addWidget(Label3);
    current->addWidget(Label5);
    current->addWidget(Label4);
    current->addStretch(1);
    left->addLayout(current);
    left->addStretch(1);
    auto *right = new QVBoxLayout;
    for (QPushButton *b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4, OKBtn, BitBtn5})
        right->addWidget(b);
    right->addStretch(1);
    auto *grid = new QHBoxLayout(this);
    grid->addLayout(left, 1);
    grid->addLayout(right);

    TFindLogic &f = *logic_;
    // The locale formats are copied into the logic, which uses them to read dates typed as search
    // text.
    f.Formats = store::FilterList().Formats;
    f.Window.Searching = [this](bool on) { SetSearching(on); };
    // Processing all events during a search is what lets Stop, the close button and repaints work
    // while the loop runs.
    f.Window.ServeEvents = [] { QCoreApplication::processEvents(QEventLoop::AllEvents); };
    f.Window.Progress = [this] { ShowProgress(); };
    f.Window.StateChanged = [this] { ShowState(); };

    // updating_ is true only inside ShowState. Without this guard, the index set by ShowState
    // would be sent back to the logic as if the user had chosen it.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!updating_)
            logic_->SetFieldChoice(i);
    });
    // clicked, unlike toggled, fires only on user action, so ShowState's setChecked calls need no
    // guard here.
    connect(CheckBox1, &QCheckBox::clicked, this, [this](bool on) { logic_->SetSkipMemo(on); });
    connect(CheckBox2, &QCheckBox::clicked, this, [this](bool on) { logic_->SetNonStop(on); });
    // Only End is connected. Checking Beginning unchecks End, which sends false, so one slot
    // covers both choices.
    connect(End, &QRadioButton::toggled, this, [this](bool on) {
        if (!updating_)
            logic_->SetStartFromEnd(on);
    });
    connect(Edit1, &QComboBox::editTextChanged, this, [this](const QString &text) {
        if (!updating_)
            logic_->TextChanged(text);
    });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { logic_->Find(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { logic_->FindNext(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { logic_->FindPrevious(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { logic_->Stop(); });
    // Close goes through close() so that closeEvent can refuse while a search runs.
    connect(OKBtn, &QPushButton::clicked, this, &TFindDlg::close);
    connect(BitBtn5, &QPushButton::clicked, this, [this] { emit helpRequested(kFindHelpTopic); });

    // The field list is set before the settings load, because LoadSettings checks the stored field
    // choice against the list size.
    f.SetFieldList(fields);
    f.LoadSettings();
    Edit1->lineEdit()->selectAll();
    Edit1->setFocus();
}

// Clearing both hook sets stops the logic from calling into a window that is being destroyed.
TFindDlg::~TFindDlg()
{
    // Nothing may call back into a window that is going.
    logic_->Notify = {};
    logic_->Window = {};
}

void TFindDlg::SetFieldList(const QVector<TFindField> &fields) { logic_->SetFieldList(fields); }

void TFindDlg::ShowState()
{
    const TFindLogic &f = *logic_;
    updating_ = true;
    // Both combo lists are cleared and refilled only when their content differs. An unconditional
    // refill would reset the current index and the typed text on every state change.
    const QStringList captions = f.FieldCaptions();
    QStringList shown;
    for (int i = 0; i < ComboBox1->count(); ++i)
        shown.append(ComboBox1->itemText(i));
    if (shown != captions) {
        ComboBox1->clear();
        ComboBox1->addItems(captions);
    }
    ComboBox1->setCurrentIndex(f.FieldChoice);
    // Skip-memo and start-from are locked while searching, as well as when the logic says they do
    // not apply.
    CheckBox1->setEnabled(f.SkipMemoEnabled() && !f.IsSearching());
    CheckBox1->setChecked(f.SkipMemoChecked());
    CheckBox2->setChecked(f.NonStop);
    (f.StartFromEnd ? End : Beginning)->setChecked(true);
    RadioGroup1->setEnabled(f.StartEnabled() && !f.IsSearching());
    QStringList items;
    for (int i = 0; i < Edit1->count(); ++i)
        items.append(Edit1->itemText(i));
    if (items != f.History) {
        Edit1->clear();
        Edit1->addItems(f.History);
    }
    if (Edit1->currentText() != f.Text)
        Edit1->setEditText(f.Text);
    // Next and Previous are left alone during a search, because SetSearching has turned them off
    // and restores them itself.
    if (!f.IsSearching()) {
        BitBtn2->setEnabled(f.NextEnabled);
        BitBtn3->setEnabled(f.PreviousEnabled);
    }
    BitBtn4->setEnabled(f.IsSearching());
    updating_ = false;
    // The counter labels are updated after every state change as well as on progress ticks.
    ShowProgress();
}

void TFindDlg::ShowProgress()
{
    Label5->setText(logic_->LetterText());
    Label4->setText(logic_->CounterText());
}

void TFindDlg::SetSearching(bool searching)
{
    // Stop is not in this list: it is the one control that stays on during a search.
    const QList<QWidget *> controls{ComboBox1, CheckBox1, CheckBox2, RadioGroup1, Edit1,
                                    BitBtn1,   BitBtn2,   BitBtn3,   OKBtn,       BitBtn5};
    if (searching) {
        // Only the controls that were enabled are recorded and turned off, so the end of the
        // search turns back on exactly those and not controls the logic had disabled.
        enabledBefore_.clear();
        for (QWidget *w : controls)
            if (w->isEnabled()) {
                enabledBefore_.append(w);
                w->setEnabled(false);
            }
        BitBtn4->setEnabled(true);
        BitBtn4->setFocus();
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        // QPointer skips any recorded control that was deleted during the search.
        for (const QPointer<QWidget> &w : enabledBefore_)
            if (w)
                w->setEnabled(true);
        enabledBefore_.clear();
        BitBtn4->setEnabled(false);
        // Matches the setOverrideCursor call made when the search began; the two calls must stay
        // paired.
        QApplication::restoreOverrideCursor();
        // ShowState runs after the restore so that the logic's state (Next, Previous, skip-memo,
        // start-from) overrides the blanket re-enabling.
        ShowState();
        // Focus returns to the search text only if this window is active, so a hit shown in the
        // main window does not pull focus back.
        if (!BitBtn4->hasFocus() && isActiveWindow())
            Edit1->setFocus();
    }
}

void TFindDlg::closeEvent(QCloseEvent *event)
{
    if (logic_->IsSearching()) {
        // A search in progress is stopped first; the window stays.
        logic_->Stop();
        event->ignore();
        return;
    }
    // Settings are saved and the logic's notifications are cleared on each accepted close; the
    // Window hooks stay until the destructor.
    logic_->StoreSettings();
    logic_->Notify = {};
    event->accept();
}

void TFindDlg::keyPressEvent(QKeyEvent *event)
{
    // F1 sends the same help signal as the Help button instead of reaching the dialog's default
    // key handling.
    if (event->key() == Qt::Key_F1) {
        emit helpRequested(kFindHelpTopic);
        return;
    }
    QDialog::keyPressEvent(event);
}

// Escape ends up here; sending it to close() makes it follow the same stop-or-close rules as the
// close button.
void TFindDlg::reject() { close(); }

} // namespace qb::search
