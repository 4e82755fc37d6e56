// The login, password and account dialogs driven headless as a user would.
#include "login_dlg.h"
#include "password_dlg.h"
#include "user_dlg.h"
#include "user_lst_dlg.h"
#include "users_fixture.h"
// after the fixture, which brings the Qt containers it uses
#include "scripted_messages.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace qb::users;
using qb::store::Settings;

namespace {

// Runs `act` on the next modal dialog once it is shown (for code that calls exec()).
void OnNextModal(std::function<void(QWidget *)> act)
{
    // The retry function sits in a shared_ptr that it also captures, so every timer it schedules
    // can still reach it after OnNextModal has returned and its locals are gone.
    auto attempt = std::make_shared<std::function<void(int)>>();
    *attempt = [act, attempt](int left) {
        // The dialog counts as the active modal widget only once exec() has started its own event
        // loop, which is where these timers fire; until then each attempt finds nothing and
        // schedules another.
        if (QWidget *modal = QApplication::activeModalWidget()) {
            act(modal);
            return;
        }
        // With 300 retries 10 ms apart, the dialog has roughly three seconds to appear before the
        // test is marked failed.
        if (left > 0)
            QTimer::singleShot(10, [attempt, left] { (*attempt)(left - 1); });
        else
            ADD_FAILURE() << "no modal dialog appeared";
    };
    // A zero-delay timer defers the first look to the next event loop pass, so nothing runs inside
    // OnNextModal itself and the caller can go on to the exec() call.
    QTimer::singleShot(0, [attempt] { (*attempt)(300); });
}

// Types an optional user ID and a password, clicks OK or Cancel and returns the dialog's result
// code. A null userId leaves the user ID field untouched, which the one-user dialog needs because
// that field is hidden and already holds "Supervisor".
int Type(TLoginDlg &dlg, const QString &userId, const QString &password, bool cancel = false)
{
    dlg.show();
    if (!userId.isNull()) {
        dlg.UserID_Ed->clear();
        QTest::keyClicks(dlg.UserID_Ed, userId);
    }
    QTest::keyClicks(dlg.Password_Ed, password);
    QTest::mouseClick(cancel ? dlg.CancelBtn : dlg.OKBtn, Qt::LeftButton);
    // Every click is expected to close the dialog, a refused login included, so a refusal shows
    // only in result().
    EXPECT_FALSE(dlg.isVisible());
    return dlg.result();
}

} // namespace

TEST_F(UsersTest, OneUserLoginDialogAsksOnlyForThePassword)
{
    // UserCountMode 0 is the one-user setup: the dialog hides the user ID and logs in as the
    // supervisor.
    Settings().UserCountMode = 0;
    Settings().PasswordMode = 0;
    Settings().SupervisorPassword = "top";
    {
        TLoginDlg dlg;
        dlg.show();
        EXPECT_EQ(dlg.windowTitle(), "Login");
        EXPECT_FALSE(dlg.UserID_Ed->isVisible());
        EXPECT_FALSE(dlg.UserIdLabel->isVisible());
        // The hidden field is still filled, so the typed password is checked against the
        // supervisor's.
        EXPECT_EQ(dlg.UserID_Ed->text(), "Supervisor");
        EXPECT_TRUE(dlg.Password_Ed->isVisible());
        EXPECT_EQ(dlg.focusWidget(), dlg.Password_Ed);
        EXPECT_EQ(dlg.Password_Ed->echoMode(), QLineEdit::Password);
    }
    // The password is compared case-sensitively ("Top" is refused), and Cancel refuses even when
    // the right password has been typed.
    struct Case {
        QString password;
        bool cancel;
        int result;
    } cases[] = {{"top", false, kLoginAccepted}, {"Top", false, kLoginRefused}, {"top", true, kLoginRefused}};
    for (const Case &c : cases) {
        // Cleared before each case, so an accepted login has to set it again for the next check to
        // pass.
        Settings().IsSupervisor = false; // shows whether an accepted login set the state
        TLoginDlg dlg;
        EXPECT_EQ(Type(dlg, QString(), c.password, c.cancel), c.result) << c.password.toStdString();
        EXPECT_EQ(Settings().IsSupervisor, c.result == kLoginAccepted);
    }
}

