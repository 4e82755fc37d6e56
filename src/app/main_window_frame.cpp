// The frame of the main window: its commands, the main menu, the speed bar,
// the window popup with the display settings and their effects on the
// layout, and the keyboard.
#include "main_window.h"

#include "glyphs.h"
#include "help_pages.h"
#include "help_window.h"
#include "list_page.h"
#include "list_page_logic.h"
#include "record_page.h"
#include "settings.h"
#include "sort_button.h"
#include "speed_bar.h"
#include "tellar_header.h"
#include "window_keys.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace qb::app {

namespace {
// Help topic opened by the window popup's "&Help" item.
constexpr int kWindowPopupHelpTopic = 29;

// A command: menu text (with the key it answers to shown beside it), the
// caption of its speed-bar button, its hint and its glyph.
QAction *MakeCommand(QObject *owner, const QString &objectName, const QString &menuText, const QString &caption,
                     const QString &hint, TGlyph glyph, const QKeySequence &key = {})
{
    // The action is a child of owner, which deletes it. The key goes only into the text, after a
    // tab, where Qt menus show it beside the item. No shortcut is set, so the key reaches the
    // command through HandleWindowKey, which triggers the same action; for example, Ctrl+P arrives
    // as the Print case.
    auto *action = new QAction(owner);
    action->setObjectName(objectName);
    action->setText(key.isEmpty() ? menuText : menuText + QLatin1Char('\t') + key.toString(QKeySequence::NativeText));
    action->setIconText(caption);
    action->setToolTip(hint);
    action->setIcon(GlyphIcon(glyph));
    return action;
}

// Runs a button's command only while the button offers it.
void ClickIfEnabled(QAbstractButton *button)
{
    if (button->isEnabled())
        button->click();
}
} // namespace

