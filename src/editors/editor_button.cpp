/*
 * Paints the 12-pixel glyphs of the small button inside a date or currency edit and sizes that
 * button against the edit's right end. The edit's right text margin is set to the button's width
 * so typed text stops before the button; placement depends on the edit's current size, so it is
 * redone on each resize.
 */
#include "editor_button.h"

#include <QPainter>
#include <QPixmap>

namespace qb::editors {

namespace {

QPixmap drawGlyph(EditorGlyph glyph)
{
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // Calendar: white page, dark red top band and two rows of squares; any other glyph: dark body,
    // light display strip and three rows of white keys.
    if (glyph == EditorGlyph::Calendar) {
        p.fillRect(0, 1, 12, 11, Qt::white);
        p.fillRect(0, 1, 12, 3, QColor(0xc0, 0, 0));
        p.setPen(Qt::black);
        p.drawRect(0, 1, 11, 10);
        for (int y = 6; y <= 9; y += 3)
            for (int x = 2; x <= 8; x += 3)
                p.fillRect(x, y, 2, 2, Qt::black);
    } else {
        p.fillRect(1, 0, 10, 12, QColor(0x50, 0x50, 0x50));
        p.fillRect(2, 1, 8, 3, QColor(0xc8, 0xf0, 0xc8));
        for (int y = 5; y <= 9; y += 2)
            for (int x = 2; x <= 8; x += 3)
                p.fillRect(x, y, 2, 1, Qt::white);
    }
    return pm;
}

} // namespace

QToolButton *makeEditorButton(QLineEdit *edit, EditorGlyph glyph, const QString &hint)
{
    auto *b = new QToolButton(edit);
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::ArrowCursor);
    b->setToolTip(hint);
    b->setIcon(QIcon(drawGlyph(glyph)));
    b->setIconSize(QSize(12, 12));
    b->setAutoRaise(false);
    placeEditorButton(edit, b);
    return b;
}

void placeEditorButton(QLineEdit *edit, QToolButton *button)
{
    const int frame = 2;
    // The edit's height less a 2-pixel frame above and below, at least 8; width capped at 18. E.g.
    // a 24-pixel edit gives h 20, w 18, button at x = width - 20.
    const int h = std::max(8, edit->height() - 2 * frame);
    const int w = std::min(h, 18);
    button->setGeometry(edit->width() - frame - w, frame, w, h);
    // A right margin equal to the button's width keeps text from running under it.
    edit->setTextMargins(0, 0, w, 0);
}

} // namespace qb::editors
