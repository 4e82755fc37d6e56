// The options dialog and the colour scheme in the main window: "&Options"
// runs TOptionsDlg and the window applies what it changed (display
// settings, colours, fonts, labels, date formats); the scheme of color.lst
// is applied once the window exists; the popups' "&Font..." and "C&olor..."
// entries open the font dialog and TColorDlg.
#pragma once

#include "messages.h"

namespace qb::app {

class TForm3;

// Reads color.lst of the database directory (the defaults stay when it is
// missing or damaged), applies it and installs Options and ApplyColours in
// the window's dialogs.
void InstallOptions(TForm3 &window, store::TMessages &messages);

// Paints the window with ColorScheme(): list rows and letter tabs, labels,
// pages, speed bar and window background, and the fields.
void ApplyColorScheme(TForm3 &window);

// The single-line and multi-line fonts of the settings on the fields.
void ApplyFieldFonts(TForm3 &window);

} // namespace qb::app
