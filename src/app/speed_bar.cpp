/*
 * Builds the main window's two-page speed bar. TSpeedBar owns two raised frames, one per page, and
 * a tab bar below them whose current index shows one frame and hides the other. AddButton parents
 * each TSpeedButton to its page's frame and records it in buttons_. Each add, resize or change of
 * a button's action runs LayoutButtons, which measures every button's captioned width, hands the
 * widths to LayoutSpeedBar, and applies the returned places and glyph-only mode to all buttons of
 * both pages.
 */
#include "speed_bar.h"

#include "speed_bar_layout.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QTabBar>

namespace qb::app {

namespace {
constexpr int kIconSize = 20;
constexpr int kPanelMargin = 3; // above and below the buttons
constexpr int kHelpTopic = 1;
} // namespace

// ---------------------------------------------------------------- button

TSpeedButton::TSpeedButton(QWidget *parent) : QToolButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(kIconSize, kIconSize));
}

QSize TSpeedButton::FullSizeHint() const
{
    // QToolButton::sizeHint for a caption beside the icon, worked out for
    // the caption even while only the glyph is drawn.
    QStyleOptionToolButton opt;
    initStyleOption(&opt);
    // Measured as text-beside-icon even while the button draws only its glyph, so the width does
    // not shrink after the switch and LayoutSpeedBar can still tell when the captions would fit
    // again.
    opt.toolButtonStyle = Qt::ToolButtonTextBesideIcon;
    const QFontMetrics fm = fontMetrics();
    int w = opt.iconSize.width();
    int h = opt.iconSize.height();
    QSize textSize = fm.size(Qt::TextShowMnemonic, text());
    // One space's advance is added on each side of the caption: with an 11-pixel space, a 50-pixel
    // caption counts as 72.
    textSize.setWidth(textSize.width() + fm.horizontalAdvance(QLatin1Char(' ')) * 2);
    // Four pixels separate glyph and caption: a 20-pixel icon and a 72-pixel caption give 96
    // before the style adds its frame.
    w += 4 + textSize.width();
    h = std::max(h, textSize.height());
    opt.rect.setSize(QSize(w, h));
    return style()->sizeFromContents(QStyle::CT_ToolButton, &opt, QSize(w, h), this);
}

void TSpeedButton::SetGlyphOnly(bool glyphOnly)
{
    setToolButtonStyle(glyphOnly ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
}

// ---------------------------------------------------------------- bar

TSpeedBar::TSpeedBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SpeedBar"));
    setProperty("helpTopic", kHelpTopic);

    const auto makePanel = [this](const char *name) {
        auto *panel = new QFrame(this);
        panel->setObjectName(QString::fromLatin1(name));
        panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        return panel;
    };
    Panel3 = makePanel("Panel3");
    Panel4 = makePanel("Panel4");
    // The tab bar already moved to index 0 inside addTab, before the connection below exists, so
    // the starting visibility is set here by hand.
    Panel4->hide();

    TabSet1 = new QTabBar(this);
    TabSet1->setObjectName(QStringLiteral("TabSet1"));
    TabSet1->setShape(QTabBar::RoundedSouth);
    TabSet1->setExpanding(false);
    TabSet1->setDrawBase(false);
    TabSet1->setFocusPolicy(Qt::NoFocus);
    TabSet1->setToolTip(tr("Click on Tabs to select Speed Bar pages"));
    TabSet1->addTab(tr("Standard"));
    TabSet1->addTab(tr("Advanced"));
    connect(TabSet1, &QTabBar::currentChanged, this, [this](int page) {
        Panel3->setVisible(page == Standard);
        Panel4->setVisible(page == Advanced);
        emit CurrentPageChanged(page);
    });
}

