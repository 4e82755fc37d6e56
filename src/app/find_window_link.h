// The find window in the main window: the Find command (menu, speed button,
// Ctrl+F) opens the "Search" window beside the main window, or brings the
// open one to the front. The window's notifications are served by the list
// page's rules; a hit is highlighted on the record page; renamed field
// captions reach its field list; resetting the filter to all records ends
// its Find Next and Find Previous. While a search runs the main window
// cannot be closed (closing it asks the search to stop), and the find window
// closes with the main window.
#pragma once

#include "messages.h"

namespace qb::app {

class TForm3;

// Installs the Find dialog on the window (through SetDialogs, keeping the
// other dialogs).
void InstallFindWindow(TForm3 &window, store::TMessages &messages);

} // namespace qb::app
