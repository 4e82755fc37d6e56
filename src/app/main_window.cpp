#include "main_window.h"

#include "about_box.h"
#include "filter_dlg.h"
#include "filter_progress.h"
#include "filter_state.h"
#include "help_pages.h"
#include "help_window.h"
#include "list_header.h"
#include "lookup.h"
#include "list_page.h"
#include "list_page_link.h"
#include "list_page_logic.h"
#include "product.h"
#include "program_icon.h"
#include "record_page.h"
#include "settings.h"
#include "settings_files.h"
#include "sort_button.h"
#include "sort_dlg.h"
#include "sort_order_hooks.h"
#include "tables.h"
#include "tellar_header.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSessionManager>
#include <QSplitter>
#include <QTimer>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace qb::app {

namespace {
constexpr int kMinWindowWidth = 400;
constexpr int kMinWindowHeight = 300;
constexpr int kMinLeftPageWidth = 180;
constexpr int kDefaultWidth = 820;
constexpr int kDefaultHeight = 580;
constexpr int kDefaultRightPageWidth = 430;
constexpr int kWindowHelpTopic = 1;
constexpr int kColumnHeaderHelpTopic = 104;

QWidget *MakePage(const QString &name, QWidget *parent)
{
    auto *page = new QFrame(parent);
    page->setObjectName(name);
    page->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    page->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    return page;
}

QString HeaderFilePath() { return store::Settings().SettingsDir + QStringLiteral("/header.dat"); }

// The hourglass while the view is rebuilt.
class TBusyCursor {
public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor &) = delete;
    TBusyCursor &operator=(const TBusyCursor &) = delete;
};
} // namespace

TForm3::TForm3(store::TMessages &messages, store::TViewHooks *hooks, QWidget *parent)
    : QMainWindow(parent), messages_(messages), rightPageWidth_(kDefaultRightPageWidth)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(kProductTitle);
    setWindowIcon(ProgramIcon());
    setProperty("helpTopic", kWindowHelpTopic);
    setMinimumSize(kMinWindowWidth, kMinWindowHeight);
    resize(kDefaultWidth, kDefaultHeight);

    if (store::Settings().StayOnTop)
        setWindowFlag(Qt::WindowStaysOnTopHint);
    CreateMenus();

    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setToolTip(tr("Resize Left and Right Pages"));
    Splitter->setChildrenCollapsible(false);
    LeftPage = MakePage(QStringLiteral("LeftPage"), Splitter);
    RightPage = MakePage(QStringLiteral("RightPage"), Splitter);
    LeftPage->setMinimumWidth(kMinLeftPageWidth);
    RightPage->setMinimumWidth(kMinRightPageWidth);
    Splitter->addWidget(LeftPage);
    Splitter->addWidget(RightPage);
    // A wider or narrower window changes the list page; the record page keeps its width.
    Splitter->setStretchFactor(0, 1);
    Splitter->setStretchFactor(1, 0);
    Splitter->installEventFilter(this);
    connect(Splitter, &QSplitter::splitterMoved, this, [this] { rightPageWidth_ = RightPage->width(); });
    setCentralWidget(Splitter);

    if (!hooks) {
        ownHooks_ = std::make_unique<store::TRecordViewHooks>(&messages_);
        hooks = ownHooks_.get();
    }
    tables_ = store::CreateTableObjects(messages_, hooks);
    CreatePages();
    PlaceWindow();

    // The column header as it was left, before the view is read.
    ListPage->TellarHeader1->LoadHeader(HeaderFilePath());
    store::InstallHeaderTemplateKind(&ListPage->TellarHeader1->Layout());

    databaseOpen_ = store::OpenAllTables(*tables_);
    if (databaseOpen_) {
        UpdateCaption();
        RegisterStateSavers();
        ListPage->HeaderChanged();
        Reopen();
    }
    SetSettleRecord([this] { return RecordPage->SettleRecord(); });

    if (const std::optional<TWindowPlacement> saved = LoadWindowPlacement(store::Settings().SettingsDir)) {
        resize(saved->Width, saved->Height);
        move(saved->Left, saved->Top);
        if (const std::optional<int> width = RightPageWidthToApply(saved->RightPageWidth, rightPageWidth_))
            SetRightPageWidth(*width);
    }

    // Asked before the session ends: the answer is whether the record could be settled.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
        if (!SettleRecord())
            manager.cancel();
    }, Qt::DirectConnection);
}

TForm3::~TForm3()
{
    // The pages work on the tables and the list's rules: they go first.
    delete ListPage;
    listLogic_.reset();
    delete RecordPage;
    store::InstallHeaderTemplateKind(nullptr);
}

