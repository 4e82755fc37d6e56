/*
 * Builds the exchange windows: the source or target choice, the field and format options, the DBF
 * file choice, and the progress window that the copies drive. Every window gets the same
 * OK/Cancel/Help row from the helpers, and Help calls the supplied function with the window's
 * topic. TExpImpDlg keeps its state in a TFieldChoice: each button runs one of its operations, and
 * the two lists are then redrawn from it. TExchangeProgressDlg is driven by Start, then Step for
 * each record, then Finish (which its destructor also runs); it pumps events at intervals so that
 * Stop can be clicked during a copy.
 */
#include "exchange_dialogs.h"

#include "percent_dlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace qb::exchange {

namespace {

// The object name lets tests find the button. The tooltip is set only when a hint is given.
QPushButton *Button(QWidget *parent, const QString &name, const QString &text, const QString &hint = QString())
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

QHBoxLayout *ButtonRow(QPushButton *ok, QPushButton *cancel, QPushButton *help)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addWidget(help);
    return row;
}

void WireButtons(QDialog *dlg, QPushButton *ok, QPushButton *cancel, QPushButton *help, const THelpFn &showHelp,
                 int topic)
{
    // OK is the default button, so Enter accepts.
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dlg, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
    // A null help function makes Help do nothing rather than fail.
    QObject::connect(help, &QPushButton::clicked, dlg, [showHelp, topic] {
        if (showHelp)
            showHelp(topic);
    });
    // The topic is also stored as a property, and the title-bar context help button is removed, so
    // Help stays the only way to reach the topic.
    dlg->setProperty("helpTopic", topic);
    dlg->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

// One printable ASCII character: a separator or delimiter must be one byte.
QLineEdit *OneCharEdit(QWidget *parent, const QString &name, const QString &hint)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setToolTip(hint);
    e->setMaxLength(1);
    // The pattern accepts nothing or one character from '!' to '~', which excludes space and
    // control characters. Nothing is allowed so the edit can be cleared. The width is three 'W's.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[\\x21-\\x7e]?")), e));
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('W')) * 3);
    return e;
}

} // namespace

// ---------------------------------------------------------------- source

