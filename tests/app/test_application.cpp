#include "application.h"

#include "errors.h"

#include <gtest/gtest.h>

#include <stdexcept>

using qb::app::DeliverGuarded;

// An exception thrown while an event is handled is reported, not passed on
// to the event loop; the same text is reported once.
TEST(Application, ErrorsOfEventHandlersAreReportedOnce)
{
    QStringList reported;
    const auto report = [&](const QString &text) { reported.append(text); };
    EXPECT_TRUE(DeliverGuarded([] { return true; }, report));
    const auto failing = [] () -> bool {
        throw qb::engine::EngineError(qb::engine::ErrorCode::Corrupt, "Field ENTRYNO holds no number");
    };
    EXPECT_FALSE(DeliverGuarded(failing, report));
    EXPECT_FALSE(DeliverGuarded(failing, report));
    EXPECT_FALSE(DeliverGuarded([]() -> bool { throw std::runtime_error("other"); }, report));
    EXPECT_EQ(reported, (QStringList{"Field ENTRYNO holds no number", "other"}));
}