void TForm3::CreatePages()
{
    RecordPage = new TRecordPage(*tables_, messages_, RightPage);
    RightPage->layout()->addWidget(RecordPage);
    listLogic_ = std::make_unique<TListPageLogic>(*tables_, messages_, RecordPage->Logic());
    listLogic_->Formats = store::FilterList().Formats;
    ListPage = new TListPage(*listLogic_, LeftPage);
    LeftPage->layout()->addWidget(ListPage);

    // Letter moves, list refreshes, previous/next and synchronise of the
    // record page reach the list; the position indicator follows both.
    PositionIndicator = new TPositionIndicator(RightPage);
    auto *indicatorRow = new QHBoxLayout;
    indicatorRow->setContentsMargins(4, 0, 4, 0);
    indicatorRow->addStretch(1);
    indicatorRow->addWidget(PositionIndicator);
    static_cast<QVBoxLayout *>(RightPage->layout())->addLayout(indicatorRow);
    ConnectPages(*ListPage, *RecordPage, PositionIndicator);
    TListPageLogic *list = listLogic_.get();
    connect(RecordPage, &TRecordPage::helpRequested, this, [](int topic) { ShowHelp(topic); });
    connect(ListPage, &TListPage::HelpRequested, this, [](int topic) { ShowHelp(topic); });
    // Marking by find ends in a filter state of its own.
    list->Notify.ApplyFilterState = [this](store::TFilterState state) { ApplyFilterState(state); };
    list->Notify.EnableWindow = [this](bool enabled) { setEnabled(enabled); };

    // "&New Record" in the File menu; Ctrl+N gives a new record even where
    // the menu item is disabled (read-only mode).
    FileMenu->insertAction(B_Exit, RecordPage->B_New);
    auto *newRecord = new QAction(this);
    newRecord->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(newRecord, &QAction::triggered, RecordPage, &TRecordPage::B_NewClick);
    addAction(newRecord);

    // Help topics of the sort button and the column header (F1 and their menus).
    ListPage->SortButton1->setProperty("helpTopic", store::kSortButtonHelpTopic);
    ListPage->TellarHeader1->setProperty("helpTopic", kColumnHeaderHelpTopic);
    ListPage->TellarHeader1->SetHelpTopic(kColumnHeaderHelpTopic);
    connect(ListPage->TellarHeader1, &store::TTellarHeader::helpRequested, this, [](int topic) { ShowHelp(topic); });

    ConnectSortButton();
}

void TForm3::ConnectSortButton()
{
    store::TSortButton *button = ListPage->SortButton1;
    button->SetMessages(&messages_);
    connect(button, &store::TSortButton::SortByClick, this, &TForm3::B_SortClick);
    connect(button, &store::TSortButton::FilterClick, this, &TForm3::B_FilterClick);
    connect(button, &store::TSortButton::Sort1MenuClick, this,
            [this](const store::TSortSelection &wanted) { ApplySortOrder(wanted); });
    connect(button, &store::TSortButton::Sort2MenuClick, this,
            [this](const store::TSortSelection &wanted) { ApplySortOrder(wanted); });
    connect(button, &store::TSortButton::FilterMenuClick, this, [this, button] {
        ApplyFilterState(store::TFilterState(button->FilterState()));
    });
    connect(button, &store::TSortButton::QuickFilter, this, [this] { ApplyFilter(); });
    connect(button, &store::TSortButton::HelpRequested, this, [](int topic) { ShowHelp(topic); });
}

void TForm3::RegisterStateSavers()
{
    // After wnd.dat, in this order: the sort order, the list header, the
    // filters. Only once the database is open, so that a database that would
    // not open keeps the files it has.
    savers_.Add(SaveStage::View, [] { store::SaveSortOrder(); });
    savers_.Add(SaveStage::View, [this] { ListPage->TellarHeader1->SaveHeader(HeaderFilePath()); });
    savers_.Add(SaveStage::View, [] { store::SaveFilterFile(); });
}

int TForm3::ExecDialog(QDialog &dialog) { return RunDialog ? RunDialog(dialog) : dialog.exec(); }

bool TForm3::PrepareForDialog() { return RecordPage->PrepareForDialog(); }

void TForm3::ShowViewState() { ListPage->ShowSortState(); }

void TForm3::Reopen()
{
    listLogic_->ViewChanged();
    if (RecordPage->OpenTable())
        RecordPage->ShowRecord(0);
    // The row of the record shown is highlighted.
    listLogic_->RefreshList();
    FocusSelectedRow();
}

void TForm3::FocusSelectedRow()
{
    if (!isVisible())
        return;
    const QVector<TFormatedButton *> &rows = ListPage->RowButtons();
    const int selected = listLogic_->SelectedRow;
    if (TFormatedButton *row = selected >= 0 && selected < rows.size() ? rows[selected] : rows.value(0))
        row->setFocus();
}

