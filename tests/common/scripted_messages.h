// A messages implementation for tests: records every message shown and answers
// questions from a queue. A question with no answer queued fails the test and
// is answered No.
#pragma once

#include <QStringList>

#include "messages.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

class ScriptedMessages : public qb::store::TMessages {
public:
    struct Shown {
        qb::store::MessageKind Kind;
        QString Text;
        int HelpTopic;
        bool Question;
    };

    std::vector<Shown> shown;
    std::deque<bool> answers;

    void Show(qb::store::MessageKind kind, const QString &text, int helpTopic = 0) override
    {
        shown.push_back({kind, text, helpTopic, false});
    }

    bool Ask(qb::store::MessageKind kind, const QString &text, int helpTopic = 0) override
    {
        shown.push_back({kind, text, helpTopic, true});
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << text.toStdString();
            return false;
        }
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }

    // Texts of everything shown, in order.
    QStringList Texts() const
    {
        QStringList texts;
        for (const Shown &s : shown)
            texts.append(s.Text);
        return texts;
    }
};
