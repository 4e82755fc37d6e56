// The record templates on the record page: TemplateBtn at the right end of
// the status line (its caption names the template New uses; a left click
// picks one, a right click opens TemplateRMenu), both "Replace Record With
// Template" submenus, both "Save Record To Template" entries and New's
// template hook. Also the link of the lookups' "&Edit List..." to the list
// editor.
#pragma once

#include "list_dlg.h"
#include "record_templates.h"

#include <QObject>

#include <functional>

class QAction;
class QDialog;
class QMenu;
class QToolButton;

namespace qb::app {

class TRecordPage;

class TTemplateMenus : public QObject {
    Q_OBJECT
public:
    static constexpr int kHelpTopic = 99;

    // Reads records.tml and puts the button and the entries on the page.
    TTemplateMenus(TRecordPage &page, store::TTableSet &tables, store::TMessages &messages);

    TRecordTemplates Templates;

    QToolButton *TemplateBtn;
    QMenu *TemplateMenu;   // left click: the template for New
    QMenu *TemplateRMenu;  // right click
    QMenu *ReplaceRMenu;   // "&Replace Record With Template" in TemplateRMenu
    QMenu *ReplaceMenu3;   // "R&eplace Record With Template" in PopupMenu3
    QAction *SaveRItem, *Save3Item;

    // Runs the save dialog (exec() by default; tests drive it).
    std::function<int(QDialog &)> RunDialog;

    // The template New uses ("Blank": none).
    QString NewRecordTemplate() const;
    void SetNewRecordTemplate(const QString &name);
    // Rebuilds the button's menu and both Replace submenus from the list.
    void RebuildMenus();
    // "Save Record To Template": the save dialog.
    void SaveRecordToTemplate();
    // Replace entries follow the page's read-only state; Save is off in a
    // read-only database.
    void UpdateEnabled();

private:
    void FillReplaceMenu(QMenu *menu);

    TRecordPage &page_;
    store::TMessages &messages_;
};

// Installs the record templates on the main window's record page (owned by it).
TTemplateMenus *InstallRecordTemplates(TRecordPage &page, store::TTableSet &tables, store::TMessages &messages);

// The lookup lists of the record page in field order, captioned with the
// fields' labels (empty before the page has opened its lists).
std::vector<search::TListSource> LookupListSources(const TRecordPage &page);
// The list editor on the record page's lookups, list `listIndex` first; every
// lookup reads its list again when it has closed.
void RunListEditor(TRecordPage &page, store::TTableSet &tables, store::TMessages &messages, int listIndex);
// "&Edit List..." of every lookup runs the list editor on its list.
void ConnectListEditor(TRecordPage &page, store::TTableSet &tables, store::TMessages &messages);

} // namespace qb::app
