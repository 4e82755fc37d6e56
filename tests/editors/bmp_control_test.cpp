// The picture field editor: the button row, zooming and centring, loading
// and refusing files, and the screen capture window.
#include "bmp_control.h"
#include "capture_form.h"

#include <QApplication>
#include <QClipboard>
#include <QDataStream>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using qb::editors::TBmpControl;
using qb::editors::TCaptureForm;

namespace {

// A picture of the given size filled with a single colour.
QImage Picture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    return img;
}

// A control whose picture area is exactly `w` x `h` (frame 1, margins 2,
// button row 20).
void SizeArea(TBmpControl &c, int w, int h)
{
    // A 200 x 200 area needs a 206 x 226 control.
    c.resize(w + 6, h + 26);
    QApplication::processEvents();
    ASSERT_EQ(c.areaSize(), QSize(w, h));
}

QString Captions(const TBmpControl &c)
{
    // Captions of the visible buttons in row order, separated by spaces.
    QString s;
    for (QToolButton *b : {c.ClearBtn, c.LoadBtn, c.SaveBtn, c.ScaleBtn, c.CaptureBtn})
        if (!b->isHidden())
            s += b->text() + QLatin1Char(' ');
    return s.trimmed();
}

} // namespace

TEST(BmpControlRow, ButtonSizesFollowTheRowWidth)
{
    TBmpControl c;
    c.show();
    // Row width = panel width less the 1-pixel frame on each side.
    c.resize(222, 150); // row 220: five 44-pixel buttons do not fit
    QApplication::processEvents();
    // At 220 pixels the buttons drop to 24 x 16 with one-letter captions, 2 pixels below the top.
    EXPECT_EQ(Captions(c), "C L S Z C");
    EXPECT_EQ(c.ClearBtn->width(), 24);
    EXPECT_EQ(c.ClearBtn->height(), 16);
    EXPECT_EQ(c.ClearBtn->y(), 2);
    // The free width is shared before, between and after the buttons.
    const int gap = (220 - 5 * 24) / 6;
    EXPECT_EQ(c.ClearBtn->x(), gap);
    EXPECT_EQ(c.LoadBtn->x(), 2 * gap + 24);

    // Row 221, one more than 5 * 44, is enough for 44-pixel buttons with full captions.
    c.resize(223, 150); // row 221
    QApplication::processEvents();
    EXPECT_EQ(Captions(c), "Clear Load Save Zoom Capture");
    EXPECT_EQ(c.ClearBtn->width(), 44);

    // Auto zoom hides Zoom; four buttons fit in 180.
    c.setAutoZoom(true);
    c.resize(182, 150);
    QApplication::processEvents();
    EXPECT_EQ(Captions(c), "Clear Load Save Capture");
    // The popup menu's fourth action, Zoom, is hidden along with the button.
    EXPECT_FALSE(c.popupMenu()->actions()[3]->isVisible());
}

TEST(BmpControlView, ZoomFitsAndCentresTheSmallPicture)
{
    TBmpControl c;
    c.show();
    SizeArea(c, 200, 200);
    // Zoom and Clear do nothing on an empty picture.
    int changes = 0;
    // Counting pictureChanged shows that Zoom and Clear on an empty control emit nothing.
    QObject::connect(&c, &TBmpControl::pictureChanged, [&] { ++changes; });
    c.Zoom();
    c.Clear();
    EXPECT_FALSE(c.zoomed());
    EXPECT_EQ(changes, 0);

    c.setImage(Picture(100, 50));
    EXPECT_EQ(c.shownSize(), QSize(100, 50));
    // A 100 x 50 picture in a 200 x 200 area is centred at ((200 - 100) / 2, (200 - 50) / 2) =
    // (50, 75).
    EXPECT_EQ(c.shownPos(), QPoint(50, 75));
    c.Zoom();
    // Zoom scales by 2 to fill the width, 200 x 100 centred at y (200 - 100) / 2 = 50; a second
    // Zoom restores the actual size.
    EXPECT_EQ(c.shownSize(), QSize(200, 100));
    EXPECT_EQ(c.shownPos(), QPoint(0, 50)); // centred vertically
    c.Zoom();
    EXPECT_EQ(c.shownSize(), QSize(100, 50));

    // Auto zoom: always fitted, unless enlarge is off and the picture fits.
    c.setAutoZoom(true);
    EXPECT_EQ(c.shownSize(), QSize(200, 100));
    c.setEnlarge(false);
    EXPECT_EQ(c.shownSize(), QSize(100, 50));
    // 400 x 100 is wider than the area, so it is halved to 200 x 50 even with enlarging off.
    c.setImage(Picture(400, 100));
    EXPECT_EQ(c.shownSize(), QSize(200, 50));

    c.Clear();
    EXPECT_TRUE(c.isEmpty());
    EXPECT_TRUE(c.pictureData().isEmpty());
}

