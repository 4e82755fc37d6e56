// Writes a contact sheet of every button picture: each glyph at 16, 24 and
// 32 pixels, enabled and disabled, on a light grey background.
// Usage: qb_glyph_sheet <output.png>
#include "glyphs.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <array>

namespace {

using namespace qb::app;

// Three sizes times two modes give six picture columns per row.
constexpr std::array kSizes{16, 24, 32};
constexpr int kCellWidth = 44;
constexpr int kRowHeight = 44;
constexpr int kNameWidth = 130;
constexpr int kMargin = 12;

} // namespace

int main(int argc, char *argv[])
{
    // A widgets application, so that disabled pictures are greyed as the program greys them.
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The argument list includes the program name, so exactly one output path is expected. Exit
    // code 2 means usage, 1 means the file could not be written.
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: qb_glyph_sheet <output.png>\n";
        return 2;
    }

    const QList<TGlyph> &glyphs = AllGlyphs();
    const int columns = int(kSizes.size()) * 2;
    // 2*12 + 130 + 6*44 = 418 pixels wide.
    const int width = 2 * kMargin + kNameWidth + columns * kCellWidth;
    // One extra row holds the column headings; with 23 glyphs the height is 24 + 44*24 = 1080.
    const int height = 2 * kMargin + kRowHeight * (int(glyphs.size()) + 1);
    QImage sheet(width, height, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(0xe6, 0xe6, 0xe6));

    QPainter painter(&sheet);
    painter.setPen(QColor(0x2f, 0x3b, 0x4c));
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);

    // Column headings: the sizes, enabled then disabled.
    int x = kMargin + kNameWidth;
    for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
        for (int size : kSizes) {
            // Gives "16", "24", "32" for the enabled columns and "16 off", "24 off", "32 off" for
            // the disabled ones.
            const QString heading = QStringLiteral("%1%2").arg(size).arg(mode == QIcon::Disabled ? QStringLiteral(" off") : QString());
            painter.drawText(QRect(x, kMargin, kCellWidth, kRowHeight), Qt::AlignCenter, heading);
            x += kCellWidth;
        }
    }

    int y = kMargin + kRowHeight;
    for (TGlyph glyph : glyphs) {
        QString name = GlyphFileName(glyph);
        // Drops the ".svg" ending, so "find.svg" is shown as "find".
        name.chop(4);
        painter.drawText(QRect(kMargin, y, kNameWidth, kRowHeight), Qt::AlignVCenter | Qt::AlignLeft, name);
        const QIcon icon = GlyphIcon(glyph);
        x = kMargin + kNameWidth;
        for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
            for (int size : kSizes) {
                // Ratio 1.0 makes one sheet pixel per icon pixel. The three sizes are among those
                // GlyphIcon draws, so none is scaled.
                const QPixmap pixmap = icon.pixmap(QSize(size, size), 1.0, mode);
                // Centres the picture in its cell, for example (44 - 16) / 2 = 14 pixels in for
                // size 16.
                painter.drawPixmap(x + (kCellWidth - size) / 2, y + (kRowHeight - size) / 2, pixmap);
                x += kCellWidth;
            }
        }
        y += kRowHeight;
    }
    // The painter is ended before saving so that all drawing is in the image.
    painter.end();

    if (!sheet.save(args.at(1))) {
        QTextStream(stderr) << "cannot write " << args.at(1) << "\n";
        return 1;
    }
    return 0;
}
