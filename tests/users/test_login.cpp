/*
 * Tests the login rules and the access they grant. CheckLogin decides each case from an in-memory
 * account list and a copy of the settings. SubmitLogin works from the saved users.lst and the live
 * settings, and applies the resulting state only when the login is accepted. Login and
 * SecurityCheck are driven with a stub in place of the modal dialog, which shows when each of them
 * asks at all and how the dialog's result codes map to outcomes. The last test sets the login
 * state directly and reads back what the Can* checks allow.
 */
#include "access.h"
#include "login.h"
#include "users_fixture.h"

using namespace qb::users;
using qb::store::Settings;
using qb::store::TSettings;

namespace {

// Five accounts covering active and inactive, each access level, an account whose ID is the
// lower-case "supervisor", and one with an out-of-range access byte. Each account's data directory
// comes from its number.
TUserList Accounts()
{
    TUserList list;
    auto add = [&](int n, const char *id, const char *pw, quint8 status, quint8 access) {
        TUserRec u;
        u.Number = static_cast<quint16>(n);
        u.Name = QString("Name %1").arg(n);
        u.UserId = id;
        u.Password = pw;
        u.DataDir = DataDirForNumber(n);
        u.Status = status;
        u.Access = access;
        list.Append(u);
    };
    add(1, "ann", "annpw", TUserRec::Active, TUserRec::ReadWrite);
    add(2, "ro", "ropw", TUserRec::Active, TUserRec::ReadOnly);
    add(3, "off", "offpw", TUserRec::NotActive, TUserRec::ReadWrite);
    add(4, "supervisor", "lower", TUserRec::Active, TUserRec::NoAccess);
    add(5, "odd", "", TUserRec::Active, 9); // damaged access byte
    return list;
}

} // namespace

TEST_F(UsersTest, LoginRulesForTheSupervisorAndAccounts)
{
    const TUserList accounts = Accounts();
    const QString shared = homeDir + "/DATA";
    struct Case {
        const char *what;
        qint16 passwordMode;
        qint16 publicAccessMode;
        QString supervisorPassword;
        QString userId;
        QString password;
        LoginResult result;
        // IsSupervisor, CurrentUserId, PublicAccess and DatabaseDir. The supervisor always gets
        // access 1 and the shared DATA directory.
        TLoginState state; // checked when accepted
    } cases[] = {
        {"supervisor, right password", 0, 0, "top", "Supervisor", "top", LoginResult::Accepted, {true, "", 1, shared}},
        {"supervisor, wrong password", 0, 0, "top", "Supervisor", "Top", LoginResult::Refused, {}},
        {"supervisor, empty matches empty", 0, 0, "", "Supervisor", "", LoginResult::Accepted, {true, "", 1, shared}},
        {"supervisor, passwords off", 1, 2, "top", "Supervisor", "any", LoginResult::Accepted, {true, "", 1, shared}},
        {"lower-case supervisor is an account", 0, 0, "top", "supervisor", "lower", LoginResult::Accepted,
         {false, "supervisor", 3, homeDir + "/data0004"}},
        {"lower-case supervisor with the supervisor's password", 0, 0, "top", "supervisor", "top",
         LoginResult::Refused, {}},
        {"unknown user", 0, 0, "", "nobody", "", LoginResult::Refused, {}},
        {"user ID compared exactly", 0, 0, "", "ANN", "annpw", LoginResult::Refused, {}},
        {"account, wrong password", 0, 0, "", "ann", "annPW", LoginResult::Refused, {}},
        {"account, access as in account", 0, 0, "", "ann", "annpw", LoginResult::Accepted,
         {false, "ann", 1, homeDir + "/data0001"}},
        {"read-only account, mode 0", 0, 0, "", "ro", "ropw", LoginResult::Accepted,
         {false, "ro", 2, homeDir + "/data0002"}},
        {"read-only account, mode 3 for everyone", 0, 3, "", "ro", "ropw", LoginResult::Accepted,
         {false, "ro", 3, homeDir + "/data0002"}},
        {"read-write account, mode 3 for everyone", 0, 3, "", "ann", "annpw", LoginResult::Accepted,
         {false, "ann", 3, homeDir + "/data0001"}},
        {"read-only account, mode 1", 0, 1, "", "ro", "ropw", LoginResult::Accepted,
         {false, "ro", 1, homeDir + "/data0002"}},
        {"passwords off: account password not compared", 1, 0, "", "ann", "", LoginResult::Accepted,
         {false, "ann", 1, homeDir + "/data0001"}},
        {"inactive account, wrong password", 0, 0, "", "off", "nope", LoginResult::Refused, {}},
        {"inactive account, right password", 0, 0, "", "off", "offpw", LoginResult::Deactivated, {}},
        {"inactive account, passwords off", 1, 0, "", "off", "", LoginResult::Deactivated, {}},
        {"damaged access byte gives no access", 0, 0, "", "odd", "", LoginResult::Accepted,
         {false, "odd", 3, homeDir + "/data0005"}},
        {"damaged access mode gives no access", 0, 7, "", "ann", "annpw", LoginResult::Accepted,
         {false, "ann", 3, homeDir + "/data0001"}},
    };
    for (const Case &c : cases) {
        TSettings s = Settings();
        s.PasswordMode = c.passwordMode;
        s.PublicAccessMode = c.publicAccessMode;
        s.SupervisorPassword = c.supervisorPassword;
        const TLoginOutcome outcome = CheckLogin(c.userId, c.password, s, accounts);
        EXPECT_EQ(outcome.Result, c.result) << c.what;
        // State is compared only when both the expected and the actual result are Accepted, so a
        // wrong result gives one failure rather than four more.
        if (c.result != LoginResult::Accepted || outcome.Result != LoginResult::Accepted)
            continue;
        EXPECT_EQ(outcome.State.IsSupervisor, c.state.IsSupervisor) << c.what;
        EXPECT_EQ(outcome.State.CurrentUserId, c.state.CurrentUserId) << c.what;
        EXPECT_EQ(outcome.State.PublicAccess, c.state.PublicAccess) << c.what;
        EXPECT_EQ(outcome.State.DatabaseDir, c.state.DatabaseDir) << c.what;
    }
}

