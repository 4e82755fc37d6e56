/*
 * Tests changing the supervisor's password and an account's password through ChangePassword. A
 * scripted prompt stands in for the password dialog and ScriptedMessages for the message boxes, so
 * each case can check the prompts shown, the messages given, the resulting password and
 * PasswordMode. An account's change must be written to users.lst at once and must report failure
 * when that write fails.
 */
#include "password_change.h"
#include "users_fixture.h"
// after the fixture, which brings the Qt containers it uses
#include "scripted_messages.h"

#include <deque>

using namespace qb::users;
using qb::store::Settings;

namespace {

// Answers the password dialog from a list (no value = Cancel) and records the labels shown.
struct ScriptedPrompt {
    std::deque<std::optional<QString>> answers;
    QStringList labels;

    // The label is recorded before the queue is checked, so an unexpected prompt still shows up in
    // labels as well as failing the test. An empty queue answers as Cancel.
    TPasswordPrompt Prompt()
    {
        return [this](const QString &label) -> std::optional<QString> {
            labels.append(label);
            if (answers.empty()) {
                ADD_FAILURE() << "unexpected prompt " << label.toStdString();
                return std::nullopt;
            }
            auto answer = answers.front();
            answers.pop_front();
            return answer;
        };
    }
};

const QString kOld = "Enter Your Old Password:";
const QString kNew = "Enter New Password:";
const QString kAgain = "Reenter New Password:";

} // namespace

TEST_F(UsersTest, SupervisorPasswordChange)
{
    // Twenty-five characters. Both entries are cut to 20 before comparison, so a 21st character
    // that differs ("z") still counts as a match.
    const QString twentyFive = "abcdefghijklmnopqrstuvwxy";
    struct Case {
        const char *what;
        QString current;
        qint16 passwordMode;
        std::deque<std::optional<QString>> answers;
        std::deque<bool> questions;
        bool changed;
        QString password; // afterwards
        qint16 modeAfter;
        QStringList labels;
        QStringList messages;
    } cases[] = {
        {"no old password to ask for", "", 0, {"new", "new"}, {}, true, "new", 0, {kNew, kAgain},
         {"New Password accepted!"}},
        {"old password asked and checked", "old", 0, {"old", "new", "new"}, {}, true, "new", 0,
         {kOld, kNew, kAgain}, {"New Password accepted!"}},
        {"wrong old password", "old", 0, {"OLD"}, {}, false, "old", 0, {kOld}, {"Wrong Password!"}},
        {"cancel at the old password", "old", 0, {std::nullopt}, {}, false, "old", 0, {kOld}, {}},
        {"cancel at the second entry", "", 0, {"new", std::nullopt}, {}, false, "", 0, {kNew, kAgain}, {}},
        {"entries differ", "", 0, {"new", "New"}, {}, false, "", 0, {kNew, kAgain},
         {"Reentered Password is different!"}},
        {"entries cut to 20 characters", "", 0, {twentyFive, twentyFive.left(20) + "z"}, {}, true,
         twentyFive.left(20), 0, {kNew, kAgain}, {"New Password accepted!"}},
        {"passwords off, switched on for the next start", "", 1, {"p", "p"}, {true}, true, "p", 0, {kNew, kAgain},
         {"New Password accepted!",
          "Do you want to activate the Password System next time you start the program?"}},
        {"passwords off, left off", "", 1, {"p", "p"}, {false}, true, "p", 1, {kNew, kAgain},
         {"New Password accepted!",
          "Do you want to activate the Password System next time you start the program?"}},
    };
    // The settings are reset at the start of each case, because a case that changes the password
    // would otherwise affect the next one.
    for (Case &c : cases) {
        Settings().SupervisorPassword = c.current;
        Settings().PasswordMode = c.passwordMode;
        ScriptedPrompt prompt;
        prompt.answers = c.answers;
        ScriptedMessages messages;
        messages.answers = c.questions;
        EXPECT_EQ(ChangePassword(prompt.Prompt(), messages), c.changed) << c.what;
        EXPECT_EQ(Settings().SupervisorPassword, c.password) << c.what;
        EXPECT_EQ(Settings().PasswordMode, c.modeAfter) << c.what;
        EXPECT_EQ(prompt.labels, c.labels) << c.what;
        EXPECT_EQ(messages.Texts(), c.messages) << c.what;
    }
    // A supervisor password change never creates users.lst.
    EXPECT_FALSE(QFile::exists(homeDir + "/users.lst"));
}

TEST_F(UsersTest, AccountPasswordChangeIsSavedAtOnce)
{
    WriteUsers(homeDir, {User(1, "Ann", "ann", "old"), User(2, "Bob", "bob", "")});
    Settings().IsSupervisor = false;
    Settings().CurrentUserId = "ann";
    Settings().PasswordMode = 0;
    Settings().SupervisorPassword = "top";

    ScriptedPrompt prompt;
    // The old password is asked for and checked because Ann has one; the change is written to the
    // file at once.
    prompt.answers = {"old", "fresh", "fresh"};
    ScriptedMessages messages;
    ASSERT_TRUE(ChangePassword(prompt.Prompt(), messages));
    TUserList list;
    ASSERT_TRUE(LoadUsers(list));
    EXPECT_EQ(list[0].Password, "fresh");
    // Only Ann's record changes. Bob's and the supervisor's passwords stay as they were.
    EXPECT_EQ(list[1], User(2, "Bob", "bob", ""));
    EXPECT_EQ(Settings().SupervisorPassword, "top");

    // An account that is no longer in the list: nothing happens.
    Settings().CurrentUserId = "gone";
    // With no matching account, ChangePassword returns false before any prompt is shown.
    ScriptedPrompt none;
    EXPECT_FALSE(ChangePassword(none.Prompt(), messages));
    EXPECT_TRUE(none.labels.isEmpty());
}

TEST_F(UsersTest, AccountPasswordChangeThatCannotBeSavedIsNotReportedAsDone)
{
    WriteUsers(programDir, {User(1, "Ann", "ann", "")});
    Settings().IsSupervisor = false;
    Settings().CurrentUserId = "ann";
    // users.lst is still read from programDir, but the write goes to a missing home directory and
    // fails, so the change is reported as not done and the error message is shown.
    Settings().HomeDir = root + "/missing"; // users.lst cannot be written there
    ScriptedPrompt prompt;
    prompt.answers = {"new", "new"};
    ScriptedMessages messages;
    EXPECT_FALSE(ChangePassword(prompt.Prompt(), messages));
    EXPECT_EQ(messages.Texts(), QStringList{"Could not save the user accounts!"});
}
