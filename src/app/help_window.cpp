/*
 * THelpWindow is a top-level widget: a QTextBrowser whose search path is the help folder, above
 * which sit Contents, Back, Forward and Close buttons. Back and Forward follow the browser's own
 * history signals. ShowHelp creates one shared window on first use and keeps it in a
 * function-static QPointer. On each call it re-reads the help folder from the settings, moves the
 * window under any active modal dialog, shows the topic, and brings the window to the front.
 */
#include "help_window.h"

#include "help_pages.h"
#include "product.h"
#include "settings.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace qb::app {

THelpWindow::THelpWindow(const QString &helpDir, QWidget *parent)
    : QWidget(parent, Qt::Window), helpDir_(helpDir)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(kProductTitle + QStringLiteral(" Help"));
    resize(560, 480);

    Browser = new QTextBrowser(this);
    Browser->setOpenExternalLinks(true);
    // Lets relative links and images inside the pages resolve against the help folder.
    Browser->setSearchPaths({helpDir_});
    ContentsBtn = new QPushButton(tr("&Contents"), this);
    BackBtn = new QPushButton(tr("&Back"), this);
    ForwardBtn = new QPushButton(tr("&Forward"), this);
    CloseBtn = new QPushButton(tr("&Close"), this);
    // Stays disabled until the browser reports history in that direction.
    BackBtn->setEnabled(false);
    ForwardBtn->setEnabled(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ContentsBtn);
    buttons->addWidget(BackBtn);
    buttons->addWidget(ForwardBtn);
    buttons->addStretch();
    buttons->addWidget(CloseBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(Browser);

    connect(ContentsBtn, &QPushButton::clicked, this, [this] { ShowTopic(kHelpContentsTopic); });
    connect(BackBtn, &QPushButton::clicked, Browser, &QTextBrowser::backward);
    connect(ForwardBtn, &QPushButton::clicked, Browser, &QTextBrowser::forward);
    connect(CloseBtn, &QPushButton::clicked, this, &QWidget::close);
    connect(Browser, &QTextBrowser::backwardAvailable, BackBtn, &QPushButton::setEnabled);
    connect(Browser, &QTextBrowser::forwardAvailable, ForwardBtn, &QPushButton::setEnabled);
}

void THelpWindow::keyPressEvent(QKeyEvent *event)
{
    // Only a bare Escape closes the window; Escape with a modifier goes to the default handling.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void THelpWindow::SetHelpDirectory(const QString &helpDir)
{
    helpDir_ = helpDir;
    Browser->setSearchPaths({helpDir_});
}

void THelpWindow::ShowTopic(int topic)
{
    topic_ = topic;
    // HelpPagePath already picks the contents page when the topic has no page of its own.
    Browser->setSource(QUrl::fromLocalFile(HelpPagePath(helpDir_, topic)));
}

namespace {

QPointer<THelpWindow> &SharedWindow()
{
    // The QPointer clears itself if the window is destroyed, for example together with a dialog it
    // was moved under; the next ShowHelp then creates a new window.
    static QPointer<THelpWindow> window;
    return window;
}

// A modal dialog blocks every window outside its own family, so while one is
// open the help window joins it, and leaves again (still showing) when it
// closes.
void KeepUsableBeside(THelpWindow *window)
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || modal == window || window->parentWidget() == modal)
        return;
    // Only a QDialog gives a finished signal to return on, so other modal widgets are left alone.
    auto *dialog = qobject_cast<QDialog *>(modal);
    if (!dialog)
        return;
    // setParent hides the widget and can move it, so the geometry is saved and restored; ShowHelp
    // shows the window again afterwards.
    const QRect geometry = window->geometry();
    window->setParent(dialog, Qt::Window);
    window->setGeometry(geometry);
    // The connection uses window as its context, so it goes away with the window. The parent check
    // skips the return if the window has since moved elsewhere.
    QObject::connect(dialog, &QDialog::finished, window, [window, dialog] {
        if (window->parentWidget() != dialog)
            return;
        const bool shown = window->isVisible();
        const QRect geometry = window->geometry();
        // setParent hides the window, so it is shown again only if it was visible before.
        window->setParent(nullptr, Qt::Window);
        window->setGeometry(geometry);
        if (shown)
            window->show();
    });
}

} // namespace

THelpWindow *HelpWindow() { return SharedWindow().data(); }

void ShowHelp(int topic)
{
    QPointer<THelpWindow> &window = SharedWindow();
    if (!window) {
        window = new THelpWindow(HelpDirectory(store::Settings().ProgramDir));
        // The window stays open while the program runs, but never keeps it running.
        window->setAttribute(Qt::WA_QuitOnClose, false);
        // Centred on the primary screen's usable area only when first created; later calls keep
        // the position the user chose.
        if (QScreen *screen = QGuiApplication::primaryScreen())
            window->move(screen->availableGeometry().center() - window->rect().center());
    }
    // Runs before show(), so the window appears under its new parent.
    KeepUsableBeside(window);
    // The program folder is read again on every call, so a change in the settings takes effect at
    // the next topic.
    window->SetHelpDirectory(HelpDirectory(store::Settings().ProgramDir));
    window->ShowTopic(topic);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace qb::app
