/*
 * Describes the six display options as groups, each holding a setting, a label and choice texts.
 * It also reads and writes the matching field of store::TSettings. The Field template picks the
 * field once for both directions, returning a const reference for a const settings record and a
 * writable one otherwise.
 */
#include "display_settings.h"

#include "settings.h"

namespace qb::app {

const QList<TDisplayGroup> &DisplayGroups()
{
    // Built once, on the first call; the order here is the order in which the groups are returned.
    static const QList<TDisplayGroup> groups = {
        {TDisplaySetting::MenusAndSpeedBars, QStringLiteral("&Menus and Speed Bars"),
         {QStringLiteral("Show Both"), QStringLiteral("Show Only Menus"), QStringLiteral("Show Only Speed Bars")}},
        {TDisplaySetting::SpeedBarLocation, QStringLiteral("&Speed Bar Location"),
         {QStringLiteral("Speed Bar At The Top"), QStringLiteral("Speed Bar At The Bottom")}},
        {TDisplaySetting::LetterTabs, QStringLiteral("&Letter Tabs"),
         {QStringLiteral("Enabled"), QStringLiteral("Disabled")}},
        {TDisplaySetting::LetterTabsLocation, QStringLiteral("Letter Tabs L&ocation"),
         {QStringLiteral("Display In Center"), QStringLiteral("Display On Right Side")}},
        {TDisplaySetting::HintMessages, QStringLiteral("H&int Messages"),
         {QStringLiteral("Show"), QStringLiteral("Hide")}},
        {TDisplaySetting::RecordDeleteMode, QStringLiteral("Record &Delete Mode"),
         {QStringLiteral("Ask User To Confirm"), QStringLiteral("Immediate Delete")}},
    };
    return groups;
}

namespace {
// The setting's field, writable or not as the record is.
template <class Settings>
auto &Field(Settings &settings, TDisplaySetting setting)
{
    switch (setting) {
    case TDisplaySetting::MenusAndSpeedBars:
        return settings.MenusAndSpeedBars;
    case TDisplaySetting::SpeedBarLocation:
        return settings.SpeedBarLocation;
    case TDisplaySetting::LetterTabs:
        return settings.LetterTabs;
    case TDisplaySetting::LetterTabsLocation:
        return settings.LetterTabsLocation;
    case TDisplaySetting::HintMessages:
        return settings.HintMessages;
    case TDisplaySetting::RecordDeleteMode:
        // RecordDeleteMode leaves the switch and, like any value outside the enum, gets the final
        // return.
        break;
    }
    return settings.RecordDeleteMode;
}
} // namespace

int DisplayValue(const store::TSettings &settings, TDisplaySetting setting)
{
    return Field(settings, setting);
}

void SetDisplayValue(store::TSettings &settings, TDisplaySetting setting, int value)
{
    // The value is narrowed to qint16 before it is stored.
    Field(settings, setting) = qint16(value);
}

} // namespace qb::app
