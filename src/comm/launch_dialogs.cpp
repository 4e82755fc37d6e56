/*
 * Builds the two program-launcher dialogs on a shared base. TLaunchDlg owns the editable combo
 * box, the list buttons, the Run/Close/Cancel/Help buttons and the in-memory list programs_. Each
 * subclass fills programs_ from its own list file, calls FillList and lays out the widgets itself.
 * Run and Close both go through SaveList, which moves the chosen entry to the top and calls the
 * subclass's Save. Run then accepts and calls the subclass's Run, which starts the program through
 * the TLauncher it was given. Cancel only rejects, so changes to programs_ are never written.
 */
#include "launch_dialogs.h"

#include "messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

namespace qb::comm {

namespace {

// Every button is made non-autoDefault, so pressing Enter triggers only the one explicit default
// set in the constructor, OKBtn ("&Run").
QPushButton *Button(const QString &caption, const QString &hint, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setToolTip(hint);
    b->setAutoDefault(false);
    return b;
}

} // namespace

TLaunchDlg::TLaunchDlg(const QString &caption, const QString &listFile, int helpTopic,
                       store::TMessages &messages, QWidget *parent)
    : QDialog(parent), listFile_(listFile), messages_(messages)
{
    setWindowTitle(caption);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setEditable(true);
    // NoInsert keeps typed text out of the item list. A typed program reaches programs_ only when
    // SaveList puts the current text at the top.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setMinimumWidth(320);
    Button1 = Button(QStringLiteral("&Add"), QStringLiteral("Add New Application"), this);
    Button2 = Button(QStringLiteral("&Delete"), QStringLiteral("Delete Application"), this);
    Edit1 = new QLineEdit(this);
    OKBtn = Button(QStringLiteral("&Run"), QString(), this);
    OKBtn->setDefault(true);
    BitBtn1 = Button(QStringLiteral("&Close"), QStringLiteral("Close This Window"), this);
    CancelBtn = Button(QStringLiteral("&Cancel"), QStringLiteral("Cancel Changes"), this);
    HelpBtn = Button(QStringLiteral("&Help"), QStringLiteral("Display Help Window"), this);

    // The lambda is stored in a public member, and Button1 calls it through that member, so
    // replacing ChooseProgram after construction still takes effect. An empty return, as from a
    // cancelled dialog, adds nothing.
    ChooseProgram = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Add New Application"), QString(),
                                            QStringLiteral("Programs (*);;Executable (*.exe *.EXE)"));
    };
    connect(Button1, &QPushButton::clicked, this, [this] {
        const QString path = ChooseProgram();
        if (!path.isEmpty())
            AddProgram(path);
    });
    connect(Button2, &QPushButton::clicked, this, &TLaunchDlg::DeleteProgram);
    connect(OKBtn, &QPushButton::clicked, this, &TLaunchDlg::RunClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TLaunchDlg::CloseClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this, helpTopic] { emit helpRequested(helpTopic); });
}

// Shows the first entry, the most recently used, as the edit text. On an empty list, value(0)
// gives an empty string rather than failing.
void TLaunchDlg::FillList()
{
    ComboBox1->clear();
    ComboBox1->addItems(programs_);
    ComboBox1->setEditText(programs_.value(0));
}

// Appends without checking for duplicates. Adding a path already listed gives a second copy in
// programs_ and in the combo box, until SaveList's MoveToTop removes every copy of the current
// text and puts one back at the top.
void TLaunchDlg::AddProgram(const QString &path)
{
    programs_ << path;
    ComboBox1->addItem(path);
    ComboBox1->setEditText(path);
}

// Deletes by the text in the edit line, not by the selected index. removeAll drops every matching
// entry from programs_, and findText locates the combo item to remove. Text matching nothing
// leaves both lists alone, but the edit line is still cleared.
void TLaunchDlg::DeleteProgram()
{
    const QString text = ComboBox1->currentText();
    if (programs_.removeAll(text) > 0) {
        const int i = ComboBox1->findText(text);
        if (i >= 0)
            ComboBox1->removeItem(i);
    }
    ComboBox1->setEditText(QString());
}

void TLaunchDlg::SaveList()
{
    // The current text is trimmed before it moves to the top. For example, ["a","b"] with current
    // text " b " becomes ["b","a"]. An empty text leaves the order as it is. A failed Save is
    // reported, but the caller still closes the dialog.
    programs_ = MoveToTop(programs_, ComboBox1->currentText().trimmed());
    if (!Save())
        messages_.Error(QStringLiteral("Could not write the list of programs to %1.")
                            .arg(QDir::toNativeSeparators(listFile_)));
}

// The list is saved before anything starts, so the chosen program is first in the file even if
// starting it fails. accept() hides the dialog before Run, so any start error appears after the
// dialog is gone.
void TLaunchDlg::RunClick()
{
    SaveList();
    accept();
    Run();
}

void TLaunchDlg::CloseClick()
{
    SaveList();
    accept();
}

