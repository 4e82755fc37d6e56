#include "message_boxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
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
    auto attempt = std::make_shared<std::function<void(int)>>();
    *attempt = [act, attempt](int left) {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            act(box);
            return;
        }
        if (left > 0)
            QTimer::singleShot(10, [attempt, left] { (*attempt)(left - 1); });
        else
            ADD_FAILURE() << "no message box appeared";
    };
    QTimer::singleShot(0, [attempt] { (*attempt)(300); });
}

QStringList ButtonTexts(QMessageBox *box)
{
    QStringList texts;
    for (QAbstractButton *b : box->buttons())
        texts.append(b->text());
    texts.sort();
    return texts;
}

} // namespace

TEST(MessageBoxes, KindTextButtonsAndAHelpButtonThatKeepsTheBoxOpen)
{
    TMessageBoxes messages;
    bool seen = false;
    OnNextBox([&](QMessageBox *box) {
        seen = true;
        EXPECT_EQ(box->windowTitle(), "Warning");
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_EQ(box->text(), "Not closed normally!\nRestore it.");
        EXPECT_EQ(ButtonTexts(box), QStringList({"&Help", "OK"}));
        QAbstractButton *help = nullptr;
        for (QAbstractButton *b : box->buttons()) {
            if (box->buttonRole(b) == QMessageBox::HelpRole)
                help = b;
        }
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->property("helpTopic").toInt(), 123);
        QTest::mouseClick(help, Qt::LeftButton);
        EXPECT_TRUE(box->isVisible());
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    messages.Warning("Not closed normally!\rRestore it.", 123);
    EXPECT_TRUE(seen);

    OnNextBox([](QMessageBox *box) {
        EXPECT_EQ(box->windowTitle(), "Error");
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_EQ(ButtonTexts(box), QStringList({"OK"}));
        box->button(QMessageBox::Ok)->click();
    });
    messages.Error("Incorrect Login!");
}

TEST(MessageBoxes, QuestionsAnswerYesOrNo)
{
    TMessageBoxes messages;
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
