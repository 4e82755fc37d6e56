/*
 * Paints the three button classes and drives their input. TColorButton paints in two steps,
 * PaintFrame and then the virtual PaintContents, both taking colours from ColorsNow.
 * TFormatedButton therefore only replaces the contents, drawing columns laid out by LayoutColumns.
 * Selection is shared among sibling TColorButtons: SetSelected clears the others, and a StayDown
 * button selects itself when a mouse or Space release completes a press. mousePressed_ and
 * pressCancelled_ make a press whose pointer leaves the button end without a click. TNoFocusBitBtn
 * paints its own bevel, glyph and caption from the palette.
 */
#include "color_buttons.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace qb::app {

namespace {

// These bevel colours are fixed; they follow neither the palette nor the button's colours.
const QColor kWhite(255, 255, 255);
const QColor kGray(128, 128, 128);
const QColor kBlack(0, 0, 0);

// A raised face has a white upper-left edge and a gray lower-right one; a
// sunken face a gray upper-left edge only.
void PaintFace(QPainter &painter, const QRect &face, const QColor &background, bool sunken)
{
    // The background is filled first, so a face under 2 pixels still shows its colour, just
    // without edges.
    painter.fillRect(face, background);
    if (face.width() < 2 || face.height() < 2)
        return;
    if (sunken) {
        painter.setPen(kGray);
        painter.drawLine(face.topLeft(), face.topRight());
        painter.drawLine(face.topLeft(), face.bottomLeft());
        return;
    }
    painter.setPen(kWhite);
    painter.drawLine(face.topLeft(), face.topRight());
    painter.drawLine(face.topLeft(), face.bottomLeft());
    painter.setPen(kGray);
    painter.drawLine(face.bottomLeft(), face.bottomRight());
    painter.drawLine(face.topRight(), face.bottomRight());
}

// "&" marks the shortcut letter; it is underlined where the style does so.
int MnemonicFlag(const QWidget *widget)
{
    return widget->style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, widget) ? Qt::TextShowMnemonic
                                                                                     : Qt::TextHideMnemonic;
}

} // namespace

// TColorButton

TColorButton::TColorButton(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Opaque painting is declared because PaintFrame fills the whole rectangle first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TColorButton::SetTextColor(const QColor &color)
{
    colors_.TextColor = color;
    // The setters only store the colour and repaint. ColorsNow chooses among the colours at paint
    // time.
    update();
}

void TColorButton::SetBgndColor(const QColor &color)
{
    colors_.BgndColor = color;
    update();
}

void TColorButton::SetSelTextColor(const QColor &color)
{
    colors_.SelTextColor = color;
    update();
}

void TColorButton::SetSelBgndColor(const QColor &color)
{
    colors_.SelBgndColor = color;
    update();
}

void TColorButton::SetStayDown(bool value)
{
    stayDown_ = value;
    update();
}

void TColorButton::SetSelected(bool value)
{
    // Only selecting touches other buttons, and only direct children of the same parent. A button
    // with no parent clears nothing.
    if (value && parentWidget()) {
        const auto siblings = parentWidget()->findChildren<TColorButton *>(Qt::FindDirectChildrenOnly);
        for (TColorButton *other : siblings) {
            if (other != this && other->selected_) {
                other->selected_ = false;
                other->update();
            }
        }
    }
    // The siblings are cleared even when this button was already selected; only its own repaint is
    // skipped then.
    if (selected_ != value) {
        selected_ = value;
        update();
    }
}

void TColorButton::SetTabStop(bool value) { setFocusPolicy(value ? Qt::StrongFocus : Qt::NoFocus); }

TButtonColors TColorButton::ColorsNow() const
{
    return ColorsInUse(colors_, isEnabled(), hasFocus(), IsShownDown());
}

QSize TColorButton::sizeHint() const
{
    const QSize caption = fontMetrics().size(Qt::TextShowMnemonic, text());
    // Adds 8 pixels on each side of the caption, with a height of at least 20.
    return {caption.width() + 16, std::max(caption.height() + 10, 20)};
}

void TColorButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    PaintFrame(painter);
    PaintContents(painter);
}