TEST_F(UsersTest, MultiUserLoginDialogAsksForUserIdAndPassword)
{
    // Off is inactive and Long has a 20-character password; these accounts give data0001 to
    // data0003.
    WriteUsers(homeDir, {User(1, "Ann", "ann", "annpw"), User(2, "Off", "off", "offpw", TUserRec::NotActive),
                         User(3, "Long", "long", "abcdefghijklmnopqrst")});
    Settings().UserCountMode = 1;
    Settings().PasswordMode = 0;
    struct Case {
        QString userId;
        QString password;
        int result;
    } cases[] = {
        {"ann", "annpw", kLoginAccepted},
        {"ann", "wrong", kLoginRefused},
        {"off", "offpw", kLoginDeactivated},
        {"off", "wrong", kLoginRefused},
        {"supervisor", "", kLoginRefused},
        {"Supervisor", "", kLoginAccepted}, // no supervisor password set
        // A password of 20 characters, as the password dialog accepts, can be typed.
        {"long", "abcdefghijklmnopqrst", kLoginAccepted},
    };
    // The multi-user dialog shows the user ID field and starts with the focus in it, before
    // anything is typed.
    for (const Case &c : cases) {
        TLoginDlg dlg;
        dlg.show();
        EXPECT_TRUE(dlg.UserID_Ed->isVisible());
        EXPECT_EQ(dlg.focusWidget(), dlg.UserID_Ed);
        EXPECT_EQ(Type(dlg, c.userId, c.password), c.result) << c.userId.toStdString();
    }
    // Each accepted login replaces the database directory, and the last accepted case is Long,
    // account 3.
    EXPECT_EQ(Settings().DatabaseDir, homeDir + "/data0003");

    // Passwords off: the password is not asked.
    Settings().PasswordMode = 1;
    // PasswordMode 1 turns passwords off, so the dialog hides the password field and accepts on
    // the user ID alone.
    TLoginDlg dlg;
    dlg.show();
    EXPECT_FALSE(dlg.Password_Ed->isVisible());
    EXPECT_FALSE(dlg.PasswordLabel->isVisible());
    EXPECT_EQ(Type(dlg, "ann", ""), kLoginAccepted);
    EXPECT_EQ(Settings().CurrentUserId, "ann");
}

TEST_F(UsersTest, SecurityCheckShowsTheLoginDialogModally)
{
    Settings().UserCountMode = 0;
    Settings().PasswordMode = 0;
    Settings().SupervisorPassword = "top";
    // The same scripted answer is used for a right and a wrong password, and both times the dialog
    // must carry the "Security Check" title.
    for (const auto &[password, passes] : {std::pair<QString, bool>{"top", true}, {"nope", false}}) {
        QString caption;
        OnNextModal([&caption, password = password](QWidget *w) {
            auto *dlg = qobject_cast<TLoginDlg *>(w);
            ASSERT_NE(dlg, nullptr);
            caption = dlg->windowTitle();
            QTest::keyClicks(dlg->Password_Ed, password);
            // Return in the password field submits the dialog in the same way as OK.
            QTest::keyClick(dlg->Password_Ed, Qt::Key_Return);
        });
        EXPECT_EQ(SecurityCheck(static_cast<QWidget *>(nullptr)), passes);
        EXPECT_EQ(caption, "Security Check");
    }
}

