/*
 * Tests how an address gets a scheme chosen by its service type, matched without regard to letter
 * case. Also tests how the browser sender handles an empty address, an open that succeeds and one
 * that is refused.
 */
#include "browser.h"

#include "scripted_messages.h"

#include <gtest/gtest.h>

using qb::comm::CompleteBrowserAddress;
using qb::comm::TBrowser;

TEST(BrowserAddress, CompletedByServiceType)
{
    const struct {
        // Each case holds the address, the service type and the exact string that must reach the
        // browser. An address that already carries its scheme is kept as given.
        const char *address, *type, *sent;
    } cases[] = {
        {"www.example.org", "WWW", "http://www.example.org"},
        {"www.example.org", "www", "http://www.example.org"},
        {"https://example.org/a", "WWW", "https://example.org/a"},
        {"gopher.example.org", "Gopher", "gopher://gopher.example.org"},
        {"ftp.example.org", "FTP", "ftp://ftp.example.org"},
        {"comp.lang", "NewsGroup", "news:comp.lang"},
        {"news:comp.lang", "News", "news:comp.lang"},
        {"example.org", "Other", "example.org"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CompleteBrowserAddress(c.address, c.type), c.sent) << c.address << " " << c.type;
}

TEST(Browser, SendsTheCompletedAddressOrSaysNoBrowserWasFound)
{
    ScriptedMessages messages;
    TBrowser browser(messages);
    QStringList opened;
    bool answer = true;
    // The opener records each URL and returns whatever answer holds at call time, since answer is
    // captured by reference.
    browser.Open = [&](const QString &url) {
        opened << url;
        return answer;
    };

    EXPECT_FALSE(browser.Send(QString())); // nothing to send: no browser asked, no message
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(messages.shown.empty());

    EXPECT_TRUE(browser.Send(QStringLiteral("www.example.org")));
    EXPECT_EQ(opened, QStringList{QStringLiteral("http://www.example.org")});
    EXPECT_TRUE(messages.shown.empty());

    // A refused open makes Send and Success false and shows exactly one message, beginning with
    // the not-found text and carrying help topic 113.
    answer = false;
    EXPECT_FALSE(browser.Send(QStringLiteral("www.example.org")));
    EXPECT_FALSE(browser.Success());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].Text.startsWith(QStringLiteral("Browser Not Found!\r")));
    EXPECT_EQ(messages.shown[0].HelpTopic, 113);
}
