// Pieces the report and label windows share: radio groups, font styles and
// the font dialog, the printer a run prints to, the template name asked for
// by Save, the work file a preview leaves behind and the view a run reads.
#pragma once

#include "messages.h"
#include "report_source.h"

#include <QFont>
#include <QListWidget>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QButtonGroup;
class QDialog;
class QHBoxLayout;
class QGridLayout;
class QLayout;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;
class QPageLayout;
class QPrinter;
class QWidget;

namespace qb::store {
class TMessages;
class TTable;
}

namespace qb::reports::dialogs {

// A titled box of radio buttons numbered 0.. in `items`, added to `into`;
// *box (when asked for) is the box itself.
QButtonGroup *RadioGroup(QWidget *owner, QLayout *into, const QString &title, const QStringList &items,
                         QWidget **box = nullptr);
// Checks the button `id` of the group (when it has one).
void Check(QButtonGroup *group, int id);

// The tabs under a window's pages, with "<< P&revious" and "&Next >>"
// beside them.
struct TPageTabs {
    QTabBar *Tabs = nullptr;
    QPushButton *Prev = nullptr, *Next = nullptr;
};
// Adds the tabs named `titles` and the two buttons as a row of `into`.
TPageTabs AddPageTabs(QWidget *owner, QBoxLayout *into, const QStringList &titles);
// Shows page `page` (kept within the pages) and its tab; Previous and Next
// show only where there is a page to go to.
void ShowPage(QStackedWidget *pages, const TPageTabs &tabs, int page);

// The fields page's two lists: "All Fields:" (filled with `labels`) and
// "Included Fields:", at `row` of `grid`, with an empty column between them
// for the buttons.
struct TFieldLists {
    QListWidget *All = nullptr, *Included = nullptr;
    QVBoxLayout *Buttons = nullptr;
};
TFieldLists AddFieldLists(QWidget *page, QGridLayout *grid, int row, const QStringList &labels);
// A button of the column between the lists (never the default button); the
// tip is left out when empty.
QPushButton *AddFieldButton(QWidget *page, QVBoxLayout *column, const QString &text, const QString &tip = {});

// "Bold Italic ..." for style bits, "Regular" for none.
QString StyleText(quint8 style);
// A font of this family and point size with the style bits applied.
QFont StyledFont(const QString &family, int pointSize, quint8 style);
// The style bits of a font.
quint8 StyleBits(const QFont &font);
// The font dialog ("Font") starting from `start`; nothing when cancelled.
std::optional<QFont> AskFont(QWidget *parent, const QFont &start);

// S&elect: the print dialog on the window's own printer (made when there is
// none); cancelling it forgets the printer again.
void SelectPrinter(QWidget *parent, store::TMessages &messages, std::unique_ptr<QPrinter> &printer);
// The printer a run prints to, on full pages of `layout`: a copy of the one
// S&elect chose, else one the user chooses now. Null when there is no
// printer (the user is told) or the user cancels.
std::unique_ptr<QPrinter> RunPrinter(QWidget *parent, store::TMessages &messages, const QPrinter *chosen,
                                     const QString &docName, const QPageLayout &layout);

// "Save Report Template": the name typed, nothing when cancelled.
std::optional<QString> AskTemplateNameDialog(QWidget *parent);
// Asks with `ask` until the name is neither empty nor `taken` (telling the
// user each time); nothing when the user cancels.
std::optional<QString> AskNewTemplateName(const std::function<std::optional<QString>()> &ask,
                                          store::TMessages &messages,
                                          const std::function<bool(const QString &)> &taken);

// The template window's parts: the list under its caption and a row of
// "&OK", "&Delete" and "Cancel" (which closes the window).
struct TTemplateWindow {
    QListWidget *List = nullptr;
    QPushButton *Ok = nullptr, *Delete = nullptr, *Cancel = nullptr;
    QHBoxLayout *Buttons = nullptr;
};
// Builds them into `dialog` with these texts and fills the list with `names`.
TTemplateWindow BuildTemplateWindow(QDialog *dialog, const QString &title, const QString &caption,
                                    const QString &listTip, const QString &okTip, const QString &deleteTip,
                                    const QStringList &names);

// &Delete: once "Delete Selected Item?" is confirmed, the chosen template
// leaves `list` (through `erase`) and the list box.
template <typename List, typename Erase>
void DeleteChosenTemplate(QListWidget *box, store::TMessages &messages, List &list, Erase erase)
{
    const int row = box->currentRow();
    if (row < 0 || !messages.Confirm(QStringLiteral("Delete Selected Item?")))
        return;
    erase(list, row);
    delete box->takeItem(row);
}

// &OK: writes the list back (telling the user when the file at `path()`
// could not be written) and copies the chosen template into `current`.
template <typename Rec, typename List, typename Save, typename Path, typename Copy>
void TakeChosenTemplate(QListWidget *box, store::TMessages &messages, const List &list, Rec &current, Save save,
                        Path path, Copy copy)
{
    if (!save(list))
        messages.Error(QStringLiteral("Cannot write the file ") + path());
    const int row = box->currentRow();
    if (row >= 0 && row < int(list.size()))
        copy(current, *list[size_t(row)]);
}

// What a run reads: the record table's view (order, filter state, current
// record) as the main window shows it, with the field labels.
TReportContext ViewContext(store::TTable &table, bool oneRecord);

// Removes the work file at Path (when set) on the way out.
struct TWorkFileGuard {
    QString Path;
    ~TWorkFileGuard();
};

} // namespace qb::reports::dialogs
