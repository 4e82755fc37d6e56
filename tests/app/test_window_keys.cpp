/*
 * Checks how a key press becomes a window command and its argument. The modifier set must match
 * exactly, so an extra Shift or a keypad flag is handled case by case. Ctrl+Alt with a letter
 * depends on whether the letter tabs are shown.
 */
#include "window_keys.h"

#include <gtest/gtest.h>

using qb::app::TWindowKey;
using qb::app::WindowKeyCommand;

TEST(WindowKeys, ModifiersMustMatchExactlyAndCtrlAltFollowsTheLetterTabs)
{
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, alt = Qt::AltModifier, none = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrlAlt = ctrl | alt;
    // Each case holds the key, the full modifier set, whether letter tabs are shown, and the
    // expected command and argument. A letter tab's argument is the letter's character code and a
    // record part's argument is its digit.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool tabs;
        TWindowKey command;
        int argument;
    } cases[] = {
        {Qt::Key_Home, ctrl | Qt::KeypadModifier, false, TWindowKey::FirstPage, 0}, // keypad Home
        {Qt::Key_Home, ctrl | Qt::ShiftModifier, false, TWindowKey::None, 0},      // selection keys stay the field's
        {Qt::Key_Home, none, false, TWindowKey::None, 0},
        {Qt::Key_PageUp, alt, false, TWindowKey::PreviousRecord, 0},
        {Qt::Key_Delete, none, false, TWindowKey::None, 0},
        {Qt::Key_4, alt, false, TWindowKey::RecordPart, 4},
        {Qt::Key_0, alt, false, TWindowKey::None, 0},
        {Qt::Key_F4, none, false, TWindowKey::PagePopup, 0},
        {Qt::Key_F4, alt, false, TWindowKey::Exit, 0},
        {Qt::Key_Z, ctrlAlt, true, TWindowKey::LetterTab, 'Z'},
        {Qt::Key_Z, ctrlAlt, false, TWindowKey::Swallow, 0},
        {Qt::Key_5, ctrlAlt, false, TWindowKey::Swallow, 0},
        {Qt::Key_5, ctrlAlt, true, TWindowKey::None, 0},
        {Qt::Key_Z, ctrlAlt | Qt::ShiftModifier, true, TWindowKey::None, 0},
        {Qt::Key_Alt, ctrlAlt, false, TWindowKey::None, 0}, // pressing the modifiers themselves
    };
    // The key and the modifiers are printed in hex on failure, so the failing row can be found in
    // the table.
    for (const auto &c : cases) {
        const auto got = WindowKeyCommand(c.key, c.modifiers, c.tabs);
        EXPECT_EQ(got.Command, c.command) << std::hex << c.key << " " << c.modifiers.toInt();
        EXPECT_EQ(got.Argument, c.argument) << std::hex << c.key;
    }
}
