// The main window's keyboard: which key combination runs which window
// command. The window sees every key before the focused control does; a key
// that maps to a command here is handled by the window and not passed on.
#pragma once

#include <Qt>

namespace qb::app {

enum class TWindowKey {
    None, // not the window's: the focused control gets it
    FirstPage,
    PageUp,
    PageDown,
    LastPage,
    Find,
    HomePage,
    NewRecord,
    Options,
    Print,
    Exit,
    PreviousRecord,
    NextRecord,
    DeleteRecord,
    CopyRecord,
    PasteRecord,
    UndoRecord,
    PrintRecord,
    Synchronise,
    RecordPart, // Argument: 1..9
    LetterTab,  // Argument: 'A'..'Z'
    Swallow,    // Ctrl+Alt keys while letter tabs are not active: eaten, nothing runs
    WindowPopup,
    RowPopup,
    PagePopup,
    HeaderPopup,
    Sort1Menu,
    Sort2Menu,
    FilterMenu,
};

struct TWindowKeyCommand {
    TWindowKey Command = TWindowKey::None;
    int Argument = 0;

    bool operator==(const TWindowKeyCommand &) const = default;
};

// The command of `key` pressed with `modifiers` (the keypad flag is ignored).
// Ctrl+Alt+letter selects that letter's tab while letter tabs are active;
// while they are not, every Ctrl+Alt key is swallowed.
TWindowKeyCommand WindowKeyCommand(int key, Qt::KeyboardModifiers modifiers, bool letterTabsActive);

} // namespace qb::app
