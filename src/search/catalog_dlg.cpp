/*
 * Two catalog dialogs: a small form that edits one database's name and description, and a "Load
 * Database" window that lists the databases of the private or public directory through the
 * TCatalogBrowser member Browser. The load window asks Browser for its state, sends it the user's
 * clicks, and redraws after each change: ShowType sets the radio buttons, ShowList rebuilds the
 * list, and UpdateButtons sets which buttons are enabled. Edit and New open the form through the
 * RunEditDialog hook. Load stores the chosen file name, and done() ends every way of closing by
 * calling the browser's cancel and closing steps. RunLoadDatabaseDialog wraps the whole exchange
 * and returns the file name.
 */
#include "catalog_dlg.h"

#include "delete_dlg.h"
#include "maintenance_dlg.h"
#include "settings.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qb::search {

namespace {

// Upper limit on the description's length, enforced by the line edit while the user types.
constexpr int kMaxDescription = 250;

// Builds a button for the right-hand column. Auto-default is off so that Enter never triggers it
// just because it has focus; only the button marked as default answers Enter.
QPushButton *Button(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setAutoDefault(false);
    return b;
}

} // namespace

// ---------------------------------------------------------------- TEditDbDlg

TEditDbDlg::TEditDbDlg(bool isNew, QWidget *parent) : QDialog(parent)
{
    // The same form serves both commands; only the title depends on isNew.
    setWindowTitle(isNew ? QStringLiteral("Create New Database") : QStringLiteral("Edit Database Information"));
    setObjectName(QStringLiteral("EditDbDlg"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setToolTip(QStringLiteral("Enter Database Name Here"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setMaxLength(kMaxDescription);
    Edit2->setToolTip(QStringLiteral("Enter Database Description Here"));
    Edit3 = new QLineEdit(this);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    // The disk file name is only shown: the user cannot change it, and no getter returns it.
    Edit3->setReadOnly(true);
    // Click focus keeps the read-only field out of the Tab order while still letting the user
    // select and copy its text.
    Edit3->setFocusPolicy(Qt::ClickFocus);
    Edit3->setToolTip(QStringLiteral("File Name As Created On Hard Disk (*.DBF, *.DBT, *.MDX)"));
    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);
    HelpBtn = new QPushButton(QStringLiteral("&Help"), this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    HelpBtn->setAutoDefault(false);
    // Help stays hidden until SetShowHelp installs a handler, so a visible Help button always has
    // something to call.
    HelpBtn->setVisible(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Database &Name:"), Edit1);
    form->addRow(QStringLiteral("Database &Description:"), Edit2);
    form->addRow(QStringLiteral("Disk File Name:"), Edit3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(460);

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // The handler is checked again at click time because SetShowHelp may have installed an empty
    // function.
    connect(HelpBtn, &QPushButton::clicked, this, [this] {
        if (showHelp_)
            showHelp_(kCatalogHelpTopic);
    });
}

// Fills all three fields from a catalog entry. Only the name and the description can come back
// out, through DatabaseName and Description.
void TEditDbDlg::SetEntry(const TCatalogEntry &entry)
{
    Edit1->setText(entry.Name);
    Edit2->setText(entry.Description);
    Edit3->setText(entry.FileName);
}

QString TEditDbDlg::DatabaseName() const { return Edit1->text(); }
QString TEditDbDlg::Description() const { return Edit2->text(); }

// An empty function hides the Help button again; a non-empty one shows it.
void TEditDbDlg::SetShowHelp(std::function<void(int)> showHelp)
{
    showHelp_ = std::move(showHelp);
    HelpBtn->setVisible(bool(showHelp_));
}

// ---------------------------------------------------------------- TLoadDbDlg

TLoadDbDlg::TLoadDbDlg(store::TTable &catalog, store::TMessages &messages, QWidget *parent)
    : QDialog(parent), Browser(catalog, messages)
{
    setWindowTitle(QStringLiteral("Load Database"));
    setObjectName(QStringLiteral("LoadDbDlg"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The help topic is also stored as a property, so code that reads widget properties can find
    // it without calling this class.
    setProperty("helpTopic", kCatalogHelpTopic);

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setToolTip(QStringLiteral("Click Here To Select Database"));
    ListBox1->setMinimumSize(260, 200);
    auto *listLabel = new QLabel(QStringLiteral("&Available Databases:"), this);
    listLabel->setBuddy(ListBox1);

    RadioGroup1 = new QGroupBox(QStringLiteral("Database Type"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setToolTip(QStringLiteral("Click Here To Display Public or Private Databases"));
    PrivateBtn = new QRadioButton(QStringLiteral("Pri&vate"), RadioGroup1);
    PrivateBtn->setObjectName(QStringLiteral("PrivateBtn"));
    PublicBtn = new QRadioButton(QStringLiteral("P&ublic"), RadioGroup1);
    PublicBtn->setObjectName(QStringLiteral("PublicBtn"));
    auto *radios = new QVBoxLayout(RadioGroup1);
    radios->addWidget(PrivateBtn);
    radios->addWidget(PublicBtn);

    Edit_Btn = Button(this, "Edit_Btn", QStringLiteral("&Edit"), QStringLiteral("Edit Database Information"));
    New_Btn = Button(this, "New_Btn", QStringLiteral("&New"), QStringLiteral("Create A New Database"));
    Delete_Btn = Button(this, "Delete_Btn", QStringLiteral("&Delete"), QStringLiteral("Delete Database"));
    OKBtn = Button(this, "OKBtn", QStringLiteral("&Load"), QStringLiteral("Load Selected Database"));
    OKBtn->setDefault(true);
    CancelBtn = Button(this, "CancelBtn", QStringLiteral("&Cancel"), QStringLiteral("Close Dialog Box"));
    HelpBtn = Button(this, "HelpBtn", QStringLiteral("&Help"), QStringLiteral("Help"));
    HelpBtn->setVisible(false);

    auto *left = new QVBoxLayout;
    left->addWidget(listLabel);
    left->addWidget(ListBox1);
    auto *right = new QVBoxLayout;
    right->addWidget(RadioGroup1);
    for (QPushButton *b : {Edit_Btn, New_Btn, Delete_Btn})
        right->addWidget(b);
    right->addStretch();
    for (QPushButton *b : {OKBtn, CancelBtn, HelpBtn})
        right->addWidget(b);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right);

    // The delete hooks are set to the program's own dialogs here. Tests can assign other functions
    // to Browser after construction.
    Browser.ConfirmDelete = [this] {
        return app::TDeleteDlg1::Ask(this, QStringLiteral("Confirm"),
                                     QStringLiteral("If you want to Delete the Database please"),
                                     QStringLiteral("WARNING! This operation cannot be Undone!"));
    };
    Browser.SecurityCheck = [this] { return store::GuardedSecurityCheck(this); };
    // By default the edit form runs modally. Tests replace this hook to return a result without
    // showing anything.
    RunEditDialog = [](TEditDbDlg &d) { return d.exec(); };

    connect(Edit_Btn, &QPushButton::clicked, this, &TLoadDbDlg::Edit_BtnClick);
    connect(New_Btn, &QPushButton::clicked, this, &TLoadDbDlg::New_BtnClick);
    connect(Delete_Btn, &QPushButton::clicked, this, &TLoadDbDlg::Delete_BtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &TLoadDbDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] {
        if (showHelp_)
            showHelp_(kCatalogHelpTopic);
    });
    // A user's row change moves the browser's selection. ShowList blocks this signal while it sets
    // the row itself.
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this](int row) { Browser.Select(row); });
    // A double click edits only when editing is currently allowed, so it can never get around a
    // disabled Edit button.
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] {
        if (Edit_Btn->isEnabled())
            Edit_BtnClick();
    });
    connect(PrivateBtn, &QRadioButton::clicked, this, [this] { TypeClicked(false); });
    connect(PublicBtn, &QRadioButton::clicked, this, [this] { TypeClicked(true); });

    // The browser is opened before the first ShowType and ShowList, because both read its state.
    Browser.Open();
    ShowType();
    ShowList();
}

void TLoadDbDlg::SetShowHelp(std::function<void(int)> showHelp)
{
    showHelp_ = std::move(showHelp);
    HelpBtn->setVisible(bool(showHelp_));
}

void TLoadDbDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus goes to the list after the base class has shown the window, so arrow keys work at
    // once.
    ListBox1->setFocus();
}

void TLoadDbDlg::ShowType()
{
    (Browser.IsPublic() ? PublicBtn : PrivateBtn)->setChecked(true);
    // The radio group is disabled when the browser does not allow switching between private and
    // public.
    RadioGroup1->setEnabled(Browser.TypeChangeable());
}

void TLoadDbDlg::ShowList()
{
    // Signals are blocked so that clearing and refilling the list does not send the browser a
    // stream of temporary rows. The browser's own selection is then put back on screen.
    ListBox1->blockSignals(true);
    ListBox1->clear();
    ListBox1->addItems(Browser.Names());
    ListBox1->setCurrentRow(Browser.Selected());
    ListBox1->blockSignals(false);
    // Rebuilding the list can change what is possible, so the buttons are re-evaluated every time.
    UpdateButtons();
}

void TLoadDbDlg::UpdateButtons()
{
    New_Btn->setEnabled(Browser.CanCreate());
    Edit_Btn->setEnabled(Browser.CanEdit());
    Delete_Btn->setEnabled(Browser.CanDelete());
}

void TLoadDbDlg::TypeClicked(bool isPublic)
{
    // ChooseType is called only on a real change. ShowType then runs in every case, so the radio
    // buttons go back to the browser's type if it did not switch.
    if (isPublic != Browser.IsPublic())
        Browser.ChooseType(isPublic);
    ShowType();
    ShowList();
}

void TLoadDbDlg::Edit_BtnClick()
{
    // With nothing selected the edit form is skipped, but the selection fix-up below still runs.
    const std::optional<TCatalogEntry> entry = Browser.SelectedEntry();
    if (entry) {
        TEditDbDlg dialog(false, this);
        dialog.SetEntry(*entry);
        if (showHelp_)
            dialog.SetShowHelp(showHelp_);
        // After a successful edit only the selected row's text is replaced with the browser's new
        // name; the rest of the list is kept.
        if (RunEditDialog(dialog) == QDialog::Accepted && Browser.EditSelected(dialog.DatabaseName(), dialog.Description()))
            ListBox1->item(Browser.Selected())->setText(Browser.Names().at(Browser.Selected()));
    }
    // If the selection was lost while the list is not empty, the first database is selected. For
    // example, with three names and Selected() at -1, row 0 becomes current.
    if (Browser.Selected() < 0 && !Browser.Names().isEmpty())
        Browser.Select(0);
    ListBox1->setCurrentRow(Browser.Selected());
    ListBox1->setFocus();
}

void TLoadDbDlg::New_BtnClick()
{
    TEditDbDlg dialog(true, this);
    if (showHelp_)
        dialog.SetShowHelp(showHelp_);
    // The list is rebuilt only when the form was accepted and the browser created the database; a
    // cancel leaves the list as it was.
    if (RunEditDialog(dialog) == QDialog::Accepted && Browser.CreateDatabase(dialog.DatabaseName(), dialog.Description()))
        ShowList();
    ListBox1->setFocus();
}

void TLoadDbDlg::Delete_BtnClick()
{
    // Any confirmation and security check run inside the browser through its hooks. The list is
    // rebuilt whatever the outcome.
    Browser.DeleteSelected();
    ShowList();
    ListBox1->setFocus();
}

void TLoadDbDlg::OKBtnClick()
{
    // Load returns the chosen file name, or nothing; an empty result closes the dialog as
    // rejected.
    chosen_ = Browser.Load();
    if (chosen_)
        accept();
    else
        reject();
}

// Every way of closing passes through here, including Load, Cancel, Escape and the window's close
// button.
void TLoadDbDlg::done(int result)
{
    // The closing_ flag makes the cancel and closing steps run once, even if done() is called a
    // second time.
    if (!closing_) {
        closing_ = true;
        // Anything but a load puts the directory and the catalog back.
        if (result != QDialog::Accepted || !chosen_) {
            chosen_.reset();
            Browser.Cancel();
        }
        Browser.Closing();
    }
    // The base class is always called so the dialog really closes and exec() returns.
    QDialog::done(result);
}

// Runs the dialog modally and returns Chosen(). This is empty after a cancel, because done()
// clears chosen_ whenever the result is not an accepted load.
std::optional<QString> RunLoadDatabaseDialog(store::TTable &catalog, store::TMessages &messages, QWidget *parent,
                                             const std::function<void(int)> &showHelp)
{
    TLoadDbDlg dialog(catalog, messages, parent);
    if (showHelp)
        dialog.SetShowHelp(showHelp);
    dialog.exec();
    return dialog.Chosen();
}

} // namespace qb::search
