/*
 * Builds a fixed-size borderless dialog from a raised outer frame and a sunken inner frame, with
 * the labels at fixed positions, an OK button that accepts, and a 20 ms timer. Each time the box
 * is shown, unless it was marked as the splash, the picture restarts at 1 x 1 and each tick grows
 * it until it reaches kProgramPictureSize, when the timer stops. SetPictureSize is the one place
 * that stores the size and redraws the pixmap, so PictureSize reports what is on screen.
 * MarkAsSplash must come before the box is shown, because showEvent reads splash_ to decide
 * whether to restart the growth.
 */
#include "about_box.h"

#include "product.h"
#include "program_icon.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace qb::app {

namespace {
constexpr int kWidth = 303;
constexpr int kHeight = 179;
constexpr int kPictureLeft = 20;
constexpr int kPictureTop = 20;
} // namespace

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(tr("About"));
    setFixedSize(kWidth, kHeight);

    // Borderless: a raised panel draws the box's edge.
    auto *panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);
    panel->setGeometry(0, 0, kWidth, kHeight);

    auto *inner = new QFrame(panel);
    inner->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The inner frame is inset 8 pixels on each side and is 120 high. That leaves the strip below
    // it for the OK button, which sits at kHeight - 42 = 137.
    inner->setGeometry(8, 8, kWidth - 16, 120);

    ProgramIcon = new QLabel(inner);
    // These coordinates are relative to the inner frame, which starts at 8, so subtracting 8
    // places the picture at (kPictureLeft, kPictureTop) in the dialog.
    ProgramIcon->setGeometry(kPictureLeft - 8, kPictureTop - 8, kProgramPictureSize, kProgramPictureSize);
    ProgramIcon->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    const int textLeft = kPictureLeft + kProgramPictureSize + 12;
    // kWidth - 16 is the inner frame's width, so every text label ends at the frame's right edge.
    const int textWidth = kWidth - 16 - textLeft;
    ProductName = new QLabel(kProductTitle, inner);
    QFont big = ProductName->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.25);
    ProductName->setFont(big);
    ProductName->setGeometry(textLeft, 10, textWidth, 24);
    Version = new QLabel(kVersionText, inner);
    Version->setGeometry(textLeft, 36, textWidth, 20);
    Comments = new QLabel(tr("A card file for your software titles."), inner);
    Comments->setWordWrap(true);
    Comments->setGeometry(textLeft, 58, textWidth, 34);
    Copyright = new QLabel(tr("Copyright \u00A9 Tellarion"), inner);
    Copyright->setGeometry(textLeft, 92, textWidth, 20);

    BitBtn1 = new QPushButton(tr("OK"), panel);
    BitBtn1->setDefault(true);
    // This centres the button: (303 - 88) / 2 = 107.
    BitBtn1->setGeometry((kWidth - 88) / 2, kHeight - 42, 88, 30);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    Timer1 = new QTimer(this);
    Timer1->setInterval(20);
    connect(Timer1, &QTimer::timeout, this, &TAboutBox::Timer1Timer);

    // The picture starts at full size, so a box that has never been shown, or a splash, shows the
    // whole picture.
    SetPictureSize(QSize(kProgramPictureSize, kProgramPictureSize));
}

void TAboutBox::MarkAsSplash()
{
    splash_ = true;
    Timer1->stop();
    // Resets to full size in case a growth was under way when the timer stopped.
    SetPictureSize(QSize(kProgramPictureSize, kProgramPictureSize));
    BitBtn1->hide();
    setWindowTitle(tr("Welcome"));
}

void TAboutBox::showEvent(QShowEvent *event)
{
    // Centres the box on the primary screen's available area on every show.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    if (!splash_) {
        SetPictureSize(QSize(1, 1));
        Timer1->start();
    }
    QDialog::showEvent(event);
}

void TAboutBox::Timer1Timer()
{
    // Each side grows on its own and stops at the limit. From 1 x 1 both sides reach
    // kProgramPictureSize together, after kProgramPictureSize - 1 ticks.
    QSize next = pictureSize_;
    if (next.width() < kProgramPictureSize)
        next.rwidth() += 1;
    if (next.height() < kProgramPictureSize)
        next.rheight() += 1;
    SetPictureSize(next);
    if (next.width() >= kProgramPictureSize && next.height() >= kProgramPictureSize)
        Timer1->stop();
}

void TAboutBox::SetPictureSize(QSize size)
{
    // The picture stays square while it grows, so it is drawn at the new size.
    pictureSize_ = size;
    // The smaller side sets the pixmap size, so the picture stays square. The dialog's device
    // pixel ratio is passed along with it.
    ProgramIcon->setPixmap(ProgramPixmap(qMin(size.width(), size.height()), devicePixelRatioF()));
}

} // namespace qb::app
