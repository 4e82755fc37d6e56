// The about box: the program's picture, name and version. Shown by the About
// command, its picture grows from 1 x 1 by one pixel every 20 ms up to its own
// size. At start-up the same box is the splash: caption "Welcome", no OK
// button, the picture at full size at once.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

namespace qb::app {

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);

    // Makes the box the start-up splash.
    void MarkAsSplash();
    bool IsSplash() const { return splash_; }

    // The picture's current size (it grows while Timer1 runs).
    QSize PictureSize() const { return pictureSize_; }

    QLabel *ProgramIcon;
    QLabel *ProductName;
    QLabel *Version;
    QLabel *Comments;
    QLabel *Copyright;
    QPushButton *BitBtn1;
    QTimer *Timer1;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Timer1Timer();
    void SetPictureSize(QSize size);

    bool splash_ = false;
    QSize pictureSize_;
};

} // namespace qb::app
