/*
 * Connects the options dialog, the colour scheme and the field fonts to the main window.
 * InstallOptions reads the colour file, paints the window and sets its fonts, then swaps new
 * Options and ApplyColours handlers into the window's dialog set and connects the list and record
 * pages' colour and font requests. ApplyColorScheme copies each role's colour onto the list, the
 * page backgrounds, the labels and the record page's field colours. ApplyFieldFonts and
 * ApplyDateFormats walk RecordPageFields in order, so each field's kind picks its font or date
 * format.
 */
#include "options_link.h"

#include "color_dlg.h"
#include "color_scheme.h"
#include "date_edit.h"
#include "help_window.h"
#include "list_page.h"
#include "main_window.h"
#include "modem.h"
#include "options_dlg.h"
#include "record_page.h"
#include "settings.h"
#include "speed_bar.h"

#include <QApplication>
#include <QFontDialog>
#include <QLabel>
#include <QTabBar>

namespace qb::app {

namespace {

// The options' modem page on the modem database shipped beside the program.
class TIniModemDatabase : public options::TModemDatabase {
public:
    explicit TIniModemDatabase(QString path) : path_(std::move(path)) {}
    QStringList Names() const override { return serial::ModemNames(path_); }
    // Gives nullopt when ReadModemEntry fails; otherwise copies the four command strings across.
    std::optional<options::TModemEntry> Read(const QString &name) const override
    {
        serial::TModemEntry entry;
        if (!serial::ReadModemEntry(path_, name, entry))
            return std::nullopt;
        return options::TModemEntry{entry.Init, entry.Config, entry.Hangup, entry.Dial};
    }
    // Writes all four keys under the modem's name and returns whether WriteModemKeys succeeded.
    bool Write(const QString &name, const options::TModemEntry &entry) override
    {
        return serial::WriteModemKeys(path_, name,
                                      {{QStringLiteral("Init"), entry.Init},
                                       {QStringLiteral("Config"), entry.Config},
                                       {QStringLiteral("Hangup"), entry.Hangup},
                                       {QStringLiteral("Dial"), entry.Dial}});
    }

private:
    QString path_;
};

// A null widget is ignored. Without setAutoFillBackground the Window colour in the palette would
// not be painted.
void PaintBackground(QWidget *w, const QColor &color)
{
    if (!w)
        return;
    QPalette p = w->palette();
    p.setColor(QPalette::Window, color);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// The labels of each date field in date.dat order, as rows of the label list.
QVector<int> DateFieldRows()
{
    // Tags count from 1 and label rows from 0, so a date field with tag 5 gives row 4.
    QVector<int> rows;
    for (const auto &fieldSpec : RecordPageFields)
        if (fieldSpec.Kind == TControlKind::Date)
            rows.append(fieldSpec.Tag - 1);
    return rows;
}

void ApplyDateFormats(TRecordPage &page)
{
    const QStringList &codes = store::DateFormats();
    // index counts only date fields, so the nth date field takes the nth code. With three date
    // fields and two codes, the third field keeps its current format.
    int index = 0;
    for (const auto &fieldSpec : RecordPageFields) {
        if (fieldSpec.Kind != TControlKind::Date)
            continue;
        if (index < codes.size())
            static_cast<editors::TDateEdit *>(page.Field(fieldSpec.Tag))
                ->SetDateFormat(store::DateFormatForCode(codes[index], page.Logic().Formats));
        ++index;
    }
}

// Runs a colour dialog; on OK with a change the window is painted again.
void RunColorDlg(TForm3 &window, TColorDlg *dialog)
{
    // Taking ownership first deletes the dialog on every path, including when PrepareForDialog
    // refuses and the dialog never runs.
    std::unique_ptr<TColorDlg> owned(dialog);
    if (window.PrepareForDialog() && dialog->exec() == QDialog::Accepted && dialog->Changed())
        ApplyColorScheme(window);
}

} // namespace

void ApplyColorScheme(TForm3 &window)
{
    TListColors list;
    list.RowText = RoleColor(RowText);
    list.RowBgnd = RoleColor(RowBackground);
    list.SelRowText = RoleColor(SelectedRowText);
    list.SelRowBgnd = RoleColor(SelectedRowBackground);
    list.TabText = RoleColor(LetterText);
    list.TabBgnd = RoleColor(LetterBackground);
    list.EmptyTabText = RoleColor(EmptyLetterText);
    list.EmptyTabBgnd = RoleColor(EmptyLetterBackground);
    list.SelTabText = RoleColor(SelectedLetterText);
    list.SelTabBgnd = RoleColor(SelectedLetterBackground);
    window.ListPage->SetColors(list);

    PaintBackground(window.ClientArea, RoleColor(ListWindowBackground));
    PaintBackground(window.LeftPage, RoleColor(ListPages));
    PaintBackground(window.SpeedBar, RoleColor(ListSpeedBar));
    PaintBackground(window.RightPage, RoleColor(RecordPages));
    PaintBackground(window.RecordPage, RoleColor(RecordPages));
    PaintBackground(window.RecordPage->TabSet2, RoleColor(RecordPages));

    TRecordPage &page = *window.RecordPage;
    // Every label from tag 1 to kFieldControlCount gets the same label text and background
    // colours.
    for (int tag = 1; tag <= kFieldControlCount; ++tag) {
        QLabel *label = page.Label(tag);
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, RoleColor(LabelsText));
        p.setColor(QPalette::Window, RoleColor(LabelsBackground));
        label->setPalette(p);
        label->setAutoFillBackground(true);
    }
    page.Colours.TextFieldsText = RoleColor(TextFieldsText);
    page.Colours.TextFieldsBackground = RoleColor(TextFieldsBackground);
    page.Colours.MultiLineText = RoleColor(MultiLineText);
    page.Colours.MultiLineBackground = RoleColor(MultiLineBackground);
    page.Colours.CurrencyPositive = RoleColor(CurrencyPositive);
    page.Colours.CurrencyNegative = RoleColor(CurrencyNegative);
    page.Colours.LabelText = RoleColor(LabelsText);
    // The field colours are stored in Colours first; UpdateFieldColours then applies them to the
    // fields.
    page.UpdateFieldColours();
}

void ApplyFieldFonts(TForm3 &window)
{
    const store::TSettings &s = store::Settings();
    const QFont oneLine = options::FontOf(s.OneLineFieldsFont);
    const QFont multiLine = options::FontOf(s.MultiLineFieldsFont);
    for (const auto &fieldSpec : RecordPageFields) {
        QWidget *w = window.RecordPage->Field(fieldSpec.Tag);
        // Memo fields take the multi-line font, picture fields keep their own, and every other
        // kind takes the one-line font.
        if (fieldSpec.Kind == TControlKind::Memo)
            w->setFont(multiLine);
        else if (fieldSpec.Kind != TControlKind::Picture)
            w->setFont(oneLine);
    }
    window.RecordPage->ApplyOneLineFont(oneLine);
}

void InstallOptions(TForm3 &window, store::TMessages &messages)
{
    DialogHelp() = [](int topic) { ShowHelp(topic); };
    ReadColorFile(store::Settings().DatabaseDir, ColorScheme());
    ApplyColorScheme(window);
    ApplyFieldFonts(window);

    // The current dialog set is copied, changed and set back, so the entries other handlers
    // installed are kept.
    TWindowDialogs dialogs = window.Dialogs();
    dialogs.Options = [&window, &messages] {
        options::TOptionsInput input;
        for (int tag = 1; tag <= kFieldControlCount; ++tag)
            input.Labels.append(LabelText(tag));
        input.DateFieldRows = DateFieldRows();
        // modems lives only inside this handler, and input.Modems points at it, so the dialog may
        // use it only while it runs here.
        TIniModemDatabase modems(store::Settings().ProgramDir + QLatin1Char('/') +
                                 QLatin1String(serial::kModemDatabaseFile));
        input.Modems = &modems;
        options::TOptionsDlg dialog(std::move(input), messages, &window);
        // The handler answers true only when the options dialog was accepted.
        return window.ExecDialog(dialog) == QDialog::Accepted;
    };
    dialogs.ApplyColours = [&window] {
        ApplyColorScheme(window);
        ApplyFieldFonts(window);
        window.RecordPage->ApplyLabels();
        ApplyDateFormats(*window.RecordPage);
        // Emitted after the labels and date formats are applied, so listeners see the new state.
        emit window.RecordPage->labelsChanged();
    };
    window.SetDialogs(std::move(dialogs));

    // The popups' colour and font entries.
    QObject::connect(window.ListPage, &TListPage::ColorRequested, &window,
                     [&window, &messages] { RunColorDlg(window, TColorDlg::ForRows(messages, &window)); });
    QObject::connect(window.RecordPage, &TRecordPage::labelColorWanted, &window,
                     [&window, &messages] { RunColorDlg(window, TColorDlg::ForLabels(messages, &window)); });
    QObject::connect(window.RecordPage, &TRecordPage::colorWanted, &window, [&window, &messages] {
        // The field whose popup asked decides the group of roles.
        TRecordPage &page = *window.RecordPage;
        TControlKind kind = TControlKind::Text;
        // Walks from the focused widget up through its parents. When a field matches, it sets
        // kind, and a later match higher up replaces an earlier one. If no field is found, kind
        // stays Text and the text-field dialog opens.
        for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
            for (const auto &fieldSpec : RecordPageFields)
                if (page.Field(fieldSpec.Tag) == w)
                    kind = fieldSpec.Kind;
        TColorDlg *dialog = kind == TControlKind::Memo       ? TColorDlg::ForMemos(messages, &window)
                            : kind == TControlKind::Currency ? TColorDlg::ForCurrency(messages, &window)
                                                             : TColorDlg::ForTextFields(messages, &window);
        RunColorDlg(window, dialog);
    });
    QObject::connect(window.RecordPage, &TRecordPage::fontWanted, &window, [&window, &messages](bool multiLine) {
        store::TFontRecord &record =
            multiLine ? store::Settings().MultiLineFieldsFont : store::Settings().OneLineFieldsFont;
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, options::FontOf(record), &window);
        // A cancelled font dialog changes nothing.
        if (!ok)
            return;
        // A font that fails the installed check is reported as an error, and the stored font
        // record is left unchanged.
        if (const QString problem = options::CheckFontInstalled(font); !problem.isEmpty()) {
            messages.Error(problem);
            return;
        }
        // record refers into the settings themselves, so this assignment updates them directly;
        // ApplyFieldFonts then reads the new fonts back from the settings.
        record = options::FontRecordOf(font);
        ApplyFieldFonts(window);
    });
}

} // namespace qb::app