TEST_F(UsersTest, OnlyAnAcceptedLoginChangesTheLoginState)
{
    TUserList list = Accounts();
    // SubmitLogin reads the accounts from disk, so they are saved first.
    ASSERT_TRUE(SaveUsers(list));
    TSettings &s = Settings();
    s.PasswordMode = 0;
    s.SupervisorPassword = "top";
    const TSettings before = s;

    // A wrong password, an inactive account and the supervisor with an empty password (while "top"
    // is set) are all refused, and none of them may touch the four login fields.
    for (const auto &[id, pw] : {std::pair<QString, QString>{"ann", "bad"}, {"off", "offpw"}, {"Supervisor", ""}}) {
        EXPECT_NE(SubmitLogin(id, pw), LoginResult::Accepted) << id.toStdString();
        EXPECT_EQ(s.IsSupervisor, before.IsSupervisor);
        EXPECT_EQ(s.PublicAccess, before.PublicAccess);
        EXPECT_EQ(s.DatabaseDir, before.DatabaseDir);
        EXPECT_EQ(s.CurrentUserId, before.CurrentUserId);
    }

    // Ro is read-only, so access 2 and its own data0002 directory.
    EXPECT_EQ(SubmitLogin("ro", "ropw"), LoginResult::Accepted);
    EXPECT_FALSE(s.IsSupervisor);
    EXPECT_EQ(s.CurrentUserId, "ro");
    EXPECT_EQ(s.PublicAccess, 2);
    EXPECT_EQ(s.DatabaseDir, homeDir + "/data0002");

    // A later supervisor login (a security check) clears the account.
    EXPECT_EQ(SubmitLogin("Supervisor", "top"), LoginResult::Accepted);
    EXPECT_TRUE(s.IsSupervisor);
    EXPECT_EQ(s.CurrentUserId, "");
    EXPECT_EQ(s.PublicAccess, 1);
    EXPECT_EQ(s.DatabaseDir, homeDir + "/DATA");
}

