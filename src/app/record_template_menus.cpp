/*
 * Puts the record templates onto a record page. TTemplateMenus owns a TRecordTemplates and keeps
 * the tool button, its pick menu, a right-click menu and the page popup's entries in step with the
 * template list. When the list changes, ListChanged resets the button if its template is gone and
 * RebuildMenus recreates every name menu. The page's New hook then loads the template the button
 * names. Saving goes through TRecordTemplateForm, run by RunDialog; the list editor reloads the
 * page's lookups once it closes.
 */
#include "record_template_menus.h"

#include "record_page.h"
#include "record_template_form.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace qb::app {

// Making the page the parent ties this object's lifetime to the page. Templates shares the page's
// logic, so loads and saves act on the page's controls.
TTemplateMenus::TTemplateMenus(TRecordPage &page, store::TTableSet &tables, store::TMessages &messages)
    : QObject(&page), Templates(tables, page.Logic(), messages), page_(page), messages_(messages)
{
    setObjectName(QStringLiteral("TemplateMenus"));
    Templates.LoadList();
    Templates.ListChanged = [this] {
        // A template that is gone no longer starts new records.
        if (!Templates.List.Find(TemplateBtn->text()))
            TemplateBtn->setText(QString::fromLatin1(kBlankTemplate));
        // Rebuilding also refreshes both Replace submenus, so no menu keeps a removed name.
        RebuildMenus();
    };
    // Returns exec()'s result, which SaveRecordToTemplate ignores.
    RunDialog = [](QDialog &dlg) { return dlg.exec(); };

    TemplateBtn = new QToolButton(&page);
    TemplateBtn->setObjectName(QStringLiteral("TemplateBtn"));
    TemplateBtn->setAutoRaise(true);
    TemplateBtn->setFocusPolicy(Qt::NoFocus);
    TemplateBtn->setText(QString::fromLatin1(kBlankTemplate));
    TemplateBtn->setToolTip(QStringLiteral("Left Click - Select New Record Template; Right Click - Popup Menu"));
    // With a custom context menu policy, a right click emits customContextMenuRequested, which is
    // handled below with TemplateRMenu.
    TemplateBtn->setContextMenuPolicy(Qt::CustomContextMenu);

    TemplateMenu = new QMenu(TemplateBtn);
    TemplateRMenu = new QMenu(TemplateBtn);
    ReplaceRMenu = TemplateRMenu->addMenu(QStringLiteral("&Replace Record With Template"));
    SaveRItem = TemplateRMenu->addAction(QStringLiteral("&Save Record To Template"), this,
                                         &TTemplateMenus::SaveRecordToTemplate);
    TemplateRMenu->addSeparator();
    TemplateRMenu->addAction(QStringLiteral("&Help"), this, [this] { emit page_.helpRequested(kHelpTopic); });
    // A left click opens the pick menu just under the button's bottom-left corner.
    connect(TemplateBtn, &QToolButton::clicked, this, [this] {
        TemplateMenu->popup(TemplateBtn->mapToGlobal(QPoint(0, TemplateBtn->height())));
    });
    connect(TemplateBtn, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { TemplateRMenu->popup(TemplateBtn->mapToGlobal(p)); });

    // The button at the right end of the status line.
    if (auto *layout = qobject_cast<QBoxLayout *>(page.layout())) {
        // Only a box layout that holds RStatus is rearranged. RStatus keeps its slot but now
        // shares a row with the button and takes all spare width. Otherwise the button stays
        // outside any layout.
        const int at = layout->indexOf(page.RStatus);
        if (at >= 0) {
            layout->removeWidget(page.RStatus);
            auto *row = new QHBoxLayout;
            row->setSpacing(2);
            row->addWidget(page.RStatus, 1);
            row->addWidget(TemplateBtn);
            layout->insertLayout(at, row);
        }
    }
    // The button matches the status line's height, so the row does not grow.
    TemplateBtn->setFixedHeight(page.RStatus->sizeHint().height());

    // The page's popup: both entries before its closing help item.
    ReplaceMenu3 = new QMenu(QStringLiteral("R&eplace Record With Template"), page.PopupMenu3);
    Save3Item = new QAction(QStringLiteral("&Save Record To Template"), page.PopupMenu3);
    connect(Save3Item, &QAction::triggered, this, &TTemplateMenus::SaveRecordToTemplate);
    const QList<QAction *> actions = page.PopupMenu3->actions();
    // For actions [A, B, separator, Help], before is the separator, so both entries land after B.
    // With fewer than two actions, before is null and the entries are appended.
    QAction *before = actions.size() >= 2 ? actions[actions.size() - 2] : nullptr;
    page.PopupMenu3->insertMenu(before, ReplaceMenu3);
    page.PopupMenu3->insertAction(before, Save3Item);
    // ReplaceMenu3 and the enabled states are refreshed on each opening, so the popup matches the
    // current list and buttons.
    connect(page.PopupMenu3, &QMenu::aboutToShow, this, [this] {
        FillReplaceMenu(ReplaceMenu3);
        UpdateEnabled();
    });
    connect(&page, &TRecordPage::buttonsChanged, this, &TTemplateMenus::UpdateEnabled);

    // New starts from the template on the button.
    page.LoadNewRecordTemplate = [this] {
        // A name no longer in the list loads nothing and shows no message. A name that is found
        // reports an error if its record is missing.
        const QString name = NewRecordTemplate();
        if (name == QLatin1String(kBlankTemplate))
            return;
        if (const std::optional<int> k = Templates.List.Find(name))
            Templates.LoadTemplate(*k, true);
    };

    // Builds the menus from the list just loaded and sets the initial enabled states.
    RebuildMenus();
    UpdateEnabled();
}

