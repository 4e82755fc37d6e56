/*
 * Implements a picture box. data_ holds the encoded bytes and image_ the decoded picture.
 * setPictureData (bytes in, decoded) and setImage (picture in, encoded as BMP) keep the two in
 * step, and only setImage emits pictureChanged. A QScrollArea shows the picture in a scaled
 * QLabel, with a row of tool buttons below it and the same commands in a context menu.
 * LayoutButtons places the row and the area inside contentsRect, then calls ShowPicture, which
 * works out the shown size from the zoom state. ShowError and GrabScreen are stored functions, so
 * the message box and the screen grab can be replaced.
 */
#include "bmp_control.h"

#include "capture_form.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QMessageBox>
#include <QScrollBar>
#include <QTimer>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPixmap>
#include <QScrollArea>
#include <QToolButton>

namespace qb::editors {

namespace {

constexpr int kRowHeight = 20;
constexpr int kWideButton = 44;
constexpr int kNarrowButton = 24;

// Encodes the picture into BMP bytes in memory. This is the form data_ takes for every picture set
// through setImage.
QByteArray ToBmp(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

} // namespace

TBmpControl::TBmpControl(QWidget *parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    area_ = new QScrollArea(this);
    area_->setAlignment(Qt::AlignCenter);
    area_->setFrameStyle(QFrame::NoFrame);
    view_ = new QLabel;
    view_->setScaledContents(true);
    area_->setWidget(view_);
    // Not widget-resizable: ShowPicture sets view_'s size itself, and setScaledContents stretches
    // the pixmap to fill it.
    area_->setWidgetResizable(false);

    row_ = new QFrame(this);
    static_cast<QFrame *>(row_)->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // Each full caption is kept in captions_ at the same index as its button in buttons_.
    // LayoutButtons may cut the shown text to one letter and needs the full caption back later.
    auto make = [this](const QString &caption, const QString &hint) {
        auto *b = new QToolButton(row_);
        b->setText(caption);
        b->setToolTip(hint);
        b->setFocusPolicy(Qt::NoFocus);
        QFont f(QStringLiteral("Arial"));
        f.setPointSize(8);
        b->setFont(f);
        buttons_.append(b);
        captions_.append(caption);
        return b;
    };
    ClearBtn = make(QStringLiteral("Clear"), QStringLiteral("Clear Image"));
    LoadBtn = make(QStringLiteral("Load"), QStringLiteral("Load Image from BMP File"));
    SaveBtn = make(QStringLiteral("Save"), QStringLiteral("Save Image to BMP File"));
    ScaleBtn = make(QStringLiteral("Zoom"), QStringLiteral("Zoom In / Out"));
    CaptureBtn = make(QStringLiteral("Capture"), QStringLiteral("Capture Screen"));
    connect(ClearBtn, &QToolButton::clicked, this, &TBmpControl::Clear);
    connect(LoadBtn, &QToolButton::clicked, this, &TBmpControl::LoadClicked);
    connect(SaveBtn, &QToolButton::clicked, this, &TBmpControl::SaveClicked);
    connect(ScaleBtn, &QToolButton::clicked, this, &TBmpControl::Zoom);
    connect(CaptureBtn, &QToolButton::clicked, this, &TBmpControl::Capture);

    menu_ = new QMenu(this);
    menu_->addAction(QStringLiteral("Clear"), this, &TBmpControl::Clear);
    menu_->addAction(QStringLiteral("Load"), this, &TBmpControl::LoadClicked);
    menu_->addAction(QStringLiteral("Save"), this, &TBmpControl::SaveClicked);
    zoomAction_ = menu_->addAction(QStringLiteral("Zoom"), this, &TBmpControl::Zoom);
    menu_->addAction(QStringLiteral("Screen Capture"), this, &TBmpControl::Capture);
    menu_->addAction(QStringLiteral("Copy"), this, &TBmpControl::Copy);
    pasteAction_ = menu_->addAction(QStringLiteral("Paste"), this, [this] {
        if (!Paste())
            ShowError(QStringLiteral("The clipboard holds no picture."));
    });
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Help"), this, [this] { emit helpRequested(helpTopic_); });
    ShowError = [this](const QString &text) {
        QMessageBox::critical(window(), QApplication::applicationName(), text);
    };
    GrabScreen = &TCaptureForm::GrabScreen;
    // No picture is set yet, so this only empties the view.
    ShowPicture();
}

void TBmpControl::setAutoZoom(bool on)
{
    autoZoom_ = on;
    // With auto zoom the shown size follows the area, so the Zoom button and menu item are hidden.
    // LayoutButtons then spreads out the remaining buttons.
    ScaleBtn->setVisible(!on);
    zoomAction_->setVisible(!on);
    LayoutButtons();
}

void TBmpControl::setEnlarge(bool on)
{
    enlarge_ = on;
    ShowPicture();
}

// Takes stored bytes as they are and does not re-encode them. It emits no pictureChanged, unlike
// setImage, so loading saved data is not reported as a change.
void TBmpControl::setPictureData(const QByteArray &data)
{
    data_ = data;
    image_ = QImage();
    if (!data.isEmpty())
        image_.loadFromData(data);
    ShowPicture();
}

void TBmpControl::setImage(const QImage &image)
{
    image_ = image;
    // A null image clears data_. Any other picture is re-encoded as BMP, whatever format it was
    // loaded from.
    data_ = image.isNull() ? QByteArray() : ToBmp(image);
    ShowPicture();
    emit pictureChanged();
}

void TBmpControl::setShowButtons(bool show)
{
    showButtons_ = show;
    row_->setVisible(show);
    LayoutButtons();
}

void TBmpControl::Clear()
{
    // Clear and Zoom test data_, not image_, to decide whether there is a picture.
    if (data_.isEmpty())
        return;
    setImage(QImage());
}

void TBmpControl::Zoom()
{
    if (data_.isEmpty())
        return;
    // A manual toggle. While autoZoom_ is on, ShowPicture sizes the picture without using zoomed_.
    zoomed_ = !zoomed_;
    ShowPicture();
}

void TBmpControl::Copy()
{
    if (!image_.isNull())
        QApplication::clipboard()->setImage(image_);
}

bool TBmpControl::Paste()
{
    const QImage img = QApplication::clipboard()->image();
    if (img.isNull())
        return false;
    setImage(img);
    return true;
}

bool TBmpControl::LoadFromFile(const QString &path, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QString name = QDir::toNativeSeparators(path);
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return fail(QStringLiteral("%1 is not a picture that can be loaded (BMP, PNG or JPEG).").arg(name));
    // The size is read from the header, before any pixel is decoded.
    const QSize size = reader.size();
    // The product is computed in qint64 so it cannot overflow int. For example, a 10000 x 6000
    // header gives 60,000,000 and is compared with kMaxPixels. An invalid size, from a header
    // without dimensions, skips this check.
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxPixels)
        return fail(QStringLiteral("The picture in %1 is too large (%2 x %3 pixels).\n"
                                   "Pictures of up to 50 million pixels can be loaded.")
                        .arg(name)
                        .arg(size.width())
                        .arg(size.height()));
    const QImage img = reader.read();
    if (img.isNull())
        return fail(QStringLiteral("The picture in %1 is damaged and could not be loaded.\n%2")
                        .arg(name, reader.errorString()));
    setImage(img);
    return true;
}

bool TBmpControl::SaveToFile(const QString &path, QString *error) const
{
    if (image_.isNull()) {
        if (error)
            *error = QStringLiteral("There is no picture to save.");
        return false;
    }
    const QString suffix = QFileInfo(path).suffix().toLower();
    // The format comes from the suffix, ignoring case: "x.PNG" gives PNG, "x.jpeg" gives JPEG, and
    // no suffix or any other suffix gives BMP.
    const char *format = suffix == QLatin1String("png")                                    ? "PNG"
                         : (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) ? "JPEG"
                                                                                              : "BMP";
    if (image_.save(path, format))
        return true;
    if (error)
        *error = QStringLiteral("The picture could not be saved to %1.").arg(QDir::toNativeSeparators(path));
    return false;
}

void TBmpControl::Capture()
{
    // The signal goes out before the window hides.
    emit captureRequested();
    QWidget *win = window();
    const bool wasVisible = win->isVisible();
    // Out of the way first, so the screen shows what lies underneath; the
    // window manager needs a moment to redraw.
    win->hide();
    QEventLoop wait;
    // A visible window gets 300 ms to vanish from the screen. A hidden one needs no redraw, so a
    // zero timer runs the local loop just once. The loop keeps events flowing while it waits.
    QTimer::singleShot(wasVisible ? 300 : 0, &wait, &QEventLoop::quit);
    wait.exec();
    const QPixmap screen = GrabScreen(win);
    QImage shot;
    bool grabbed = !screen.isNull();
    if (grabbed) {
        // The form runs modally on the grabbed screen. The window is shown again only after the
        // form's exec returns.
        TCaptureForm form(screen);
        form.exec();
        shot = form.captured();
    }
    if (wasVisible)
        win->show();
    if (!grabbed) {
        ShowError(QStringLiteral("This desktop does not allow programs to take a picture of the screen.\n"
                                 "Use the desktop's own screenshot tool, then Paste the picture here."));
        return;
    }
    // A null QImage has zero width and height, so an empty result from the form also ends here.
    if (shot.width() <= 0 || shot.height() <= 0) {
        ShowError(QStringLiteral("Both Width and Height of Captured Area must be > 0 !"));
        return;
    }
    // The capture stays on the clipboard as well.
    QApplication::clipboard()->setImage(shot);
    setImage(shot);
}

void TBmpControl::LoadClicked()
{
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Load Image"), QStringLiteral("*.bmp"),
        QStringLiteral("Pictures (*.bmp *.png *.jpg *.jpeg);;Bitmaps (*.bmp);;All (*)"));
    QString error;
    // An empty path means the file dialog was cancelled, so no error is shown.
    if (!path.isEmpty() && !LoadFromFile(path, &error))
        ShowError(error);
}

