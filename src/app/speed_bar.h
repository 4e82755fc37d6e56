// The speed bar of the main window: two pages of command buttons, Panel3
// ("Standard") and Panel4 ("Advanced"), one shown at a time, above the tab
// set TabSet1 that switches between them. Each button shows its action's
// glyph and caption and runs the action; when either page is too narrow for
// its captions, the buttons of both pages become square glyph-only buttons
// (see speed_bar_layout.h).
#pragma once

#include <QToolButton>
#include <QVector>
#include <QWidget>

class QAction;
class QFrame;
class QTabBar;

namespace qb::app {

// A button that shows a glyph with its caption beside it, or the glyph alone
// (the caption is kept, only not drawn, so it survives the action's updates).
// Never takes the keyboard focus, so clicking it leaves the focus where the
// user is typing.
class TSpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit TSpeedButton(QWidget *parent = nullptr);

    // The size with the caption beside the glyph, whether or not it is
    // drawn now.
    QSize FullSizeHint() const;
    bool GlyphOnly() const { return toolButtonStyle() == Qt::ToolButtonIconOnly; }
    void SetGlyphOnly(bool glyphOnly);
};

class TSpeedBar : public QWidget {
    Q_OBJECT
public:
    enum Page { Standard = 0, Advanced = 1 };

    explicit TSpeedBar(QWidget *parent = nullptr);

    QFrame *Panel3 = nullptr;   // "Standard" page
    QFrame *Panel4 = nullptr;   // "Advanced" page
    QTabBar *TabSet1 = nullptr; // "Standard", "Advanced"

    // Appends a button for `command` to a page (0 Standard, 1 Advanced): the
    // action's icon and iconText(), its toolTip() as the hint, enabled as
    // the action is; a click triggers the action.
    QToolButton *AddButton(int page, QAction *command, const QString &objectName);
    // The button of that object name, or nullptr.
    QToolButton *Button(const QString &objectName) const;

    bool GlyphOnly() const { return glyphOnly_; }
    int CurrentPage() const;
    void SetCurrentPage(int page);

    // Height of every button (the tallest caption-and-glyph size).
    int ButtonHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void CurrentPageChanged(int page);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void LayoutButtons();
    int PanelHeight() const;

    QVector<TSpeedButton *> buttons_[2];
    bool glyphOnly_ = false;
};

} // namespace qb::app
