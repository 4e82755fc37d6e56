// The program's messages as modal message boxes: warning, error, information
// and confirmation, with OK (or Yes and No) and a Help button when the message
// has a help topic. "\r" in a text is a line break.
#pragma once

#include "messages.h"

class QWidget;

namespace qb::app {

class TMessageBoxes : public store::TMessages {
public:
    explicit TMessageBoxes(QWidget *parent = nullptr) : parent_(parent) {}

    void Show(store::MessageKind kind, const QString &text, int helpTopic = 0) override;
    bool Ask(store::MessageKind kind, const QString &text, int helpTopic = 0) override;

private:
    QWidget *parent_;
};

} // namespace qb::app
