/*
 * Records a document's pages as QPictures and plays them onto paged devices. A TPrintDocument
 * opens a page lazily on its first drawing call and tracks a current line position and a tab
 * cursor. When a page ends, it hands the picture to PageSink or keeps it in its page list.
 * RunReport drives the header, row and after-row callbacks with page breaks. PlayPages,
 * TPagePlayer and WritePdf replay the pictures on a printer or PDF writer, moving the origin from
 * the paper corner to the device's paint rectangle.
 */
#include "print_document.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

namespace qb::print {

namespace {

// A picture to measure text on: fonts resolve at the pictures' resolution.
const QPicture &MetricsDevice()
{
    // One static picture gives every document the same resolution, so text metrics and recorded
    // coordinates agree.
    static const QPicture picture;
    return picture;
}

} // namespace

TPrintDocument::TPrintDocument(const QPageLayout &layout) : layout_(layout)
{
    // Document units are the picture's logical DPI, so one inch is that many units on every page.
    unitsPerInch_ = MetricsDevice().logicalDpiX();
    const QSizeF paper = layout_.fullRect(QPageLayout::Inch).size();
    paper_ = QRectF(0, 0, paper.width() * unitsPerInch_, paper.height() * unitsPerInch_);
    const QMarginsF m = layout_.margins(QPageLayout::Inch);
    // At 96 units per inch, Letter paper with half-inch margins gives a text area from 48 to 768
    // across and from 48 to 1008 down.
    text_ = paper_.adjusted(m.left() * unitsPerInch_, m.top() * unitsPerInch_, -m.right() * unitsPerInch_,
                            -m.bottom() * unitsPerInch_);
    y_ = text_.top();
    font_ = QFont(QStringLiteral("Arial"));
    font_.setPointSizeF(10);
}

TPrintDocument::~TPrintDocument()
{
    // An open page is ended here without being kept or sent to PageSink.
    if (painter_)
        painter_->end();
}

void TPrintDocument::SetFont(const QString &family, double pointSize, bool bold, bool italic, bool underline)
{
    // A new QFont drops any strikeout set earlier.
    font_ = QFont(family);
    font_.setPointSizeF(pointSize);
    SetFontStyle(bold, italic, underline);
}

void TPrintDocument::SetFontStyle(bool bold, bool italic, bool underline)
{
    font_.setBold(bold);
    font_.setItalic(italic);
    font_.setUnderline(underline);
}

void TPrintDocument::SetFontStrikeOut(bool strikeOut) { font_.setStrikeOut(strikeOut); }

double TPrintDocument::LineHeight() const
{
    // Measured against the metrics device rather than a screen, so line spacing matches the
    // recorded pictures.
    return QFontMetricsF(font_, &MetricsDevice()).lineSpacing();
}

void TPrintDocument::BeginPageIfNeeded()
{
    if (painter_)
        return;
    current_ = std::make_unique<QPicture>();
    painter_ = std::make_unique<QPainter>(current_.get());
    y_ = text_.top();
    nextTab_ = 0;
    // inHeader_ makes a header that calls NewPage get its page without a nested header run.
    if (OnPageHeader && !inHeader_) {
        inHeader_ = true;
        OnPageHeader(*this);
        inHeader_ = false;
    }
}

void TPrintDocument::EndPage()
{
    if (!painter_)
        return;
    painter_->end();
    painter_.reset();
    // The page's bounding rectangle is the whole paper, not just the area drawn on.
    current_->setBoundingRect(paper_.toAlignedRect());
    // Counted before the page is handed on, so PageNumber already names the next page while
    // PageSink runs.
    ++pagesDone_;
    if (PageSink)
        PageSink(*current_);
    else
        pages_.append(*current_);
    current_.reset();
}

void TPrintDocument::PrintCentered(const QString &text)
{
    BeginPageIfNeeded();
    painter_->setFont(font_);
    const QRectF line(text_.left(), y_, text_.width(), LineHeight());
    painter_->drawText(line, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

void TPrintDocument::NewLine(int count)
{
    BeginPageIfNeeded();
    // A negative count moves nothing but still resets the tab cursor.
    y_ += LineHeight() * std::max(count, 0);
    nextTab_ = 0;
}

void TPrintDocument::ClearTabs()
{
    tabs_.clear();
    nextTab_ = 0;
}

void TPrintDocument::AddTab(const TTabStop &tab) { tabs_.push_back(tab); }

QRectF TPrintDocument::TabRect(int index) const
{
    double x = text_.left();
    // A cell with a Position starts that far from the paper's left edge, and one without follows
    // the previous cell; at 96 units per inch, {Position 1, Width 2} then {Position -1, Width 1.5}
    // puts the second cell from 288 to 432.
    for (int i = 0; i <= index; ++i) {
        const TTabStop &t = tabs_[size_t(i)];
        const double left = t.Position >= 0 ? paper_.left() + t.Position * unitsPerInch_ : x;
        if (i == index)
            return QRectF(left, y_, t.Width * unitsPerInch_, LineHeight());
        x = left + t.Width * unitsPerInch_;
    }
    return QRectF();
}

void TPrintDocument::PrintTab(const QString &text)
{
    BeginPageIfNeeded();
    // Past the last tab the text is dropped, but the page has already been opened.
    if (nextTab_ >= int(tabs_.size()))
        return;
    const TTabStop &tab = tabs_[size_t(nextTab_)];
    const QRectF cell = TabRect(nextTab_);
    ++nextTab_;
    QPainter &p = *painter_;
    if (tab.ShadePercent > 0) {
        // Percent maps to grey linearly: 25 gives 255 - 63 = 192.
        const int grey = 255 - std::clamp(tab.ShadePercent, 0, 100) * 255 / 100;
        p.fillRect(cell, QColor(grey, grey, grey));
    }
    if (tab.Box != BoxNone) {
        p.setPen(QPen(Qt::black, unitsPerInch_ / 96.0));
        if (tab.Box & BoxLeft)
            p.drawLine(cell.topLeft(), cell.bottomLeft());
        if (tab.Box & BoxTop)
            p.drawLine(cell.topLeft(), cell.topRight());
        if (tab.Box & BoxRight)
            p.drawLine(cell.topRight(), cell.bottomRight());
        if (tab.Box & BoxBottom)
            p.drawLine(cell.bottomLeft(), cell.bottomRight());
    }
    // The margin is capped at 49 percent per side so some width is left for the text.
    const double margin = cell.width() * std::clamp(tab.MarginPercent, 0, 49) / 100.0;
    const QRectF inner = cell.adjusted(margin, 0, -margin, 0);
    Qt::Alignment align = Qt::AlignVCenter;
    align |= tab.Justify == TJustify::Left ? Qt::AlignLeft
        : tab.Justify == TJustify::Right   ? Qt::AlignRight
                                           : Qt::AlignHCenter;
    p.setPen(Qt::black);
    p.setFont(font_);
    p.save();
    // The clip cuts long text at the cell's inner edges instead of letting it run into the next
    // cell.
    p.setClipRect(inner);
    p.drawText(inner, int(align) | Qt::TextSingleLine, text);
    p.restore();
}

QPainter &TPrintDocument::Painter()
{
    BeginPageIfNeeded();
    return *painter_;
}

double TPrintDocument::TextWidth(const QString &text) const
{
    return QFontMetricsF(font_, &MetricsDevice()).horizontalAdvance(text);
}

bool TPrintDocument::PageFull() const
{
    // The 0.01 allowance lets a line that ends exactly on the bottom margin still fit despite
    // rounding.
    return y_ + LineHeight() > text_.bottom() + 0.01;
}

void TPrintDocument::NewPage()
{
    EndPage();
    BeginPageIfNeeded();
}

void TPrintDocument::DrawPicture(const QRectF &rect, const std::function<void(QPainter &, const QRectF &)> &draw)
{
    BeginPageIfNeeded();
    painter_->save();
    draw(*painter_, rect);
    painter_->restore();
}

const QList<QPicture> &TPrintDocument::Pages()
{
    // Ending the open page first means calling Pages or PageCount finishes the page being written;
    // pages sent to PageSink are not in the list.
    EndPage();
    return pages_;
}

int TPrintDocument::PageCount() { return int(Pages().size()); }

void RunReport(TPrintDocument &document, const std::function<void(TPrintDocument &)> &header,
               const std::function<bool(TPrintDocument &)> &row,
               const std::function<void(TPrintDocument &)> &afterRows)
{
    document.OnPageHeader = header;
    // The first NewPage opens a page and runs the header; after that a page breaks only when it is
    // full before a row or before afterRows.
    document.NewPage();
    for (;;) {
        if (document.PageFull())
            document.NewPage();
        if (!row || !row(document))
            break;
    }
    if (afterRows) {
        if (document.PageFull())
            document.NewPage();
        afterRows(document);
    }
    // Cleared so that pages started after the report do not run its header.
    document.OnPageHeader = nullptr;
}

bool PlayPages(const QList<QPicture> &pages, QPagedPaintDevice &device)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // The painter's origin is the device's paint rectangle; documents measure
    // from the paper's corner.
    const QRect paint = device.pageLayout().paintRectPixels(device.logicalDpiX());
    for (int i = 0; i < pages.size(); ++i) {
        // Every page after the first needs a new device page; a failure ends the painter and
        // reports false.
        if (i > 0 && !device.newPage()) {
            painter.end();
            return false;
        }
        painter.save();
        painter.translate(-paint.left(), -paint.top());
        // Playing a picture scales it from its resolution to the device's.
        painter.drawPicture(0, 0, pages[i]);
        painter.restore();
    }
    return painter.end();
}

TPagePlayer::TPagePlayer(QPagedPaintDevice &device) : device_(device) {}

TPagePlayer::~TPagePlayer() { Finish(); }

bool TPagePlayer::Add(const QPicture &page)
{
    // Once a begin or newPage has failed, every later Add is refused.
    if (!ok_)
        return false;
    if (!painter_) {
        painter_ = std::make_unique<QPainter>();
        if (!painter_->begin(&device_))
            return ok_ = false;
    } else if (!device_.newPage()) {
        return ok_ = false;
    }
    const QRect paint = device_.pageLayout().paintRectPixels(device_.logicalDpiX());
    painter_->save();
    painter_->translate(-paint.left(), -paint.top());
    painter_->drawPicture(0, 0, page);
    painter_->restore();
    ++count_;
    return true;
}

bool TPagePlayer::Finish()
{
    // With no page added, Finish reports false because nothing was printed.
    if (!painter_)
        return ok_ && count_ > 0;
    const bool ended = painter_->end();
    // Dropping the painter makes the destructor's own call to Finish only report the stored
    // result.
    painter_.reset();
    ok_ = ok_ && ended;
    return ok_;
}

bool WritePdf(const QList<QPicture> &pages, const QPageLayout &layout, const QString &path)
{
    QPdfWriter writer(path);
    // Pages are rendered at 600 dots per inch in the PDF.
    writer.setResolution(600);
    writer.setPageLayout(layout);
    // An empty page list is refused before any painting.
    if (pages.isEmpty())
        return false;
    return PlayPages(pages, writer);
}


bool PrintToPdf(const QString &path, const QPageLayout &layout, const TDocumentBuilder &build)
{
    TPrintDocument document(layout);
    build(document);
    return WritePdf(document.Pages(), layout, path);
}

QPageLayout DefaultPageLayout()
{
    const QLocale::Country c = QLocale::system().territory();
    // Only the United States, Canada and Mexico get Letter; every other territory gets A4.
    const bool letter = c == QLocale::UnitedStates || c == QLocale::Canada || c == QLocale::Mexico;
    return QPageLayout(QPageSize(letter ? QPageSize::Letter : QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(0.5, 0.5, 0.5, 0.5), QPageLayout::Inch);
}

} // namespace qb::print
