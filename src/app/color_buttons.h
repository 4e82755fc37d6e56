// The main window's own button controls:
//  - TColorButton: a custom-drawn button with its own text and background
//    colours that can stay down; of the buttons of one parent at most one is
//    selected (the letter tabs, the list rows).
//  - TFormatedButton: a TColorButton that draws a row of columns instead of a
//    caption (one row of the list page).
//  - TNoFocusBitBtn: a bitmap button that never takes the input focus (the
//    parts of the sort button).
#pragma once

#include "color_button_layout.h"

#include <QAbstractButton>
#include <QPixmap>

namespace qb::app {

class TColorButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit TColorButton(QWidget *parent = nullptr);

    QColor TextColor() const { return colors_.TextColor; }
    QColor BgndColor() const { return colors_.BgndColor; }
    QColor SelTextColor() const { return colors_.SelTextColor; }
    QColor SelBgndColor() const { return colors_.SelBgndColor; }
    void SetTextColor(const QColor &color);
    void SetBgndColor(const QColor &color);
    void SetSelTextColor(const QColor &color);
    void SetSelBgndColor(const QColor &color);

    QString Caption() const { return text(); }
    void SetCaption(const QString &caption) { setText(caption); }

    // Enter clicks only a default button; no button of the main window is one.
    bool IsDefault() const { return isDefault_; }
    void SetIsDefault(bool value) { isDefault_ = value; }

    // A StayDown button is selected by its click and then shows down.
    bool StayDown() const { return stayDown_; }
    void SetStayDown(bool value);

    // Selecting a button clears the selection of every other TColorButton of
    // the same parent.
    bool Selected() const { return selected_; }
    void SetSelected(bool value);

    // Whether a click (or Tab) gives the button the focus.
    bool TabStop() const { return focusPolicy() != Qt::NoFocus; }
    void SetTabStop(bool value);

    // Down: StayDown and Selected. Pushed: pressed by mouse or key, or down.
    bool IsShownDown() const { return stayDown_ && selected_; }
    bool IsPushed() const { return isDown() || IsShownDown(); }
    // The colours the button is painted with now.
    TButtonColors ColorsNow() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

    // Frame, face and focus rectangle; subclasses draw their contents on top.
    void PaintFrame(QPainter &painter);
    // The caption, centred (TFormatedButton draws columns instead).
    virtual void PaintContents(QPainter &painter);

private:
    TButtonColorSet colors_;
    bool isDefault_ = false;
    bool stayDown_ = false;
    bool selected_ = false;
    bool mousePressed_ = false;   // left button went down on the button
    bool pressCancelled_ = false; // the pointer left while pressed
};

class TFormatedButton : public TColorButton {
    Q_OBJECT

public:
    explicit TFormatedButton(QWidget *parent = nullptr);

    const QVector<TButtonColumn> &Columns() const { return columns_; }
    void SetColumns(const QVector<TButtonColumn> &columns);
    // Column i's text (columns are added as needed).
    void SetColumnText(int i, const QString &text, bool rightAligned = false);
    void ClearTexts();

    // Pixels between columns: 4 at creation.
    int Gap() const { return gap_; }
    void SetGap(int gap);

    // Where each column's text goes for the current size and font.
    QVector<TPlacedColumn> PlacedColumns() const;

protected:
    void PaintContents(QPainter &painter) override;

private:
    QVector<TButtonColumn> columns_;
    int gap_ = 4;
};

class TNoFocusBitBtn : public QAbstractButton {
    Q_OBJECT

public:
    explicit TNoFocusBitBtn(QWidget *parent = nullptr);

    QPixmap Glyph() const { return glyph_; }
    void SetGlyph(const QPixmap &glyph);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap glyph_;
};

} // namespace qb::app
