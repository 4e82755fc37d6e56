// The typed confirmation dialog: only "YES" confirms, typed in any case.
#include "delete_dlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using qb::app::TDeleteDlg1;

// Whatever is typed appears upper-cased and cut to three characters. Only OK with "YES" confirms,
// and the dialog hides after either button.
TEST(DeleteDlg, OnlyYesTypedInAnyCaseConfirms)
{
    struct Case {
        const char *typed;
        bool ok;       // OK (true) or Cancel
        bool confirms;
        const char *shown;
    };
    const Case cases[] = {
        {"yes", true, true, "YES"},
        {"YeS", true, true, "YES"},
        {"ye", true, false, "YE"},
        {"yess", true, true, "YES"}, // a fourth character cannot be typed
        {"no", true, false, "NO"},
        {"yes", false, false, "YES"},
        {"", true, false, ""},
    };
    for (const Case &c : cases) {
        TDeleteDlg1 dlg;
        dlg.show();
        QTest::keyClicks(dlg.Edit1, QString::fromLatin1(c.typed));
        EXPECT_EQ(dlg.Edit1->text(), QString::fromLatin1(c.shown)) << c.typed;
        QTest::mouseClick(c.ok ? dlg.OKBtn : dlg.CancelBtn, Qt::LeftButton);
        EXPECT_EQ(dlg.Confirmed(), c.confirms) << c.typed << (c.ok ? " OK" : " Cancel");
        EXPECT_FALSE(dlg.isVisible());
    }
}

// SetTexts replaces the title, the first line and the warning.
TEST(DeleteDlg, CallersSetTheirTextsOverTheDefaults)
{
    TDeleteDlg1 dlg;
    EXPECT_EQ(dlg.windowTitle(), "Confirm Action");
    EXPECT_EQ(dlg.Label1->text(), "If you want to Delete the selected Record please");
    EXPECT_EQ(dlg.Label2->text(), "type in 'YES':");
    EXPECT_EQ(dlg.Label3->text(), "WARNING! Record Deletion cannot be Undone!");
    dlg.SetTexts("Confirm", "If you want to Delete the Database please", "WARNING! This operation cannot be Undone!");
    EXPECT_EQ(dlg.windowTitle(), "Confirm");
    EXPECT_EQ(dlg.Label1->text(), "If you want to Delete the Database please");
    EXPECT_EQ(dlg.Label3->text(), "WARNING! This operation cannot be Undone!");
}