TImportSourceDlg::TImportSourceDlg(bool isExport, const THelpFn &help, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ImportSourceDlg"));
    setWindowTitle(isExport ? QStringLiteral("Export Target") : QStringLiteral("Import Source"));
    RadioGroup1 = new QGroupBox(isExport ? QStringLiteral("Export To:") : QStringLiteral("Import From:"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    TextFileBtn = new QRadioButton(QStringLiteral("Text File"), RadioGroup1);
    DbfFileBtn = new QRadioButton(QStringLiteral("DBF File"), RadioGroup1);
    // Text File starts checked, so OK with no change chooses text.
    TextFileBtn->setChecked(true);
    auto *group = new QVBoxLayout(RadioGroup1);
    group->addWidget(TextFileBtn);
    group->addWidget(DbfFileBtn);
    // The collection choice is offered only when importing; exporting has just the text and DBF
    // targets.
    if (!isExport) {
        CollectionBtn = new QRadioButton(QStringLiteral("Another Program's Collection"), RadioGroup1);
        CollectionBtn->setObjectName(QStringLiteral("CollectionBtn"));
        CollectionBtn->setToolTip(QStringLiteral("A GCstar, Tellico or Data Crow collection, or a CSV file with a header row"));
        group->addWidget(CollectionBtn);
    }
    OKBtn = Button(this, QStringLiteral("OKBtn"), QStringLiteral("&OK"));
    CancelBtn = Button(this, QStringLiteral("CancelBtn"), QStringLiteral("&Cancel"));
    HelpBtn = Button(this, QStringLiteral("HelpBtn"), QStringLiteral("&Help"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RadioGroup1);
    layout->addLayout(ButtonRow(OKBtn, CancelBtn, HelpBtn));
    WireButtons(this, OKBtn, CancelBtn, HelpBtn, help, isExport ? kExportHelpTopic : kImportHelpTopic);
    TextFileBtn->setFocus();
}

bool TImportSourceDlg::DbfChosen() const { return DbfFileBtn->isChecked(); }

// Returns false when the collection button was never created, as when exporting.
bool TImportSourceDlg::CollectionChosen() const { return CollectionBtn && CollectionBtn->isChecked(); }

// ---------------------------------------------------------------- options

TExpImpDlg::TExpImpDlg(bool isExport, QVector<TFieldEntry> fields, const THelpFn &help, QWidget *parent)
    : QDialog(parent), choice_(std::move(fields))
{
    setObjectName(QStringLiteral("ExpImpDlg"));
    setWindowTitle(isExport ? QStringLiteral("Export Options") : QStringLiteral("Import Options"));

    SrcList = new QListWidget(this);
    SrcList->setObjectName(QStringLiteral("SrcList"));
    SrcList->setToolTip(QStringLiteral("List Of All Data Fields"));
    DstList = new QListWidget(this);
    DstList->setObjectName(QStringLiteral("DstList"));
    DstList->setToolTip(QStringLiteral("Data Fields Selected For Export/Import"));
    auto *srcLabel = new QLabel(QStringLiteral("&All Fields:"), this);
    srcLabel->setBuddy(SrcList);
    auto *dstLabel = new QLabel(QStringLiteral("&Fields Included:"), this);
    dstLabel->setBuddy(DstList);

    IncludeBtn = Button(this, QStringLiteral("IncludeBtn"), QStringLiteral(">"), QStringLiteral("Click to include selected"));
    IncAllBtn = Button(this, QStringLiteral("IncAllBtn"), QStringLiteral(">>"), QStringLiteral("Click to include all"));
    ExcludeBtn = Button(this, QStringLiteral("ExcludeBtn"), QStringLiteral("<"), QStringLiteral("Click to exclude selected"));
    ExAllBtn = Button(this, QStringLiteral("ExAllBtn"), QStringLiteral("<<"), QStringLiteral("Click to exclude all"));
    MoveUpBtn = Button(this, QStringLiteral("MoveUpBtn"), QStringLiteral("Move &Up"), QStringLiteral("Move Up"));
    MoveDownBtn = Button(this, QStringLiteral("MoveDownBtn"), QStringLiteral("Move &Down"), QStringLiteral("Move Down"));

    auto *sepBox = new QGroupBox(QStringLiteral("Fields Separated By:"), this);
    RadioButton1 = new QRadioButton(QStringLiteral("&TABs"), sepBox);
    RadioButton2 = new QRadioButton(QStringLiteral("Co&mmas"), sepBox);
    RadioButton3 = new QRadioButton(QStringLiteral("Oth&er:"), sepBox);
    Edit1 = OneCharEdit(sepBox, QStringLiteral("Edit1"), QStringLiteral("Enter field separator"));
    // TAB separator and no delimiter are the starting choices.
    RadioButton1->setChecked(true);
    auto *sepLayout = new QGridLayout(sepBox);
    sepLayout->addWidget(RadioButton1, 0, 0);
    sepLayout->addWidget(RadioButton2, 1, 0);
    sepLayout->addWidget(RadioButton3, 2, 0);
    sepLayout->addWidget(Edit1, 2, 1);

    auto *delBox = new QGroupBox(QStringLiteral("Fields Delimited By:"), this);
    RadioButton4 = new QRadioButton(QStringLiteral("&Nothing"), delBox);
    RadioButton5 = new QRadioButton(QStringLiteral("&Quotes"), delBox);
    RadioButton6 = new QRadioButton(QStringLiteral("Ot&her:"), delBox);
    Edit2 = OneCharEdit(delBox, QStringLiteral("Edit2"), QStringLiteral("Enter field delimiter"));
    RadioButton4->setChecked(true);
    auto *delLayout = new QGridLayout(delBox);
    delLayout->addWidget(RadioButton4, 0, 0);
    delLayout->addWidget(RadioButton5, 1, 0);
    delLayout->addWidget(RadioButton6, 2, 0);
    delLayout->addWidget(Edit2, 2, 1);

    OKBtn = Button(this, QStringLiteral("OKBtn"), QStringLiteral("&OK"));
    CancelBtn = Button(this, QStringLiteral("CancelBtn"), QStringLiteral("&Cancel"));
    HelpBtn = Button(this, QStringLiteral("HelpBtn"), QStringLiteral("&Help"));

    auto *middle = new QVBoxLayout;
    middle->addStretch();
    for (QPushButton *b : {IncludeBtn, IncAllBtn, ExcludeBtn, ExAllBtn})
        middle->addWidget(b);
    middle->addStretch();
    auto *moves = new QHBoxLayout;
    moves->addWidget(MoveUpBtn);
    moves->addWidget(MoveDownBtn);
    auto *grid = new QGridLayout;
    grid->addWidget(srcLabel, 0, 0);
    grid->addWidget(SrcList, 1, 0);
    grid->addLayout(middle, 1, 1);
    grid->addWidget(dstLabel, 0, 2);
    grid->addWidget(DstList, 1, 2);
    grid->addLayout(moves, 2, 2);
    auto *groups = new QHBoxLayout;
    groups->addWidget(sepBox);
    groups->addWidget(delBox);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(groups);
    layout->addLayout(ButtonRow(OKBtn, CancelBtn, HelpBtn));
    WireButtons(this, OKBtn, CancelBtn, HelpBtn, help, isExport ? kExportHelpTopic : kImportHelpTopic);

    // Every button and double-click runs one TFieldChoice operation through Run, which redraws
    // both lists afterwards.
    connect(IncludeBtn, &QPushButton::clicked, this, [this] { Run(&TFieldChoice::Include); });
    connect(IncAllBtn, &QPushButton::clicked, this, [this] { Run(&TFieldChoice::IncludeAll); });
    connect(ExcludeBtn, &QPushButton::clicked, this, [this] { Run(&TFieldChoice::Exclude); });
    connect(ExAllBtn, &QPushButton::clicked, this, [this] { Run(&TFieldChoice::ExcludeAll); });
    connect(MoveUpBtn, &QPushButton::clicked, this, [this] { Run(&TFieldChoice::MoveUp); });
    connect(MoveDownBtn, &QPushButton::clicked, this, [this] { Run(&TFieldChoice::MoveDown); });
    connect(SrcList, &QListWidget::itemDoubleClicked, this, [this] { Run(&TFieldChoice::Include); });
    connect(DstList, &QListWidget::itemDoubleClicked, this, [this] { Run(&TFieldChoice::Exclude); });
    // clear(), addItem() and setCurrentRow() in ShowLists emit currentRowChanged. The showing_
    // guard stops those emissions from overwriting the selection kept in choice_, so only the
    // user's moves change it.
    connect(SrcList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!showing_)
            choice_.AllSelected = row;
    });
    connect(DstList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!showing_)
            choice_.IncludedSelected = row;
    });
    // Typing into an "Other:" edit selects its button; the first two buttons
    // of a group empty that group's edit.
    connect(Edit1, &QLineEdit::textEdited, this, [this] { RadioButton3->setChecked(true); });
    connect(Edit2, &QLineEdit::textEdited, this, [this] { RadioButton6->setChecked(true); });
    // clicked fires only on user action, so the setChecked calls above do not clear the edit the
    // user is typing into.
    for (QRadioButton *b : {RadioButton1, RadioButton2})
        connect(b, &QRadioButton::clicked, this, [this] { Edit1->clear(); });
    for (QRadioButton *b : {RadioButton4, RadioButton5})
        connect(b, &QRadioButton::clicked, this, [this] { Edit2->clear(); });
    ShowLists();
    SrcList->setFocus();
}