void TBmpControl::SaveClicked()
{
    if (image_.isNull())
        return;
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save Image"), QStringLiteral("*.bmp"),
        QStringLiteral("Bitmaps (*.bmp);;PNG pictures (*.png);;JPEG pictures (*.jpg *.jpeg)"));
    QString error;
    if (!path.isEmpty() && !SaveToFile(path, &error))
        ShowError(error);
}

// Example: 5 buttons in a 250-pixel row, 5*44=220 < 250, gives 44. In a 200-pixel row, 220 is not
// below 200, so the result is 24 and the captions shrink to one letter.
int TBmpControl::ButtonWidth(int rowWidth, int buttonCount)
{
    return buttonCount * kWideButton < rowWidth ? kWideButton : kNarrowButton;
}

void TBmpControl::LayoutButtons()
{
    const QRect inner = contentsRect();
    // A hidden row gets height 0, so the area takes the full height.
    const int rowH = showButtons_ ? kRowHeight : 0;
    row_->setGeometry(inner.left(), inner.bottom() + 1 - rowH, inner.width(), rowH);
    // Leaves a 2-pixel margin on each side. std::max keeps the size from going negative in a very
    // small control.
    area_->setGeometry(inner.left() + 2, inner.top() + 2, std::max(0, inner.width() - 4),
                       std::max(0, inner.height() - rowH - 4));
    QList<int> shown;
    for (int i = 0; i < int(buttons_.size()); ++i)
        if (buttons_[i] != ScaleBtn || !autoZoom_)
            shown << i;
    const int n = int(shown.size());
    const int w = ButtonWidth(inner.width(), n);
    // The leftover width is split into n+1 equal gaps. Example: width 250, n 5, w 44 gives
    // (250-220)/6 = 5, so the buttons start at x 5, 54, 103, 152 and 201.
    const int gap = std::max(0, (inner.width() - n * w) / (n + 1));
    for (int k = 0; k < n; ++k) {
        const int i = shown[k];
        buttons_[i]->setText(w == kWideButton ? captions_[i] : captions_[i].left(1));
        buttons_[i]->setGeometry(gap + k * (w + gap), 2, w, std::max(0, rowH - 4));
    }
    // The area may have changed size, so the shown size is worked out again.
    ShowPicture();
}

