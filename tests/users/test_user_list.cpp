/*
 * Checks how the account list is encoded and decoded, loaded from and saved to users.lst,
 * searched, and how new accounts get a number, a data directory and unique entries. Each test
 * builds lists from TUserRec values made with the fixture's User helper, usually through ListOf,
 * and compares results by value. For the byte format, the tests check the exact hex from
 * EncodeUsers and that DecodeUsers turns damaged input into a false result while keeping every
 * account it read whole. The file tests rely on the fixture's fresh program and home directories.
 */
#include "user_list.h"

#include "users_fixture.h"

#include <QFileInfo>

using namespace qb::users;

namespace {

// Builds a TUserList in the given order, so list index i holds users[i].
TUserList ListOf(const QList<TUserRec> &users)
{
    TUserList list;
    for (const TUserRec &u : users)
        list.Append(u);
    return list;
}

// Copies a list into a QList so whole lists can be compared with one EXPECT_EQ.
QList<TUserRec> Records(const TUserList &list) { return QList<TUserRec>(list.begin(), list.end()); }

} // namespace

TEST_F(UsersTest, UsersFileIsWrittenByteForByte)
{
    TUserRec empty;
    // Stored low byte first, so this number appears as 0701 in the expected hex.
    empty.Number = 0x0107;
    empty.Status = 1;
    empty.Access = 2;
    TUserRec named;
    named.Number = 3;
    named.Name = "ab";       // 'a' ^ 5A, 'b' ^ 13
    named.Password = "xyz";  // 'x' ^ 5A, 'y' ^ 13, 'z' ^ 7E

    struct Case {
        const char *what;
        QList<TUserRec> users;
        QByteArray hex;
    } cases[] = {
        {"no accounts", {}, "0100"},
        {"one account with empty strings", {empty}, "01" "0701" "00000000" "01" "02" "00"},
        {"strings scrambled one by one with the users key", {named},
         "01" "0300" "023b71" "00" "03226a04" "00" "00" "00" "00"},
    };
    // Only the hex text is compared, so a wrong byte shows up as a readable diff.
    for (const Case &c : cases)
        EXPECT_EQ(EncodeUsers(ListOf(c.users)).toHex(), c.hex) << c.what;
}

TEST_F(UsersTest, UsersFileRoundTripsIncludingNumbersWithALowZeroByte)
{
    // 256 and 512 begin with the byte 00, the same byte as the list end.
    TUserRec longText = User(512, QString(300, 'n'), "id512", "pw");
    const TUserList list = ListOf({User(1, "Ann", "ann", "secret", 0, 1), User(256, "Bob", "bob", "", 1, 2),
                                   longText, User(9999, "Zoë Ünal", "zoe", "pässwörd")});
    TUserList read;
    ASSERT_TRUE(DecodeUsers(EncodeUsers(list), read));
    // The 300 characters written come back as 255, which are the only change expected after the
    // round trip.
    longText.Name = QString(255, 'n'); // strings are cut to 255 bytes
    EXPECT_EQ(Records(read), QList<TUserRec>({list[0], list[1], longText, list[3]}));
}

TEST_F(UsersTest, DamagedUsersFileKeepsTheAccountsReadWhole)
{
    const QByteArray good = EncodeUsers(ListOf({User(1, "Ann", "ann", "a"), User(2, "Bob", "bob", "b")}));
    // One-account encoding minus its final list-end byte, which is the offset where the second
    // account starts in good.
    const qsizetype firstEnd = EncodeUsers(ListOf({User(1, "Ann", "ann", "a")})).size() - 1;
    struct Case {
        const char *what;
        QByteArray bytes;
        int accounts;
    } cases[] = {
        {"empty file", QByteArray(), 0},
        {"wrong first byte", QByteArray("\x02\x00", 2), 0},
        {"no list end", good.left(good.size() - 1), 2},
        {"cut inside the second account", good.left(firstEnd + 5), 1},
        {"length byte past the end", QByteArray::fromHex("01010005616263"), 0},
    };
    // Each case must fail, and the count shows how many complete accounts were kept: for example,
    // cutting five bytes into the second account keeps only the first.
    for (const Case &c : cases) {
        TUserList list;
        EXPECT_FALSE(DecodeUsers(c.bytes, list)) << c.what;
        EXPECT_EQ(list.Count(), c.accounts) << c.what;
    }
}

TEST_F(UsersTest, LoadUsersReadsTheHomeDirectoryFirstThenTheProgramDirectory)
{
    TUserList list;
    // With neither file present, the call returns false and leaves the list empty.
    EXPECT_FALSE(LoadUsers(list)); // neither file: empty list
    EXPECT_TRUE(list.IsEmpty());

    WriteUsers(programDir, {User(1, "From Program", "p", "")});
    ASSERT_TRUE(LoadUsers(list));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0].Name, "From Program");

    // Once the home directory has its own file, that file wins over the program directory's, as
    // the count of 2 shows.
    WriteUsers(homeDir, {User(1, "From Home", "h", ""), User(2, "Second", "s", "")});
    ASSERT_TRUE(LoadUsers(list));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0].Name, "From Home");

    // Saving always goes to the home directory.
    list.RemoveAt(1);
    ASSERT_TRUE(SaveUsers(list));
    EXPECT_EQ(ReadBytes(homeDir + "/users.lst"), EncodeUsers(list));
    // The program directory's file is left exactly as it was written.
    EXPECT_EQ(ReadBytes(programDir + "/users.lst"), EncodeUsers(ListOf({User(1, "From Program", "p", "")})));
}