// op is a pointer to a member of TFieldChoice. It is applied to choice_, and the lists are redrawn
// from the new state.
void TExpImpDlg::Run(void (TFieldChoice::*op)())
{
    (choice_.*op)();
    ShowLists();
}

void TExpImpDlg::ShowLists()
{
    // The lists are rebuilt from choice_ each time, and both selections are restored from it, so
    // the widgets never hold state of their own.
    showing_ = true;
    SrcList->clear();
    for (const TFieldEntry &e : choice_.All())
        SrcList->addItem(e.Label);
    DstList->clear();
    for (const TFieldEntry &e : choice_.Included())
        DstList->addItem(e.Label);
    SrcList->setCurrentRow(choice_.AllSelected);
    DstList->setCurrentRow(choice_.IncludedSelected);
    showing_ = false;
    // Include buttons follow CanInclude. Exclude, both moves and OK follow CanExclude, so OK is
    // enabled exactly when exclusion is.
    const bool src = choice_.CanInclude();
    const bool dst = choice_.CanExclude();
    IncludeBtn->setEnabled(src);
    IncAllBtn->setEnabled(src);
    for (QPushButton *b : {ExcludeBtn, ExAllBtn, MoveUpBtn, MoveDownBtn, OKBtn})
        b->setEnabled(dst);
}

TExchangeFormat TExpImpDlg::Format() const
{
    TExchangeFormat f;
    f.Fields = choice_.Fields();
    // If Commas is chosen with Quotes, Separator is ',' and Delimiter is '"'. With "Other:", the
    // one character typed in the edit goes through OtherCharacter. A delimiter of 0 means Nothing.
    f.Separator = RadioButton1->isChecked() ? '\t' : RadioButton2->isChecked() ? ',' : OtherCharacter(Edit1->text());
    f.Delimiter = RadioButton4->isChecked() ? 0 : RadioButton5->isChecked() ? '"' : OtherCharacter(Edit2->text());
    return f;
}

// ---------------------------------------------------------------- EXPIMP

