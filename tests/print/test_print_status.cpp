#include "print_status.h"

#include <gtest/gtest.h>

using qb::print::ExpandStatusText;
using qb::print::TPrintStatus;

TEST(PrintStatus, ExpandsPageLinesAndBreaksOnce)
{
    struct Case {
        const char *format;
        int page;
        const char *line0, *line1;
        const char *expected;
    } cases[] = {
        {"Printing Page %p\r%0\r%1", 12, "Printing Report Page", "", "Printing Page 12\nPrinting Report Page\n"},
        {"%1 - %0 (%p/%p)", 3, "a", "b", "b - a (3/3)"},
        {"\rReport Completed!", 7, "", "", "\nReport Completed!"},
        // A line is put in as it is: a %p in it is not a page number.
        {"%0", 5, "100%p done", "", "100%p done"},
        {"100%% of %p", 2, "", "", "100% of 2"},
        // Unknown sequences and a trailing % stay.
        {"%2 %x 50%", 1, "", "", "%2 %x 50%"},
        {"", 1, "x", "y", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExpandStatusText(c.format, c.page, c.line0, c.line1), QString(c.expected)) << c.format;

    TPrintStatus status;
    status.Page = 4;
    EXPECT_EQ(status.Text(), "Printing page 4");
}
