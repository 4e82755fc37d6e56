#include "bmp_control.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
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
    area_->setWidgetResizable(false);

    row_ = new QFrame(this);
    static_cast<QFrame *>(row_)->setFrameStyle(QFrame::Panel | QFrame::Raised);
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
    connect(CaptureBtn, &QToolButton::clicked, this, &TBmpControl::captureRequested);

    menu_ = new QMenu(this);
    menu_->addAction(QStringLiteral("Clear"), this, &TBmpControl::Clear);
    menu_->addAction(QStringLiteral("Load"), this, &TBmpControl::LoadClicked);
    menu_->addAction(QStringLiteral("Save"), this, &TBmpControl::SaveClicked);
    menu_->addAction(QStringLiteral("Zoom"), this, &TBmpControl::Zoom);
    menu_->addAction(QStringLiteral("Screen Capture"), this, &TBmpControl::captureRequested);
    menu_->addAction(QStringLiteral("Copy"), this, &TBmpControl::Copy);
    pasteAction_ = menu_->addAction(QStringLiteral("Paste"), this, &TBmpControl::Paste);
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Help"), this, [this] { emit helpRequested(helpTopic_); });
    ShowPicture();
}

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
    if (data_.isEmpty())
        return;
    setImage(QImage());
}

void TBmpControl::Zoom()
{
    if (data_.isEmpty())
        return;
    zoomed_ = !zoomed_;
    ShowPicture();
}

void TBmpControl::Copy()
{
    if (!image_.isNull())
        QApplication::clipboard()->setImage(image_);
}

void TBmpControl::Paste()
{
    const QImage img = QApplication::clipboard()->image();
    if (!img.isNull())
        setImage(img);
}

bool TBmpControl::LoadFromFile(const QString &path)
{
    QImage img;
    if (!img.load(path))
        return false;
    setImage(img);
    return true;
}

bool TBmpControl::SaveToFile(const QString &path) const { return !image_.isNull() && image_.save(path, "BMP"); }

void TBmpControl::LoadClicked()
{
    const QString path = QFileDialog::getOpenFileName(this, QString(), QStringLiteral("*.bmp"),
                                                      QStringLiteral("Bitmaps (*.bmp);;All (*)"));
    if (!path.isEmpty())
        LoadFromFile(path);
}

void TBmpControl::SaveClicked()
{
    const QString path = QFileDialog::getSaveFileName(this, QString(), QStringLiteral("*.bmp"),
                                                      QStringLiteral("Bitmaps (*.bmp)"));
    if (!path.isEmpty())
        SaveToFile(path);
}

int TBmpControl::ButtonWidth(int rowWidth, int buttonCount)
{
    return buttonCount * kWideButton < rowWidth ? kWideButton : kNarrowButton;
}

void TBmpControl::LayoutButtons()
{
    const QRect inner = contentsRect();
    const int rowH = showButtons_ ? kRowHeight : 0;
    row_->setGeometry(inner.left(), inner.bottom() + 1 - rowH, inner.width(), rowH);
    area_->setGeometry(inner.left() + 2, inner.top() + 2, std::max(0, inner.width() - 4),
                       std::max(0, inner.height() - rowH - 4));
    const int n = int(buttons_.size());
    const int w = ButtonWidth(inner.width(), n);
    const int gap = std::max(0, (inner.width() - n * w) / (n + 1));
    for (int i = 0; i < n; ++i) {
        buttons_[i]->setText(w == kWideButton ? captions_[i] : captions_[i].left(1));
        buttons_[i]->setGeometry(gap + i * (w + gap), 2, w, std::max(0, rowH - 4));
    }
    ShowPicture();
}

QSize TBmpControl::shownSize() const { return view_->size(); }

void TBmpControl::ShowPicture()
{
    if (image_.isNull()) {
        view_->clear();
        view_->resize(0, 0);
        return;
    }
    const QSize areaSize = area_->size();
    QSize size = image_.size();
    if (zoomed_ && image_.height() > 0 && areaSize.height() > 0) {
        const double ratio = double(image_.width()) / image_.height();
        size = QSize(int(areaSize.height() * ratio), areaSize.height());
        if (size.width() > areaSize.width())
            size = QSize(areaSize.width(), int(areaSize.width() / ratio));
    }
    area_->setHorizontalScrollBarPolicy(zoomed_ ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    area_->setVerticalScrollBarPolicy(zoomed_ ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    view_->setPixmap(QPixmap::fromImage(image_));
    view_->resize(size);
}

void TBmpControl::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    LayoutButtons();
}

void TBmpControl::contextMenuEvent(QContextMenuEvent *e)
{
    pasteAction_->setEnabled(QApplication::clipboard()->mimeData()
                             && QApplication::clipboard()->mimeData()->hasImage());
    menu_->exec(e->globalPos());
}

} // namespace qb::editors