void TColorButton::PaintFrame(QPainter &painter)
{
    const TButtonColors colors = ColorsNow();
    // Whatever the face does not cover stays as a black border 3 pixels wide.
    painter.fillRect(rect(), kBlack);
    QRect face = rect().adjusted(3, 3, -3, -3);
    if (!face.isValid())
        return;
    const bool sunken = IsPushed();
    // A focused raised face is inset one more pixel. A pushed face keeps its size.
    if (!sunken && hasFocus())
        face.adjust(1, 1, -1, -1);
    // The full area inside the border is filled, so the one-pixel ring left by the focus inset
    // shows the background, not black.
    painter.fillRect(rect().adjusted(3, 3, -3, -3), colors.Background);
    PaintFace(painter, face, colors.Background, sunken);

    int left = 0, top = 0, right = 0, bottom = 0;
    if (hasFocus() && FocusRectangle(width(), height(), left, top, right, bottom)) {
        QPen pen(colors.Text);
        pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        // FocusRectangle's right and bottom are exclusive, hence the -1. Example: an 80 x 24
        // button gets dots from (6,4) to (73,19).
        painter.drawRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
    }
}

void TColorButton::PaintContents(QPainter &painter)
{
    if (text().isEmpty())
        return;
    const QSize size = fontMetrics().size(Qt::TextShowMnemonic, text());
    const TPoint origin = CaptionOrigin(width(), height(), size.width(), size.height(), IsPushed());
    painter.setPen(ColorsNow().Text);
    // Small buttons (the 14-pixel letter tabs) let the caption run over the frame.
    painter.drawText(QRect(QPoint(origin.X, origin.Y), size), MnemonicFlag(this) | Qt::AlignLeft | Qt::AlignTop,
                     text());
}

void TColorButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // Only the left button is tracked; a new press clears any earlier cancel.
        mousePressed_ = true;
        pressCancelled_ = false;
    }
    QAbstractButton::mousePressEvent(event);
}

void TColorButton::mouseMoveEvent(QMouseEvent *event)
{
    // With no tracked press, or after a cancel, the event is ignored so it goes on to the parent.
    // The base class is not called, so the button cannot be pressed again.
    if (!mousePressed_ || pressCancelled_) {
        event->ignore();
        return;
    }
    // Leaving the button while pressed releases it for good: coming back
    // does not press it again, and the release does not click.
    if (!hitButton(event->position().toPoint())) {
        pressCancelled_ = true;
        setDown(false);
        return;
    }
    QAbstractButton::mouseMoveEvent(event);
}

void TColorButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Other buttons, and releases without a tracked press, are left entirely to the base class.
    if (event->button() != Qt::LeftButton || !mousePressed_) {
        QAbstractButton::mouseReleaseEvent(event);
        return;
    }
    mousePressed_ = false;
    if (pressCancelled_) {
        pressCancelled_ = false;
        // Let the base class end its press outside the button: no click.
        QMouseEvent outside(event->type(), QPointF(-1, -1), event->scenePosition(), event->globalPosition(),
                            event->button(), event->buttons(), event->modifiers());
        QAbstractButton::mouseReleaseEvent(&outside);
        return;
    }
    // Selecting happens before the base release emits clicked, so clicked handlers already see the
    // button selected.
    if (isDown() && hitButton(event->position().toPoint()) && stayDown_)
        SetSelected(true);
    QAbstractButton::mouseReleaseEvent(event);
}

void TColorButton::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Auto-repeat is skipped, so holding Enter clicks once. A button that is not default
        // ignores the key so its parent can take it.
        if (isDefault_ && !event->isAutoRepeat())
            click();
        else
            event->ignore();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void TColorButton::keyReleaseEvent(QKeyEvent *event)
{
    // Selects before the base class handles the release that clicks, just as the mouse path does.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && isDown() && stayDown_)
        SetSelected(true);
    QAbstractButton::keyReleaseEvent(event);
}

// TFormatedButton

TFormatedButton::TFormatedButton(QWidget *parent) : TColorButton(parent) {}

void TFormatedButton::SetColumns(const QVector<TButtonColumn> &columns)
{
    columns_ = columns;
    update();
}

void TFormatedButton::SetColumnText(int i, const QString &text, bool rightAligned)
{
    if (i < 0)
        return;
    // Added columns have width 0. For example, SetColumnText(2, ...) on an empty button makes
    // three zero-width columns, which LayoutColumns then shares equally.
    if (i >= columns_.size())
        columns_.resize(i + 1);
    columns_[i].Text = text;
    columns_[i].RightAligned = rightAligned;
    update();
}

