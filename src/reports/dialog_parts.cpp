/*
 * Builds and drives small UI pieces that the report and label windows reuse. The layout helpers
 * create widgets parented to the given owner, add them to a caller's layout and return raw
 * pointers for the caller to wire up. The style helpers convert between the stored style bits and
 * QFont. The printer helpers check CanPrint first, then either keep a chosen QPrinter or copy its
 * destination. ViewContext takes a snapshot of the table cursor and the filter state for a run,
 * and TWorkFileGuard deletes its file on destruction.
 */
#include "dialog_parts.h"

#include "filter_list.h"
#include "messages.h"
#include "report_def.h"
#include "report_dlg.h"
#include "settings.h"
#include "sort_order.h"
#include "table.h"
#include "tables.h"

#include <QButtonGroup>
#include <QDialog>
#include <QFile>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

namespace qb::reports::dialogs {

QButtonGroup *RadioGroup(QWidget *owner, QLayout *into, const QString &title, const QStringList &items, QWidget **box)
{
    // The group box owns the layout and the QButtonGroup. Ids are item positions, so Check(group,
    // 2) checks the third item.
    auto *group = new QGroupBox(title, owner);
    auto *layout = new QVBoxLayout(group);
    auto *buttons = new QButtonGroup(group);
    for (int i = 0; i < items.size(); ++i) {
        auto *radio = new QRadioButton(items[i], group);
        buttons->addButton(radio, i);
        layout->addWidget(radio);
    }
    into->addWidget(group);
    if (box)
        *box = group;
    return buttons;
}

void Check(QButtonGroup *group, int id)
{
    // button() is null for an unknown id, and then the group is left as it was.
    if (QAbstractButton *b = group->button(id))
        b->setChecked(true);
}

TPageTabs AddPageTabs(QWidget *owner, QBoxLayout *into, const QStringList &titles)
{
    TPageTabs tabs;
    auto *row = new QHBoxLayout;
    tabs.Tabs = new QTabBar(owner);
    // RoundedSouth draws the tabs facing down, as tabs under the pages.
    tabs.Tabs->setShape(QTabBar::RoundedSouth);
    for (const QString &t : titles)
        tabs.Tabs->addTab(t);
    tabs.Prev = new QPushButton(QStringLiteral("<< P&revious"), owner);
    tabs.Next = new QPushButton(QStringLiteral("&Next >>"), owner);
    // Stretch 1 gives the tab bar the spare width and keeps both buttons at their natural size.
    row->addWidget(tabs.Tabs, 1);
    row->addWidget(tabs.Prev);
    row->addWidget(tabs.Next);
    into->addLayout(row);
    return tabs;
}

void ShowPage(QStackedWidget *pages, const TPageTabs &tabs, int page)
{
    // The page is clamped first, so page 5 with three pages shows page 2.
    page = std::clamp(page, 0, pages->count() - 1);
    pages->setCurrentIndex(page);
    if (tabs.Tabs->currentIndex() != page)
        tabs.Tabs->setCurrentIndex(page);
    // With three pages, page 0 shows only Next and page 2 shows only Previous.
    tabs.Prev->setVisible(page > 0);
    tabs.Next->setVisible(page < pages->count() - 1);
}

TFieldLists AddFieldLists(QWidget *page, QGridLayout *grid, int row, const QStringList &labels)
{
    TFieldLists lists;
    grid->addWidget(new QLabel(QStringLiteral("All Fields:"), page), row, 0);
    grid->addWidget(new QLabel(QStringLiteral("Included Fields:"), page), row, 2);
    lists.All = new QListWidget(page);
    lists.Included = new QListWidget(page);
    for (const QString &label : labels)
        lists.All->addItem(label);
    grid->addWidget(lists.All, row + 1, 0);
    grid->addWidget(lists.Included, row + 1, 2);
    // The button column sits in grid column 1, between the two lists; AddFieldButton fills it.
    lists.Buttons = new QVBoxLayout;
    grid->addLayout(lists.Buttons, row + 1, 1);
    return lists;
}

QPushButton *AddFieldButton(QWidget *page, QVBoxLayout *column, const QString &text, const QString &tip)
{
    auto *button = new QPushButton(text, page);
    if (!tip.isEmpty())
        button->setToolTip(tip);
    // Not auto-default, so focusing the button does not make Enter press it.
    button->setAutoDefault(false);
    column->addWidget(button);
    return button;
}

QString StyleText(quint8 style)
{
    QString out;
    if (style & kStyleBold)
        out += QStringLiteral("Bold ");
    if (style & kStyleItalic)
        out += QStringLiteral("Italic ");
    if (style & kStyleUnderline)
        out += QStringLiteral("Underline ");
    if (style & kStyleStrikeOut)
        out += QStringLiteral("Strikeout");
    // Each word but the last keeps a trailing blank, so bold plus italic gives "Bold Italic "; no
    // bits gives "Regular".
    return out.isEmpty() ? QStringLiteral("Regular") : out;
}

QFont StyledFont(const QString &family, int pointSize, quint8 style)
{
    QFont font(family, pointSize);
    font.setBold(style & kStyleBold);
    font.setItalic(style & kStyleItalic);
    font.setUnderline(style & kStyleUnderline);
    font.setStrikeOut(style & kStyleStrikeOut);
    return font;
}

quint8 StyleBits(const QFont &font)
{
    // The inverse of StyledFont for the four flags; family and size are not part of the bits.
    return quint8((font.bold() ? kStyleBold : 0) | (font.italic() ? kStyleItalic : 0)
                  | (font.underline() ? kStyleUnderline : 0) | (font.strikeOut() ? kStyleStrikeOut : 0));
}

std::optional<QFont> AskFont(QWidget *parent, const QFont &start)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, start, parent, QStringLiteral("Font"));
    // On cancel the dialog still returns a font, so ok, not the font, tells whether a choice was
    // made.
    if (!ok)
        return std::nullopt;
    return chosen;
}

