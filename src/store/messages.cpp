/*
 * Routes messages to the installed TMessages, or to a fallback that prints each text to standard
 * error. SetAppMessages swaps the installed pointer and returns the old one.
 */
#include "messages.h"

#include <cstdio>

namespace qb::store {

namespace {

class StderrMessages : public TMessages {
public:
    void Show(MessageKind, const QString &text, int) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    bool Ask(MessageKind kind, const QString &text, int helpTopic) override
    {
        Show(kind, text, helpTopic);
        // Questions are printed like any message and answered No unasked.
        return false;
    }
};

StderrMessages fallbackMessages;
TMessages *installedMessages = nullptr;

} // namespace

TMessages &AppMessages() { return installedMessages ? *installedMessages : fallbackMessages; }

TMessages *SetAppMessages(TMessages *messages)
{
    TMessages *previous = installedMessages;
    installedMessages = messages;
    return previous;
}

} // namespace qb::store
