// The print engine's page producer: a document of pages recorded as
// QPictures, written line by line with fonts, centred text, tab cells (with
// justification, margin, box lines and shading), new lines and new pages,
// and pictures drawn into a rectangle. A report runs a header callback at
// the top of every page, a row callback while it asks for more, and an
// after-rows callback. The recorded pages are then played onto a paged
// device: a printer (print_output.h) or a PDF file.
//
// It knows nothing of records: callers hand it text and drawings.
// Coordinates are in document units (UnitsPerInch() per inch) from the top
// left corner of the paper; text flows inside the page layout's margins.
//
// Logic only (QtGui).
#pragma once

#include <QFont>
#include <QList>
#include <QPageLayout>
#include <QPicture>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QPagedPaintDevice;
class QPainter;

namespace qb::print {

enum class TJustify { Left, Center, Right };

// Which sides of a tab cell get a line.
enum TBoxLine : int { BoxNone = 0, BoxLeft = 1, BoxTop = 2, BoxRight = 4, BoxBottom = 8, BoxAll = 15 };

// One tab stop. Position and Width in inches; a negative Position places the
// cell right after the previous one. MarginPercent of the width is kept
// clear on each side of the text; ShadePercent greys the cell (0: none).
struct TTabStop {
    double Position = -1;
    TJustify Justify = TJustify::Left;
    double Width = 1;
    int MarginPercent = 0;
    int Box = BoxNone;
    int ShadePercent = 0;
};

class TPrintDocument {
public:
    explicit TPrintDocument(const QPageLayout &layout);
    ~TPrintDocument();
    TPrintDocument(const TPrintDocument &) = delete;
    TPrintDocument &operator=(const TPrintDocument &) = delete;

    double UnitsPerInch() const { return unitsPerInch_; }
    // The paper and the area text flows in, in document units.
    QRectF PaperRect() const { return paper_; }
    QRectF TextRect() const { return text_; }
    const QPageLayout &Layout() const { return layout_; }

    // --- fonts ---
    void SetFont(const QString &family, double pointSize, bool bold = false, bool italic = false,
                 bool underline = false);
    void SetFontStyle(bool bold, bool italic, bool underline);
    // Strikes the current font's text out (until the next SetFont).
    void SetFontStrikeOut(bool strikeOut);
    const QFont &Font() const { return font_; }
    double LineHeight() const;

    // --- text ---
    // Text centred between the text area's edges on the current line.
    void PrintCentered(const QString &text);
    // Ends the line (count times); the next tab cell is the first again.
    void NewLine(int count = 1);
    // The current line's top.
    double Y() const { return y_; }

    // --- tabs ---
    void ClearTabs();
    void AddTab(const TTabStop &tab);
    int TabCount() const { return int(tabs_.size()); }
    // Prints text in the next tab cell of the current line (nothing past the
    // last tab).
    void PrintTab(const QString &text);

    // --- pages ---
    // True when another line of the current font does not fit the page.
    bool PageFull() const;
    // Starts a new page; the header callback (when set) runs on it.
    void NewPage();
    // Runs at the top of every page started by NewPage or by a report.
    std::function<void(TPrintDocument &)> OnPageHeader;

    // Draws into a rectangle of the current page (document units).
    void DrawPicture(const QRectF &rect, const std::function<void(QPainter &, const QRectF &)> &draw);

    // --- direct drawing (document units) ---
    // The current page's painter (the page begins when none is open).
    QPainter &Painter();
    void SetY(double y) { y_ = y; }
    double TextWidth(const QString &text) const;
    // The number of the current (or next) page, from 1.
    int PageNumber() const { return pagesDone_ + 1; }
    // Ends the current page (if one is open).
    void EndCurrentPage() { EndPage(); }
    // When set, finished pages go here instead of being kept: long documents
    // then never hold all their pages.
    std::function<void(const QPicture &page)> PageSink;

    // Ends the current page and gives every page recorded.
    const QList<QPicture> &Pages();
    int PageCount();

private:
    void BeginPageIfNeeded();
    void EndPage();
    QRectF TabRect(int index) const;

    QPageLayout layout_;
    double unitsPerInch_ = 96;
    QRectF paper_;
    QRectF text_;
    QFont font_;
    std::vector<TTabStop> tabs_;
    int nextTab_ = 0;
    double y_ = 0;
    QList<QPicture> pages_;
    std::unique_ptr<QPicture> current_;
    std::unique_ptr<QPainter> painter_;
    bool inHeader_ = false;
    int pagesDone_ = 0;
};

// Plays pages one at a time onto a paged device as they are made.
class TPagePlayer {
public:
    explicit TPagePlayer(QPagedPaintDevice &device);
    ~TPagePlayer();
    TPagePlayer(const TPagePlayer &) = delete;
    TPagePlayer &operator=(const TPagePlayer &) = delete;
    // False once the device failed.
    bool Add(const QPicture &page);
    bool Finish();
    int Count() const { return count_; }

private:
    QPagedPaintDevice &device_;
    std::unique_ptr<QPainter> painter_;
    bool ok_ = true;
    int count_ = 0;
};

// A report: the header at the top of every page, `row` while it returns true
// (a new page, with its header, whenever the page is full before a row), and
// `afterRows` once at the end.
void RunReport(TPrintDocument &document, const std::function<void(TPrintDocument &)> &header,
               const std::function<bool(TPrintDocument &)> &row,
               const std::function<void(TPrintDocument &)> &afterRows);

// Plays the pages onto a paged device (printer or PDF writer) whose paper
// matches the document's layout, one device page each. False when the
// device cannot be painted on.
bool PlayPages(const QList<QPicture> &pages, QPagedPaintDevice &device);

// Writes the pages to a PDF file. False when the file cannot be written.
bool WritePdf(const QList<QPicture> &pages, const QPageLayout &layout, const QString &path);

// The paper of jobs that do not go through a printer: the locale's usual
// size (Letter or A4), portrait, half-inch margins.
QPageLayout DefaultPageLayout();

// Builds a document's pages (the caller's part of a print job).
using TDocumentBuilder = std::function<void(TPrintDocument &)>;

// Builds a document on `layout` and writes it to a PDF file. False when
// nothing was built or the file cannot be written.
bool PrintToPdf(const QString &path, const QPageLayout &layout, const TDocumentBuilder &build);

} // namespace qb::print
