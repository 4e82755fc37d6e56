// Messages that logic shows to the user. The windows implement this with
// message boxes; tests use a scripted implementation that records what was
// shown and answers from a queue. A "\r" in a text is a line break.
#pragma once

#include <QString>

namespace qb::store {

enum class MessageKind { Warning, Error, Information, Confirmation };

class TMessages {
public:
    virtual ~TMessages() = default;

    // A message with an OK button, and a Help button when helpTopic is not 0.
    virtual void Show(MessageKind kind, const QString &text, int helpTopic = 0) = 0;

    // A question with Yes and No buttons (and Help when helpTopic is not 0);
    // true for Yes.
    virtual bool Ask(MessageKind kind, const QString &text, int helpTopic = 0) = 0;

    void Warning(const QString &text, int helpTopic = 0) { Show(MessageKind::Warning, text, helpTopic); }
    void Error(const QString &text, int helpTopic = 0) { Show(MessageKind::Error, text, helpTopic); }
    void Information(const QString &text, int helpTopic = 0)
    {
        Show(MessageKind::Information, text, helpTopic);
    }
    bool Confirm(const QString &text, int helpTopic = 0)
    {
        return Ask(MessageKind::Confirmation, text, helpTopic);
    }
};

// The process-wide messages, for logic that is not handed one: the program
// installs its message boxes at start. Until something is installed, messages
// go to standard error and every question is answered No.
TMessages &AppMessages();
// Installs `messages` (not owned; nullptr restores the fallback). Returns the
// previous one, so a test can put it back.
TMessages *SetAppMessages(TMessages *messages);

} // namespace qb::store
