/*
 * Paints a percentage bar and wraps it in a fixed-size progress dialog. SetProgress turns a
 * position into a whole percent and hands it to SetPercent, which clamps it and schedules a
 * repaint only when it changes. paintEvent then draws the bar and its text from the stored value
 * alone.
 */
#include "percent_dlg.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace qb::store {

TPercent::TPercent(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(120, 18);
}

void TPercent::SetPercent(int percent)
{
    percent = std::clamp(percent, 0, 100);
    if (percent == percent_)
        return;
    percent_ = percent;
    update();
}

void TPercent::SetProgress(qint64 position, qint64 maximum)
{
    // The position is clamped before multiplying, so the result stays in 0..100: position 150 of
    // maximum 600 gives 15000 / 600 = 25.
    SetPercent(maximum > 0 ? static_cast<int>(std::clamp<qint64>(position, 0, maximum) * 100 / maximum) : 0);
}

void TPercent::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    p.fillRect(rect(), palette().color(QPalette::Base));
    QRect bar = rect().adjusted(1, 1, -1, -1);
    // The filled width scales the inner rectangle, which is 2 pixels narrower than the widget: at
    // 50 percent a 260-pixel widget gets 258 * 50 / 100 = 129 pixels, integer division rounding
    // down.
    bar.setWidth(bar.width() * percent_ / 100);
    p.fillRect(bar, palette().color(QPalette::Highlight));
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(frame);
    const QString text = QString::number(percent_) + QLatin1Char('%');
    // The text reads in both halves: drawn over the filled part in the
    // highlight's text colour, over the rest in the normal text colour.
    p.setPen(palette().color(QPalette::Text));
    p.drawText(rect(), Qt::AlignCenter, text);
    p.setClipRect(bar);
    p.setPen(palette().color(QPalette::HighlightedText));
    p.drawText(rect(), Qt::AlignCenter, text);
}

TPercentDlg::TPercentDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Progress"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    Percent1 = new TPercent(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(Percent1);
    setFixedSize(300, 60);
}

} // namespace qb::store