// Each case's stub refuses whatever it is shown, so a login that asks ends Refused and one that
// does not ask ends Accepted. From the table: login asks with several users, or with one user when
// passwords are on and a supervisor password is set. The security check asks only when passwords
// are on and a supervisor password is set.
TEST_F(UsersTest, LoginAndSecurityCheckAskOnlyWhenRequired)
{
    struct Case {
        const char *what;
        qint16 userCountMode;
        qint16 passwordMode;
        QString supervisorPassword;
        bool loginAsks;
        bool checkAsks;
    } cases[] = {
        {"one user, passwords required, none set", 0, 0, "", false, false},
        {"one user, passwords off", 0, 1, "top", false, false},
        {"one user, password set", 0, 0, "top", true, true},
        {"several users, passwords off", 1, 1, "", true, false},
        {"several users, no supervisor password", 1, 0, "", true, false},
        {"several users, password set", 1, 0, "top", true, true},
    };
    for (const Case &c : cases) {
        TSettings &s = Settings();
        s.UserCountMode = c.userCountMode;
        s.PasswordMode = c.passwordMode;
        s.SupervisorPassword = c.supervisorPassword;
        QStringList captions;
        auto refuse = [&](const QString &caption) {
            captions.append(caption);
            return kLoginRefused;
        };
        EXPECT_EQ(Login(refuse), c.loginAsks ? LoginResult::Refused : LoginResult::Accepted) << c.what;
        EXPECT_EQ(SecurityCheck(refuse), !c.checkAsks) << c.what;
        QStringList expected;
        if (c.loginAsks)
            expected << "Login";
        if (c.checkAsks)
            expected << "Security Check";
        EXPECT_EQ(captions, expected) << c.what;
    }
}

// With several users and a password set, both calls show the dialog. Only kLoginAccepted passes
// the security check, and a code of 0, as from Escape, counts as a refusal.
TEST_F(UsersTest, ModalResultsOfTheLoginDialog)
{
    Settings().UserCountMode = 1;
    struct Case {
        int modal;
        LoginResult login;
        bool check;
    } cases[] = {
        {kLoginAccepted, LoginResult::Accepted, true},
        {kLoginDeactivated, LoginResult::Deactivated, false},
        {kLoginRefused, LoginResult::Refused, false},
        {0, LoginResult::Refused, false}, // closed with Escape
    };
    Settings().PasswordMode = 0;
    Settings().SupervisorPassword = "top";
    for (const Case &c : cases) {
        auto show = [&](const QString &) { return c.modal; };
        EXPECT_EQ(Login(show), c.login) << c.modal;
        EXPECT_EQ(SecurityCheck(show), c.check) << c.modal;
    }
}

// Changing data is blocked only for a read-only account on the public directory, and that
// directory is recognised even when its name is written in lower case. Maintenance is denied for
// any account on the public directory, supervisor pages for any account, and public databases for
// no access.
TEST_F(UsersTest, WhatTheLoginStateAllows)
{
    const QString shared = homeDir + "/DATA";
    const QString own = homeDir + "/data0001";
    struct Case {
        const char *what;
        bool supervisor;
        qint16 access;
        QString dir;
        bool change, maintenance, supervisorPages, publicDbs;
    } cases[] = {
        {"no login", true, 1, shared, true, true, true, true},
        {"account, own directory, read only", false, 2, own, true, true, false, true},
        {"account, public directory, read and write", false, 1, shared, true, false, false, true},
        {"account, public directory, read only", false, 2, shared, false, false, false, true},
        {"account, public directory in other case, read only", false, 2, homeDir + "/data", false, false, false,
         true},
        {"account, no access", false, 3, own, true, true, false, false},
    };
    for (const Case &c : cases) {
        TSettings &s = Settings();
        s.IsSupervisor = c.supervisor;
        s.PublicAccess = c.access;
        s.DatabaseDir = c.dir;
        EXPECT_EQ(CanChangeData(), c.change) << c.what;
        EXPECT_EQ(CanOpenMaintenance(), c.maintenance) << c.what;
        EXPECT_EQ(CanOpenSupervisorPages(), c.supervisorPages) << c.what;
        EXPECT_EQ(CanReachPublicDatabases(), c.publicDbs) << c.what;
    }
}