// With no supervisor password set, there is no old password to ask for, so the new one is asked
// for twice. The answer re-arms OnNextModal before clicking OK, because the click ends the first
// exec() and the second dialog opens right after it.
TEST_F(UsersTest, PasswordDialogThroughThePasswordCommand)
{
    Settings().SupervisorPassword = "";
    Settings().PasswordMode = 0;
    ScriptedMessages messages;
    QStringList labels;
    std::function<void(QWidget *)> answer = [&](QWidget *w) {
        auto *dlg = qobject_cast<TPasswordDlg *>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), "Password Dialog");
        // The field holds at most 20 characters, the same limit the login dialog must accept.
        EXPECT_EQ(dlg->Password->maxLength(), 20);
        labels.append(dlg->Label1->text());
        QTest::keyClicks(dlg->Password, "secret");
        if (labels.size() == 1)
            OnNextModal(answer);
        QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
    };
    OnNextModal(answer);
    EXPECT_TRUE(ChangePassword(static_cast<QWidget *>(nullptr), messages));
    EXPECT_EQ(labels, QStringList({"Enter New Password:", "Reenter New Password:"}));
    EXPECT_EQ(Settings().SupervisorPassword, "secret");

    // Cancel makes AskPassword return no value, which is distinct from an empty password.
    OnNextModal([](QWidget *w) { QTest::mouseClick(qobject_cast<TPasswordDlg *>(w)->CancelBtn, Qt::LeftButton); });
    EXPECT_EQ(AskPassword("Enter Your Old Password:"), std::nullopt);
}

TEST_F(UsersTest, AccountDialogKeepsItsEntriesUntilTheyAreComplete)
{
    ScriptedMessages messages;
    TUserList list;
    list.Append(User(1, "Ann", "ann", ""));
    // The entry check is given a list that already holds "ann", so that user ID counts as taken.
    TUserDlg dlg(true, [&](const QString &n, const QString &id) { return CheckUserEntry(list, -1, n, id); }, messages);
    dlg.show();
    // A new-account dialog hides the data directory and starts with access and status at button 0.
    EXPECT_FALSE(dlg.DataDir_Ed->isVisible());
    EXPECT_EQ(dlg.AccessButtons->checkedId(), 0);
    EXPECT_EQ(dlg.StatusButtons->checkedId(), 0);

    QTest::keyClicks(dlg.Name_Ed, "Bob");
    // An empty user ID keeps the dialog open without any message; a taken ID keeps it open and
    // shows one.
    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton); // no user ID: stays open, no message
    EXPECT_TRUE(dlg.isVisible());
    QTest::keyClicks(dlg.UserID_Ed, "ann");
    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton); // user ID of another account
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(messages.Texts(), QStringList{"This User ID is already in use!"});

    dlg.UserID_Ed->clear();
    QTest::keyClicks(dlg.UserID_Ed, "bob");
    QTest::keyClicks(dlg.Pass_Ed, "pw");
    // The button ids carry over as values: access button 2 gives Access 2 and status button 1
    // gives Status 1.
    dlg.AccessButtons->button(2)->click();
    dlg.StatusButtons->button(1)->click();
    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    const TUserRec user = dlg.User();
    EXPECT_EQ(user.Name, "Bob");
    EXPECT_EQ(user.UserId, "bob");
    EXPECT_EQ(user.Password, "pw");
    EXPECT_EQ(user.Access, 2);
    EXPECT_EQ(user.Status, 1);
}