void TFormatedButton::ClearTexts()
{
    for (TButtonColumn &column : columns_) {
        column.Text.clear();
        // Widths are kept; only texts and alignment are reset.
        column.RightAligned = false;
    }
    update();
}

void TFormatedButton::SetGap(int gap)
{
    gap_ = gap;
    update();
}

QVector<TPlacedColumn> TFormatedButton::PlacedColumns() const
{
    const QFontMetrics metrics = fontMetrics();
    return LayoutColumns(columns_, width(), gap_, IsPushed(),
                         [&metrics](const QString &text) { return metrics.horizontalAdvance(text); });
}

void TFormatedButton::PaintContents(QPainter &painter)
{
    const QFontMetrics metrics = fontMetrics();
    // This is the top of the text, but drawText takes a baseline, so the ascent is added below.
    const int top = ColumnTextTop(height(), metrics.height(), IsPushed());
    painter.setPen(ColorsNow().Text);
    const int faceBottom = height() - 3;
    for (const TPlacedColumn &column : PlacedColumns()) {
        if (column.Text.isEmpty())
            continue;
        // Each column is clipped to [Left, Right) across and to the face's height down, so a cut
        // text cannot spill into its neighbour or the frame.
        painter.setClipRect(QRect(QPoint(column.Left, 3), QPoint(column.Right - 1, faceBottom - 1)));
        painter.drawText(column.TextX, top + metrics.ascent(), column.Text);
    }
    // Clipping is switched off so no later painting with this painter is clipped to the last
    // column.
    painter.setClipping(false);
}

// TNoFocusBitBtn

TNoFocusBitBtn::TNoFocusBitBtn(QWidget *parent) : QAbstractButton(parent) { setFocusPolicy(Qt::NoFocus); }

void TNoFocusBitBtn::SetGlyph(const QPixmap &glyph)
{
    glyph_ = glyph;
    // sizeHint depends on the glyph, so the layout is told the size changed.
    updateGeometry();
    update();
}

QSize TNoFocusBitBtn::sizeHint() const
{
    const QSize caption = fontMetrics().size(Qt::TextShowMnemonic, text());
    // The 4-pixel spacing applies only when there are both a glyph and a caption.
    const int spacing = !glyph_.isNull() && !text().isEmpty() ? 4 : 0;
    const QSize glyph = glyph_.deviceIndependentSize().toSize();
    // This allows 6 pixels of margin on each side and 4 above and below.
    return {glyph.width() + spacing + caption.width() + 12, std::max(glyph.height(), caption.height()) + 8};
}

void TNoFocusBitBtn::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool sunken = isDown();
    const QColor face = palette().color(QPalette::Button);
    painter.fillRect(rect(), face);
    // The rectangle is shrunk by one so the right and bottom lines fall inside the widget. The
    // bevel colours swap while the button is down.
    const QRect r = rect().adjusted(0, 0, -1, -1);
    painter.setPen(sunken ? kGray : kWhite);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(sunken ? kWhite : kGray);
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());

    // Glyph and caption side by side, centred, shifted while pressed.
    const QSize glyph = glyph_.deviceIndependentSize().toSize();
    const QSize textSize = fontMetrics().size(Qt::TextShowMnemonic, text());
    const int spacing = !glyph_.isNull() && !text().isEmpty() ? 4 : 0;
    const int contentWidth = glyph.width() + spacing + (text().isEmpty() ? 0 : textSize.width());
    // The glyph and caption are centred as a block, so content wider than the button starts at a
    // negative x.
    int x = (width() - contentWidth) / 2 + (sunken ? 1 : 0);
    const int shiftY = sunken ? 1 : 0;
    if (!glyph_.isNull()) {
        QPixmap shown = glyph_;
        if (!isEnabled()) {
            QStyleOption option;
            option.initFrom(this);
            // A disabled button shows the style's disabled form of the glyph.
            shown = style()->generatedIconPixmap(QIcon::Disabled, glyph_, &option);
        }
        painter.drawPixmap(x, (height() - glyph.height()) / 2 + shiftY, shown);
        x += glyph.width() + spacing;
    }
    if (!text().isEmpty()) {
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        painter.drawText(QRect(QPoint(x, (height() - textSize.height()) / 2 + shiftY), textSize),
                         MnemonicFlag(this) | Qt::AlignLeft | Qt::AlignTop, text());
    }
}

} // namespace qb::app
