/*
 * Renders the SVG resource into square pixmaps: ProgramPixmap scales the requested size by the
 * device pixel ratio and draws onto a transparent pixmap, and ProgramIcon gathers seven sizes at
 * ratio 1 into one icon.
 */
#include "program_icon.h"

#include <QPainter>
#include <QSvgRenderer>

namespace qb::app {

namespace {
const QString kIconResource = QStringLiteral(":/quillbook/quillbook.svg");
}

QPixmap ProgramPixmap(int size, qreal devicePixelRatio)
{
    // At least one device pixel: size 64 at ratio 1.5 gives 96, and size 0 still gives 1.
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(kIconResource);
    // When the resource cannot be read, the pixmap is returned fully transparent rather than
    // failing.
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    }
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(ProgramPixmap(size));
    return icon;
}

} // namespace qb::app
