// The widgets over the editor logic: typing, leaving, the menus and the pop-ups.
#include "cal_pop.h"
#include "calc_dlg.h"
#include "currency_edit.h"
#include "date_edit.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace qb::editors;

namespace {

const QDate kToday(2025, 6, 15);

// Counts each invalid-date report in place of the edit's own, so a test can check how many times
// leaving the field or calling reportInvalid raised one.
class CountingDateEdit : public TDateEdit {
public:
    using TDateEdit::TDateEdit;
    int invalidShown = 0;

protected:
    void showInvalidDate() override { ++invalidShown; }
};

// A window with a date edit, a currency edit and a plain edit to move the focus to.
struct Form {
    // The editors are children of this window. The constructor shows and activates it because the
    // editors act on focus changes, which Qt delivers only inside an active window.
    QWidget window;
    CountingDateEdit *date = new CountingDateEdit(TLocaleFormats(), &window);
    TCurrencyEdit *price = new TCurrencyEdit(TLocaleFormats(), &window);
    QLineEdit *other = new QLineEdit(&window);

    Form()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(date);
        layout->addWidget(price);
        layout->addWidget(other);
        date->setToday([] { return kToday; });
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void focus(QWidget *w, Qt::FocusReason r = Qt::TabFocusReason)
    {
        w->setFocus(r);
        // Lets the focus-out and focus-in handlers run before the caller checks the fields.
        QCoreApplication::processEvents();
    }
};

// Runs f on the modal pop-up once it is open.
template <typename Dialog, typename F>
void whenOpen(F f)
{
    // The open call returns only when the pop-up closes, so f is queued as a zero-delay timer that
    // fires inside the pop-up's own event loop. A failed ASSERT there ends only the lambda.
    QTimer::singleShot(0, [f] {
        auto *d = qobject_cast<Dialog *>(QApplication::activePopupWidget());
        ASSERT_NE(d, nullptr);
        f(d);
    });
}

} // namespace

TEST(CurrencyEditWidget, LeavingShowsFormattedValueInSignColour)
{
    // On leaving, the text is formatted with the default picture. Negative values show in red, and
    // all others, zero included, show in blue.
    const struct { const char *typed; const char *shown; double value; bool negative; } cases[] = {
        {"1234.5", "1,234.50", 1234.5, false},
        {"-1234.5", "-1,234.50", -1234.5, true},
        {"12a3", "123.00", 123, false},
        {"", "0.00", 0, false},
    };
    for (const auto &c : cases) {
        Form f;
        f.focus(f.price);
        QTest::keyClicks(f.price, QString::fromLatin1(c.typed));
        if (QString::fromLatin1(c.typed) == QLatin1String("12a3")) {
            EXPECT_EQ(f.price->text(), QStringLiteral("123")) << "the letter is dropped";
        }
        f.focus(f.other);
        EXPECT_EQ(f.price->text(), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_DOUBLE_EQ(f.price->value(), c.value) << c.typed;
        EXPECT_EQ(f.price->textColor(), c.negative ? QColor(Qt::red) : QColor(Qt::blue)) << c.typed;
    }
}

TEST(CurrencyEditWidget, ValueFormatAndColours)
{
    // textColor follows the sign now shown, so changing the colour for the other sign leaves it
    // unchanged.
    TCurrencyEdit e;
    e.setValue(-5);
    EXPECT_EQ(e.text(), QStringLiteral("-5.00"));
    e.setNegativeColor(Qt::darkMagenta);
    EXPECT_EQ(e.textColor(), QColor(Qt::darkMagenta));
    e.setPositiveColor(Qt::green);   // not the sign shown: no repaint
    EXPECT_EQ(e.textColor(), QColor(Qt::darkMagenta));
    // Changing the picture reformats the held value at once, here into its bracketed negative
    // section.
    e.setDisplayFormat(QStringLiteral("0.0;(0.0)"));
    EXPECT_EQ(e.text(), QStringLiteral("(5.0)"));
    e.clearValue();
    EXPECT_TRUE(e.isEmpty());
    EXPECT_EQ(e.text(), QString());
}

TEST(CurrencyEditWidget, CalculatorResultOrCancel)
{
    Form f;
    f.price->setValue(1234.5);

    // While the calculator is open, the field mirrors its display in black and follows each
    // button. Cancel then puts back the old text and value.
    whenOpen<TCalcDlg>([&](TCalcDlg *d) {
        EXPECT_EQ(f.price->text(), QStringLiteral("0"));
        EXPECT_EQ(f.price->textColor(), QColor(Qt::black));
        QTest::mouseClick(d->buttonFor(QLatin1Char('7')), Qt::LeftButton);
        EXPECT_EQ(f.price->text(), QStringLiteral("7"));
        EXPECT_TRUE(d->B_OK->hasFocus());
        QTest::mouseClick(d->B_Cancel, Qt::LeftButton);
    });
    f.price->openCalculator();
    EXPECT_EQ(f.price->text(), QStringLiteral("1,234.50"));
    EXPECT_DOUBLE_EQ(f.price->value(), 1234.5);

    // Enter keeps the calculator's full value, but the field shows it in its own two-decimal
    // picture.
    whenOpen<TCalcDlg>([](TCalcDlg *d) { QTest::keyClicks(d, QStringLiteral("1/3")); QTest::keyClick(d, Qt::Key_Return); });
    f.price->openCalculator();
    EXPECT_EQ(f.price->text(), QStringLiteral("0.33"));
    EXPECT_DOUBLE_EQ(f.price->value(), 0.3333333333);

    whenOpen<TCalcDlg>([](TCalcDlg *d) { QTest::keyClicks(d, QStringLiteral("8_")); QTest::keyClick(d, Qt::Key_Escape); });
    f.price->openCalculator();
    EXPECT_EQ(f.price->text(), QStringLiteral("0.33"));
}

TEST(CalculatorWidget, KeysAndButtonsDriveTheTarget)
{
    QLineEdit target;
    // The dialog writes its display straight into the line edit it was given, starting at 0, and
    // it has a fixed size.
    TCalcDlg d(&target);
    EXPECT_EQ(d.size(), QSize(115, 176));
    EXPECT_EQ(target.text(), QStringLiteral("0"));
    QTest::keyClicks(&d, QStringLiteral("1/0="));
    EXPECT_EQ(target.text(), QStringLiteral("Error"));
    // In the Error state, neither buttons nor typed keys change the display; only c clears it.
    QTest::mouseClick(d.buttonFor(QLatin1Char('5')), Qt::LeftButton);
    QTest::keyClicks(d.B_OK, QStringLiteral("+2"));
    EXPECT_EQ(target.text(), QStringLiteral("Error"));
    QTest::keyClicks(d.B_OK, QStringLiteral("c"));   // typed keys reach the calculator through the focused button
    EXPECT_EQ(target.text(), QStringLiteral("0"));
    QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("B_2")), Qt::LeftButton);
    QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("B_Sign")), Qt::LeftButton);
    EXPECT_EQ(target.text(), QStringLiteral("-2"));
}