TEMailDlg::TEMailDlg(const QString &settingsDir, const QString &address, store::TMessages &messages,
                     QWidget *parent, const TLauncher &launcher)
    : TLaunchDlg(QStringLiteral("Send E-Mail"), settingsDir + QLatin1Char('/') + QLatin1String(kEMailProgramsFile),
                 120, messages, parent)
{
    // The base constructor takes no launcher, so it is assigned here. Default() hands back a
    // shared static, and its two functions are copied into launcher_.
    launcher_ = launcher;
    ComboBox1->setToolTip(QStringLiteral("Select Your E-Mail Application From The List"));
    OKBtn->setToolTip(QStringLiteral("Start E-mail Application and Close This Window"));
    // The address is only shown, not edited here. Run reads it back from Edit1.
    Edit1->setReadOnly(true);
    Edit1->setText(address);
    CheckBox1 = new QCheckBox(QStringLiteral("Pass Address on Command Line"), this);
    CheckBox1->setToolTip(QStringLiteral("Some E-Mail Programs will accept Address as a Startup Parameter"));
    // A missing file gives no programs and PassAddress's default of true, so on first use the
    // check box starts checked.
    const TEMailPrograms stored = ReadEMailPrograms(listFile_);
    programs_ = stored.Programs;
    CheckBox1->setChecked(stored.PassAddress);
    FillList();

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("E-Mail Application:"), this), 0, 0, 1, 3);
    grid->addWidget(ComboBox1, 1, 0, 1, 3);
    auto *listButtons = new QHBoxLayout;
    listButtons->addWidget(Button1);
    listButtons->addWidget(Button2);
    listButtons->addStretch();
    grid->addLayout(listButtons, 2, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("E-Mail Address:"), this), 3, 0, 1, 3);
    grid->addWidget(Edit1, 4, 0, 1, 3);
    grid->addWidget(CheckBox1, 5, 0, 1, 3);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {OKBtn, BitBtn1, CancelBtn, HelpBtn})
        buttons->addWidget(b);
    grid->addLayout(buttons, 6, 0, 1, 3);
}

bool TEMailDlg::Save()
{
    return WriteEMailPrograms(listFile_, {programs_, CheckBox1->isChecked()});
}

void TEMailDlg::Run()
{
    const QString address = Edit1->text();
    // The address goes to the clipboard too, for programs that take nothing
    // on their command line.
    if (!address.isEmpty())
        QApplication::clipboard()->setText(address);
    // Trimmed the same way as in SaveList, so an all-blank text counts as no program.
    const QString program = ComboBox1->currentText().trimmed();
    if (program.isEmpty()) {
        // No program named: the desktop's mailto: handler.
        if (!launcher_.OpenUrl(QStringLiteral("mailto:") + address))
            messages_.Error(QStringLiteral("No e-mail program is set up on this desktop.\n"
                                           "Add your e-mail program to the list with \"Add\"."));
        return;
    }
    // With the box checked, the address becomes one separate argument, even if it holds spaces.
    // Unchecked, the program gets no arguments and the address is only on the clipboard.
    if (!launcher_.Start(EMailCommand(program, address, CheckBox1->isChecked())))
        messages_.Error(StartFailedMessage(program));
}

// Unlike the e-mail dialog, Edit1 stays editable here, and Button3 picks the file through
// ChooseFile. That file dialog starts at the current field text. This list file holds program
// lines only, with no flag line.
TMultiMediaDlg::TMultiMediaDlg(const QString &settingsDir, const QString &file, store::TMessages &messages,
                               QWidget *parent, const TLauncher &launcher)
    : TLaunchDlg(QStringLiteral("Attachment"), settingsDir + QLatin1Char('/') + QLatin1String(kMediaProgramsFile),
                 118, messages, parent)
{
    launcher_ = launcher;
    OKBtn->setToolTip(QStringLiteral("Run Application and Close This Window"));
    Edit1->setText(file);
    Button3 = Button(QStringLiteral("&Select"), QStringLiteral("Select File"), this);
    ChooseFile = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Select File"), Edit1->text(),
                                            QStringLiteral("All (*)"));
    };
    connect(Button3, &QPushButton::clicked, this, [this] {
        const QString path = ChooseFile();
        if (!path.isEmpty())
            Edit1->setText(path);
    });
    programs_ = ReadProgramLines(listFile_);
    FillList();

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Application:"), this), 0, 0, 1, 2);
    grid->addWidget(ComboBox1, 1, 0, 1, 2);
    auto *listButtons = new QHBoxLayout;
    listButtons->addWidget(Button1);
    listButtons->addWidget(Button2);
    listButtons->addStretch();
    grid->addLayout(listButtons, 2, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Attached File:"), this), 3, 0, 1, 2);
    grid->addWidget(Edit1, 4, 0);
    grid->addWidget(Button3, 4, 1);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {OKBtn, BitBtn1, CancelBtn, HelpBtn})
        buttons->addWidget(b);
    grid->addLayout(buttons, 5, 0, 1, 2);
}

// Trimmed, so Run and any caller reading the result see the same value. A blank field means no
// file.
QString TMultiMediaDlg::file() const { return Edit1->text().trimmed(); }

bool TMultiMediaDlg::Save() { return WriteProgramLines(listFile_, programs_); }

void TMultiMediaDlg::Run()
{
    // An empty path ends Run silently. The dialog is already accepted, and nothing is started or
    // reported.
    const QString path = file();
    if (path.isEmpty())
        return;
    // Existence is checked before both branches, so neither the desktop opener nor a named program
    // ever receives a missing path.
    if (!QFileInfo::exists(path)) {
        messages_.Error(QStringLiteral("The attached file %1 does not exist.").arg(QDir::toNativeSeparators(path)));
        return;
    }
    const QString program = ComboBox1->currentText().trimmed();
    if (program.isEmpty()) {
        // No program named: the desktop's opener for the file's type.
        if (!launcher_.OpenUrl(QUrl::fromLocalFile(path).toString()))
            messages_.Error(QStringLiteral("No program on this desktop opens %1.\n"
                                           "Add a player to the list with \"Add\".")
                                .arg(QDir::toNativeSeparators(path)));
        return;
    }
    if (!launcher_.Start(MediaCommand(program, path)))
        messages_.Error(StartFailedMessage(program));
}

} // namespace qb::comm
