/*
 * Lets the user pick a rectangle on a frozen copy of the screen. GrabScreen takes the copy, and
 * the dialog shows it over the whole screen. A left-button drag sets start_ and end_, and
 * paintEvent draws the rectangle between them. Releasing the button crops the copy to that
 * rectangle in device pixels and accepts; Escape rejects with a null capture. The mouse stays
 * grabbed from showing until release or Escape.
 */
#include "capture_form.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace qb::editors {

TCaptureForm::TCaptureForm(const QPixmap &screen, QWidget *parent) : QDialog(parent), screen_(screen)
{
    setWindowTitle(QStringLiteral("Screen Capture"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setCursor(Qt::CrossCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A ratio of 0 or less is read as 1, so the divisions below never divide by zero; the window's
    // size is the copy's pixel size in logical units.
    const qreal ratio = screen_.devicePixelRatio() > 0 ? screen_.devicePixelRatio() : 1.0;
    // Kept off screen until shown; then it covers the screen it was taken from.
    setGeometry(0, -int(screen_.height() / ratio) - 10, int(screen_.width() / ratio),
                int(screen_.height() / ratio));
}

QRect TCaptureForm::AreaBetween(const QPoint &a, const QPoint &b)
{
    return QRect(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(a.x() - b.x()), std::abs(a.y() - b.y()));
}

QPixmap TCaptureForm::GrabScreen(QWidget *widget)
{
    QScreen *screen = widget && widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return QPixmap();
    QPixmap pix = screen->grabWindow(0);
    if (pix.isNull() || pix.width() <= 0)
        return QPixmap();
    return pix;
}

void TCaptureForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (QScreen *s = screen())
        setGeometry(s->geometry());
    activateWindow();
    // Grabbing the mouse keeps every press, move and release coming to this window, even outside
    // it.
    grabMouse(Qt::CrossCursor);
}

void TCaptureForm::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawPixmap(rect(), screen_);
    if (dragging_) {
        // The rectangle inverts what lies under it, as a focus rectangle does.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(QPen(Qt::white, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        const QRect r = AreaBetween(start_, end_);
        // Shrunk by one pixel so that the outline's right and bottom lines stay inside the picked
        // area.
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
}

void TCaptureForm::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    start_ = end_ = e->position().toPoint();
    dragging_ = true;
    update();
}

void TCaptureForm::mouseMoveEvent(QMouseEvent *e)
{
    if (!dragging_)
        return;
    end_ = e->position().toPoint();
    update();
}

void TCaptureForm::mouseReleaseEvent(QMouseEvent *e)
{
    if (!dragging_ || e->button() != Qt::LeftButton)
        return;
    dragging_ = false;
    end_ = e->position().toPoint();
    releaseMouse();
    const QRect area = AreaBetween(start_, end_);
    // A drag along a single row or column captures nothing, but the dialog is still accepted.
    if (area.width() >= 1 && area.height() >= 1) {
        // The window's coordinates are logical; the screen copy may have more
        // pixels per unit.
        const qreal ratio = screen_.devicePixelRatio() > 0 ? screen_.devicePixelRatio() : 1.0;
        // Example: with a ratio of 2, the area (10, 20, 30 x 40) becomes the source (20, 40, 60 x
        // 80).
        const QRect source(int(area.x() * ratio), int(area.y() * ratio), int(area.width() * ratio),
                           int(area.height() * ratio));
        capture_ = screen_.copy(source).toImage();
    }
    accept();
}

void TCaptureForm::keyPressEvent(QKeyEvent *e)
{
    // Escape gives up without capturing.
    if (e->key() == Qt::Key_Escape) {
        releaseMouse();
        capture_ = QImage();
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace qb::editors
