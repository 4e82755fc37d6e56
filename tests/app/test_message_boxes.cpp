/*
 * Tests TMessageBoxes by queueing a check before each blocking call. The check finds the box once
 * the call's modal loop shows it, inspects its title, icon, text and buttons, then clicks a button
 * or presses a key so the call can return. BlockWatch listens to events across the whole
 * application and records which windows are blocked by a modal one. This lets a test confirm that
 * the help window stays usable while a box waits. OnNextBox must be called before the call that
 * opens the box, because that call does not return until the box is closed.
 */
#include "message_boxes.h"

#include "help_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTextBrowser>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using qb::app::TMessageBoxes;
using qb::store::MessageKind;

namespace {

// Runs `act` on the next message box once it is shown.
void OnNextBox(std::function<void(QMessageBox *)> act)
{
    // The closure lives in a shared_ptr that it also captures. Each rescheduled timer can then
    // call the same closure after OnNextBox has returned.
    auto attempt = std::make_shared<std::function<void(int)>>();
    *attempt = [act, attempt](int left) {
        // The box exists only once the modal call's own event loop is running, so every try asks
        // again for the active modal widget.
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            act(box);
            return;
        }
        // There are 300 tries 10 ms apart, about three seconds in all, before the test records
        // that no box came.
        if (left > 0)
            QTimer::singleShot(10, [attempt, left] { (*attempt)(left - 1); });
        else
            ADD_FAILURE() << "no message box appeared";
    };
    // The first try is queued with zero delay, so it runs only when an event loop spins, which is
    // inside the blocking call made right after OnNextBox.
    QTimer::singleShot(0, [attempt] { (*attempt)(300); });
}

// The texts are sorted so the expected list does not depend on the order in which the box lays out
// its buttons.
QStringList ButtonTexts(QMessageBox *box)
{
    QStringList texts;
    for (QAbstractButton *b : box->buttons())
        texts.append(b->text());
    texts.sort();
    return texts;
}

} // namespace

// Follows whether widgets are blocked by a modal window.
class BlockWatch : public QObject {
public:
    // The filter is installed on the application, so it sees WindowBlocked and WindowUnblocked for
    // every window, including the parentless help window.
    BlockWatch() { qApp->installEventFilter(this); }
    ~BlockWatch() override { qApp->removeEventFilter(this); }
    bool Blocked(QObject *o) const { return blocked_.contains(o); }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::WindowBlocked)
            blocked_.insert(o);
        else if (e->type() == QEvent::WindowUnblocked)
            blocked_.remove(o);
        // Returning false passes every event on unchanged, so the watch only observes.
        return false;
    }

private:
    // Holds the objects that are blocked now: an object is added on WindowBlocked and removed
    // again on WindowUnblocked.
    QSet<QObject *> blocked_;
};

TEST(MessageBoxes, KindTextButtonsAndAHelpButtonThatKeepsTheBoxOpen)
{
    TMessageBoxes messages;
    BlockWatch blocked;
    bool seen = false;
    OnNextBox([&](QMessageBox *box) {
        seen = true;
        EXPECT_EQ(box->windowTitle(), "Warning");
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        // The "\r" in the text passed to Warning below shows up as a "\n" line break in the box.
        EXPECT_EQ(box->text(), "Not closed normally!\nRestore it.");
        EXPECT_EQ(ButtonTexts(box), QStringList({"&Help", "OK"}));
        QAbstractButton *help = nullptr;
        for (QAbstractButton *b : box->buttons()) {
            if (box->buttonRole(b) == QMessageBox::HelpRole)
                help = b;
        }
        ASSERT_NE(help, nullptr);
        // The help topic passed to Warning (123) is carried on the Help button as its helpTopic
        // property.
        EXPECT_EQ(help->property("helpTopic").toInt(), 123);
        QTest::mouseClick(help, Qt::LeftButton);
        // Clicking Help must not end the modal loop, otherwise Warning would return before the
        // help window could be checked.
        EXPECT_TRUE(box->isVisible());
        // Help opens the help window at the topic, usable while the box waits.
        qb::app::THelpWindow *window = qb::app::HelpWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->Topic(), 123);
        // The help window must not be blocked by the box, or the user could not read it while the
        // box waits.
        EXPECT_FALSE(blocked.Blocked(window)) << "the help window is blocked by the box";
        // OK ends the modal loop, and only then does Warning return.
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    messages.Warning("Not closed normally!\rRestore it.", 123);
    // seen proves the callback ran, rather than the box never appearing.
    EXPECT_TRUE(seen);
    // The help window outlives the box, as a window of its own.
    qb::app::THelpWindow *window = qb::app::HelpWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // With no parent widget, the help window is not destroyed together with the box.
    EXPECT_EQ(window->parentWidget(), nullptr);
    // Escape in the page closes it, as in the dialogs.
    QTest::keyClick(window->Browser, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());

    OnNextBox([](QMessageBox *box) {
        EXPECT_EQ(box->windowTitle(), "Error");
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        // Error called without a help topic shows only OK, with no Help button.
        EXPECT_EQ(ButtonTexts(box), QStringList({"OK"}));
        box->button(QMessageBox::Ok)->click();
    });
    messages.Error("Incorrect Login!");
}

TEST(MessageBoxes, QuestionsAnswerYesOrNo)
{
    TMessageBoxes messages;
    // Both answers are tried: Ask returns true only when Yes is clicked.
    for (bool yes : {true, false}) {
        OnNextBox([yes](QMessageBox *box) {
            EXPECT_EQ(ButtonTexts(box), QStringList({"&No", "&Yes"}));
            box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        EXPECT_EQ(messages.Ask(MessageKind::Information, "Activate?"), yes);
    }
    OnNextBox([](QMessageBox *box) {
        EXPECT_EQ(box->windowTitle(), "Confirm");
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_TRUE(messages.Confirm("Delete Selected User and his Data?"));
}

// Escape closes every box: OK with or without Help, No for a question.
TEST(MessageBoxes, EscapeClosesBoxesWithHelpToo)
{
    TMessageBoxes messages;
    // A zero topic and a nonzero topic are both tried, so Escape is checked on boxes with
    // different button sets.
    for (int topic : {0, 62}) {
        bool seen = false;
        OnNextBox([&](QMessageBox *box) {
            seen = true;
            QTest::keyClick(box, Qt::Key_Escape);
            // If Escape failed, OK is clicked anyway so that Error returns and the loop goes on.
            if (box->isVisible()) {
                ADD_FAILURE() << "Escape left the box open (help topic " << topic << ")";
                box->button(QMessageBox::Ok)->click();
            }
        });
        messages.Error("Corrupt Memo Field!!!", topic);
        EXPECT_TRUE(seen);
    }
    OnNextBox([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); });
    // Escape on a question answers No, so Ask returns false.
    EXPECT_FALSE(messages.Ask(MessageKind::Warning, "Retry?", 62));
}