QToolButton *TSpeedBar::AddButton(int page, QAction *command, const QString &objectName)
{
    // Any page other than Advanced falls back to Standard, so buttons_ is only ever indexed by 0
    // or 1; for example, page 5 adds to the Standard panel.
    page = page == Advanced ? Advanced : Standard;
    auto *button = new TSpeedButton(page == Standard ? Panel3 : Panel4);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setDefaultAction(command);
    button->SetGlyphOnly(glyphOnly_);
    // A new caption changes the button's full width.
    connect(command, &QAction::changed, this, &TSpeedBar::LayoutButtons);
    button->show();
    buttons_[page].append(button);
    // Layout runs at once because the new button may push its page past the panel width and switch
    // the whole bar to glyph-only; updateGeometry tells the parent that sizeHint changed.
    LayoutButtons();
    updateGeometry();
    return button;
}

QToolButton *TSpeedBar::Button(const QString &objectName) const
{
    // The Standard page is searched first, so when two buttons share a name the Standard one is
    // returned.
    for (const auto &page : buttons_)
        for (TSpeedButton *button : page)
            if (button->objectName() == objectName)
                return button;
    return nullptr;
}

int TSpeedBar::CurrentPage() const { return TabSet1->currentIndex(); }

void TSpeedBar::SetCurrentPage(int page)
{
    // Out-of-range pages are folded the same way as in AddButton.
    TabSet1->setCurrentIndex(page == Advanced ? Advanced : Standard);
}

int TSpeedBar::ButtonHeight() const
{
    int h = 0;
    for (const auto &page : buttons_)
        for (TSpeedButton *button : page)
            h = std::max(h, button->FullSizeHint().height());
    // With no buttons yet, a throwaway button captioned "X" is measured the same way, so the
    // panels get a height before the first button is added.
    if (h == 0) {
        TSpeedButton probe;
        probe.setText(QStringLiteral("X"));
        h = probe.FullSizeHint().height();
    }
    return h;
}

int TSpeedBar::PanelHeight() const { return ButtonHeight() + 2 * kPanelMargin; }

QSize TSpeedBar::sizeHint() const
{
    // Wide enough for the captions of the longer page.
    int width = 0;
    for (const auto &page : buttons_) {
        // Each page needs 4 on the left, each width plus 4, and 4 more: buttons 60 and 80 wide
        // give 4 + 64 + 84 + 4 = 156. An empty page gives 8.
        int w = 4;
        for (TSpeedButton *button : page)
            w += button->FullSizeHint().width() + 4;
        width = std::max(width, w + 4);
    }
    return QSize(width, PanelHeight() + TabSet1->sizeHint().height());
}

QSize TSpeedBar::minimumSizeHint() const
{
    // The least width is zero because a narrow bar turns glyph-only instead of refusing to shrink.
    return QSize(0, PanelHeight() + TabSet1->sizeHint().height());
}

void TSpeedBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayoutButtons();
}

void TSpeedBar::LayoutButtons()
{
    const int panelHeight = PanelHeight();
    // Both panels share the same rectangle; only the current page's panel is visible.
    Panel3->setGeometry(0, 0, width(), panelHeight);
    Panel4->setGeometry(0, 0, width(), panelHeight);
    TabSet1->setGeometry(0, panelHeight, width(), TabSet1->sizeHint().height());

    const int h = ButtonHeight();
    std::vector<int> full[2];
    for (int page = 0; page < 2; ++page)
        for (TSpeedButton *button : buttons_[page])
            full[page].push_back(button->FullSizeHint().width());
    // The current mode is passed in so LayoutSpeedBar can keep it while the width lies between its
    // two limits.
    const TSpeedBarPlaces places = LayoutSpeedBar(full[0], full[1], width(), h, glyphOnly_);
    glyphOnly_ = places.GlyphOnly;
    const std::vector<TButtonPlace> *placed[2] = {&places.Panel3, &places.Panel4};
    for (int page = 0; page < 2; ++page)
        for (int i = 0; i < buttons_[page].size(); ++i) {
            TSpeedButton *button = buttons_[page][i];
            // LayoutSpeedBar returns one place per width, in the order of buttons_, so index i
            // always exists.
            const TButtonPlace &place = (*placed[page])[size_t(i)];
            button->SetGlyphOnly(glyphOnly_);
            // Every button sits kPanelMargin below the panel top and takes the common height h.
            button->setGeometry(place.X, kPanelMargin, place.Width, h);
        }
}

} // namespace qb::app