// Reads RecordPage's and ListPage's buttons and their tool tips, so both pages must exist first.
// CreateMenus and CreateSpeedBar read Commands, so this must run before them.
void TForm3::CreateCommands()
{
    TCommands &c = Commands;
    // The record page's "New Record" action, dressed for the menu and the bar.
    c.NewRecord = RecordPage->B_New;
    // The record page's own action is changed in place, so every place it appears shows this text.
    // Its enabled state stays under the record page's control: UpdateCommandStates never touches
    // it.
    c.NewRecord->setText(tr("&New Record") + QLatin1Char('\t') +
                         QKeySequence(Qt::CTRL | Qt::Key_N).toString(QKeySequence::NativeText));
    c.NewRecord->setIconText(tr("New"));
    c.NewRecord->setToolTip(tr("Add New Record"));
    c.NewRecord->setIcon(GlyphIcon(TGlyph::NewRecord));

    c.LoadDatabase = MakeCommand(this, QStringLiteral("Load1"), tr("&Load Database"), tr("Load"),
                                 tr("Load Another Database"), TGlyph::LoadDatabase);
    c.Print = MakeCommand(this, QStringLiteral("Print1"), tr("&Print"), tr("Print"), tr("Create and Print Reports"),
                          TGlyph::Print, QKeySequence(Qt::CTRL | Qt::Key_P));
    c.Exit = MakeCommand(this, QStringLiteral("Exit1"), tr("&Exit"), tr("Exit"), tr("Program Shutdown [Alt+F4]"),
                         TGlyph::Exit, QKeySequence(Qt::ALT | Qt::Key_F4));
    c.Find = MakeCommand(this, QStringLiteral("Find1"), tr("&Find"), tr("Find"), tr("Find Text"), TGlyph::Find,
                         QKeySequence(Qt::CTRL | Qt::Key_F));
    c.Options = MakeCommand(this, QStringLiteral("Options1"), tr("&Options"), tr("Options"), tr("Set Options"),
                            TGlyph::Options, QKeySequence(Qt::CTRL | Qt::Key_O));
    // The hint is copied from the list page button's tool tip when this runs; later changes to
    // that tool tip are not followed.
    c.FirstPage = MakeCommand(this, QStringLiteral("First1"), tr("&First"), tr("First"),
                              ListPage->B_First->toolTip(), TGlyph::FirstPage, QKeySequence(Qt::CTRL | Qt::Key_Home));
    c.PageUp = MakeCommand(this, QStringLiteral("PageUp1"), tr("Page&Up"), tr("PgUp"), ListPage->B_PgUp->toolTip(),
                           TGlyph::PageUp, QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    c.PageDown = MakeCommand(this, QStringLiteral("PageDown1"), tr("Page&Down"), tr("PgDn"),
                             ListPage->B_PgDn->toolTip(), TGlyph::PageDown, QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    c.LastPage = MakeCommand(this, QStringLiteral("Last1"), tr("&Last"), tr("Last"), ListPage->B_Last->toolTip(),
                             TGlyph::LastPage, QKeySequence(Qt::CTRL | Qt::Key_End));
    c.PreviousRecord = MakeCommand(this, QStringLiteral("Previous1"), tr("&Previous"), tr("Previous"),
                                   RecordPage->B_Prev->toolTip(), TGlyph::PreviousRecord,
                                   QKeySequence(Qt::ALT | Qt::Key_PageUp));
    c.NextRecord = MakeCommand(this, QStringLiteral("Next1"), tr("&Next"), tr("Next"), RecordPage->B_Next->toolTip(),
                               TGlyph::NextRecord, QKeySequence(Qt::ALT | Qt::Key_PageDown));
    c.Export = MakeCommand(this, QStringLiteral("Export1"), tr("&Export"), tr("Export"),
                           tr("Export Data to Text File"), TGlyph::Export);
    c.Import = MakeCommand(this, QStringLiteral("Import1"), tr("&Import"), tr("Import"),
                           tr("Import Data from Text File"), TGlyph::Import);
    c.Password = MakeCommand(this, QStringLiteral("Password1"), tr("&Password"), tr("Password"), tr("Change Password"),
                             TGlyph::Password);
    c.Maintenance = MakeCommand(this, QStringLiteral("Maintenance1"), tr("&Maintenance"), tr("Maintenance"),
                                tr("Database Maintenance Functions"), TGlyph::Maintenance);
    c.Filter = MakeCommand(this, QStringLiteral("Filter1"), tr("&Filter"), tr("Filter"), tr("Define Filter"),
                           TGlyph::Filter);
    c.Sort = MakeCommand(this, QStringLiteral("Sort1"), tr("&Sort"), tr("Sort"), tr("Sort Data"), TGlyph::Sort);
    c.Summary = MakeCommand(this, QStringLiteral("Summary1"), tr("S&ummary"), tr("Summary"), tr("Display Summary"),
                            TGlyph::Summary);
    c.HelpContents = MakeCommand(this, QStringLiteral("HelpContents1"), tr("&Help Contents"), tr("Help"),
                                 tr("Display Help Window"), TGlyph::Help);
    c.Tips = MakeCommand(this, QStringLiteral("Tips1"), tr("&Tips"), tr("Tips"), QString(), TGlyph::Tips);
    c.About = MakeCommand(this, QStringLiteral("About1"), tr("&About"), tr("About"),
                          tr("Display Information About Authors"), TGlyph::About);
    // The caption is empty, and the HomePage command is not among the speed-bar buttons.
    c.HomePage = MakeCommand(this, QStringLiteral("HomePage1"), tr("Home Page"), QString(),
                             tr("Go To Tellarion Home Page [Ctrl+G]"), TGlyph::HomePage,
                             QKeySequence(Qt::CTRL | Qt::Key_G));

    connect(c.LoadDatabase, &QAction::triggered, this, &TForm3::B_LoadClick);
    connect(c.Print, &QAction::triggered, this, &TForm3::B_PrintClick);
    connect(c.Exit, &QAction::triggered, this, &TForm3::B_ExitClick);
    connect(c.Find, &QAction::triggered, this, &TForm3::B_SearchClick);
    connect(c.Options, &QAction::triggered, this, &TForm3::B_OptionsClick);
    // Paging runs through the list page's buttons, which know when they apply.
    TListPage *list = ListPage;
    // The lambda captures the list page pointer and goes through the button, so a paging command
    // does nothing while its button is disabled.
    connect(c.FirstPage, &QAction::triggered, this, [list] { ClickIfEnabled(list->B_First); });
    connect(c.PageUp, &QAction::triggered, this, [list] { ClickIfEnabled(list->B_PgUp); });
    connect(c.PageDown, &QAction::triggered, this, [list] { ClickIfEnabled(list->B_PgDn); });
    connect(c.LastPage, &QAction::triggered, this, [list] { ClickIfEnabled(list->B_Last); });
    // Previous and Next are forwarded straight to the record page's signals, which do the moving.
    connect(c.PreviousRecord, &QAction::triggered, RecordPage, &TRecordPage::previousRequested);
    connect(c.NextRecord, &QAction::triggered, RecordPage, &TRecordPage::nextRequested);
    connect(c.Export, &QAction::triggered, this, &TForm3::B_ExportClick);
    connect(c.Import, &QAction::triggered, this, &TForm3::B_ImportClick);
    connect(c.Password, &QAction::triggered, this, &TForm3::B_PasswordClick);
    connect(c.Maintenance, &QAction::triggered, this, &TForm3::B_MaintenanceClick);
    connect(c.Filter, &QAction::triggered, this, &TForm3::B_FilterClick);
    connect(c.Sort, &QAction::triggered, this, &TForm3::B_SortClick);
    connect(c.Summary, &QAction::triggered, this, &TForm3::B_SummaryClick);
    connect(c.HelpContents, &QAction::triggered, this, &TForm3::B_HelpClick);
    connect(c.Tips, &QAction::triggered, this, &TForm3::B_TipsClick);
    connect(c.About, &QAction::triggered, this, &TForm3::B_AboutClick);
    connect(c.HomePage, &QAction::triggered, this, &TForm3::SponsorBtnClick);

    // F1: the help topic of the focused control, or of the nearest control
    // around it that has one (property "helpTopic"); the window's is 1.
    auto *contextHelp = new QAction(this);
    // The action is added to the window, so F1 works wherever the focus is inside it.
    contextHelp->setShortcut(QKeySequence(Qt::Key_F1));
    connect(contextHelp, &QAction::triggered, this, [] {
        // A widget without the property gives an invalid QVariant, whose toInt() is 0, so the walk
        // goes on to its parent. For example, an unmarked edit inside a panel with helpTopic 12
        // opens topic 12.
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
}

void TForm3::CreateMenus()
{
    // menuBar() creates the window's menu bar on first use; later code checks and sizes it through
    // MainMenu1.
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    const TCommands &c = Commands;
    FileMenu = MainMenu1->addMenu(tr("&File"));
    FileMenu->addActions({c.NewRecord, c.LoadDatabase, c.Print, c.Exit});
    SearchMenu = MainMenu1->addMenu(tr("&Search"));
    SearchMenu->addAction(c.Find);
    // "&Options" is a command of its own in the menu bar.
    OptionsMenuItem = MainMenu1->addAction(tr("&Options"));
    OptionsMenuItem->setObjectName(QStringLiteral("OptionsMenuItem"));
    connect(OptionsMenuItem, &QAction::triggered, this, &TForm3::B_OptionsClick);
    // Only changes of c.Options' enabled state made after this connect are copied to the menu-bar
    // item.
    connect(c.Options, &QAction::enabledChanged, OptionsMenuItem, &QAction::setEnabled);
    MoveMenu = MainMenu1->addMenu(tr("&Move"));
    MoveMenu->addActions({c.FirstPage, c.PageUp, c.PageDown, c.LastPage, c.PreviousRecord, c.NextRecord});
    AdvancedMenu = MainMenu1->addMenu(tr("&Advanced"));
    AdvancedMenu->addActions({c.Export, c.Import, c.Password, c.Maintenance, c.Filter, c.Sort, c.Summary});
    HelpMenu = MainMenu1->addMenu(tr("&Help"));
    HelpMenu->addActions({c.HelpContents, c.Tips});
    HelpMenu->addSeparator();
    HelpMenu->addAction(c.About);
    // The paging items follow the list page's buttons, which change with every page read.
    const auto follow = [this] {
        Commands.FirstPage->setEnabled(ListPage->B_First->isEnabled());
        Commands.PageUp->setEnabled(ListPage->B_PgUp->isEnabled());
        Commands.PageDown->setEnabled(ListPage->B_PgDn->isEnabled());
        Commands.LastPage->setEnabled(ListPage->B_Last->isEnabled());
    };
    follow();
    connect(ListPage, &TListPage::RowsShown, this, follow);
}

void TForm3::CreateSpeedBar()
{
    // Inserted at index 0 of ClientArea's layout; PlaceSpeedBar may move it later. The static_cast
    // needs that layout to be a QVBoxLayout.
    SpeedBar = new TSpeedBar(ClientArea);
    const TCommands &c = Commands;
    // Page picks the speed-bar tab, and Name becomes the button's object name. The bar's buttons
    // show the same actions as the menus, so their enabled states match.
    const struct {
        int Page;
        QAction *Command;
        const char *Name;
    } buttons[] = {
        {TSpeedBar::Standard, c.Find, "B_Search"},        {TSpeedBar::Standard, c.Options, "B_Options"},
        {TSpeedBar::Standard, c.Print, "B_Print"},        {TSpeedBar::Standard, c.NewRecord, "B_New"},
        {TSpeedBar::Standard, c.LoadDatabase, "B_Load"},  {TSpeedBar::Standard, c.About, "B_About"},
        {TSpeedBar::Standard, c.HelpContents, "B_Help"},  {TSpeedBar::Standard, c.Exit, "B_Exit"},
        {TSpeedBar::Advanced, c.Export, "B_Export"},      {TSpeedBar::Advanced, c.Import, "B_Import"},
        {TSpeedBar::Advanced, c.Password, "B_Password"},  {TSpeedBar::Advanced, c.Maintenance, "B_Maintenance"},
        {TSpeedBar::Advanced, c.Filter, "B_Filter"},      {TSpeedBar::Advanced, c.Sort, "B_Sort"},
        {TSpeedBar::Advanced, c.Summary, "B_Summary"},
    };
    for (const auto &b : buttons)
        SpeedBar->AddButton(b.Page, b.Command, QString::fromLatin1(b.Name));
    static_cast<QVBoxLayout *>(ClientArea->layout())->insertWidget(0, SpeedBar);
}

void TForm3::CreatePopupMenu2()
{
    // ClientArea gets the same hint, so it shows over the client area as well as the frame.
    setToolTip(tr("Use Right Mouse Button To Display Popup Menus"));
    ClientArea->setToolTip(toolTip());
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    // Rebuilt at each opening, so each group marks the value in force.
    connect(PopupMenu2, &QMenu::aboutToShow, this, [this] {
        // clear() drops the items, but the submenus made by addMenu are child objects of
        // PopupMenu2. They are deleted explicitly so that each opening does not leave the previous
        // ones behind. Their QActionGroups go with them.
        PopupMenu2->clear();
        qDeleteAll(PopupMenu2->findChildren<QMenu *>(Qt::FindDirectChildrenOnly));
        for (const TDisplayGroup &group : DisplayGroups()) {
            QMenu *sub = PopupMenu2->addMenu(group.Caption);
            auto *choices = new QActionGroup(sub);
            const int current = DisplayValue(store::Settings(), group.Setting);
            // A choice's position is the setting's value. In a three-choice group with current
            // value 1, the second item is checked.
            for (int value = 0; value < group.Choices.size(); ++value) {
                QAction *choice = sub->addAction(group.Choices[value]);
                choice->setCheckable(true);
                choice->setChecked(value == current);
                choices->addAction(choice);
                // The setting and value are copied into the lambda, so it does not depend on group
                // after the loop.
                const TDisplaySetting setting = group.Setting;
                connect(choice, &QAction::triggered, this, [this, setting, value] {
                    SetDisplaySetting(setting, value);
                });
            }
        }
        PopupMenu2->addSeparator();
        PopupMenu2->addAction(tr("&Help"), this, [] { ShowHelp(kWindowPopupHelpTopic); });
    });
    // Filled once so that the menu has its items before it is first shown.
    emit PopupMenu2->aboutToShow();
}

void TForm3::contextMenuEvent(QContextMenuEvent *event)
{
    // Right-clicking in the window opens the display-settings popup at the mouse position.
    ShowPopup(PopupMenu2, event->globalPos());
}

void TForm3::ShowPopup(QMenu *menu, const QPoint &globalPos)
{
    // When the ShowPopupMenu callable is set, it decides how the menu is shown. Otherwise the menu
    // pops up without blocking at the given point.
    if (ShowPopupMenu)
        ShowPopupMenu(menu, globalPos);
    else
        menu->popup(globalPos);
}

void TForm3::SetDisplaySetting(TDisplaySetting setting, int value)
{
    store::TSettings &settings = store::Settings();
    // Picking the value already in force does nothing.
    if (DisplayValue(settings, setting) == value)
        return;
    // If PrepareForDialog refuses, the value is not stored. The menu is rebuilt at each opening,
    // so it will still mark the old value.
    if (setting == TDisplaySetting::LetterTabs) {
        // The view changes: the record is settled first, then the letters
        // are counted again (when they come back) and the order applied.
        if (!PrepareForDialog())
            return;
        SetDisplayValue(settings, setting, value);
        LetterTabsChanged();
        return;
    }
    // Other display settings need no record settling and are applied at once.
    SetDisplayValue(settings, setting, value);
    ApplyDisplaySettings();
}

void TForm3::LetterTabsChanged()
{
    // With no database open there is no view to rebuild, only the letter bar to redraw.
    if (!databaseOpen_) {
        ListPage->UpdateLetterBar();
        return;
    }
    // Letter tabs narrow the view to a letter's range: the view is rebuilt
    // on the order in force and shown from its start.
    RecordPage->Logic().CloseTable();
    Reopen();
    ShowViewState();
}

void TForm3::ApplyDisplaySettings()
{
    // StayOnTop comes from the settings only; a changed flag takes effect at once.
    const bool onTop = store::Settings().StayOnTop;
    // Only a real change touches the flag; re-setting the same flag would still hide the window.
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop) {
        const bool visible = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        // A hidden window stays hidden.
        if (visible)
            show(); // changing a window's flags hides it
    }
    // Menus, then speed-bar position, then letter-bar position, then the letter bar itself.
    ShowMenusAndSpeedBars();
    PlaceSpeedBar();
    PlaceLetterBar();
    ListPage->UpdateLetterBar();
}

void TForm3::ShowMenusAndSpeedBars()
{
    // Mode 1 hides the speed bar, mode 2 hides the menu, and any other mode shows both.
    // shownMenus_ holds the last mode applied, so a repeated call is a no-op. A negative value
    // marks the first call.
    const int mode = store::Settings().MenusAndSpeedBars;
    if (mode == shownMenus_)
        return;
    const bool showMenu = mode != 2;
    const bool showBar = mode != 1;
    // The window's height follows what is shown or hidden (not at the first
    // layout: the window's size is the one it was given).
    const int menuHeight = MainMenu1->sizeHint().height();
    // The speed bar also takes one layout spacing, so hiding it frees that too.
    const int barHeight = SpeedBar->sizeHint().height() + ClientArea->layout()->spacing();
    int change = 0;
    if (shownMenus_ >= 0) {
        // isHidden is used because isVisible is false for every child before the window is first
        // shown. Example: going from mode 0 to mode 2 with a 22-pixel menu on a 500-pixel window
        // gives change -22 and a new height of 478, but never below minimumHeight().
        if (showMenu != !MainMenu1->isHidden())
            change += showMenu ? menuHeight : -menuHeight;
        if (showBar != !SpeedBar->isHidden())
            change += showBar ? barHeight : -barHeight;
    }
    MainMenu1->setVisible(showMenu);
    SpeedBar->setVisible(showBar);
    shownMenus_ = mode;
    if (change != 0)
        resize(width(), std::max(minimumHeight(), height() + change));
}

void TForm3::PlaceSpeedBar()
{
    auto *layout = static_cast<QVBoxLayout *>(ClientArea->layout());
    // Location 1 puts the bar after the layout's first widget; any other value puts it first.
    const int wanted = store::Settings().SpeedBarLocation == 1 ? 1 : 0;
    if (layout->indexOf(SpeedBar) == wanted)
        return;
    // A QBoxLayout cannot move an item in place, so the bar is taken out and inserted again.
    layout->removeWidget(SpeedBar);
    layout->insertWidget(wanted, SpeedBar);
}

void TForm3::PlaceLetterBar()
{
    // Location 1 places the letter bar in LetterColumn, outside the list page. Any other value
    // places it inside the list page.
    TLetterBar *bar = ListPage->Panel5;
    const bool right = store::Settings().LetterTabsLocation == 1;
    // Nothing to do when the bar already sits where the setting wants it.
    if (right == !ListPage->LetterBarInside())
        return;
    if (right) {
        ListPage->SetLetterBarInside(false);
        bar->setParent(LetterColumn);
        LetterColumn->layout()->addWidget(bar);
        // The column is fixed to the bar's width plus 2 pixels, so the splitter or layout cannot
        // squeeze the letters.
        LetterColumn->setFixedWidth(bar->sizeHint().width() + 2);
        LetterColumn->show();
    } else {
        LetterColumn->layout()->removeWidget(bar);
        LetterColumn->hide();
        // setParent leaves a widget hidden, which is why the bar is shown again below in both
        // branches.
        bar->setParent(ListPage);
        ListPage->SetLetterBarInside(true);
    }
    bar->show();
}

void TForm3::UpdateCommandStates()
{
    // Called from SetDialogs and OpenDatabaseAgain. Most commands need an open database and their
    // dialog callable. Options and Tips need only their callable, while Filter and Sort need only
    // the open database, because their dialogs are built here. Export, Import and Maintenance also
    // depend on the record page's button rights.
    const bool open = databaseOpen_;
    const TRecordButtons buttons = RecordPage->Logic().Buttons();
    const TWindowDialogs &d = dialogs_;
    TCommands &c = Commands;
    c.LoadDatabase->setEnabled(open && bool(d.LoadDatabase));
    c.Print->setEnabled(open && bool(d.Print));
    c.Find->setEnabled(open && bool(d.Find));
    c.Options->setEnabled(bool(d.Options));
    c.Export->setEnabled(open && bool(d.Export) && buttons.ImportExport);
    c.Import->setEnabled(open && bool(d.Import) && buttons.ImportExport);
    c.Maintenance->setEnabled(open && bool(d.Maintenance) && buttons.Maintenance);
    c.Summary->setEnabled(open && bool(d.Summary));
    c.Tips->setEnabled(bool(d.Tips));
    c.Filter->setEnabled(open);
    c.Sort->setEnabled(open);
}

bool TForm3::IsMyKeyEvent(QObject *watched) const
{
    // Key events reach the window's QWindow and then the widget; the widget's
    // delivery is the one handled, once.
    auto *widget = qobject_cast<QWidget *>(watched);
    // The QWindow delivery fails the cast and is ignored. Keys are also ignored while the window
    // is disabled, for example during B_ImportClick's dialog.
    return widget && widget->window() == this && isEnabled();
}

bool TForm3::HandleWindowKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Letter tabs change how keys map, so whether they are active goes into the lookup. Only None
    // returns false and lets the key go on. Every other case counts as handled, even when it ends
    // up doing nothing.
    const TWindowKeyCommand command = WindowKeyCommand(key, modifiers, listLogic_->LetterTabsActive());
    // A top-level window's geometry is in screen coordinates, so the popup positions below are
    // global points.
    const QRect client = geometry();
    switch (command.Command) {
    case TWindowKey::None:
        return false;
    case TWindowKey::Swallow:
        break;
    case TWindowKey::FirstPage:
        Commands.FirstPage->trigger();
        break;
    case TWindowKey::PageUp:
        Commands.PageUp->trigger();
        break;
    case TWindowKey::PageDown:
        Commands.PageDown->trigger();
        break;
    case TWindowKey::LastPage:
        Commands.LastPage->trigger();
        break;
    case TWindowKey::Find:
        Commands.Find->trigger();
        break;
    case TWindowKey::HomePage:
        // The home page is opened directly, not through the HomePage action.
        SponsorBtnClick();
        break;
    case TWindowKey::NewRecord:
        // Ctrl+N asks for a new record even where the menu item is disabled:
        // the record page answers for read-only mode itself.
        B_NewClick();
        break;
    case TWindowKey::Options:
        Commands.Options->trigger();
        break;
    case TWindowKey::Print:
        Commands.Print->trigger();
        break;
    case TWindowKey::Exit:
        B_ExitClick();
        break;
    case TWindowKey::PreviousRecord:
        // These emit the record page's signals directly, the same path the Previous/Next actions
        // take.
        emit RecordPage->previousRequested();
        break;
    case TWindowKey::NextRecord:
        emit RecordPage->nextRequested();
        break;
    case TWindowKey::DeleteRecord:
        // The record-editing keys go through the record page's buttons and apply only while those
        // buttons are enabled.
        ClickIfEnabled(RecordPage->B_RDelete);
        break;
    case TWindowKey::CopyRecord:
        ClickIfEnabled(RecordPage->B_RCopy);
        break;
    case TWindowKey::PasteRecord:
        ClickIfEnabled(RecordPage->B_RPaste);
        break;
    case TWindowKey::UndoRecord:
        ClickIfEnabled(RecordPage->B_RUndo);
        break;
    case TWindowKey::PrintRecord:
        // Record printing and synchronising call the record page's handlers directly, without
        // checking a button's enabled state.
        RecordPage->B_RPrintClick();
        break;
    case TWindowKey::Synchronise:
        RecordPage->B_RSynchroClick();
        break;
    case TWindowKey::RecordPart:
        // The argument counts from 1: Argument 2 selects page index 1, and values above
        // kRecordPageCount are dropped.
        if (command.Argument <= kRecordPageCount)
            RecordPage->SelectPage(command.Argument - 1);
        break;
    case TWindowKey::LetterTab:
        if (listLogic_->TabsEnabled)
            listLogic_->SelectLetter(char(command.Argument));
        break;
    case TWindowKey::WindowPopup:
        // A fixed offset from the window's top-left, since there is no mouse position for a key.
        ShowPopup(PopupMenu2, client.topLeft() + QPoint(50, 100));
        break;
    case TWindowKey::RowPopup: {
        const QVector<TFormatedButton *> &rows = ListPage->RowButtons();
        if (rows.isEmpty())
            break;
        // If no row button has focus, the first row gets focus and its popup is used.
        int r = rows.indexOf(qobject_cast<TFormatedButton *>(QApplication::focusWidget()));
        if (r < 0) {
            r = 0;
            rows[0]->setFocus();
        }
        ListPage->BuildPopup(r);
        // The popup opens 50 pixels inside the window's left edge and 10 pixels below the chosen
        // row's top.
        ShowPopup(ListPage->PopupMenu1, QPoint(client.left() + 50, rows[r]->mapToGlobal(QPoint(0, 0)).y() + 10));
        break;
    }
    case TWindowKey::PagePopup:
        ShowPopup(RecordPage->PopupMenu3, client.topLeft() + QPoint(client.width() / 2 + 50, 200));
        break;
    case TWindowKey::HeaderPopup: {
        store::TTellarHeader *header = ListPage->TellarHeader1;
        // A fresh menu for each key press; WA_DeleteOnClose frees it once it closes.
        auto *menu = new QMenu(header);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        header->BuildMenu(*menu);
        ShowPopup(menu, header->mapToGlobal(QPoint(0, 10)));
        break;
    }
    case TWindowKey::Sort1Menu:
    case TWindowKey::Sort2Menu:
    case TWindowKey::FilterMenu: {
        store::TSortButton *button = ListPage->SortButton1;
        QMenu *menu = nullptr;
        // The menus open at 0, 1/3 and 2/3 of the button's width. For a 90-pixel button, that puts
        // them at 0, 30 and 60 pixels.
        int third = 0;
        if (command.Command == TWindowKey::Sort1Menu) {
            menu = button->BuildSort1Menu(button);
        } else if (command.Command == TWindowKey::Sort2Menu) {
            menu = button->BuildSort2Menu(button);
            third = 1;
        } else {
            menu = button->BuildFilterMenu(button);
            third = 2;
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        ShowPopup(menu, button->mapToGlobal(QPoint(button->width() * third / 3, 10)));
        break;
    }
    }
    return true;
}

} // namespace qb::app
