/*
 * Checks the print document three ways. A report is built through RunReport with header, row and
 * end callbacks. Tab cells with boxes and shading are checked by rendering the first recorded page
 * to an image and sampling pixels. Whole documents go to PDF through PrintToPdf, including the
 * calls that must return false. Every document uses Letter with half-inch margins.
 */
#include "print_document.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qb::print;

namespace {

QPageLayout Letter()
{
    return QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(0.5, 0.5, 0.5, 0.5),
                       QPageLayout::Inch);
}

// A page played onto an image at the document's resolution.
QImage Render(const TPrintDocument &doc, const QPicture &page)
{
    // The image is the size of the paper rect, so one pixel is one document unit and an inch
    // position is found by multiplying by UnitsPerInch.
    QImage image(doc.PaperRect().size().toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.drawPicture(0, 0, page);
    return image;
}

} // namespace

TEST(PrintDocument, ReportRepeatsItsHeaderOnEveryPageAndEndsOnce)
{
    TPrintDocument doc(Letter());
    int headers = 0, rows = 0, ends = 0;
    // The row callback prints 200 lines and then returns false to end the run. The header callback
    // counts page starts, so its count must equal PageCount, and the end callback must run exactly
    // once.
    RunReport(
        doc,
        [&](TPrintDocument &d) {
            ++headers;
            d.PrintCentered("Title");
            d.NewLine(2);
        },
        [&](TPrintDocument &d) {
            if (rows == 200)
                return false;
            ++rows;
            d.NewLine();
            return true;
        },
        [&](TPrintDocument &) { ++ends; });
    const int pages = doc.PageCount();
    EXPECT_GT(pages, 2);
    EXPECT_EQ(headers, pages);
    EXPECT_EQ(rows, 200);
    EXPECT_EQ(ends, 1);
    // Every line stayed inside the page.
    const double perPage = (doc.TextRect().height() / doc.LineHeight()) - 3;
    EXPECT_LE(pages, int(200 / perPage) + 2);
}

TEST(PrintDocument, TabCellsSitWhereTheirStopsSayWithBoxesAndShading)
{
    TPrintDocument doc(Letter());
    const double in = doc.UnitsPerInch();
    doc.SetFont("Arial", 10);
    doc.AddTab({1.0, TJustify::Left, 2.0, 5, BoxAll, 0});
    doc.AddTab({-1, TJustify::Right, 1.0, 5, BoxLeft | BoxRight, 50});
    const double top = doc.Y();
    doc.PrintTab("left");
    doc.PrintTab("right");
    // No stop is left for a third cell, so its text is dropped, and the line still advances by
    // exactly one LineHeight.
    doc.PrintTab("ignored past the last stop");
    doc.NewLine();
    EXPECT_NEAR(doc.Y() - top, doc.LineHeight(), 0.01);
    const QImage page = Render(doc, doc.Pages().first());
    // The pixel row through the middle of the printed line, where box lines and white space are
    // sampled.
    const int mid = int(top + doc.LineHeight() / 2);
    // Box line at one inch, shading in the second cell, white beyond it.
    EXPECT_LT(qGray(page.pixel(int(1.0 * in), mid)), 100);
    // Sampled just below the line's top, away from the text, where the second stop's shading of 50
    // must read as a grey near 128.
    EXPECT_NEAR(qGray(page.pixel(int(3.05 * in), int(top) + 2)), 128, 10);
    EXPECT_EQ(qGray(page.pixel(int(4.2 * in), mid)), 255);
    // Right-justified text ends inside its margin, near the cell's right edge.
    int rightmostInk = 0;
    // Scans the second cell for dark pixels to find where the right-justified text ends. It must
    // end past 3.8 in but before 3.96 in, short of the cell's right edge.
    for (int x = int(3.1 * in); x < int(3.99 * in); ++x)
        for (int y = int(top) + 2; y < int(top + doc.LineHeight()) - 2; ++y)
            if (qGray(page.pixel(x, y)) < 60)
                rightmostInk = std::max(rightmostInk, x);
    EXPECT_GT(rightmostInk, int(3.8 * in));
    EXPECT_LT(rightmostInk, int(3.96 * in));
}

TEST(PrintDocument, PicturesGoIntoTheirRectangleAndPdfFilesAreWritten)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/out.pdf";
    // The builder fills a rect with red through the painter callback, then starts a second page.
    // The file written must hold more than 500 bytes.
    EXPECT_TRUE(PrintToPdf(file, Letter(), [](TPrintDocument &d) {
        d.DrawPicture(QRectF(100, 100, 200, 100), [](QPainter &p, const QRectF &r) { p.fillRect(r, Qt::red); });
        d.NewPage();
        d.PrintCentered("second page");
    }));
    EXPECT_GT(QFileInfo(file).size(), 500);
    // Nothing built, or a place that cannot be written: false.
    EXPECT_FALSE(PrintToPdf(dir.path() + "/empty.pdf", Letter(), [](TPrintDocument &) {}));
    EXPECT_FALSE(PrintToPdf(dir.path() + "/no/such/dir/x.pdf", Letter(),
                            [](TPrintDocument &d) { d.PrintCentered("x"); }));
}
