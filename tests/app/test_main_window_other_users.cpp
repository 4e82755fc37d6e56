// The running main window next to another user's process on the same
// database: without any command, the window's own idle check brings the
// list and the letters up to date within two seconds, while the record
// being edited keeps its lock, its typed text and the caret.
#include "main_window.h"

#include "list_page_logic.h"
#include "record_page.h"
#include "tables.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include "main_window_fixture.h"

#ifdef QB_OTHER_USER

namespace {

constexpr int kWithinMs = 2000;

// Lets the event loop run until `done` holds or `ms` have passed.
bool WaitFor(const std::function<bool()> &done, int ms = kWithinMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(20);
    }
    return true;
}

class OtherUserWindowTest : public MainWindowTest {
protected:
    QString Other(const QStringList &args)
    {
        QProcess p;
        p.start(QB_OTHER_USER, args.mid(0, 1) + QStringList{dataDir + "/data.dbf"} + args.mid(1));
        EXPECT_TRUE(p.waitForFinished(20000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
        return out;
    }

    bool LockedElsewhere(const QString &title)
    {
        auto c = engine::Cursor::open((dataDir + "/data.dbf").toStdString());
        for (bool on = c->first(); on && !c->eof(); c->next(), on = !c->eof()) {
            if (c->getText("TITLE") != title.toStdString())
                continue;
            try {
                c->edit();
            } catch (const engine::EngineError &) {
                return true;
            }
            c->cancel();
            return false;
        }
        ADD_FAILURE() << "no record " << title.toStdString();
        return false;
    }
};

} // namespace

TEST_F(OtherUserWindowTest, AnotherUsersRecordsAppearMoveAndGoWhileTheEditedRecordStaysUntouched)
{
    app::TForm3 *w = Start();
    ASSERT_NE(w, nullptr);
    AddRecords(w, {"Alpha", "Beta"});
    const int title = w->Tables().RecordTable.Cursor().fieldIndex("TITLE");
    ASSERT_TRUE(w->ApplySortOrder({quint8(title), 0, 0, 0}));
    messages.shown.clear();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    ASSERT_EQ(w->ListLogic().CurrentLetter, 'A');
    ASSERT_EQ(ListTitles(w), QStringList{"Alpha"});

    // The user is typing into the first record.
    auto *field = qobject_cast<QLineEdit *>(w->RecordPage->Field(1));
    ASSERT_NE(field, nullptr);
    field->setFocus(Qt::MouseFocusReason);
    field->selectAll();
    QTest::keyClicks(field, "Alpha typed");
    ASSERT_TRUE(field->isModified());

    const QString appended = Other({"append", "Apricot"});
    ASSERT_TRUE(appended.startsWith("appended ")) << appended.toStdString();
    EXPECT_TRUE(WaitFor([&] { return ListTitles(w) == QStringList{"Alpha", "Apricot"}; }))
        << ListTitles(w).join(",").toStdString();
    EXPECT_EQ(w->ListLogic().LetterCounts[0], 2);

    // A title changed elsewhere moves its record to its new letter.
    Other({"retitle", "3", "Cherry"}); // Beta: the second entry number
    EXPECT_TRUE(WaitFor([&] { return w->ListLogic().LetterCounts[size_t('C' - 'A')] == 1; }));
    EXPECT_EQ(w->ListLogic().LetterCounts[size_t('B' - 'A')], 0);

    // A record deleted elsewhere leaves the list.
    Other({"delete", appended.section(' ', 1)});
    EXPECT_TRUE(WaitFor([&] { return ListTitles(w) == QStringList{"Alpha"}; }))
        << ListTitles(w).join(",").toStdString();

    // The record being edited was never reloaded or let go.
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(field->text(), "Alpha typed");
    EXPECT_EQ(w->RecordPage->RStatus->text(), "Read/Write Access");
    EXPECT_TRUE(LockedElsewhere("Alpha"));
    EXPECT_EQ(w->ListLogic().SelectedRow, 0);
    ASSERT_TRUE(w->PrepareForDialog());
    w->ListLogic().RefreshList();
    EXPECT_EQ(ListTitles(w), QStringList{"Alpha typed"});
    EXPECT_TRUE(messages.shown.empty()) << messages.Texts().join(" | ").toStdString();
}

TEST_F(OtherUserWindowTest, TheCheckWaitsWhileADialogOrTableWideWorkIsUnderWay)
{
    app::TForm3 *w = Start();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->OtherUsersTimer->isActive());
    EXPECT_TRUE(w->FollowOtherUsers());
    QWidget modal;
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    EXPECT_FALSE(w->FollowOtherUsers());
    modal.close();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    EXPECT_FALSE(w->FollowOtherUsers()) << "table-wide work under way";
    QApplication::restoreOverrideCursor();
    EXPECT_TRUE(w->FollowOtherUsers());
}

#endif