TEST(BmpControlFiles, LoadsAndSavesThreeFormatsAndRefusesBadFiles)
{
    QTemporaryDir dir;
    TBmpControl c;
    c.setImage(Picture(30, 20));
    // Every name, including one with no extension, must save and load back at 30 x 20. The PNG
    // file's first bytes must end in PNG.
    for (const char *name : {"a.bmp", "a.png", "a.jpg", "noext"}) {
        const QString path = dir.filePath(name);
        ASSERT_TRUE(c.SaveToFile(path)) << name;
        TBmpControl other;
        ASSERT_TRUE(other.LoadFromFile(path)) << name;
        EXPECT_EQ(other.image().size(), QSize(30, 20)) << name;
    }
    QFile png(dir.filePath("a.png"));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    EXPECT_TRUE(png.read(4).endsWith("PNG"));

    // A BMP header that claims 8000 x 7000 pixels, a truncated PNG and a
    // text file: each refused with its reason, the picture unchanged.
    QByteArray huge;
    {
        // A little-endian BMP file header and a 40-byte info header claim 8000 x 7000 pixels at 24
        // bits, followed by only 100 bytes of pixel data.
        QDataStream s(&huge, QIODevice::WriteOnly);
        s.setByteOrder(QDataStream::LittleEndian);
        s.writeRawData("BM", 2);
        s << quint32(54 + 100) << quint32(0) << quint32(54);
        s << quint32(40) << qint32(8000) << qint32(7000) << quint16(1) << quint16(24) << quint32(0)
          << quint32(0) << qint32(2835) << qint32(2835) << quint32(0) << quint32(0);
        huge.append(100, '\0');
    }
    QFile full(dir.filePath("a.png"));
    ASSERT_TRUE(full.open(QIODevice::ReadOnly));
    // The first 60 bytes of the valid PNG make a truncated file.
    const QByteArray cut = full.readAll().left(60);
    const struct {
        const char *name;
        QByteArray bytes;
        const char *reason;
    } bad[] = {
        {"huge.bmp", huge, "too large"},
        {"cut.png", cut, "damaged"},
        {"notes.bmp", "just some words, not a picture", "not a picture"},
    };
    // The picture data before the refused loads; each failed load must leave it unchanged.
    const QByteArray before = c.pictureData();
    for (const auto &b : bad) {
        const QString path = dir.filePath(b.name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b.bytes);
        f.close();
        QString error;
        EXPECT_FALSE(c.LoadFromFile(path, &error)) << b.name;
        EXPECT_TRUE(error.contains(b.reason)) << b.name << ": " << error.toStdString();
        EXPECT_EQ(c.pictureData(), before) << b.name;
    }
    // A missing file is refused too, without asking for the error text.
    EXPECT_FALSE(c.LoadFromFile(dir.filePath("missing.bmp")));
    EXPECT_EQ(c.pictureData(), before);
}

TEST(BmpControlClipboard, CopyPasteAndAnEmptyClipboard)
{
    TBmpControl c;
    // Text on the clipboard is no picture, so Paste fails and the control stays empty.
    QApplication::clipboard()->setText("words");
    EXPECT_FALSE(c.Paste());
    EXPECT_TRUE(c.isEmpty());
    c.setImage(Picture(12, 8));
    c.Copy();
    TBmpControl other;
    ASSERT_TRUE(other.Paste());
    EXPECT_EQ(other.image().size(), QSize(12, 8));
}

TEST(CaptureForm, AreaIsTheSameInEveryDragDirectionAndEmptyForAClick)
{
    const QPoint a(10, 20), b(110, 70);
    // The area is the same whichever corner the drag starts from, 100 x 50 at (10, 20), and a
    // click without movement gives an empty area.
    EXPECT_EQ(TCaptureForm::AreaBetween(a, b), QRect(10, 20, 100, 50));
    EXPECT_EQ(TCaptureForm::AreaBetween(b, a), QRect(10, 20, 100, 50));
    EXPECT_EQ(TCaptureForm::AreaBetween({110, 20}, {10, 70}), QRect(10, 20, 100, 50));
    EXPECT_EQ(TCaptureForm::AreaBetween(a, a).size(), QSize(0, 0));

    QPixmap screen(300, 200);
    screen.fill(Qt::blue);
    TCaptureForm form(screen);
    form.show();
    QApplication::processEvents();
    form.setGeometry(0, 0, 300, 200);
    // Dragging from the lower right to the upper left captures the same 100 x 50 and accepts the
    // form.
    QTest::mousePress(&form, Qt::LeftButton, {}, b);
    QTest::mouseMove(&form, {60, 40});
    QTest::mouseRelease(&form, Qt::LeftButton, {}, a);
    EXPECT_EQ(form.captured().size(), QSize(100, 50));
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST(BmpControlCapture, EmptyAreaAndRefusedGrabAreReported)
{
    TBmpControl c;
    QStringList errors;
    // Errors are collected instead of shown; a grab returning a null pixmap is reported as not
    // allowed and stores nothing.
    c.ShowError = [&](const QString &t) { errors << t; };
    c.GrabScreen = [](QWidget *) { return QPixmap(); };
    c.Capture();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("does not allow"));
    EXPECT_TRUE(c.isEmpty());

    // A click without a drag captures nothing.
    c.GrabScreen = [](QWidget *) {
        QPixmap p(200, 100);
        p.fill(Qt::red);
        return p;
    };
    // The click is queued on a timer so that it reaches the capture form opened by the following
    // Capture call.
    QTimer::singleShot(100, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TCaptureForm *>(w)) {
                f->setGeometry(0, 0, 200, 100);
                QTest::mouseClick(f, Qt::LeftButton, {}, {30, 30});
            }
    });
    c.Capture();
    ASSERT_EQ(errors.size(), 2);
    // The zero-size area is reported with this exact text and the picture stays empty.
    EXPECT_EQ(errors[1], "Both Width and Height of Captured Area must be > 0 !");
    EXPECT_TRUE(c.isEmpty());
}
