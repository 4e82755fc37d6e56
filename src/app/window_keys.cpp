/*
 * Maps a key press to a window command. Ctrl+Alt combinations are settled first, then Alt+digit
 * record parts, then a scan of the fixed binding table, where the key and the whole modifier set
 * must match exactly. Anything else gives None, so the focused control receives the key.
 */
#include "window_keys.h"

namespace qb::app {

namespace {

struct TKeyBinding {
    int Key;
    Qt::KeyboardModifiers Modifiers;
    TWindowKey Command;
};

// Modifiers are compared with ==, so Ctrl+Shift+F matches no entry, and F4 alone and Alt+F4 are
// separate entries.
const TKeyBinding kBindings[] = {
    {Qt::Key_Home, Qt::ControlModifier, TWindowKey::FirstPage},
    {Qt::Key_PageUp, Qt::ControlModifier, TWindowKey::PageUp},
    {Qt::Key_PageDown, Qt::ControlModifier, TWindowKey::PageDown},
    {Qt::Key_End, Qt::ControlModifier, TWindowKey::LastPage},
    {Qt::Key_F, Qt::ControlModifier, TWindowKey::Find},
    {Qt::Key_G, Qt::ControlModifier, TWindowKey::HomePage},
    {Qt::Key_N, Qt::ControlModifier, TWindowKey::NewRecord},
    {Qt::Key_O, Qt::ControlModifier, TWindowKey::Options},
    {Qt::Key_P, Qt::ControlModifier, TWindowKey::Print},
    {Qt::Key_F4, Qt::AltModifier, TWindowKey::Exit},
    {Qt::Key_PageUp, Qt::AltModifier, TWindowKey::PreviousRecord},
    {Qt::Key_PageDown, Qt::AltModifier, TWindowKey::NextRecord},
    {Qt::Key_Delete, Qt::AltModifier, TWindowKey::DeleteRecord},
    {Qt::Key_C, Qt::AltModifier, TWindowKey::CopyRecord},
    {Qt::Key_T, Qt::AltModifier, TWindowKey::PasteRecord},
    {Qt::Key_U, Qt::AltModifier, TWindowKey::UndoRecord},
    {Qt::Key_P, Qt::AltModifier, TWindowKey::PrintRecord},
    {Qt::Key_Y, Qt::AltModifier, TWindowKey::Synchronise},
    {Qt::Key_F2, Qt::NoModifier, TWindowKey::WindowPopup},
    {Qt::Key_F3, Qt::NoModifier, TWindowKey::RowPopup},
    {Qt::Key_F4, Qt::NoModifier, TWindowKey::PagePopup},
    {Qt::Key_F5, Qt::NoModifier, TWindowKey::HeaderPopup},
    {Qt::Key_F6, Qt::NoModifier, TWindowKey::Sort1Menu},
    {Qt::Key_F7, Qt::NoModifier, TWindowKey::Sort2Menu},
    {Qt::Key_F8, Qt::NoModifier, TWindowKey::FilterMenu},
};

} // namespace

TWindowKeyCommand WindowKeyCommand(int key, Qt::KeyboardModifiers modifiers, bool letterTabsActive)
{
    // Dropping the keypad flag lets the keypad's PageUp, PageDown, Home and End match the same
    // entries as the main keys.
    modifiers &= ~Qt::KeypadModifier;
    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    // Any set holding both Ctrl and Alt, Shift included, is handled here, so Ctrl+Alt keys never
    // reach the table.
    if ((modifiers & ctrlAlt) == ctrlAlt) {
        // Only exactly Ctrl+Alt with a letter qualifies: Ctrl+Alt+C gives LetterTab with 'A' + 2 =
        // 'C', while Ctrl+Alt+Shift+C does not.
        if (letterTabsActive && modifiers == ctrlAlt && key >= Qt::Key_A && key <= Qt::Key_Z)
            return {TWindowKey::LetterTab, 'A' + (key - Qt::Key_A)};
        // A lone modifier press is not a key of its own.
        const bool modifierOnly = key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Shift ||
                                  key == Qt::Key_Meta || key == Qt::Key_AltGr;
        // While letter tabs are active, other Ctrl+Alt keys return None and pass on; while they
        // are not, every such key except a lone modifier is swallowed.
        return modifierOnly || letterTabsActive ? TWindowKeyCommand{} : TWindowKeyCommand{TWindowKey::Swallow, 0};
    }
    // Alt+3 gives RecordPart 3 (the key minus Key_0); Alt+0 is outside the range and falls through
    // to the table.
    if (modifiers == Qt::AltModifier && key >= Qt::Key_1 && key <= Qt::Key_9)
        return {TWindowKey::RecordPart, key - Qt::Key_0};
    for (const TKeyBinding &binding : kBindings)
        if (binding.Key == key && binding.Modifiers == modifiers)
            return {binding.Command, 0};
    return {};
}

} // namespace qb::app