TEST_F(UsersTest, AccountListDialogAddsEditsDeletesAndSavesOnClose)
{
    // Listed in file order but displayed sorted by name. Amy is account 2, so data0002 is her
    // directory.
    WriteUsers(homeDir, {User(1, "zed", "z", ""), User(2, "Amy", "amy", ""), User(3, "Carl", "carl", "")});
    MakeDir("home/data0002/BACKUP");
    ScriptedMessages messages;
    std::deque<std::optional<QString>> typed;
    std::optional<TUserRec> nextEntries;
    QList<bool> editorCalls; // isNew of each call
    TUserLstDlg dlg(
        messages, nullptr,
        [&](const QString &title, const QString &prompt) -> std::optional<QString> {
            EXPECT_EQ(title, "Confirm User Deletion");
            EXPECT_EQ(prompt, "Type in YES:");
            auto t = typed.front();
            typed.pop_front();
            return t;
        },
        [&](bool isNew, const TUserRec &user, TUserDlg::TEntryCheck check) -> std::optional<TUserRec> {
            editorCalls.append(isNew);
            if (!nextEntries)
                return std::nullopt;
            TUserRec entries = *nextEntries;
            entries.Number = user.Number;
            entries.DataDir = user.DataDir;
            EXPECT_EQ(check(entries.Name, entries.UserId), UserEntryCheck::Ok);
            return entries;
        });
    dlg.show();
    auto names = [&] {
        QStringList n;
        for (int i = 0; i < dlg.User_Lst->count(); ++i)
            n.append(dlg.User_Lst->item(i)->text());
        return n;
    };
    EXPECT_EQ(dlg.windowTitle(), "User Accounts");
    EXPECT_EQ(names(), QStringList({"Amy", "Carl", "zed"}));
    EXPECT_EQ(dlg.User_Lst->currentRow(), 0);

    // New: added with the next number, its directories created.
    TUserRec dan = User(0, "Dan", "dan", "pw");
    // Dan is given number 4, one above the highest existing account, so his directories are
    // created under data0004.
    nextEntries = dan;
    QTest::mouseClick(dlg.NewBtn, Qt::LeftButton);
    EXPECT_EQ(names(), QStringList({"Amy", "Carl", "Dan", "zed"}));
    EXPECT_TRUE(QFileInfo(homeDir + "/data0004/BACKUP").isDir());

    // Edit the selected account (Dan): renamed in place.
    nextEntries = User(0, "Daniel", "dan", "pw2", 1, 1);
    QTest::mouseClick(dlg.EditBtn, Qt::LeftButton);
    EXPECT_EQ(names(), QStringList({"Amy", "Carl", "Daniel", "zed"}));

    // Delete Amy: asked twice; "yes" in lower case cancels, "YES" deletes her files.
    dlg.User_Lst->setCurrentRow(0);
    // First Delete: Yes, then "yes" is typed and the deletion is cancelled. Second: No, and
    // nothing is typed. Third: Yes and "YES", and Amy goes. This makes three questions and two
    // typed prompts.
    messages.answers = {true, false, true};
    typed = {QString("yes")};
    QTest::mouseClick(dlg.DeleteBtn, Qt::LeftButton);
    QTest::mouseClick(dlg.DeleteBtn, Qt::LeftButton); // No at the first question
    EXPECT_EQ(names().size(), 4);
    typed = {QString("YES")};
    QTest::mouseClick(dlg.DeleteBtn, Qt::LeftButton);
    EXPECT_EQ(names(), QStringList({"Carl", "Daniel", "zed"}));
    EXPECT_FALSE(QFileInfo::exists(homeDir + "/data0002"));
    // The question is asked on each of the three clicks, including the one answered No.
    EXPECT_EQ(messages.Texts().count("Delete Selected User and his Data?"), 3);
    // The editor is opened once for New and once for Edit, and never for Delete.
    EXPECT_EQ(editorCalls, QList<bool>({true, false}));

    // Nothing saved before the dialog closes; all of it after.
    TUserList onDisk;
    // Before closing, the file still holds the original three accounts. The counts happen to
    // match, so the names checked after closing are what tell the two lists apart.
    LoadUsers(onDisk);
    EXPECT_EQ(onDisk.Count(), 3);
    QTest::mouseClick(dlg.CloseBtn, Qt::LeftButton);
    ASSERT_TRUE(LoadUsers(onDisk));
    ASSERT_EQ(onDisk.Count(), 3);
    // The saved order is file order with the new account appended (zed, Carl, Daniel), not the
    // sorted display order.
    EXPECT_EQ(onDisk[0].Name, "zed");
    EXPECT_EQ(onDisk[1].Name, "Carl");
    EXPECT_EQ(onDisk[2], User(4, "Daniel", "dan", "pw2", 1, 1));
}

TEST_F(UsersTest, AccountListDialogWithNoFileCreatesOneWhenClosed)
{
    ScriptedMessages messages;
    TUserLstDlg dlg(messages);
    EXPECT_EQ(dlg.User_Lst->count(), 0);
    // Delete on an empty list asks nothing and shows no message.
    QTest::mouseClick(dlg.DeleteBtn, Qt::LeftButton); // nothing to delete, nothing asked
    dlg.reject();
    // Closing with reject still writes users.lst, here with the two bytes expected for a list with
    // no accounts.
    EXPECT_EQ(ReadBytes(homeDir + "/users.lst"), QByteArray("\x01\x00", 2));
    EXPECT_TRUE(messages.shown.empty());
}
