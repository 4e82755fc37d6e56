/*
 * Routes every event delivery of the application through DeliverGuarded. An exception thrown while
 * handling an event therefore becomes a false return plus a one-time report through ReportError,
 * which by default shows a critical message box over the active window.
 */
#include "application.h"

#include "errors.h"

#include <QMessageBox>

#include <exception>

namespace qb::app {

bool DeliverGuarded(const std::function<bool()> &deliver, const std::function<void(const QString &)> &report)
{
    // This set is one function-local static shared by all callers, so repeats are suppressed
    // across the whole process. Texts are compared exactly.
    static QSet<QString> reported;
    QString text;
    try {
        return deliver();
    } catch (const engine::EngineError &e) {
        text = QString::fromStdString(e.what());
    } catch (const std::exception &e) {
        text = QString::fromStdString(e.what());
    } catch (...) {
        text = QStringLiteral("An unknown error occurred.");
    }
    if (!reported.contains(text)) {
        reported.insert(text);
        // The text is recorded even when report is empty, so that text is never shown later
        // either.
        if (report)
            report(text);
    }
    return false;
}

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    ReportError = [](const QString &text) {
        QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Error"), text);
    };
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    return DeliverGuarded([&] { return QApplication::notify(receiver, event); }, ReportError);
}

} // namespace qb::app
