#include "main_window.h"

#include "about_box.h"
#include "access.h"
#include "busy_cursor.h"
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
#include "session_marker.h"
#include "settings_files.h"
#include "sort_button.h"
#include "sort_dlg.h"
#include "sort_order_hooks.h"
#include "tables.h"
#include "tellar_header.h"
#include "window_keys.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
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


    Splitter = new QSplitter(Qt::Horizontal);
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

    // The client area: the pages with the letter bar's right-side column,
    // and the speed bar above or below them.
    ClientArea = new QWidget(this);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    auto *pagesRow = new QWidget(ClientArea);
    pagesRow->setObjectName(QStringLiteral("PagesRow"));
    auto *rowLayout = new QHBoxLayout(pagesRow);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    rowLayout->addWidget(Splitter, 1);
    LetterColumn = new QWidget(pagesRow);
    LetterColumn->setObjectName(QStringLiteral("LetterColumn"));
    auto *letterLayout = new QVBoxLayout(LetterColumn);
    letterLayout->setContentsMargins(1, 2, 1, 2);
    LetterColumn->hide();
    rowLayout->addWidget(LetterColumn);
    auto *clientLayout = new QVBoxLayout(ClientArea);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->setSpacing(2);
    clientLayout->addWidget(pagesRow, 1);
    setCentralWidget(ClientArea);

    // Keys reach the window before the focused control; hints can be
    // switched off for the whole program.
    qApp->installEventFilter(this);

    if (!hooks) {
        ownHooks_ = std::make_unique<store::TRecordViewHooks>(&messages_);
        hooks = ownHooks_.get();
    }
    tables_ = store::CreateTableObjects(messages_, hooks);
    CreatePages();
    CreateCommands();
    CreateMenus();
    CreateSpeedBar();
    CreatePopupMenu2();
    ApplyDisplaySettings();
    PlaceWindow();

    // The column header as it was left, before the view is read.
    ListPage->TellarHeader1->LoadHeader(HeaderFilePath());
    store::InstallHeaderTemplateKind(&ListPage->TellarHeader1->Layout());

    // At start a record table that will not open gives way to the default database.
    databaseOpen_ = OpenTables(true);
    if (databaseOpen_) {
        UpdateCaption();
        RegisterStateSavers();
        ListPage->HeaderChanged();
        Reopen();
    }
    SetSettleRecord([this] { return RecordPage->SettleRecord(); });
    UpdateCommandStates();

    OtherUsersTimer = new QTimer(this);
    OtherUsersTimer->setObjectName(QStringLiteral("OtherUsersTimer"));
    OtherUsersTimer->setInterval(kOtherUsersInterval);
    connect(OtherUsersTimer, &QTimer::timeout, this, [this] { FollowOtherUsers(); });
    OtherUsersTimer->start();

    if (std::optional<TWindowPlacement> saved = LoadWindowPlacement(store::Settings().SettingsDir)) {
        if (const QScreen *shown = screen() ? screen() : QGuiApplication::primaryScreen())
            saved = FitWindowPlacement(*saved, shown->availableGeometry(), minimumSize().expandedTo(minimumSizeHint()));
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
    qApp->removeEventFilter(this);
    // The letter bar may sit in the right-side column: it goes with the list page.
    if (ListPage->Panel5->parentWidget() != ListPage)
        ListPage->Panel5->setParent(ListPage);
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
    // Print Record: the record page's button and Alt+P, and the row popup
    // (whose row is then the current record).
    connect(RecordPage, &TRecordPage::printRequested, this, [this] {
        if (dialogs_.PrintRecord)
            dialogs_.PrintRecord();
    });
    list->Notify.PrintRecord = [this](qint64) {
        if (dialogs_.PrintRecord && PrepareForDialog())
            dialogs_.PrintRecord();
    };

    // A caption or a date format changed on the record page shows at once
    // in the header, on the sort button and in the list.
    connect(RecordPage, &TRecordPage::labelsChanged, this, &TForm3::CaptionsChanged);
    connect(RecordPage, &TRecordPage::dateFormatsChanged, this, [this] { listLogic_->RefreshList(); });

    // The command buttons of both pages follow the record's state.
    connect(RecordPage, &TRecordPage::buttonsChanged, this, [this] { UpdateCommandStates(); });
    connect(ListPage, &TListPage::HomePageRequested, this, &TForm3::SponsorBtnClick);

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

void TForm3::CaptionsChanged()
{
    ListPage->TellarHeader1->RefreshCaptions();
    ListPage->HeaderChanged();
    ShowViewState();
    // labels.dat already holds the new captions: a header.dat with the old
    // ones would match no field at the next start.
    if (databaseOpen_)
        ListPage->TellarHeader1->SaveHeader(HeaderFilePath());
}

void TForm3::Reopen()
{
    listLogic_->ViewChanged();
    if (RecordPage->OpenTable())
        RecordPage->ShowRecord(0);
    // The row of the record shown is highlighted.
    listLogic_->RefreshList();
    FocusSelectedRow();
}

bool TForm3::OpenTables(bool fallBackToDefault)
{
    // However the directory was reached, access level 3 keeps the public
    // databases closed.
    if (!users::CanOpenDatabaseDir(store::Settings().DatabaseDir)) {
        messages_.Error(users::NoPublicAccessText());
        return false;
    }
    return store::OpenAllTables(*tables_, fallBackToDefault);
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
    setWindowTitle(MainWindowCaption(name, TRecordPageLogic::ReadOnlyMode()));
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
    switch (event->type()) {
    case QEvent::ToolTip:
        // "Hide" of the hint messages silences every hint of the program.
        if (store::Settings().HintMessages == 1)
            return true;
        break;
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        if (!IsMyKeyEvent(watched))
            break;
        auto *key = static_cast<QKeyEvent *>(event);
        if (event->type() == QEvent::ShortcutOverride) {
            // Claiming the key here keeps shortcuts and mnemonics from
            // taking it; the key press that follows runs the command.
            if (WindowKeyCommand(key->key(), key->modifiers(), listLogic_->LetterTabsActive()).Command ==
                TWindowKey::None)
                break;
            event->accept();
            return true;
        }
        if (HandleWindowKey(key->key(), key->modifiers()))
            return true;
        break;
    }
    case QEvent::Resize:
        if (watched == Splitter && !shownOnce_)
            ApplyRightPageWidth();
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm3::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // A window system that ignores the minimum size (no window manager, or
    // one that lets the user drag past it) gets the window back at its least
    // size once the resize is over.
    const QSize least = minimumSize().expandedTo(minimumSizeHint());
    if (width() < least.width() || height() < least.height())
        QTimer::singleShot(0, this, [this] {
            const QSize least = minimumSize().expandedTo(minimumSizeHint());
            if (width() < least.width() || height() < least.height())
                resize(size().expandedTo(least));
        });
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

bool TForm3::FollowOtherUsers()
{
    // Timer events also arrive inside the loops of modal dialogs, menus and
    // long operations that let the window system have a turn: the view is
    // left alone until the user is back in the window.
    if (!databaseOpen_ || shutdownDone_ || !isVisible() || !isEnabled() || QApplication::activeModalWidget()
        || QApplication::activePopupWidget() || QApplication::overrideCursor()
        || QApplication::mouseButtons() != Qt::NoButton)
        return false;
    listLogic_->FollowOtherUsers();
    return true;
}

void TForm3::Shutdown()
{
    OtherUsersTimer->stop();
    if (shutdownDone_)
        return;
    shutdownDone_ = true;
    const QPoint at = pos();
    const TWindowPlacement placement{at.y(), at.x(), width(), height(), RightPageWidth()};
    WriteClosingState(savers_, placement);
    RecordPage->Logic().CloseTable();
    store::CloseAllTables(*tables_);
    // The clean marker, unless another copy still runs on this directory.
    store::EndSession();
}

} // namespace qb::app
