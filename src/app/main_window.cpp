#include "main_window.h"

#include "about_box.h"
#include "help_pages.h"
#include "help_window.h"
#include "product.h"
#include "program_icon.h"
#include "settings.h"
#include "settings_files.h"
#include "tables.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSessionManager>
#include <QSplitter>
#include <QTimer>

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

QWidget *MakePage(const QString &name, QWidget *parent)
{
    auto *page = new QFrame(parent);
    page->setObjectName(name);
    page->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    page->setAutoFillBackground(true);
    return page;
}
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

    tables_ = store::CreateTableObjects(messages_, hooks);
    PlaceWindow();

    databaseOpen_ = store::OpenAllTables(*tables_);
    if (databaseOpen_)
        UpdateCaption();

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

TForm3::~TForm3() = default;

void TForm3::CreateMenus()
{
    FileMenu = menuBar()->addMenu(tr("&File"));
    B_Exit = FileMenu->addAction(tr("&Exit"), this, &TForm3::B_ExitClick);
    B_Exit->setObjectName(QStringLiteral("B_Exit"));
    B_Exit->setToolTip(tr("Program Shutdown [Alt+F4]"));
    // Alt+F4 closes the window even where no window manager offers it.
    B_Exit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));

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
    store::CloseAllTables(*tables_);
    store::MarkSessionClosed();
}

void TForm3::B_ExitClick() { close(); }

void TForm3::B_HelpClick() { ShowHelp(kHelpContentsTopic); }

void TForm3::B_AboutClick()
{
    TAboutBox about(this);
    about.exec();
}

} // namespace qb::app