void SelectPrinter(QWidget *parent, store::TMessages &messages, std::unique_ptr<QPrinter> &printer)
{
    // With no printer the user is warned and `printer` is left untouched.
    if (!CanPrint()) {
        messages.Warning(kNoPrinterMessage);
        return;
    }
    if (!printer)
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(printer.get(), parent);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile);
    // Cancelling resets even a printer chosen earlier, so later runs ask again through RunPrinter.
    if (dialog.exec() != QDialog::Accepted)
        printer.reset();
}

std::unique_ptr<QPrinter> RunPrinter(QWidget *parent, store::TMessages &messages, const QPrinter *chosen,
                                     const QString &docName, const QPageLayout &layout)
{
    if (!CanPrint()) {
        messages.Warning(kNoPrinterMessage);
        return nullptr;
    }
    // A fresh printer is made for each run, and only the chosen one's name, output format and file
    // are copied, so the run never changes the chosen printer.
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (chosen) {
        printer->setPrinterName(chosen->printerName());
        printer->setOutputFormat(chosen->outputFormat());
        printer->setOutputFileName(chosen->outputFileName());
    }
    printer->setDocName(docName);
    printer->setFullPage(true);
    printer->setPageLayout(layout);
    // PrinterChooser is asked only when nothing was chosen with S&elect; when it returns false
    // there is no printer and null is returned.
    if (!chosen && !PrinterChooser()(*printer, parent))
        return nullptr;
    // The print dialog may have changed the page; the run's layout stands.
    printer->setFullPage(true);
    printer->setPageLayout(layout);
    return printer;
}

std::optional<QString> AskTemplateNameDialog(QWidget *parent)
{
    bool ok = false;
    const QString name = QInputDialog::getText(parent, QStringLiteral("Save Report Template"),
                                               QStringLiteral("Enter Report Name:"), QLineEdit::Normal, QString(), &ok);
    if (!ok)
        return std::nullopt;
    return name;
}

std::optional<QString> AskNewTemplateName(const std::function<std::optional<QString>()> &ask,
                                          store::TMessages &messages,
                                          const std::function<bool(const QString &)> &taken)
{
    for (;;) {
        // An empty `ask` counts as a cancel.
        const std::optional<QString> name = ask ? ask() : std::nullopt;
        if (!name)
            return std::nullopt;
        // An empty name loops with the same "already in use" message as a taken one.
        if (!name->isEmpty() && !taken(*name))
            return name;
        messages.Information(QStringLiteral("This Name Is Already In Use. Please Try Again."));
    }
}

TTemplateWindow BuildTemplateWindow(QDialog *dialog, const QString &title, const QString &caption,
                                    const QString &listTip, const QString &okTip, const QString &deleteTip,
                                    const QStringList &names)
{
    TTemplateWindow parts;
    dialog->setWindowTitle(title);
    auto *layout = new QVBoxLayout(dialog);
    auto *label = new QLabel(caption, dialog);
    parts.List = new QListWidget(dialog);
    // The buddy lets a mnemonic in the caption move focus to the list.
    label->setBuddy(parts.List);
    parts.List->setToolTip(listTip);
    layout->addWidget(label);
    layout->addWidget(parts.List);
    parts.Buttons = new QHBoxLayout;
    parts.Ok = new QPushButton(QStringLiteral("&OK"), dialog);
    parts.Delete = new QPushButton(QStringLiteral("&Delete"), dialog);
    parts.Cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    parts.Ok->setToolTip(okTip);
    parts.Delete->setToolTip(deleteTip);
    parts.Cancel->setToolTip(QStringLiteral("Close This Window"));
    for (QPushButton *b : {parts.Ok, parts.Delete, parts.Cancel})
        parts.Buttons->addWidget(b);
    layout->addLayout(parts.Buttons);
    parts.List->addItems(names);
    // Only Cancel is connected here; OK and Delete are left for the caller to connect.
    QObject::connect(parts.Cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return parts;
}

TReportContext ViewContext(store::TTable &table, bool oneRecord)
{
    engine::Cursor &cursor = table.Cursor();
    TReportContext context;
    context.TablePath = table.Path().toStdString();
    context.Tag = cursor.selectedTag();
    // The filter state comes from the global filter list, not from the table.
    context.FilterState = store::FilterList().FilterState;
    context.CurrentRecord = cursor.recno();
    context.OneRecord = oneRecord;
    context.Fields = cursor.fields();
    context.Labels = store::FieldLabels();
    // A filtered view is the key range of its mark on a filtered order.
    const char mark = store::ViewMark(store::TFilterState(context.FilterState));
    if (store::SortOrder().Filtered && mark && !context.Tag.empty())
        context.Range = std::string(1, mark);
    return context;
}

TWorkFileGuard::~TWorkFileGuard()
{
    // An empty Path means there is nothing to remove; the result of QFile::remove is not checked.
    if (!Path.isEmpty())
        QFile::remove(Path);
}

} // namespace qb::reports::dialogs