TEST(DateEditWidget, TypingAndLeaving)
{
    Form f;
    f.focus(f.date);
    // The x is refused, and the mask steps over its separators, so eight digits fill the date.
    QTest::keyClicks(f.date, QStringLiteral("12x312024"));
    EXPECT_EQ(f.date->text(), QStringLiteral("12/31/2024"));
    f.focus(f.other);
    EXPECT_EQ(f.date->date(), QDate(2024, 12, 31));
    EXPECT_EQ(f.date->invalidShown, 0);

    // An incomplete date: "Invalid Date!" and the focus goes back.
    f.focus(f.date);
    QTest::keyClick(f.date, Qt::Key_End);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(f.date, Qt::Key_Backspace);
    EXPECT_EQ(f.date->text(), QStringLiteral("12/31/____"));
    // A mouse-driven focus change on an incomplete date raises one report and pulls the focus
    // back. The short waits let the pending events run first.
    f.focus(f.other, Qt::MouseFocusReason);
    QTest::qWait(20);
    EXPECT_EQ(f.date->invalidShown, 1);
    EXPECT_TRUE(f.date->hasFocus());
    EXPECT_FALSE(f.date->isValid());

    // The host reports it first (a command given while the field is being
    // left): the user hears it once, and the field keeps the focus.
    f.other->setFocus(Qt::MouseFocusReason);
    // reportInvalid, called while the focus is moving away, counts as the report for that
    // departure. The user hears it once, and the field keeps the focus.
    f.date->reportInvalid();
    QTest::qWait(20);
    EXPECT_EQ(f.date->invalidShown, 2);
    EXPECT_TRUE(f.date->hasFocus());
    // and leaving it again still checks it.
    f.focus(f.other, Qt::MouseFocusReason);
    QTest::qWait(20);
    EXPECT_EQ(f.date->invalidShown, 3);
}

TEST(CurrencyEditWidget, AFieldThatKeepsBlanksStaysEmptyUntilSomethingIsTyped)
{
    Form f;
    // A field that keeps blanks stays empty when it is entered and left with nothing typed.
    // Without this setting, it would show 0.00.
    f.price->setKeepsBlank(true);
    f.focus(f.price);
    f.focus(f.other);
    EXPECT_EQ(f.price->text(), QString());
    EXPECT_TRUE(f.price->isBlank());
    // What is typed counts before the field is left.
    f.focus(f.price);
    QTest::keyClicks(f.price, QStringLiteral("0"));
    EXPECT_FALSE(f.price->isBlank());
    // shownValue reads the text as typed, first 0 and then 07.5. value() keeps the last committed
    // number until commitText formats and stores the new one.
    EXPECT_DOUBLE_EQ(f.price->shownValue(), 0);
    QTest::keyClicks(f.price, QStringLiteral("7.5"));
    EXPECT_DOUBLE_EQ(f.price->shownValue(), 7.5);
    EXPECT_DOUBLE_EQ(f.price->value(), 0);
    f.price->commitText();
    EXPECT_EQ(f.price->text(), QStringLiteral("7.50"));
    EXPECT_DOUBLE_EQ(f.price->value(), 7.5);
}

