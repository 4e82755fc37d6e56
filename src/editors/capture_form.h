// TCaptureForm: the full-screen window in which a rectangle of the screen is
// picked. It shows a frozen copy of the screen; dragging with the left
// button (in any direction) draws an inverted rectangle, and releasing the
// button copies that area and closes the window.
#pragma once

#include <QDialog>
#include <QImage>
#include <QPixmap>

namespace qb::editors {

class TCaptureForm : public QDialog {
    Q_OBJECT
public:
    // `screen` is the copy of the screen to show and capture from.
    explicit TCaptureForm(const QPixmap &screen, QWidget *parent = nullptr);

    // The area between two corners, in screen coordinates, whichever way
    // the drag went; a width or height of 0 when the corners share a column
    // or a row.
    static QRect AreaBetween(const QPoint &a, const QPoint &b);

    // The captured area; a null image when nothing was captured.
    QImage captured() const { return capture_; }

    // Takes a copy of the whole screen holding `widget` (the primary screen
    // when null); a null pixmap when the desktop does not allow it.
    static QPixmap GrabScreen(QWidget *widget);

protected:
    void showEvent(QShowEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    QPixmap screen_;
    QImage capture_;
    QPoint start_;
    QPoint end_;
    bool dragging_ = false;
};

} // namespace qb::editors