// Table1 opened again on an unchanged view, with the record it showed.
void TForm3::ReshowRecord(qint64 position, bool wasNew)
{
    if (RecordPage->OpenTable()) {
        const qint64 count = RecordPage->Logic().ViewCount();
        RecordPage->ShowRecord(wasNew || position <= 0 ? count : std::min(position - 1, count));
    }
    listLogic_->RefreshList();
    FocusSelectedRow();
}

bool TForm3::ApplySortOrder(const store::TSortSelection &wanted)
{
    if (!databaseOpen_ || !PrepareForDialog())
        return false;
    const TRecordPageLogic &record = RecordPage->Logic();
    const qint64 position = record.RecordPosition;
    const bool wasNew = record.IsNewRecord;
    store::TSortChange change;
    {
        TBusyCursor busy;
        // A new tag takes exclusive use of the table: the page's own cursor
        // is closed around the change.
        RecordPage->Logic().CloseTable();
        change = store::ChangeSortOrder(wanted);
    }
    ShowViewState();
    if (change == store::TSortChange::Changed) {
        Reopen();
        return true;
    }
    // The old order stays: the list goes back to letter 'A' and the record
    // page to the record it showed.
    listLogic_->ResetLetterTabs();
    listLogic_->SelectLetter('A');
    ReshowRecord(position, wasNew);
    return false;
}

bool TForm3::ApplyFilterState(store::TFilterState state)
{
    if (!databaseOpen_ || !PrepareForDialog())
        return false;
    bool ok;
    {
        TBusyCursor busy;
        RecordPage->Logic().CloseTable();
        ok = store::ChangeFilterState(state);
    }
    // On failure the previous state is back in force; either way the view is
    // read again.
    ShowViewState();
    Reopen();
    return ok;
}

bool TForm3::ApplyFilter()
{
    if (!databaseOpen_ || !PrepareForDialog())
        return false;
    RecordPage->Logic().CloseTable();
    const bool ok = store::ApplyFilterAndShow(this, store::FilterList(), store::SortOrder(), tables_->RecordTable,
                                              messages_);
    ShowViewState();
    Reopen();
    return ok;
}

void TForm3::CreateMenus()
{
    FileMenu = menuBar()->addMenu(tr("&File"));
    B_Exit = FileMenu->addAction(tr("&Exit"), this, &TForm3::B_ExitClick);
    B_Exit->setObjectName(QStringLiteral("B_Exit"));
    B_Exit->setToolTip(tr("Program Shutdown [Alt+F4]"));
    // Alt+F4 closes the window even where no window manager offers it.
    B_Exit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));

    RecordsMenu = menuBar()->addMenu(tr("&Records"));
    B_Sort = RecordsMenu->addAction(tr("&Sort..."), this, &TForm3::B_SortClick);
    B_Sort->setObjectName(QStringLiteral("B_Sort"));
    B_Sort->setToolTip(tr("Sort Data"));
    B_Filter = RecordsMenu->addAction(tr("&Filter..."), this, &TForm3::B_FilterClick);
    B_Filter->setObjectName(QStringLiteral("B_Filter"));
    B_Filter->setToolTip(tr("Define Filter"));

    HelpMenu = menuBar()->addMenu(tr("&Help"));
    B_Help = HelpMenu->addAction(tr("&Help Contents"), this, &TForm3::B_HelpClick);
    B_Help->setObjectName(QStringLiteral("B_Help"));
    B_Help->setToolTip(tr("Display Help Window"));
    // F1: the help topic of the focused control, or of the nearest control
    // around it that has one (property "helpTopic"); the window's is 1.
    auto *contextHelp = new QAction(this);
    contextHelp->setShortcut(QKeySequence(Qt::Key_F1));
    connect(contextHelp, &QAction::triggered, this, [this] {
        for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
            const int topic = w->property("helpTopic").toInt();
            if (topic > 0) {
                ShowHelp(topic);
                return;
            }
        }
        ShowHelp(kWindowHelpTopic);
    });
    addAction(contextHelp);
    HelpMenu->addSeparator();
    B_About = HelpMenu->addAction(tr("&About"), this, &TForm3::B_AboutClick);
    B_About->setObjectName(QStringLiteral("B_About"));
    B_About->setToolTip(tr("Display Information About Authors"));
}

void TForm3::PlaceWindow()
{
    int left = 0;
    if (QScreen *screen = QGuiApplication::primaryScreen())
        left = screen->geometry().width() - width();
    move(std::max(left, 0), 1);
}

void TForm3::UpdateCaption()
{
    QString name;
    store::TTable &catalog = tables_->Catalog;
    try {
        if (catalog.Active())
            name = QString::fromStdString(catalog.Cursor().getText(1));
    } catch (const std::exception &) {
        // An unreadable catalog entry leaves the name empty.
    }
    setWindowTitle(MainWindowCaption(name, store::IsPublicReadOnly()));
}