TEST(DateEditWidget, PopupMenu)
{
    TDateEdit e;
    e.setToday([] { return kToday; });
    QStringList items;
    for (QAction *a : e.popupMenu()->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // The indexes used below follow this order: 0 Undo, 1 Today, 2 Clear, 6 Date Format and 8
    // Help.
    EXPECT_EQ(items, QStringList({"&Undo", "&Today", "&Clear", "-", "&Font...", "C&olor...", "&Date Format", "-", "&Help"}));

    QSignalSpy chosen(&e, &TDateEdit::formatChosen);
    QSignalSpy help(&e, &TDateEdit::helpRequested);
    ASSERT_TRUE(e.setText(QStringLiteral("12/31/2024")));
    QMenu *formats = e.popupMenu()->actions().at(6)->menu();
    ASSERT_NE(formats, nullptr);
    // Item 2 of the format submenu is yyyy/mm/dd. The date is kept in the new order, and
    // formatChosen carries the item number, which is also kept as formatTag.
    formats->actions().at(2)->trigger();
    EXPECT_EQ(e.text(), QStringLiteral("2024/12/31"));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 2);
    EXPECT_EQ(e.formatTag(), 2);

    e.popupMenu()->actions().at(2)->trigger();   // Clear
    EXPECT_TRUE(e.isEmpty());
    EXPECT_EQ(e.dateValue(), 0);
    // Undo goes back past Clear to 31 December 2024. Today then shows in the chosen format.
    e.popupMenu()->actions().at(0)->trigger();   // Undo
    EXPECT_EQ(e.date(), QDate(2024, 12, 31));
    e.popupMenu()->actions().at(1)->trigger();   // Today
    EXPECT_EQ(e.text(), QStringLiteral("2025/06/15"));

    // Help with no topic set emits nothing. Once a topic is set, it is passed in helpRequested.
    e.popupMenu()->actions().at(8)->trigger();   // no help topic: nothing
    e.setHelpTopic(36);
    e.popupMenu()->actions().at(8)->trigger();
    ASSERT_EQ(help.count(), 1);
    EXPECT_EQ(help.at(0).at(0).toInt(), 36);

    e.hideFontColorItems();
    EXPECT_FALSE(e.popupMenu()->actions().at(4)->isVisible());
    EXPECT_FALSE(e.popupMenu()->actions().at(5)->isVisible());
}

TEST(DateEditWidget, CalendarChoosesADate)
{
    Form f;
    f.date->setDate(QDate(2024, 2, 28));

    whenOpen<TfrmCalPop>([](TfrmCalPop *p) {
        // From 28 February 2024, two steps right go through the leap day to 1 March. Return
        // accepts the date and puts the cursor at the start.
        QTest::keyClick(p, Qt::Key_Right);
        QTest::keyClick(p, Qt::Key_Right);
        QTest::keyClick(p, Qt::Key_Return);
    });
    f.date->openCalendar();
    EXPECT_EQ(f.date->date(), QDate(2024, 3, 1));
    EXPECT_EQ(f.date->cursorPosition(), 0);

    // Escape after PageDown drops the move and leaves the date unchanged. The Today button accepts
    // today at once.
    whenOpen<TfrmCalPop>([](TfrmCalPop *p) { QTest::keyClick(p, Qt::Key_PageDown); QTest::keyClick(p, Qt::Key_Escape); });
    f.date->openCalendar();
    EXPECT_EQ(f.date->date(), QDate(2024, 3, 1));

    whenOpen<TfrmCalPop>([](TfrmCalPop *p) { QTest::mouseClick(p->TodayBtn, Qt::LeftButton); });
    f.date->openCalendar();
    EXPECT_EQ(f.date->date(), kToday);

    // An empty field opens at today; a click on a day chooses it.
    f.date->setDate(QDate());
    whenOpen<TfrmCalPop>([](TfrmCalPop *p) {
        EXPECT_EQ(p->state().selected(), kToday);
        const QPoint cell = p->state().cellOf(20);
        // cellOf gives the column as x and the row as y, while dayRect takes the row first. A
        // press and release inside the cell choose day 20 of the month shown.
        const QPoint at = p->dayRect(cell.y(), cell.x()).center();
        QTest::mousePress(p, Qt::LeftButton, {}, at);
        QTest::mouseRelease(p, Qt::LeftButton, {}, at);
    });
    f.date->openCalendar();
    EXPECT_EQ(f.date->date(), QDate(2025, 6, 20));
}
