/*
 * THintsDlg shows one tip at a time, each read afresh through THintsFile. The constructor reads
 * the tip count, picks the first tip with FirstTip from a fixed seed if one is given and a random
 * one otherwise, then calls ShowTip. Previous and Next move current_ within 1 to count_ and
 * redisplay, and each button is enabled by position. done stores the checkbox in TipsOnStartup on
 * every way of closing. ShowTips runs the dialog modally.
 */
#include "hints_dlg.h"

#include "settings.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

namespace qb::app {

namespace {
const QString kCannotOpen = QStringLiteral("Cannot open the Hints file.");
}

QString HintsPath()
{
    return QDir(store::Settings().ProgramDir).filePath(QStringLiteral("hints.txt"));
}

THintsDlg::THintsDlg(const QString &hintsPath, store::TMessages &messages, QWidget *parent,
                     std::optional<unsigned> seed)
    : QDialog(parent), file_(hintsPath), messages_(messages)
{
    setWindowTitle(QStringLiteral("Tips"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setObjectName(QStringLiteral("HintsDlg"));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #00ffff; color: black; }"));
    Button1 = new QPushButton(QStringLiteral("<< &Previous"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setToolTip(QStringLiteral("Display Previous Tip"));
    Button2 = new QPushButton(QStringLiteral("&Next >>"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setToolTip(QStringLiteral("Display Next Tip"));
    Button3 = new QPushButton(QStringLiteral("&Close"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setDefault(true);
    CheckBox1 = new QCheckBox(QStringLiteral("&Do Not Display Tips"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setToolTip(QStringLiteral("Do Not Display Tips Window On Startup"));
    CheckBox1->setChecked(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(CheckBox1);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Memo1, 1);
    layout->addLayout(buttons);
    resize(456, 265);

    connect(Button1, &QPushButton::clicked, this, &THintsDlg::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &THintsDlg::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &QDialog::accept);

    const std::optional<int> count = file_.ReadCount();
    // An unreadable file shows one error and disables both navigation buttons; the tip text stays
    // empty.
    if (!count) {
        // One message at opening; the window stays usable and empty.
        messages_.Error(kCannotOpen);
        Button1->setEnabled(false);
        Button2->setEnabled(false);
        return;
    }
    count_ = *count;
    // A given seed makes the first tip repeatable, for example in tests.
    std::mt19937 random(seed ? *seed : std::random_device{}());
    current_ = THintsFile::FirstTip(count_, random);
    ShowTip();
}

void THintsDlg::ShowTip()
{
    QStringList lines;
    const THintsFile::TRead read = file_.ReadTip(count_, current_, lines);
    // A file that has become unreadable reports an error for each tip, while NotFound leaves the
    // previous text in place.
    if (read == THintsFile::TRead::CannotOpen)
        messages_.Error(kCannotOpen);
    else if (read == THintsFile::TRead::Found)
        Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    // With count 5 and current 5, Previous is enabled and Next is not; with current 0 (no tips),
    // both are disabled.
    Button1->setEnabled(current_ > 1);
    Button2->setEnabled(current_ < count_);
    // Each new tip starts scrolled to its top.
    Memo1->moveCursor(QTextCursor::Start);
}

void THintsDlg::Button1Click()
{
    if (current_ <= 1)
        return;
    --current_;
    ShowTip();
}

void THintsDlg::Button2Click()
{
    if (current_ >= count_)
        return;
    ++current_;
    ShowTip();
}

// accept, reject and closing the window all pass through done, so the checkbox is saved whichever
// way the dialog ends.
void THintsDlg::done(int result)
{
    // A ticked "Do Not Display Tips" box stores false.
    store::Settings().TipsOnStartup = !CheckBox1->isChecked();
    QDialog::done(result);
}

void ShowTips(QWidget *parent, store::TMessages &messages)
{
    // The dialog lives on the stack and exec blocks until it closes.
    THintsDlg dialog(HintsPath(), messages, parent);
    dialog.exec();
}

} // namespace qb::app
