/*
 * Runs the Options dialog, eight pages in a stacked widget switched by a bottom tab bar and by
 * Previous/Next, with the pages beyond Fonts open only to a supervisor. Each Make...Page builds
 * its widgets and fills them from the global settings. Labels, date formats and fonts are edited
 * in member copies, while colour choices write straight into app::ColorScheme(). The settings are
 * stored only in OKBtnClick, and every way of closing reaches it through done(); it copies the
 * widgets into store::Settings() and writes the modem entry, colour file, labels and date formats.
 * TRadioGroup is a group box of radio buttons whose ids are item indices. TLoadLabelsDlg picks or
 * deletes a label template. hooks_ replaces modal dialogs, text input and the beep when set.
 */
#include "options_dlg.h"

#include "color_dlg.h"
#include "settings_files.h"
#include "template_list.h"
#include "user_lst_dlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace qb::options {

namespace {

// This topic is shared by the options dialog and TLoadLabelsDlg.
constexpr int kHelpTopic = 29;
// The order matches SettingsFont's cases and the indices of fonts_ and openedFonts_.
const char *const kFontComponents[3] = {"Record Buttons", "One-Line Edit Fields", "Multi-Line Edit Fields"};

// Any component other than 0 or 1 maps to the multi-line font.
store::TFontRecord *SettingsFont(store::TSettings &s, int component)
{
    switch (component) {
    case 0:
        return &s.RecordButtonsFont;
    case 1:
        return &s.OneLineFieldsFont;
    default:
        return &s.MultiLineFieldsFont;
    }
}

QLabel *Caption(const QString &text, QWidget *buddy, QWidget *parent)
{
    // The buddy lets the label's mnemonic move focus to that widget.
    auto *label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

QString CheckFontInstalled(const QFont &font)
{
    // The family is matched without regard to case. The message separates its lines with a
    // carriage return.
    if (QFontDatabase::families().contains(font.family(), Qt::CaseInsensitive))
        return QString();
    return QStringLiteral("The font \"%1\" is not installed.\rThe font was not changed.").arg(font.family());
}

store::TFontRecord FontRecordOf(const QFont &font)
{
    store::TFontRecord record;
    record.Name = font.family();
    // pointSize() is -1 for a font sized in pixels, and such a font is stored as 10 points.
    record.Size = font.pointSize() > 0 ? font.pointSize() : 10;
    record.Style = 0;
    if (font.bold())
        record.Style |= store::TFontRecord::Bold;
    if (font.italic())
        record.Style |= store::TFontRecord::Italic;
    if (font.underline())
        record.Style |= store::TFontRecord::Underline;
    if (font.strikeOut())
        record.Style |= store::TFontRecord::StrikeOut;
    return record;
}

QFont FontOf(const store::TFontRecord &record)
{
    QFont font(record.Name);
    // A stored size of 0 or less leaves QFont's default size.
    if (record.Size > 0)
        font.setPointSize(record.Size);
    font.setBold(record.Style & store::TFontRecord::Bold);
    font.setItalic(record.Style & store::TFontRecord::Italic);
    font.setUnderline(record.Style & store::TFontRecord::Underline);
    font.setStrikeOut(record.Style & store::TFontRecord::StrikeOut);
    return font;
}

// ------------------------------------------------------------------ TRadioGroup

TRadioGroup::TRadioGroup(const QString &name, const QString &title, const QStringList &items, QWidget *parent)
    : QGroupBox(title, parent)
{
    // The layout is created before SetItems, which casts layout() to QVBoxLayout. Clicked carries
    // the clicked button's id, which is its item index.
    setObjectName(name);
    Buttons = new QButtonGroup(this);
    new QVBoxLayout(this);
    SetItems(items);
    connect(Buttons, &QButtonGroup::idClicked, this, &TRadioGroup::Clicked);
}

void TRadioGroup::SetItems(const QStringList &items)
{
    // Old buttons are removed from the group and deleted before new ones are added.
    for (QAbstractButton *b : Buttons->buttons()) {
        Buttons->removeButton(b);
        delete b;
    }
    auto *box = static_cast<QVBoxLayout *>(layout());
    // Only a trailing spacer is removed, so repeated SetItems calls leave one stretch at the
    // bottom.
    if (QLayoutItem *stretch = box->count() > 0 ? box->itemAt(box->count() - 1) : nullptr; stretch && stretch->spacerItem())
        delete box->takeAt(box->count() - 1);
    for (int i = 0; i < items.size(); ++i) {
        auto *radio = new QRadioButton(items[i], this);
        Buttons->addButton(radio, i);
        box->addWidget(radio);
    }
    box->addStretch();
}

// Returns -1 when no button is checked. OKBtnClick clamps that to 0.
int TRadioGroup::ItemIndex() const { return Buttons->checkedId(); }

int TRadioGroup::Count() const { return int(Buttons->buttons().size()); }

void TRadioGroup::SetItemIndex(int index)
{
    // An index with no button, such as a stored value outside the item range, is ignored and
    // leaves the check as it was.
    if (QAbstractButton *b = Buttons->button(index))
        b->setChecked(true);
}

// ------------------------------------------------------------------ TOptionsDlg

TOptionsDlg::TOptionsDlg(TOptionsInput input, store::TMessages &messages, QWidget *parent, TOptionsHooks hooks)
    : QDialog(parent), input_(std::move(input)), messages_(messages), hooks_(std::move(hooks))
{
    setWindowTitle(QStringLiteral("Options"));
    setObjectName(QStringLiteral("OptionsDlg"));
    // No close box: "&Close" is the way out, and it always saves.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    store::TSettings &s = store::Settings();
    // Edits go into these copies until Close. OKBtnClick compares them with the globals and writes
    // only what changed.
    labels_ = input_.Labels;
    dateFormats_ = store::DateFormats();
    openedScheme_ = app::ColorScheme();
    for (int c = 0; c < 3; ++c) {
        openedFonts_[c] = *SettingsFont(s, c);
        fonts_[c] = openedFonts_[c];
    }

    // The page index is also the tab index, so this order must match the tab names below.
    Pages = new QStackedWidget(this);
    Pages->addWidget(MakeUserInterfacePage());
    Pages->addWidget(MakeModemPage());
    Pages->addWidget(MakeDataPage());
    Pages->addWidget(MakeDatePage());
    Pages->addWidget(MakeColorsPage());
    Pages->addWidget(MakeFontsPage());
    Pages->addWidget(MakeSecurityPage());
    Pages->addWidget(MakeUsersPage());

    TabSet = new QTabBar(this);
    TabSet->setObjectName(QStringLiteral("TabSet"));
    TabSet->setShape(QTabBar::RoundedSouth);
    TabSet->setToolTip(QStringLiteral("Click here to select different pages"));
    for (const char *name : {"User Interface", "Modem", "Data", "Date", "Colors", "Fonts", "Security", "Users"})
        TabSet->addTab(QString::fromLatin1(name));
    TabSet->setExpanding(false);

    PreviousBtn = new QPushButton(QStringLiteral("<< &Previous"), this);
    PreviousBtn->setObjectName(QStringLiteral("PreviousBtn"));
    NextBtn = new QPushButton(QStringLiteral("&Next >>"), this);
    NextBtn->setObjectName(QStringLiteral("NextBtn"));
    OKBtn = new QPushButton(QStringLiteral("&Close"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setToolTip(QStringLiteral("Close and Save Options"));
    OKBtn->setDefault(true);
    HelpBtn = new QPushButton(QStringLiteral("&Help"), this);

    // A hidden "<< Previous" keeps its place, so that "Next >>" stays under
    // the mouse while the user clicks through the pages.
    QSizePolicy keepPlace = PreviousBtn->sizePolicy();
    // Without this, hiding Previous on the first page would shift Next to the left.
    keepPlace.setRetainSizeWhenHidden(true);
    PreviousBtn->setSizePolicy(keepPlace);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(PreviousBtn);
    buttons->addWidget(NextBtn);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(HelpBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Pages, 1);
    layout->addWidget(TabSet);
    layout->addLayout(buttons);
    setProperty("helpTopic", kHelpTopic);

    connect(TabSet, &QTabBar::currentChanged, this, &TOptionsDlg::TabChanged);
    connect(PreviousBtn, &QPushButton::clicked, this, &TOptionsDlg::PreviousBtnClick);
    connect(NextBtn, &QPushButton::clicked, this, &TOptionsDlg::NextBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &TOptionsDlg::OKBtnClick);
    connect(HelpBtn, &QPushButton::clicked, this, [] { app::ShowDialogHelp(kHelpTopic); });

    // This is a member, so it can be replaced, and UserAccts_BtnClick calls whatever it holds.
    OpenUserAccounts = [this] {
        users::TUserLstDlg dialog(messages_, this);
        RunChild(dialog);
    };

    // Shows or hides Previous and Next for the page shown first.
    UpdatePageButtons();
    resize(560, 420);
}

int TOptionsDlg::RunChild(QDialog &dialog)
{
    // With a RunDialog hook set, child dialogs run through it and not through exec().
    return hooks_.RunDialog ? hooks_.RunDialog(dialog) : dialog.exec();
}

QWidget *TOptionsDlg::MakeUserInterfacePage()
{
    const store::TSettings &s = store::Settings();
    auto *page = new QWidget;
    MenusAndSpeedBars_GB = new TRadioGroup(QStringLiteral("MenusAndSpeedBars_GB"), QStringLiteral("Menus and Speed Bars"),
                                           {QStringLiteral("Show Both Menus and Speed Bars"),
                                            QStringLiteral("Show Only Menus"), QStringLiteral("Show Only Speed Bars")},
                                           page);
    LetterTabs_GB = new TRadioGroup(QStringLiteral("LetterTabs_GB"), QStringLiteral("Letter Tabs (A..Z)"),
                                    {QStringLiteral("Use Letter Tabs"), QStringLiteral("Don't Use Letter Tabs")}, page);
    LTabsLoc_GB = new TRadioGroup(QStringLiteral("LTabsLoc_GB"), QStringLiteral("Letter Tabs Location"),
                                  {QStringLiteral("Center"), QStringLiteral("Right")}, page);
    HintMessages_GB = new TRadioGroup(QStringLiteral("HintMessages_GB"), QStringLiteral("Hint Messages"),
                                      {QStringLiteral("Show Hint Messages"), QStringLiteral("Hide Hint Messages")}, page);
    SpeedBar_GB = new TRadioGroup(QStringLiteral("SpeedBar_GB"), QStringLiteral("SpeedBar Location"),
                                  {QStringLiteral("Top"), QStringLiteral("Bottom")}, page);
    Delete_GB = new TRadioGroup(QStringLiteral("Delete_GB"), QStringLiteral("Record Delete Mode"),
                                {QStringLiteral("Ask User To Confirm"), QStringLiteral("Immediate Delete")}, page);
    Tips_CB = new QCheckBox(QStringLiteral("Display Tips On Startup"), page);
    Tips_CB->setObjectName(QStringLiteral("Tips_CB"));
    Drop_CB = new QCheckBox(QStringLiteral("Auto-Fill"), page);
    Drop_CB->setObjectName(QStringLiteral("Drop_CB"));
    Remind_CB = new QCheckBox(QStringLiteral("Don't Display Reminders"), page);
    Remind_CB->setObjectName(QStringLiteral("Remind_CB"));

    // Stored settings index the radio buttons directly. A value outside the range leaves its group
    // unchecked.
    MenusAndSpeedBars_GB->SetItemIndex(s.MenusAndSpeedBars);
    LetterTabs_GB->SetItemIndex(s.LetterTabs);
    LTabsLoc_GB->SetItemIndex(s.LetterTabsLocation);
    HintMessages_GB->SetItemIndex(s.HintMessages);
    SpeedBar_GB->SetItemIndex(s.SpeedBarLocation);
    Delete_GB->SetItemIndex(s.RecordDeleteMode);
    Tips_CB->setChecked(s.TipsOnStartup);
    Drop_CB->setChecked(s.AutoFill);
    // The box reads "Don't Display Reminders", so it is the inverse of s.Reminders.
    Remind_CB->setChecked(!s.Reminders);

    auto *checks = new QVBoxLayout;
    checks->addWidget(Tips_CB);
    checks->addWidget(Drop_CB);
    checks->addWidget(Remind_CB);
    checks->addStretch();
    auto *grid = new QGridLayout(page);
    grid->addWidget(MenusAndSpeedBars_GB, 0, 0);
    grid->addWidget(LetterTabs_GB, 0, 1);
    grid->addWidget(LTabsLoc_GB, 0, 2);
    grid->addWidget(HintMessages_GB, 1, 0);
    grid->addWidget(SpeedBar_GB, 1, 1);
    grid->addWidget(Delete_GB, 1, 2);
    grid->addLayout(checks, 2, 0, 1, 3);
    return page;
}

QWidget *TOptionsDlg::MakeModemPage()
{
    const store::TSettings &s = store::Settings();
    auto *page = new QWidget;
    COMPort_GB = new TRadioGroup(QStringLiteral("COMPort_GB"), QStringLiteral("COM Port"),
                                 {QStringLiteral("COM 1"), QStringLiteral("COM 2"), QStringLiteral("COM 3"),
                                  QStringLiteral("COM 4")},
                                 page);
    DialType_GB = new TRadioGroup(QStringLiteral("DialType_GB"), QStringLiteral("Dial Type"),
                                  {QStringLiteral("Tone"), QStringLiteral("Pulse")}, page);
    ModemCB = new QComboBox(page);
    ModemCB->setObjectName(QStringLiteral("ModemCB"));
    InitEd = new QLineEdit(page);
    InitEd->setObjectName(QStringLiteral("InitEd"));
    InitEd->setMaxLength(kModemStringLength);
    ConfigEd = new QLineEdit(page);
    ConfigEd->setObjectName(QStringLiteral("ConfigEd"));
    ConfigEd->setMaxLength(kModemConfigLength);
    HangupEd = new QLineEdit(page);
    HangupEd->setObjectName(QStringLiteral("HangupEd"));
    HangupEd->setMaxLength(kModemStringLength);

    COMPort_GB->SetItemIndex(s.ComPort);
    DialType_GB->SetItemIndex(s.DialType);

    auto *groups = new QHBoxLayout;
    groups->addWidget(COMPort_GB);
    groups->addWidget(DialType_GB);
    auto *form = new QFormLayout;
    form->addRow(Caption(QStringLiteral("Modem:"), ModemCB, page), ModemCB);
    form->addRow(Caption(QStringLiteral("Modem Initialization String:"), InitEd, page), InitEd);
    form->addRow(Caption(QStringLiteral("Modem Configuration String:"), ConfigEd, page), ConfigEd);
    form->addRow(Caption(QStringLiteral("Modem Hangup String:"), HangupEd, page), HangupEd);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(groups);
    layout->addLayout(form);
    layout->addStretch();

    // The database's names; the second is chosen, then the remembered one.
    QStringList names = input_.Modems ? input_.Modems->Names() : QStringList();
    if (!names.contains(kCustomSettings))
        names.prepend(kCustomSettings);
    ModemCB->addItems(names);
    ModemCB->setCurrentIndex(names.size() > 1 ? 1 : 0);
    const int remembered = names.indexOf(s.ModemName);
    if (remembered >= 0)
        ModemCB->setCurrentIndex(remembered);
    // This runs before the connect, so building the page fills the edits once without a change
    // signal.
    ApplyModemChoice();
    connect(ModemCB, &QComboBox::currentIndexChanged, this, &TOptionsDlg::ModemCBChange);
    return page;
}

void TOptionsDlg::ModemCBChange() { ApplyModemChoice(); }

void TOptionsDlg::ApplyModemChoice()
{
    const QString name = ModemCB->currentText();
    std::optional<TModemEntry> entry;
    if (name != kCustomSettings && input_.Modems)
        entry = input_.Modems->Read(name);
    // A name the database cannot read is treated as custom.
    const bool custom = !entry;
    // The combo is moved to "Custom Settings" with its signals blocked, so ApplyModemChoice is not
    // entered again.
    if (custom && name != kCustomSettings) {
        const QSignalBlocker block(ModemCB);
        ModemCB->setCurrentIndex(ModemCB->findText(kCustomSettings));
    }
    // The edits are enabled only for custom settings. A database entry shows its strings read-only
    // on a silver background.
    for (QLineEdit *edit : {InitEd, ConfigEd, HangupEd}) {
        edit->setEnabled(custom);
        edit->setStyleSheet(custom ? QStringLiteral("QLineEdit { background: white; }")
                                   : QStringLiteral("QLineEdit { background: silver; }"));
        edit->setToolTip(custom ? QString() : QStringLiteral("Type it in or click on Modems..."));
    }
    if (entry) {
        // The database strings are cut to the same lengths the edits allow.
        InitEd->setText(entry->Init.left(kModemStringLength));
        ConfigEd->setText(entry->Config.left(kModemConfigLength));
        HangupEd->setText(entry->Hangup.left(kModemStringLength));
    } else {
        // "Custom Settings" shows the strings remembered in the settings.
        const store::TSettings &s = store::Settings();
        InitEd->setText(s.ModemInit);
        ConfigEd->setText(s.ModemConfig);
        HangupEd->setText(s.ModemHangup);
    }
}

QWidget *TOptionsDlg::MakeDataPage()
{
    auto *page = new QWidget;
    Labels_Lst = new QListWidget(page);
    Labels_Lst->setObjectName(QStringLiteral("Labels_Lst"));
    Labels_Lst->addItems(labels_);
    Label_Ed = new QLineEdit(page);
    Label_Ed->setObjectName(QStringLiteral("Label_Ed"));
    Update_Btn = new QPushButton(QStringLiteral("Change"), page);
    Update_Btn->setObjectName(QStringLiteral("Update_Btn"));
    Update_Btn->setToolTip(QStringLiteral("Replace Selected Label"));
    BitBtn3 = new QPushButton(QStringLiteral("&Load"), page);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setToolTip(QStringLiteral("Click here to Load Labels From A Template"));
    BitBtn4 = new QPushButton(QStringLiteral("&Save"), page);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    BitBtn4->setToolTip(QStringLiteral("Click here to Save Labels As A Template"));
    DataFile_GB = new TRadioGroup(QStringLiteral("DataFile_GB"), QStringLiteral("Initial Data File"),
                                  {QStringLiteral("Load Default File"), QStringLiteral("Load Last Used File")}, page);
    DataFile_GB->SetItemIndex(store::Settings().InitialDataFile);

    auto *left = new QVBoxLayout;
    left->addWidget(Caption(QStringLiteral("Labels:"), Labels_Lst, page));
    left->addWidget(Labels_Lst, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(Caption(QStringLiteral("New Label:"), Label_Ed, page));
    right->addWidget(Label_Ed);
    right->addWidget(Update_Btn);
    auto *templates = new QHBoxLayout;
    templates->addWidget(BitBtn3);
    templates->addWidget(BitBtn4);
    right->addLayout(templates);
    right->addWidget(DataFile_GB);
    right->addStretch();
    auto *layout = new QHBoxLayout(page);
    layout->addLayout(left, 1);
    layout->addLayout(right, 1);

    connect(Labels_Lst, &QListWidget::currentRowChanged, this, [this](int row) {
        // The row is checked against labels_, since the list emits -1 when it is cleared.
        if (row >= 0 && row < labels_.size())
            Label_Ed->setText(labels_[row]);
    });
    connect(Update_Btn, &QPushButton::clicked, this, &TOptionsDlg::Update_BtnClick);
    connect(Label_Ed, &QLineEdit::returnPressed, this, &TOptionsDlg::Update_BtnClick);
    connect(BitBtn3, &QPushButton::clicked, this, &TOptionsDlg::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TOptionsDlg::BitBtn4Click);
    return page;
}

void TOptionsDlg::Update_BtnClick()
{
    const int row = Labels_Lst->currentRow();
    const QString text = Label_Ed->text();
    // The change is applied only when CheckLabelChange returns no message. Otherwise the message
    // is shown and nothing changes.
    const QString error = CheckLabelChange(labels_, row, text);
    if (!error.isEmpty()) {
        messages_.Error(error);
    } else {
        labels_[row] = text;
        Labels_Lst->item(row)->setText(text);
        // The date page lists the date fields by their labels.
        const int dateIndex = int(input_.DateFieldRows.indexOf(row));
        if (dateIndex >= 0 && dateIndex < DateFields_GB->Count())
            DateFields_GB->Buttons->button(dateIndex)->setText(text);
    }
    Labels_Lst->setFocus();
}

namespace {

// LabelTemplates() working on another caption list for as long as it lives.
class TLabelsKindFor {
public:
    // The template store is switched to a kind bound to the given list and restored on
    // destruction. Any early return, such as a failed AddTemplate, still puts the previous kind
    // back.
    explicit TLabelsKindFor(QStringList &labels)
        : kind_(labels), previous_(store::LabelTemplates().Kind())
    {
        store::LabelTemplates().SetKind(&kind_);
    }
    ~TLabelsKindFor() { store::LabelTemplates().SetKind(previous_); }

private:
    store::TLabelsTemplateKind kind_;
    store::TTemplateKind *previous_;
};

} // namespace

void TOptionsDlg::BitBtn3Click()
{
    TLoadLabelsDlg dialog(messages_, this);
    // A cancel, or OK with no template chosen, changes nothing.
    if (RunChild(dialog) != QDialog::Accepted || dialog.ChosenName().isEmpty())
        return;
    QStringList loaded;
    bool ok;
    {
        TLabelsKindFor kind(loaded);
        ok = store::LabelTemplates().LoadTemplate(dialog.ChosenName());
    }
    // A template of other captions must still give distinct, printable labels.
    QStringList labels = labels_;
    // The template is laid over the current labels. A shorter template keeps the later labels, and
    // extra loaded lines are dropped.
    for (int i = 0; ok && i < labels.size() && i < loaded.size(); ++i)
        labels[i] = loaded[i];
    // Every label is checked again. One failure rejects the whole template and leaves labels_
    // untouched.
    for (int i = 0; ok && i < labels.size(); ++i)
        ok = CheckLabelChange(labels, i, labels[i]).isEmpty();
    if (!ok) {
        messages_.Error(QStringLiteral("Error Loading Template."));
        return;
    }
    labels_ = labels;
    // The selected row is kept across clearing and refilling the list.
    const int row = Labels_Lst->currentRow();
    Labels_Lst->clear();
    Labels_Lst->addItems(labels_);
    Labels_Lst->setCurrentRow(row);
    // The date page's buttons follow the new labels. A row beyond labels_ gives an empty text.
    for (int d = 0; d < DateFields_GB->Count() && d < input_.DateFieldRows.size(); ++d)
        DateFields_GB->Buttons->button(d)->setText(labels_.value(input_.DateFieldRows[d]));
}

void TOptionsDlg::BitBtn4Click()
{
    std::optional<QString> name;
    if (hooks_.InputBox) {
        name = hooks_.InputBox(QStringLiteral("Save Labels As Template"), QStringLiteral("Template Name:"));
    } else {
        bool ok = false;
        const QString text = QInputDialog::getText(this, QStringLiteral("Save Labels As Template"),
                                                   QStringLiteral("Template Name:"), QLineEdit::Normal, QString(), &ok);
        if (ok)
            name = text;
    }
    // A cancelled dialog, or an empty name, saves nothing.
    if (!name || name->isEmpty())
        return;
    if (store::LabelTemplates().FindTemplate(*name) >= 0) {
        messages_.Error(QStringLiteral("Duplicate name - Template Not Saved!"));
        return;
    }
    QStringList labels = labels_;
    // The kind stays switched to the copied labels until the method returns, so AddTemplate stores
    // those labels.
    TLabelsKindFor kind(labels);
    if (!store::LabelTemplates().AddTemplate(*name)) {
        messages_.Error(QStringLiteral("Could not Save Options to a File!"));
        return;
    }
    // The template lists are saved only after a successful add.
    store::SaveTemplateLists();
}

QWidget *TOptionsDlg::MakeDatePage()
{
    auto *page = new QWidget;
    QStringList fields;
    // There is one date field per stored format. Each is named by its label row, or "Date Field n"
    // when it has no row.
    for (int i = 0; i < dateFormats_.size(); ++i) {
        const int row = i < input_.DateFieldRows.size() ? input_.DateFieldRows[i] : -1;
        fields.append(row >= 0 && row < labels_.size() ? labels_[row] : QStringLiteral("Date Field %1").arg(i + 1));
    }
    DateFields_GB = new TRadioGroup(QStringLiteral("DateFields_GB"), QStringLiteral("Date Fields"), fields, page);
    DateFormat_GB = new TRadioGroup(QStringLiteral("DateFormat_GB"), QStringLiteral("Date Format"),
                                    {QStringLiteral("MM/DD/YYYY"), QStringLiteral("DD/MM/YYYY"),
                                     QStringLiteral("YYYY/MM/DD"), QStringLiteral("YYYY")},
                                    page);
    auto *layout = new QHBoxLayout(page);
    layout->addWidget(DateFields_GB, 1);
    layout->addWidget(DateFormat_GB, 1);
    // With no date formats, both groups stay disabled.
    if (dateFormats_.isEmpty()) {
        DateFields_GB->setEnabled(false);
        DateFormat_GB->setEnabled(false);
    } else {
        DateFields_GB->SetItemIndex(0);
        DateFieldChosen(0);
    }
    connect(DateFields_GB, &TRadioGroup::Clicked, this, &TOptionsDlg::DateFieldChosen);
    // The format index is stored as text, so choosing "YYYY/MM/DD" stores "2" for the selected
    // date field.
    connect(DateFormat_GB, &TRadioGroup::Clicked, this, [this](int format) {
        const int field = DateFields_GB->ItemIndex();
        if (field >= 0 && field < dateFormats_.size())
            dateFormats_[field] = QString::number(format);
    });
    return page;
}

void TOptionsDlg::DateFieldChosen(int index)
{
    if (index < 0 || index >= dateFormats_.size())
        return;
    bool ok = false;
    // Stored text is trimmed and must be 0 to 3. " 3 " shows YYYY, and "x" or "7" shows
    // MM/DD/YYYY. Nothing is written back unless the user clicks.
    int code = dateFormats_[index].trimmed().toInt(&ok);
    if (!ok || code < 0 || code > 3)
        code = 0;
    DateFormat_GB->SetItemIndex(code);
}

QWidget *TOptionsDlg::MakeColorsPage()
{
    auto *page = new QWidget;
    Elements_Lst = new QListWidget(page);
    Elements_Lst->setObjectName(QStringLiteral("Elements_Lst"));
    Elements_Lst->addItems(app::ColorRoleNames());
    Color_Lst = new app::TPaletteList(14, page);
    ColorLoadBtn = new QPushButton(QStringLiteral("&Load"), page);
    ColorLoadBtn->setObjectName(QStringLiteral("BitBtn1"));
    ColorLoadBtn->setToolTip(QStringLiteral("Click here to Load Colors From A Template"));
    ColorSaveBtn = new QPushButton(QStringLiteral("&Save"), page);
    ColorSaveBtn->setObjectName(QStringLiteral("BitBtn2"));
    ColorSaveBtn->setToolTip(QStringLiteral("Click here to Save Colors As A Template"));

    auto *left = new QVBoxLayout;
    left->addWidget(Caption(QStringLiteral("Elements:"), Elements_Lst, page));
    left->addWidget(Elements_Lst, 1);
    auto *middle = new QVBoxLayout;
    middle->addWidget(Caption(QStringLiteral("Colors:"), Color_Lst, page));
    middle->addWidget(Color_Lst);
    middle->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(ColorLoadBtn);
    right->addWidget(ColorSaveBtn);
    right->addStretch();
    auto *layout = new QHBoxLayout(page);
    layout->addLayout(left, 1);
    layout->addLayout(middle);
    layout->addLayout(right);

    connect(Elements_Lst, &QListWidget::currentRowChanged, this, &TOptionsDlg::ShowElementColor);
    // A colour choice writes straight into the global scheme for the selected element, not into a
    // member copy.
    connect(Color_Lst, &QListWidget::currentRowChanged, this, [this](int row) {
        const int element = Elements_Lst->currentRow();
        if (element >= 0 && row >= 0)
            app::ColorScheme()[size_t(element)] = quint8(row);
    });
    connect(ColorLoadBtn, &QPushButton::clicked, this, &TOptionsDlg::ColorLoadClick);
    connect(ColorSaveBtn, &QPushButton::clicked, this, &TOptionsDlg::ColorSaveClick);
    // Selecting row 0 emits currentRowChanged, which shows its colour.
    Elements_Lst->setCurrentRow(0);
    return page;
}

void TOptionsDlg::ShowElementColor()
{
    const int element = Elements_Lst->currentRow();
    if (element < 0)
        return;
    // Signals are blocked, so showing the stored colour does not write it back through the colour
    // list's handler.
    const QSignalBlocker block(Color_Lst);
    Color_Lst->setCurrentRow(app::ColorScheme()[size_t(element)]);
}

void TOptionsDlg::ColorLoadClick()
{
    app::TLoadColorsDlg dialog(app::ColorTemplatesPath(), messages_, this);
    // The dialog's result is ignored, and the element view is refreshed either way.
    RunChild(dialog);
    Elements_Lst->setCurrentRow(0);
    // setCurrentRow(0) emits nothing when row 0 is already current, so the colour is refreshed
    // explicitly.
    ShowElementColor();
}

void TOptionsDlg::ColorSaveClick()
{
    std::optional<QString> name;
    if (hooks_.InputBox) {
        name = hooks_.InputBox(QStringLiteral("Save Colors As Template"), QStringLiteral("Template Name:"));
    } else {
        bool ok = false;
        const QString text = QInputDialog::getText(this, QStringLiteral("Save Colors As Template"),
                                                   QStringLiteral("Template Name:"), QLineEdit::Normal, QString(), &ok);
        if (ok)
            name = text;
    }
    // A cancelled dialog, or an empty name, saves nothing.
    if (name && !name->isEmpty())
        app::SaveColorTemplate(app::ColorTemplatesPath(), *name, messages_);
}

QWidget *TOptionsDlg::MakeFontsPage()
{
    auto *page = new QWidget;
    FontComponent_CB = new QComboBox(page);
    FontComponent_CB->setObjectName(QStringLiteral("FontComponent_CB"));
    for (const char *c : kFontComponents)
        FontComponent_CB->addItem(QString::fromLatin1(c));
    FontEd = new QLineEdit(page);
    FontEd->setObjectName(QStringLiteral("FontEd"));
    StyleEd = new QLineEdit(page);
    StyleEd->setObjectName(QStringLiteral("StyleEd"));
    SizeEd = new QLineEdit(page);
    SizeEd->setObjectName(QStringLiteral("SizeEd"));
    for (QLineEdit *e : {FontEd, StyleEd, SizeEd})
        e->setReadOnly(true);
    FontBtn = new QPushButton(QStringLiteral("Change Font"), page);
    FontBtn->setObjectName(QStringLiteral("FontBtn"));
    FontBtn->setToolTip(QStringLiteral("Select Font"));

    auto *form = new QFormLayout;
    form->addRow(Caption(QStringLiteral("Component"), FontComponent_CB, page), FontComponent_CB);
    form->addRow(QStringLiteral("Font Name:"), FontEd);
    form->addRow(QStringLiteral("Font Style:"), StyleEd);
    form->addRow(QStringLiteral("Font Size:"), SizeEd);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(form);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(FontBtn);
    layout->addLayout(row);
    layout->addStretch();

    connect(FontComponent_CB, &QComboBox::currentIndexChanged, this, &TOptionsDlg::ShowFont);
    connect(FontBtn, &QPushButton::clicked, this, &TOptionsDlg::FontBtnClick);
    ShowFont();
    return page;
}

void TOptionsDlg::ShowFont()
{
    // max guards against -1 when the combo has no current item.
    const int c = std::max(0, FontComponent_CB->currentIndex());
    FontEd->setText(fonts_[c].Name);
    StyleEd->setText(FontStyleText(fonts_[c].Style));
    SizeEd->setText(QString::number(fonts_[c].Size));
}

void TOptionsDlg::FontBtnClick()
{
    const int c = std::max(0, FontComponent_CB->currentIndex());
    const QFont initial = FontOf(fonts_[c]);
    std::optional<QFont> chosen;
    if (hooks_.ChooseFont) {
        chosen = hooks_.ChooseFont(initial);
    } else {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, initial, this, QStringLiteral("Font"));
        if (ok)
            chosen = font;
    }
    // A cancelled font dialog leaves the font as it was.
    if (!chosen)
        return;
    if (const QString problem = CheckFontInstalled(*chosen); !problem.isEmpty()) {
        messages_.Error(problem);
        return;
    }
    // Only the member copy changes. The settings take the font in OKBtnClick.
    fonts_[c] = FontRecordOf(*chosen);
    ShowFont();
}

QWidget *TOptionsDlg::MakeSecurityPage()
{
    const store::TSettings &s = store::Settings();
    auto *page = new QWidget;
    Password_GB = new TRadioGroup(QStringLiteral("Password_GB"), QStringLiteral("Password"),
                                  {QStringLiteral("Password Required"), QStringLiteral("Password Not Required")}, page);
    AccessMode_GB = new TRadioGroup(QStringLiteral("AccessMode_GB"), QStringLiteral("Public Files Access Rights (All Users)"),
                                    {QStringLiteral("As Specified In Accounts"), QStringLiteral("Read and Write"),
                                     QStringLiteral("Read Only"), QStringLiteral("None")},
                                    page);
    // The directory is shown with native separators and converted back when read.
    DataDir_Ed = new QLineEdit(QDir::toNativeSeparators(s.HomeDir), page);
    DataDir_Ed->setObjectName(QStringLiteral("DataDir_Ed"));
    DataDirBtn = new QPushButton(QStringLiteral("..."), page);
    DataDirBtn->setObjectName(QStringLiteral("DataDirBtn"));
    DataDirBtn->setToolTip(QStringLiteral("Select Data Root Directory"));
    DataDirBtn->setFixedWidth(32);
    Password_GB->SetItemIndex(s.PasswordMode);
    AccessMode_GB->SetItemIndex(s.PublicAccessMode);

    auto *groups = new QHBoxLayout;
    groups->addWidget(Password_GB);
    groups->addWidget(AccessMode_GB);
    auto *dir = new QHBoxLayout;
    dir->addWidget(DataDir_Ed, 1);
    dir->addWidget(DataDirBtn);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(groups);
    layout->addWidget(Caption(QStringLiteral("Data Root Directory:"), DataDir_Ed, page));
    layout->addLayout(dir);
    layout->addStretch();
    connect(DataDirBtn, &QPushButton::clicked, this, &TOptionsDlg::DataDirBtnClick);
    return page;
}

void TOptionsDlg::DataDirBtnClick()
{
    const QString start = QDir::fromNativeSeparators(DataDir_Ed->text());
    std::optional<QString> dir;
    if (hooks_.ChooseDirectory) {
        dir = hooks_.ChooseDirectory(start);
    } else {
        const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Data Root Directory"), start);
        if (!chosen.isEmpty())
            dir = chosen;
    }
    // A cancelled directory dialog returns an empty string and leaves the edit as it was.
    if (dir)
        DataDir_Ed->setText(QDir::toNativeSeparators(*dir));
}

QWidget *TOptionsDlg::MakeUsersPage()
{
    auto *page = new QWidget;
    UserCount_GB = new TRadioGroup(QStringLiteral("UserCount_GB"), QStringLiteral("Users Count"),
                                   {QStringLiteral("1-User System"), QStringLiteral("Multi-User System")}, page);
    UserAccts_Btn = new QPushButton(QStringLiteral("&User Accounts"), page);
    UserAccts_Btn->setObjectName(QStringLiteral("UserAccts_Btn"));
    UserAccts_Btn->setToolTip(QStringLiteral("View or Modify User Accounts"));
    UserCount_GB->SetItemIndex(store::Settings().UserCountMode);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(UserCount_GB);
    auto *row = new QHBoxLayout;
    row->addWidget(UserAccts_Btn);
    row->addStretch();
    layout->addLayout(row);
    layout->addStretch();
    connect(UserCount_GB, &TRadioGroup::Clicked, this, &TOptionsDlg::UserCountChanged);
    connect(UserAccts_Btn, &QPushButton::clicked, this, &TOptionsDlg::UserAccts_BtnClick);
    // A single-user setting disables the accounts controls as soon as the page is built.
    if (store::Settings().UserCountMode == 0)
        UserCountChanged(0);
    return page;
}

void TOptionsDlg::UserCountChanged(int index)
{
    const bool multi = index == 1;
    UserAccts_Btn->setEnabled(multi);
    AccessMode_GB->setEnabled(multi);
    // A single-user system is forced to "Read and Write", the access group's item 1.
    if (!multi)
        AccessMode_GB->SetItemIndex(1);
}

void TOptionsDlg::UserAccts_BtnClick()
{
    if (OpenUserAccounts)
        OpenUserAccounts();
}

// ------------------------------------------------------------------ pages

int TOptionsDlg::CurrentPage() const { return Pages->currentIndex(); }

int TOptionsDlg::LastAllowedPage() const { return store::Settings().IsSupervisor ? Users : Fonts; }

void TOptionsDlg::ChoosePage(int page) { TabSet->setCurrentIndex(page); }

void TOptionsDlg::TabChanged(int page)
{
    // When the tab bar reports the page already shown, nothing happens.
    if (page == shownPage_)
        return;
    if (page > LastAllowedPage()) {
        if (hooks_.Beep)
            hooks_.Beep();
        else
            QApplication::beep();
        messages_.Warning(QStringLiteral("You have to be logged in as Supervisor to access this options page!"));
        // The tab goes back with signals blocked, so this handler is not entered again for the
        // reset.
        const QSignalBlocker block(TabSet);
        TabSet->setCurrentIndex(shownPage_);
        return;
    }
    shownPage_ = page;
    Pages->setCurrentIndex(page);
    UpdatePageButtons();
}

void TOptionsDlg::UpdatePageButtons()
{
    PreviousBtn->setVisible(shownPage_ > 0);
    // Next hides at the last allowed page, so a non-supervisor on Fonts sees no Next.
    NextBtn->setVisible(shownPage_ < LastAllowedPage());
}

void TOptionsDlg::PreviousBtnClick()
{
    if (shownPage_ > 0)
        ChoosePage(shownPage_ - 1);
}

void TOptionsDlg::NextBtnClick()
{
    // ChoosePage moves the tab bar, and its currentChanged signal runs TabChanged, which switches
    // the page.
    if (shownPage_ < LastAllowedPage())
        ChoosePage(shownPage_ + 1);
}

// ------------------------------------------------------------------ closing

void TOptionsDlg::done(int result)
{
    // Every way out stores the options first.
    if (!closed_) {
        // OKBtnClick sets closed_ and calls QDialog::done itself, so the return stops a second
        // close. A reject by Escape is saved the same way.
        OKBtnClick();
        return;
    }
    QDialog::done(result);
}

void TOptionsDlg::OKBtnClick()
{
    // closing_ stops a second save while message boxes raised here are open. closed_ stops a save
    // after the dialog has ended.
    if (closing_ || closed_)
        return;
    closing_ = true;
    store::TSettings &s = store::Settings();

    // 1. The user-interface groups, the COM port and the dial type.
    s.MenusAndSpeedBars = qint16(std::max(0, MenusAndSpeedBars_GB->ItemIndex()));
    s.LetterTabs = qint16(std::max(0, LetterTabs_GB->ItemIndex()));
    s.HintMessages = qint16(std::max(0, HintMessages_GB->ItemIndex()));
    s.ComPort = qint16(std::max(0, COMPort_GB->ItemIndex()));
    s.DialType = qint16(std::max(0, DialType_GB->ItemIndex()));

    // 2. The modem strings, and the chosen modem's entry written back.
    s.ModemInit = InitEd->text().left(kModemStringLength);
    s.ModemConfig = ConfigEd->text().left(kModemConfigLength);
    s.ModemHangup = HangupEd->text().left(kModemStringLength);
    s.ModemName = ModemCB->currentText();
    if (s.ModemName != kCustomSettings && input_.Modems) {
        // The chosen modem's entry is rewritten with the current strings and the dial command for
        // the chosen dial type.
        const TModemEntry entry{s.ModemInit, s.ModemConfig, s.ModemHangup, DialCommand(s.DialType)};
        if (!input_.Modems->Write(s.ModemName, entry))
            messages_.Error(QStringLiteral("Could not Save Options to a File!"));
    }

    // 3. Initial data file, passwords, public access, user count, reminders.
    s.InitialDataFile = qint16(std::max(0, DataFile_GB->ItemIndex()));
    s.PasswordMode = qint16(std::max(0, Password_GB->ItemIndex()));
    s.PublicAccessMode = qint16(std::max(0, AccessMode_GB->ItemIndex()));
    // The old user count is kept for the password question in step 8.
    const int formerUserCount = s.UserCountMode;
    s.UserCountMode = qint16(std::max(0, UserCount_GB->ItemIndex()));
    s.Reminders = !Remind_CB->isChecked();

    // 4. color.lst, labels.dat and date.dat.
    if (!app::WriteColorFile(s.DatabaseDir, app::ColorScheme()))
        messages_.Error(QStringLiteral("Could not Save Options to a File!"));
    {
        // Lines beyond the page's fields are kept.
        QStringList labels = labels_;
        const QStringList &old = store::FieldLabels();
        // Example: with 20 stored labels and 18 on the page, the last two stored ones are
        // appended.
        for (qsizetype k = labels.size(); k < old.size(); ++k)
            labels.append(old[k]);
        // The labels are written only when they differ from the stored ones.
        if (labels != store::FieldLabels()) {
            store::FieldLabels() = labels;
            store::SaveFieldLabels(messages_);
        }
    }
    if (dateFormats_ != store::DateFormats()) {
        store::DateFormats() = dateFormats_;
        store::SaveDateFormats(messages_);
    }

    // 5. Speed bar, delete mode, letter tabs location, tips and auto-fill.
    s.SpeedBarLocation = qint16(std::max(0, SpeedBar_GB->ItemIndex()));
    s.RecordDeleteMode = qint16(std::max(0, Delete_GB->ItemIndex()));
    s.LetterTabsLocation = qint16(std::max(0, LTabsLoc_GB->ItemIndex()));
    s.TipsOnStartup = Tips_CB->isChecked();
    s.AutoFill = Drop_CB->isChecked();

    // 6. The data root.
    const QString root = QDir::cleanPath(QDir::fromNativeSeparators(DataDir_Ed->text().trimmed()));
    if (root != QDir::cleanPath(s.HomeDir)) {
        const QString problem = CheckDataRoot(root);
        if (!problem.isEmpty()) {
            messages_.Error(problem);
        } else if (messages_.Ask(store::MessageKind::Warning,
                                 QStringLiteral("You may have to move all your data files to a new directory.\r"
                                                "Are you sure you want to change your Data Directory?"))) {
            // A new root resets the start-up choice to "Load Default File".
            s.InitialDataFile = 0;
            s.HomeDir = root;
            messages_.Information(QStringLiteral("Data Root Directory changed.\r"
                                                 "You have to restart the program for the change to take effect."));
        }
    }

    // 7. The fonts.
    s.RecordButtonsFont = fonts_[0];
    s.OneLineFieldsFont = fonts_[1];
    s.MultiLineFieldsFont = fonts_[2];

    // 8. Passwords for a system that just became multi-user.
    if (AsksForPasswords(formerUserCount, s.UserCountMode, s.PasswordMode) &&
        messages_.Confirm(QStringLiteral("Do you want to protect user accounts by Passwords?")))
        s.PasswordMode = 0;

    // 9. The dialog ends with OK.
    closed_ = true;
    // This calls the base class directly and skips the overriding done().
    QDialog::done(QDialog::Accepted);
}

// ------------------------------------------------------------------ TLoadLabelsDlg

TLoadLabelsDlg::TLoadLabelsDlg(store::TMessages &messages, QWidget *parent) : QDialog(parent), messages_(messages)
{
    setWindowTitle(QStringLiteral("Load Labels From Template"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->addItems(store::LabelTemplates().Names());
    // The first template is preselected when any exists.
    if (ListBox1->count() > 0)
        ListBox1->setCurrentRow(0);
    auto *label = Caption(QStringLiteral("Label Templates:"), ListBox1, this);
    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
    HelpBtn = new QPushButton(QStringLiteral("&Help"), this);
    BitBtn1 = new QPushButton(QStringLiteral("&Delete"), this);

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {OKBtn, CancelBtn, HelpBtn, BitBtn1})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *left = new QVBoxLayout;
    left->addWidget(label);
    left->addWidget(ListBox1);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
    resize(320, 240);

    connect(OKBtn, &QPushButton::clicked, this, &TLoadLabelsDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [] { app::ShowDialogHelp(kHelpTopic); });
    connect(BitBtn1, &QPushButton::clicked, this, &TLoadLabelsDlg::BitBtn1Click);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TLoadLabelsDlg::OKBtnClick);
}

void TLoadLabelsDlg::OKBtnClick()
{
    const int row = ListBox1->currentRow();
    // List rows follow the store's entry order, and BitBtn1Click removes the same row from both.
    // When no valid row is chosen, chosen_ stays empty, and the caller treats that as nothing
    // chosen.
    if (row >= 0 && row < store::LabelTemplates().Count())
        chosen_ = store::LabelTemplates().Entries()[row].Name;
    accept();
}

void TLoadLabelsDlg::BitBtn1Click()
{
    const int row = ListBox1->currentRow();
    if (row < 0 || row >= store::LabelTemplates().Count())
        return;
    // Nothing is deleted without the user's confirmation.
    if (!messages_.Confirm(QStringLiteral("Delete Selected Template?")))
        return;
    // The store and the list drop the same row, which keeps their orders equal for OKBtnClick.
    store::LabelTemplates().DeleteTemplate(row);
    store::SaveTemplateLists();
    delete ListBox1->takeItem(row);
}

} // namespace qb::options
