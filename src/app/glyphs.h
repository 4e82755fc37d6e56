// The small pictures of the speed-bar buttons, the paging buttons and the
// menus: one SVG per glyph, compiled into the program, drawn at any size.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace qb::app {

enum class TGlyph {
    // "Standard" speed bar.
    Find,
    Options,
    Print,
    NewRecord,
    LoadDatabase,
    About,
    Help,
    Exit,
    // "Advanced" speed bar.
    Export,
    Import,
    Password,
    Maintenance,
    Filter,
    Sort,
    Summary,
    // Paging panel and the home-page button.
    FirstPage,
    PageUp,
    PageDown,
    LastPage,
    HomePage,
    // Menus only.
    Tips,
    PreviousRecord,
    NextRecord,
};

// Every glyph, in the order above (for tests and the contact sheet).
const QList<TGlyph> &AllGlyphs();
// The resource file name of a glyph without its folder, e.g. "find.svg".
QString GlyphFileName(TGlyph glyph);
// The glyph drawn into a square of `size` device-independent pixels.
QPixmap GlyphPixmap(TGlyph glyph, int size, qreal devicePixelRatio = 1.0);
// An icon holding the glyph at the common sizes (Qt greys it when disabled).
QIcon GlyphIcon(TGlyph glyph);

} // namespace qb::app
