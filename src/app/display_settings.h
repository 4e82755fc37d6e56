// The display settings of the main window's popup menu PopupMenu2: six
// settings of the per-database options, each a group of exclusive choices.
#pragma once

#include <QString>
#include <QStringList>

namespace qb::store {
struct TSettings;
}

namespace qb::app {

enum class TDisplaySetting {
    MenusAndSpeedBars,  // 0 both, 1 only menus, 2 only speed bars
    SpeedBarLocation,   // 0 top, 1 bottom
    LetterTabs,         // 0 enabled, 1 disabled
    LetterTabsLocation, // 0 centre, 1 right side
    HintMessages,       // 0 show, 1 hide
    RecordDeleteMode,   // 0 ask to confirm, 1 immediate
};

struct TDisplayGroup {
    TDisplaySetting Setting;
    QString Caption;     // the group's submenu
    QStringList Choices; // one per value, in value order
};

// The groups in menu order.
const QList<TDisplayGroup> &DisplayGroups();

// A setting's value in the settings record, and setting it.
int DisplayValue(const store::TSettings &settings, TDisplaySetting setting);
void SetDisplayValue(store::TSettings &settings, TDisplaySetting setting, int value);

} // namespace qb::app