int TForm3::RightPageWidth() const { return RightPage->isVisible() ? RightPage->width() : rightPageWidth_; }

void TForm3::SetRightPageWidth(int width)
{
    rightPageWidth_ = std::max(width, kMinRightPageWidth);
    ApplyRightPageWidth();
}

void TForm3::ApplyRightPageWidth()
{
    const int total = Splitter->width() - Splitter->handleWidth();
    if (!Splitter->isVisible() || total <= 0)
        return; // applied when the splitter gets its size
    const int right = std::clamp(rightPageWidth_, kMinRightPageWidth, std::max(kMinRightPageWidth,
                                                                               total - kMinLeftPageWidth));
    Splitter->setSizes({total - right, right});
}

bool TForm3::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Splitter && event->type() == QEvent::Resize && !shownOnce_)
        ApplyRightPageWidth();
    return QMainWindow::eventFilter(watched, event);
}

void TForm3::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (shownOnce_)
        return;
    ApplyRightPageWidth();
    // Once the loop has shown the window: the unclean-shutdown check, and the
    // close of a window whose database did not open.
    QTimer::singleShot(0, this, &TForm3::FirstShown);
}

void TForm3::FirstShown()
{
    if (shownOnce_)
        return;
    shownOnce_ = true;
    ApplyRightPageWidth();
    CheckPreviousShutdown(messages_, [] { QApplication::beep(); });
    if (!databaseOpen_)
        close();
}

void TForm3::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    // Minimising the main window minimises the whole program; restoring it
    // brings back what went with it.
    if (isMinimized()) {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w != this && w->isVisible() && !w->isMinimized() && w->isWindow()) {
                minimisedWithMe_.append(w);
                w->showMinimized();
            }
        }
    } else if (!minimisedWithMe_.isEmpty()) {
        const QList<QPointer<QWidget>> windows = std::exchange(minimisedWithMe_, {});
        for (const QPointer<QWidget> &w : windows)
            if (w && w->isMinimized())
                w->showNormal();
    }
}

void TForm3::closeEvent(QCloseEvent *event)
{
    if (!shutdownDone_) {
        if (store::Settings().Reminders && reminderCheck_)
            reminderCheck_();
        // A record that cannot be settled keeps the window open, and nothing is written.
        if (!SettleRecord()) {
            event->ignore();
            return;
        }
        Shutdown();
    }
    event->accept();
    emit Closed();
}

void TForm3::Shutdown()
{
    if (shutdownDone_)
        return;
    shutdownDone_ = true;
    const QPoint at = pos();
    const TWindowPlacement placement{at.y(), at.x(), width(), height(), RightPageWidth()};
    WriteClosingState(savers_, placement);
    RecordPage->Logic().CloseTable();
    store::CloseAllTables(*tables_);
    store::MarkSessionClosed();
}

void TForm3::B_ExitClick() { close(); }

void TForm3::B_SortClick()
{
    if (!databaseOpen_ || !PrepareForDialog())
        return;
    store::TSortDlg dialog(store::SortOrder().Selection(), this);
    if (ExecDialog(dialog) == QDialog::Accepted)
        ApplySortOrder(dialog.Selection());
    else
        FocusSelectedRow();
}

void TForm3::B_FilterClick()
{
    if (!databaseOpen_ || !PrepareForDialog())
        return;
    std::vector<engine::FieldDescriptor> fields;
    try {
        fields = tables_->RecordTable.Cursor().fields();
    } catch (const std::exception &) {
        return; // no record table to filter
    }
    store::TFilterDlg dialog(store::FilterList(), fields, store::FieldLabels(), messages_, this);
    dialog.Locale = editors::EditorLocale::fromSystem();
    // "&Populate" offers the entries of the field's lookup list.
    dialog.LookupValues = [this](int fieldNo) -> std::optional<QStringList> {
        const QString list = RecordPage->GetListName(fieldNo - store::SystemFieldCount);
        QStringList entries;
        if (list.isEmpty() || !search::LoadListEntries(store::Settings().DatabaseDir, list, entries, messages_))
            return std::nullopt;
        return entries;
    };
    ExecDialog(dialog);
    switch (dialog.Result()) {
    case store::TFilterDlg::Outcome::Unchanged:
        FocusSelectedRow();
        break;
    case store::TFilterDlg::Outcome::Apply:
        ApplyFilter();
        break;
    case store::TFilterDlg::Outcome::Scope:
        ApplyFilterState(dialog.ChosenScope());
        break;
    }
}

void TForm3::B_HelpClick() { ShowHelp(kHelpContentsTopic); }

void TForm3::B_AboutClick()
{
    TAboutBox about(this);
    about.exec();
}

} // namespace qb::app
