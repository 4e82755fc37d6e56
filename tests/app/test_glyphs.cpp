#include "glyphs.h"

#include <QFile>
#include <QImage>
#include <QSet>
#include <QSvgRenderer>
#include <gtest/gtest.h>

using qb::app::AllGlyphs;
using qb::app::GlyphFileName;
using qb::app::GlyphIcon;
using qb::app::GlyphPixmap;
using qb::app::TGlyph;

namespace {

// The share of pixels that are not fully transparent.
double InkShare(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ink += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
    return double(ink) / (image.width() * image.height());
}

} // namespace

// Every glyph has its own compiled-in SVG that draws a picture at the button
// sizes: neither empty nor a filled square, and greyed when disabled.
TEST(Glyphs, EveryGlyphDrawsItsOwnPicture)
{
    ASSERT_EQ(AllGlyphs().size(), int(TGlyph::NextRecord) + 1);
    QSet<QString> fileNames;
    for (TGlyph glyph : AllGlyphs()) {
        const QString fileName = GlyphFileName(glyph);
        SCOPED_TRACE(fileName.toStdString());
        EXPECT_TRUE(fileName.endsWith(QLatin1String(".svg")));
        EXPECT_FALSE(fileNames.contains(fileName));
        fileNames.insert(fileName);

        const QString resource = QStringLiteral(":/glyphs/") + fileName;
        ASSERT_TRUE(QFile::exists(resource));
        EXPECT_TRUE(QSvgRenderer(resource).isValid());

        for (int size : {16, 24}) {
            const QPixmap pixmap = GlyphPixmap(glyph, size);
            ASSERT_EQ(pixmap.size(), QSize(size, size));
            const double share = InkShare(pixmap);
            EXPECT_GT(share, 0.08) << "size " << size;
            EXPECT_LT(share, 0.85) << "size " << size;
        }
        const QPixmap sharp = GlyphPixmap(glyph, 16, 2.0);
        EXPECT_EQ(sharp.size(), QSize(32, 32));
        EXPECT_EQ(sharp.deviceIndependentSize(), QSizeF(16, 16));

        const QIcon icon = GlyphIcon(glyph);
        for (int size : {16, 24}) {
            const QPixmap normal = icon.pixmap(size, QIcon::Normal);
            const QPixmap disabled = icon.pixmap(size, QIcon::Disabled);
            ASSERT_FALSE(normal.isNull());
            ASSERT_FALSE(disabled.isNull());
            EXPECT_NE(normal.toImage(), disabled.toImage()) << "size " << size;
        }
    }
}

// A glyph without a picture gives an empty square of the asked size, never a
// crash and never a null pixmap.
TEST(Glyphs, UnknownGlyphGivesTransparentSquare)
{
    const auto unknown = static_cast<TGlyph>(1000);
    EXPECT_TRUE(GlyphFileName(unknown).isEmpty());
    const QPixmap pixmap = GlyphPixmap(unknown, 24);
    ASSERT_EQ(pixmap.size(), QSize(24, 24));
    EXPECT_EQ(InkShare(pixmap), 0.0);
    EXPECT_FALSE(GlyphIcon(unknown).pixmap(16).isNull());
}
