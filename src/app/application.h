// The program's application object: every event is delivered inside a
// guard, so that an engine error (or any other exception) thrown by a
// handler is reported as a message instead of ending the program through
// the event loop.
#pragma once

#include <QApplication>
#include <QSet>
#include <QString>

#include <functional>

namespace qb::app {

// Runs `deliver`; an exception it throws is caught and its text handed to
// `report` (the same text at most once per process, so a repaint that fails
// again and again does not bring a storm of messages). Returns deliver's
// result, or false after an exception.
bool DeliverGuarded(const std::function<bool()> &deliver, const std::function<void(const QString &)> &report);

class TApplication : public QApplication {
public:
    TApplication(int &argc, char **argv);
    // Shows an error; by default an error box with the text.
    std::function<void(const QString &)> ReportError;

    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace qb::app