QSize TBmpControl::shownSize() const { return view_->size(); }
QPoint TBmpControl::shownPos() const { return view_->pos(); }
QSize TBmpControl::areaSize() const { return area_->size(); }

void TBmpControl::ShowPicture()
{
    if (image_.isNull()) {
        view_->clear();
        view_->resize(0, 0);
        return;
    }
    const QSize areaSize = area_->size();
    QSize size = image_.size();
    const bool fits = size.width() <= areaSize.width() && size.height() <= areaSize.height();
    // With auto zoom, the picture is scaled unless it fits and enlarge_ is off. A large picture
    // always shrinks to fit; a small one grows only with enlarge_.
    const bool zoomed = autoZoom_ ? !(fits && !enlarge_) : zoomed_;
    if (zoomed && image_.height() > 0 && areaSize.height() > 0) {
        const double ratio = double(image_.width()) / image_.height();
        // Fits the height first, then the width if that is still too wide. Example: an 800x400
        // picture in a 300x200 area has ratio 2, giving 400x200; that is wider than 300, so the
        // result is 300x150.
        size = QSize(int(areaSize.height() * ratio), areaSize.height());
        if (size.width() > areaSize.width())
            size = QSize(areaSize.width(), int(areaSize.width() / ratio));
    }
    // Scroll bars are off while zoom or auto zoom is on. Otherwise they appear only for a picture
    // larger than the area.
    const bool noBars = zoomed_ || autoZoom_;
    area_->setHorizontalScrollBarPolicy(noBars ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    area_->setVerticalScrollBarPolicy(noBars ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    view_->setPixmap(QPixmap::fromImage(image_));
    view_->resize(size);
    // Back to the top left; a smaller picture is centred by the area.
    area_->horizontalScrollBar()->setValue(0);
    area_->verticalScrollBar()->setValue(0);
}

void TBmpControl::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    LayoutButtons();
}

void TBmpControl::contextMenuEvent(QContextMenuEvent *e)
{
    // mimeData() is checked for null before hasImage is called. Paste is enabled only while the
    // clipboard holds a picture.
    pasteAction_->setEnabled(QApplication::clipboard()->mimeData()
                             && QApplication::clipboard()->mimeData()->hasImage());
    menu_->exec(e->globalPos());
}

} // namespace qb::editors