TEST_F(UsersTest, FindUserComparesExactly)
{
    // The names Bob and bob differ only in case, so a case-insensitive lookup would return the
    // wrong index.
    const TUserList list = ListOf({User(1, "Ann Lee", "ann", ""), User(2, "Bob", "Bob", ""), User(3, "bob", "bob", "")});
    EXPECT_EQ(FindUserByName(list, "Bob"), 1);
    EXPECT_EQ(FindUserByName(list, "bob"), 2);
    EXPECT_EQ(FindUserByName(list, "ann lee"), -1);
    EXPECT_EQ(FindUserById(list, "bob"), 2);
    EXPECT_EQ(FindUserById(list, "ANN"), -1);
}

TEST_F(UsersTest, NewAccountsGetAFreeNumberAndItsDirectory)
{
    TUserList three = ListOf({User(1, "A", "a", ""), User(2, "B", "b", ""), User(3, "C", "c", "")});
    ASSERT_TRUE(AddUser(three, "D", "d", "pw", 1, 2));
    ASSERT_EQ(three.Count(), 4);
    TUserRec expected = User(4, "D", "d", "pw", 1, 2);
    // Checks every field of the new record, including its number 4, which is the count plus one.
    EXPECT_EQ(three[3], expected);
    EXPECT_EQ(three[3].DataDir, "data0004");

    // The name is taken: nothing is added.
    EXPECT_FALSE(AddUser(three, "D", "other", "", 0, 0));
    EXPECT_EQ(three.Count(), 4);

    struct Case {
        const char *what;
        QList<int> numbers;
        int expected;
    } cases[] = {
        {"empty list", {}, 1},
        {"after deleting number 2 of 1..3, count + 1 is still in use", {1, 3}, 2},
        {"after deleting number 1 of 1..3", {2, 3}, 1},
        {"count + 1 free", {1, 5}, 3},
    };
    for (const Case &c : cases) {
        TUserList list;
        for (int n : c.numbers)
            list.Append(User(n, QString::number(n), QString::number(n), ""));
        // These cases show count + 1 is used when it is free, and otherwise the lowest free number
        // is used.
        EXPECT_EQ(NewUserNumber(list), c.expected) << c.what;
    }

    // A number whose directory another account holds under another name is not used.
    TUserList odd = ListOf({User(1, "A", "a", "")});
    odd[0].DataDir = "DATA0002";
    // Number 2 would be count + 1, but data0002 differs from the held DATA0002 only in case, so 3
    // is returned.
    EXPECT_EQ(NewUserNumber(odd), 3);
}

TEST_F(UsersTest, NumbersFromNineThousandNineHundredAndNinetyNineAccountsOn)
{
    // 9999 accounts, 40 missing (a damaged file gave one account number 12000):
    // the first position whose number is past its place yields the gap.
    TUserList list;
    for (int n = 1; n <= kMaxUserNumber; ++n) {
        if (n != 40)
            list.Append(User(n, QString::number(n), QString::number(n), ""));
    }
    list.Append(User(12000, "far", "far", ""));
    ASSERT_EQ(list.Count(), kMaxUserNumber);
    // The count plus one would be past kMaxUserNumber, so the gap at 40 must be found even though
    // 12000 sits at the last position.
    EXPECT_EQ(NewUserNumber(list), 40);

    // Every number taken: no account can be added.
    list[list.Count() - 1] = User(40, "forty", "forty", "");
    // With all numbers 1 to kMaxUserNumber taken, 0 means no number is free.
    EXPECT_EQ(NewUserNumber(list), 0);
    EXPECT_FALSE(AddUser(list, "one more", "more", "", 0, 0));
    EXPECT_EQ(list.Count(), kMaxUserNumber);
}

TEST_F(UsersTest, AccountEntriesKeepNamesAndUserIdsUnique)
{
    const TUserList list = ListOf({User(1, "Ann", "ann", ""), User(2, "Bob", "bob", "")});
    struct Case {
        int edited;
        QString name;
        QString userId;
        UserEntryCheck expected;
    } cases[] = {
        {-1, "", "x", UserEntryCheck::Incomplete},
        {-1, "Cy", "", UserEntryCheck::Incomplete},
        {-1, "Cy", "cy", UserEntryCheck::Ok},
        {-1, "Ann", "cy", UserEntryCheck::NameTaken},
        {-1, "Cy", "bob", UserEntryCheck::UserIdTaken},
        {-1, "Cy", "Supervisor", UserEntryCheck::UserIdTaken},
        {-1, "ann", "ANN", UserEntryCheck::Ok},
        {0, "Ann", "ann", UserEntryCheck::Ok},        // an account keeps its own name
        {0, "Bob", "ann", UserEntryCheck::NameTaken}, // renaming to another's name
        {1, "Bob", "ann", UserEntryCheck::UserIdTaken},
    };
    // An edited index of -1 is a new account. Otherwise that account's own entries are not counted
    // as taken. Name and user-id checks are case-sensitive, but Supervisor counts as taken even
    // though no account in the list holds it.
    for (const Case &c : cases)
        EXPECT_EQ(CheckUserEntry(list, c.edited, c.name, c.userId), c.expected)
            << c.edited << " " << c.name.toStdString() << " " << c.userId.toStdString();
}