QString TTemplateMenus::NewRecordTemplate() const { return TemplateBtn->text(); }

void TTemplateMenus::SetNewRecordTemplate(const QString &name) { TemplateBtn->setText(name); }

void TTemplateMenus::FillReplaceMenu(QMenu *menu)
{
    menu->clear();
    QStringList names{QString::fromLatin1(kBlankTemplate)};
    names += Templates.List.Names();
    // Each action captures the name, not its index. ReplaceWith looks the name up when the action
    // is chosen, so an out-of-date menu cannot load another name's template.
    for (const QString &name : names)
        menu->addAction(name, this, [this, name] { Templates.ReplaceWith(name); });
}

void TTemplateMenus::RebuildMenus()
{
    TemplateMenu->clear();
    // A disabled first entry serves as the menu's heading.
    QAction *title = TemplateMenu->addAction(QStringLiteral("Templates For Adding New Records:"));
    title->setEnabled(false);
    QStringList names{QString::fromLatin1(kBlankTemplate)};
    names += Templates.List.Names();
    for (const QString &name : names)
        TemplateMenu->addAction(name, this, [this, name] { SetNewRecordTemplate(name); });
    FillReplaceMenu(ReplaceRMenu);
    FillReplaceMenu(ReplaceMenu3);
}

void TTemplateMenus::UpdateEnabled()
{
    // Both flags come from the page logic's current button set, read again on every buttonsChanged
    // signal and every popup opening.
    const TRecordButtons b = page_.Logic().Buttons();
    ReplaceRMenu->menuAction()->setEnabled(b.ReplaceTemplate);
    ReplaceMenu3->menuAction()->setEnabled(b.ReplaceTemplate);
    // A read-only database is not written, the copy buffer's templates included.
    SaveRItem->setEnabled(b.Copy);
    Save3Item->setEnabled(b.Copy);
}

void TTemplateMenus::SaveRecordToTemplate()
{
    // The form lives on the stack with the page as its parent, so it is destroyed when this method
    // returns.
    TRecordTemplateForm form(Templates, messages_, &page_);
    form.ShowHelp = [this](int topic) { emit page_.helpRequested(topic); };
    RunDialog(form);
    // Whatever the outcome, the list is written again and the menus follow.
    Templates.SaveList();
    RebuildMenus();
}

TTemplateMenus *InstallRecordTemplates(TRecordPage &page, store::TTableSet &tables, store::TMessages &messages)
{
    // The page owns the result through its QObject parent, so callers do not delete it.
    return new TTemplateMenus(page, tables, messages);
}

// ---------------------------------------------------------------- list editor

std::vector<search::TListSource> LookupListSources(const TRecordPage &page)
{
    // Only fields with a list name are included, each captioned LabelText(labelIndex + 1) with
    // field number labelIndex + SystemFieldCount. For labelIndex 0 that is field SystemFieldCount.
    std::vector<search::TListSource> lists;
    for (int labelIndex = 0; labelIndex < kFieldControlCount; ++labelIndex) {
        const QString file = page.GetListName(labelIndex);
        if (!file.isEmpty())
            lists.push_back({LabelText(labelIndex + 1), file, labelIndex + store::SystemFieldCount});
    }
    return lists;
}

void RunListEditor(TRecordPage &page, store::TTableSet &tables, store::TMessages &messages, int listIndex)
{
    // The field being edited is left first, so a value just typed into a
    // lookup is in its list when the editor reads it.
    if (QWidget *focused = QApplication::focusWidget(); focused && page.isAncestorOf(focused))
        focused->clearFocus();
    // Help requests from the editor go out through the page's helpRequested signal.
    search::RunListDlg(LookupListSources(page), tables.RecordTable.Path(), messages, listIndex, &page,
                       [&page](int topic) { emit page.helpRequested(topic); });
    // Each lookup reads its list again, so changes made in the editor show at once.
    page.ReloadLookups();
}

void ConnectListEditor(TRecordPage &page, store::TTableSet &tables, store::TMessages &messages)
{
    // The page is the connection's context, so the connection ends with the page. tables and
    // messages are captured by reference and must outlive it.
    QObject::connect(&page, &TRecordPage::editListRequested, &page,
                     [&page, &tables, &messages](int listIndex) { RunListEditor(page, tables, messages, listIndex); });
}

} // namespace qb::app
