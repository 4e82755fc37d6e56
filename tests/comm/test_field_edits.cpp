// The phone and attachment fields' typing rules.
#include "multimedia_edit.h"
#include "phone_edit.h"

#include <QTest>
#include <gtest/gtest.h>

TEST(PhoneEdit, OnlyPhoneCharactersAreTyped)
{
    struct Case {
        bool letters;
        const char *typed;
        const char *shown;
    };
    // Each case holds whether letters are allowed, the keys typed and the text left. Allowed
    // letters come out upper-case, yet q is refused, as are #, * and . and every letter when
    // letters are off.
    const Case cases[] = {
        {true, "1-800-abc q", "1-800-ABC "},
        {true, "+1 (555) qQ", "+1 (555) "},
        {false, "(0)12 ab-3", "(0)12 -3"},
        {false, "#*.", ""},
    };
    for (const Case &c : cases) {
        qb::comm::TPhoneEdit edit;
        edit.setLettersAllowed(c.letters);
        QTest::keyClicks(&edit, c.typed);
        EXPECT_EQ(edit.text(), c.shown) << c.typed;
    }
}

TEST(MultiMediaEdit, ShowsTheFileNameAndIgnoresTyping)
{
    qb::comm::TMultiMediaEdit edit;
    // Only the name after the last slash or backslash is shown, while path() keeps the full path;
    // typing and Backspace change neither.
    edit.setPath("/home/user/sounds/tune.wav");
    EXPECT_EQ(edit.text(), "tune.wav");
    QTest::keyClicks(&edit, "abc");
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), "tune.wav");
    EXPECT_EQ(edit.path(), "/home/user/sounds/tune.wav");
    edit.setPath("C:\\media\\clip.avi");
    EXPECT_EQ(edit.text(), "clip.avi");
}