TSelectFileDlg::TSelectFileDlg(const QString &title, const QString &dir, const THelpFn &help, int helpTopic,
                               QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectFileDlg"));
    setWindowTitle(title);
    FileListBox1 = new QListWidget(this);
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    // The list shows the DBF files DbfFilesIn finds in dir. The name starts as "*.*", selected, so
    // typing replaces it.
    FileListBox1->addItems(DbfFilesIn(dir));
    FileName = new QLineEdit(QStringLiteral("*.*"), this);
    FileName->setObjectName(QStringLiteral("FileName"));
    auto *label = new QLabel(QStringLiteral("File &Name:"), this);
    label->setBuddy(FileName);
    auto *where = new QLabel(dir, this);
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    OKBtn = Button(this, QStringLiteral("OKBtn"), QStringLiteral("&OK"));
    CancelBtn = Button(this, QStringLiteral("CancelBtn"), QStringLiteral("&Cancel"));
    HelpBtn = Button(this, QStringLiteral("HelpBtn"), QStringLiteral("&Help"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(FileName);
    layout->addWidget(FileListBox1);
    layout->addWidget(where);
    layout->addLayout(ButtonRow(OKBtn, CancelBtn, HelpBtn));
    WireButtons(this, OKBtn, CancelBtn, HelpBtn, help, helpTopic);
    // OK continues only with a name.
    disconnect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        if (!FileName->text().trimmed().isEmpty())
            accept();
    });
    // Choosing a list entry copies its text into the name field; double-clicking accepts it at
    // once.
    connect(FileListBox1, &QListWidget::currentTextChanged, FileName, &QLineEdit::setText);
    connect(FileListBox1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        FileName->setText(item->text());
        accept();
    });
    FileName->selectAll();
    FileName->setFocus();
}

// ---------------------------------------------------------------- progress

TExchangeProgressDlg::TExchangeProgressDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PercentDlg"));
    setWindowTitle(QStringLiteral("Progress"));
    // No context help and no close button: Stop is the only way to end the copy early, and
    // application modality blocks other windows while events are pumped.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowModality(Qt::ApplicationModal);
    Percent1 = new store::TPercent(this);
    CountLabel = new QLabel(this);
    CountLabel->setObjectName(QStringLiteral("CountLabel"));
    StopBtn = Button(this, QStringLiteral("StopBtn"), QStringLiteral("&Stop"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(Percent1);
    layout->addWidget(CountLabel);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(StopBtn);
    row->addStretch();
    layout->addLayout(row);
    setFixedWidth(320);
    // Stop only sets the flag; the copy sees it as false from its next Step.
    connect(StopBtn, &QPushButton::clicked, this, [this] { stop_ = true; });
}

// Finish runs here as well, so the window hides and the cursor is restored however the copy ends.
TExchangeProgressDlg::~TExchangeProgressDlg() { Finish(); }

void TExchangeProgressDlg::Start(const QString &caption, qint64 total)
{
    // Start may be called again for a later stage. cursorSet_ keeps the override cursor pushed
    // once, matching the single restore in Finish.
    if (!cursorSet_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        cursorSet_ = true;
    }
    total_ = total;
    setWindowTitle(caption);
    // A negative total means the count is unknown, and the record label replaces the bar. After
    // Start("Import", -1), Step(250) shows "Record #: 250" once the interval has passed.
    Percent1->setVisible(total >= 0);
    CountLabel->setVisible(total < 0);
    Percent1->SetProgress(0, total);
    CountLabel->setText(QStringLiteral("Record #: 0"));
    adjustSize();
    if (!isVisible())
        show();
    // The first Serve paints the window right away and starts the interval timer.
    sinceTurn_.start();
    Serve();
}

bool TExchangeProgressDlg::Step(qint64 done)
{
    // The display updates and events are pumped only when kServeIntervalMs has passed since the
    // last turn. In between, Step just returns the flag, so it can be called for every record
    // cheaply.
    if (sinceTurn_.elapsed() >= kServeIntervalMs) {
        if (total_ >= 0)
            Percent1->SetProgress(done, total_);
        else
            CountLabel->setText(QStringLiteral("Record #: ") + QString::number(done));
        Serve();
    }
    return !stop_;
}

void TExchangeProgressDlg::Serve()
{
    // processEvents lets the Stop click and repaints through during a copy on this thread. OnTurn
    // runs after each turn.
    QCoreApplication::processEvents();
    ++turns_;
    sinceTurn_.restart();
    if (OnTurn)
        OnTurn();
}

// Finish can be called more than once: after the first call the window is hidden and cursorSet_ is
// false, so later calls change nothing.
void TExchangeProgressDlg::Finish()
{
    if (isVisible())
        hide();
    if (cursorSet_) {
        QApplication::restoreOverrideCursor();
        cursorSet_ = false;
    }
}

// Escape and other rejects ask the copy to stop instead of closing the window while the copy still
// runs.
void TExchangeProgressDlg::reject() { stop_ = true; }

} // namespace qb::exchange
