/*
 * Maps each TGlyph to an SVG under the ":/glyphs/" resource folder and renders it. The kGlyphs
 * table is the single source of truth: AllGlyphs copies its order once into a static list, and
 * GlyphFileName searches it linearly. GlyphPixmap renders the named SVG into a transparent square
 * scaled by the device pixel ratio, and GlyphIcon gathers such pixmaps at five fixed sizes. A
 * glyph missing from the table gets an empty name and a fully transparent picture.
 */
#include "glyphs.h"

#include <QIcon>
#include <QPainter>
#include <QSvgRenderer>

namespace qb::app {

namespace {

struct TGlyphEntry {
    TGlyph glyph;
    // A name relative to the ":/glyphs/" resource folder.
    const char *fileName;
};

// One row per glyph, in the enum's order.
constexpr TGlyphEntry kGlyphs[] = {
    {TGlyph::Find, "find.svg"},
    {TGlyph::Options, "options.svg"},
    {TGlyph::Print, "print.svg"},
    {TGlyph::NewRecord, "new_record.svg"},
    {TGlyph::LoadDatabase, "load_database.svg"},
    {TGlyph::About, "about.svg"},
    {TGlyph::Help, "help.svg"},
    {TGlyph::Exit, "exit.svg"},
    {TGlyph::Export, "export.svg"},
    {TGlyph::Import, "import.svg"},
    {TGlyph::Password, "password.svg"},
    {TGlyph::Maintenance, "maintenance.svg"},
    {TGlyph::Filter, "filter.svg"},
    {TGlyph::Sort, "sort.svg"},
    {TGlyph::Summary, "summary.svg"},
    {TGlyph::FirstPage, "first_page.svg"},
    {TGlyph::PageUp, "page_up.svg"},
    {TGlyph::PageDown, "page_down.svg"},
    {TGlyph::LastPage, "last_page.svg"},
    {TGlyph::HomePage, "home_page.svg"},
    {TGlyph::Tips, "tips.svg"},
    {TGlyph::PreviousRecord, "previous_record.svg"},
    {TGlyph::NextRecord, "next_record.svg"},
};

// The sizes an icon carries ready-drawn; Qt scales from the nearest for others.
constexpr int kIconSizes[] = {16, 20, 24, 32, 48};

} // namespace

const QList<TGlyph> &AllGlyphs()
{
    // Built on the first call only; later calls return the same list.
    static const QList<TGlyph> glyphs = [] {
        QList<TGlyph> list;
        for (const TGlyphEntry &entry : kGlyphs)
            list.append(entry.glyph);
        return list;
    }();
    return glyphs;
}

QString GlyphFileName(TGlyph glyph)
{
    // A linear scan of the table; a glyph not listed gives an empty string.
    for (const TGlyphEntry &entry : kGlyphs) {
        if (entry.glyph == glyph)
            return QString::fromLatin1(entry.fileName);
    }
    return {};
}

QPixmap GlyphPixmap(TGlyph glyph, int size, qreal devicePixelRatio)
{
    // A zero or negative ratio is treated as 1.
    if (devicePixelRatio <= 0)
        devicePixelRatio = 1.0;
    // Size 24 at ratio 1.5 gives a 36-pixel square; a size below 1 counts as 1.
    const int pixels = qMax(1, qRound(qMax(1, size) * devicePixelRatio));
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    const QString fileName = GlyphFileName(glyph);
    if (!fileName.isEmpty()) {
        // A missing or unreadable picture leaves the square transparent.
        QSvgRenderer renderer(QStringLiteral(":/glyphs/") + fileName);
        if (renderer.isValid()) {
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter, QRectF(0, 0, pixels, pixels));
        }
    }
    // The ratio is set after drawing, so the 36-pixel pixmap from the example reports a logical
    // size of 24.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon GlyphIcon(TGlyph glyph)
{
    QIcon icon;
    // Each size is drawn at ratio 1.0, giving 16, 20, 24, 32 and 48 pixel pixmaps.
    for (int size : kIconSizes)
        icon.addPixmap(GlyphPixmap(glyph, size));
    return icon;
}

} // namespace qb::app
