/*
 * Builds a three-part strip: two sort labels with direction arrows and a filter button, using
 * drawn default pixmaps and the default hints below. Left clicks only raise signals. Right clicks
 * build a fresh menu from a snapshot of the selection in force (order_ or SortOrder()) and from
 * FieldLabels(). Sort menu commands pass that snapshot to ChoosePrimaryField,
 * ChooseSecondaryField, ChooseDirection1 or ChooseDirection2 and emit the result only when it
 * differs from the snapshot. Each setter re-applies glyphs or layout at once. Filter templates are
 * loaded, saved and deleted here, with messages from Messages().
 */
#include "sort_button.h"

#include "color_buttons.h"
#include "field_layout.h"
#include "settings.h"
#include "tables.h"

#include <QActionGroup>
#include <QInputDialog>
#include <QMenu>
#include <QPainter>
#include <QPolygon>
#include <QResizeEvent>

namespace qb::store {

namespace {

// Default tooltips, installed by the constructor; SetHint1 to SetHint3 replace them.
const char *const kHint1 = "[Primary Sort Field]: Left Click - Sort Options; Right Click - Menu";
const char *const kHint2 = "[Secondary Sort Field]: Left Click - Sort Options; Right Click - Menu";
const char *const kHint3 = "Left Click - Set Filter;  Right Click - Menu";

// An 11x11 transparent pixmap with a filled triangle: dark red with its apex at the bottom for
// down, dark green with its apex at the top for up.
QPixmap ArrowBitmap(bool down)
{
    QPixmap pm(11, 11);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(down ? QColor(0x80, 0, 0) : QColor(0, 0x80, 0));
    QPolygon tri;
    if (down)
        tri << QPoint(1, 2) << QPoint(10, 2) << QPoint(5, 9);
    else
        tri << QPoint(1, 9) << QPoint(10, 9) << QPoint(5, 2);
    p.drawPolygon(tri);
    return pm;
}

// A 12x12 funnel: a wide top edge across the full width at y 1, narrowing to a spout between x 4
// and x 7 below y 6.
QPixmap FunnelBitmap()
{
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0, 0, 0x80));
    p.setBrush(QColor(0x40, 0x80, 0xc0));
    QPolygon funnel;
    funnel << QPoint(0, 1) << QPoint(11, 1) << QPoint(7, 6) << QPoint(7, 11) << QPoint(4, 9) << QPoint(4, 6);
    p.drawPolygon(funnel);
    return pm;
}

// A caption as menu text: "&" stands for itself.
QString MenuText(const QString &caption)
{
    // Qt reads a single "&" in action text as a mnemonic marker, so each one is doubled: "A&B"
    // becomes "A&&B" and shows as "A&B".
    QString text = caption;
    return text.replace('&', QStringLiteral("&&"));
}

// Labels start at SystemFieldCount, so field SystemFieldCount + 2 gets the third label. System
// fields and numbers past the end of the list give an empty string.
QString Caption(int fieldNo)
{
    const int line = fieldNo - SystemFieldCount;
    if (line >= 0 && line < FieldLabels().size())
        return FieldLabels().at(line);
    return QString();
}

// Only field numbers 0 to 255 reach the bitset lookups; any other number counts as neither memo
// nor picture.
bool IsMemoOrPicture(int fieldNo)
{
    return fieldNo >= 0 && fieldNo < 256 && (MemoFields().test(size_t(fieldNo)) || BlobFields().test(size_t(fieldNo)));
}

// Ascending / Descending pair of a direction submenu.
void AddDirectionItems(QMenu *menu, bool descending, bool onlyChecked, const std::function<void(bool)> &choose)
{
    // An exclusive group keeps one of the pair checked. Its parent is the menu, so it is freed
    // with the menu.
    auto *group = new QActionGroup(menu);
    const char *texts[2] = {"Ascending", "Descending"};
    for (int i = 0; i < 2; ++i) {
        QAction *a = menu->addAction(QString::fromLatin1(texts[i]));
        a->setCheckable(true);
        // Index 1 is Descending, so the checked item is the one matching `descending`.
        a->setChecked((i == 1) == descending);
        a->setActionGroup(group);
        // With onlyChecked set, the unchecked direction is disabled, so the direction in force
        // cannot be changed.
        if (onlyChecked && !a->isChecked())
            a->setEnabled(false);
        // `choose` is captured by value, so the action keeps working after the builder has
        // returned.
        QObject::connect(a, &QAction::triggered, menu, [choose, i] { choose(i == 1); });
    }
}

} // namespace

// The filter glyph is set before SetFilterState, so the first layout measures part3 with its
// glyph. UpdateGlyphs then puts the default up arrows on both labels.
TSortButton::TSortButton(QWidget *parent)
    : QWidget(parent),
      part1_(new app::TNoFocusBitBtn(this)),
      part2_(new app::TNoFocusBitBtn(this)),
      part3_(new app::TNoFocusBitBtn(this)),
      downBmp_(ArrowBitmap(true)),
      upBmp_(ArrowBitmap(false)),
      filterBmp_(FunnelBitmap())
{
    part1_->setObjectName(QStringLiteral("SortPart1"));
    part2_->setObjectName(QStringLiteral("SortPart2"));
    part3_->setObjectName(QStringLiteral("FilterPart"));
    part1_->setText(QStringLiteral("Entry Order"));
    part2_->setText(QStringLiteral("NONE"));
    part1_->setToolTip(QString::fromLatin1(kHint1));
    part2_->setToolTip(QString::fromLatin1(kHint2));
    part3_->setToolTip(QString::fromLatin1(kHint3));
    part3_->SetGlyph(filterBmp_);
    SetFilterState(fsFilterOff);
    UpdateGlyphs();

    connect(part1_, &QAbstractButton::clicked, this, &TSortButton::SortByClick);
    connect(part2_, &QAbstractButton::clicked, this, &TSortButton::SortByClick);
    connect(part3_, &QAbstractButton::clicked, this, &TSortButton::FilterClick);
    // CustomContextMenu makes a right click emit customContextMenuRequested instead of showing
    // Qt's default menu.
    for (app::TNoFocusBitBtn *part : {part1_, part2_, part3_})
        part->setContextMenuPolicy(Qt::CustomContextMenu);
    // Each right click builds a new menu parented to this widget; ShowMenu frees it when it
    // closes.
    connect(part1_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { ShowMenu(BuildSort1Menu(this), part1_, pos); });
    connect(part2_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { ShowMenu(BuildSort2Menu(this), part2_, pos); });
    connect(part3_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { ShowMenu(BuildFilterMenu(this), part3_, pos); });

    // Default name prompt, which may be replaced. It returns no value on cancel; SaveTemplate
    // ignores an empty name.
    AskTemplateName = [this]() -> std::optional<QString> {
        bool ok = false;
        const QString name = QInputDialog::getText(this, QStringLiteral("Save Filter As Template"),
                                                   QStringLiteral("Template Name:"), QLineEdit::Normal, QString(), &ok);
        if (!ok)
            return std::nullopt;
        return name;
    };
    // The strip is never shorter than the primary label's preferred height.
    setMinimumHeight(part1_->sizeHint().height());
}

QString TSortButton::Label1() const { return part1_->text(); }
void TSortButton::SetLabel1(const QString &caption) { part1_->setText(caption); }
QString TSortButton::Label2() const { return part2_->text(); }
void TSortButton::SetLabel2(const QString &caption) { part2_->setText(caption); }

// Each direction setter redraws both glyphs at once.
void TSortButton::SetIsDown1(bool down)
{
    isDown1_ = down;
    UpdateGlyphs();
}

void TSortButton::SetIsDown2(bool down)
{
    isDown2_ = down;
    UpdateGlyphs();
}

void TSortButton::SetDownBmp(const QPixmap &bmp)
{
    downBmp_ = bmp;
    UpdateGlyphs();
}

void TSortButton::SetUpBmp(const QPixmap &bmp)
{
    upBmp_ = bmp;
    UpdateGlyphs();
}

// Changing the glyph can change part3's size hint, so the parts are laid out again.
void TSortButton::SetFilterBmp(const QPixmap &bmp)
{
    filterBmp_ = bmp;
    part3_->SetGlyph(bmp);
    LayoutParts();
}

// The caption is FilterStateCaptions() indexed by the state value, or empty when the value is out
// of range. Relayout follows because part3's width depends on its caption.
void TSortButton::SetFilterState(TSortButtonFilterState state)
{
    filterState_ = state;
    const QStringList captions = FilterStateCaptions();
    const int i = int(state);
    part3_->setText(i >= 0 && i < captions.size() ? captions.at(i) : QString());
    LayoutParts();
}

QString TSortButton::Hint1() const { return part1_->toolTip(); }
void TSortButton::SetHint1(const QString &hint) { part1_->setToolTip(hint); }
QString TSortButton::Hint2() const { return part2_->toolTip(); }
void TSortButton::SetHint2(const QString &hint) { part2_->setToolTip(hint); }
QString TSortButton::Hint3() const { return part3_->toolTip(); }
void TSortButton::SetHint3(const QString &hint) { part3_->setToolTip(hint); }

// The flags are set directly and UpdateGlyphs runs once. Any field number below SystemFieldCount
// shows "Entry Order" for the primary label and "NONE" for the secondary one.
void TSortButton::ShowSelection(const TSortSelection &s)
{
    SetLabel1(s.SortField1 < SystemFieldCount ? QStringLiteral("Entry Order") : Caption(s.SortField1));
    SetLabel2(s.SortField2 < SystemFieldCount ? QStringLiteral("NONE") : Caption(s.SortField2));
    isDown1_ = s.Descending1 != 0;
    isDown2_ = s.Descending2 != 0;
    UpdateGlyphs();
}

void TSortButton::UpdateGlyphs()
{
    part1_->SetGlyph(isDown1_ ? downBmp_ : upBmp_);
    part2_->SetGlyph(isDown2_ ? downBmp_ : upBmp_);
}

void TSortButton::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayoutParts();
}

// The filter button keeps the width of its caption; the two labels share
// the rest.
void TSortButton::LayoutParts()
{
    const int h = height();
    // Width 300 with a filter hint of 120 gives w3 = min(120, 100) = 100, rest 200, then 100 and
    // 100. Width 301 with a hint of 60 gives w3 60, rest 241, then 120 and 121, so the odd pixel
    // goes to part2.
    const int w3 = std::min(part3_->sizeHint().width(), std::max(0, width() / 3));
    const int rest = std::max(0, width() - w3);
    const int w1 = rest / 2;
    part1_->setGeometry(0, 0, w1, h);
    part2_->setGeometry(w1, 0, rest - w1, h);
    part3_->setGeometry(rest, 0, w3, h);
}

QSize TSortButton::sizeHint() const
{
    const QSize a = part1_->sizeHint(), b = part2_->sizeHint(), c = part3_->sizeHint();
    // The parts sit side by side: the widths add up and the tallest height wins.
    return {a.width() + b.width() + c.width(), std::max({a.height(), b.height(), c.height()})};
}

TMessages &TSortButton::Messages() const { return messages_ ? *messages_ : AppMessages(); }

TSortSelection TSortButton::Current() const { return (order_ ? *order_ : SortOrder()).Selection(); }

bool TSortButton::IsCharacter(int fieldNo) const
{
    // System fields and numbers of 256 and above never count as character fields.
    return fieldNo >= SystemFieldCount && fieldNo < 256 && StringFields().test(size_t(fieldNo));
}

void TSortButton::ShowMenu(QMenu *menu, QWidget *part, const QPoint &pos)
{
    // popup() does not block, so the builder returns at once; WA_DeleteOnClose frees the menu
    // after it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(part->mapToGlobal(pos));
}

QMenu *TSortButton::BuildSort1Menu(QWidget *parent)
{
    // `cur` is captured by value in each action, so a command works from the selection as it was
    // when the menu was built.
    const TSortSelection cur = Current();
    auto isChar = [this](int f) { return IsCharacter(f); };
    // When a choice gives back the selection already in force, no signal is sent.
    auto choose = [this, cur](const TSortSelection &wanted) {
        if (!(wanted == cur))
            emit Sort1MenuClick(wanted);
    };
    auto *menu = new QMenu(parent);
    QMenu *fields = menu->addMenu(QStringLiteral("&Primary Sort Field"));
    auto *group = new QActionGroup(fields);
    QAction *entry = fields->addAction(QStringLiteral("Entry Order"));
    entry->setCheckable(true);
    entry->setActionGroup(group);
    entry->setChecked(cur.SortField1 < SystemFieldCount);
    // "Entry Order" passes field 0 to ChoosePrimaryField; it is checked while the primary field is
    // a system field.
    connect(entry, &QAction::triggered, menu, [=] { choose(ChoosePrimaryField(cur, 0, isChar)); });
    for (int i = 0; i < FieldLabels().size(); ++i) {
        const int fieldNo = i + SystemFieldCount;
        QAction *a = fields->addAction(MenuText(FieldLabels().at(i)));
        a->setCheckable(true);
        a->setActionGroup(group);
        a->setChecked(cur.SortField1 == fieldNo);
        // Memo and picture fields are listed but cannot be chosen as sort fields.
        a->setEnabled(!IsMemoOrPicture(fieldNo));
        connect(a, &QAction::triggered, menu, [=] { choose(ChoosePrimaryField(cur, fieldNo, isChar)); });
    }
    QMenu *direction = menu->addMenu(QStringLiteral("&Sort Direction"));
    AddDirectionItems(direction, cur.Descending1 != 0, false,
                      [=](bool descending) { choose(ChooseDirection1(cur, descending, isChar)); });
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("&Help")), &QAction::triggered, this,
            [this] { emit HelpRequested(kSortButtonHelpTopic); });
    return menu;
}

QMenu *TSortButton::BuildSort2Menu(QWidget *parent)
{
    const TSortSelection cur = Current();
    auto isChar = [this](int f) { return IsCharacter(f); };
    auto choose = [this, cur](const TSortSelection &wanted) {
        if (!(wanted == cur))
            emit Sort2MenuClick(wanted);
    };
    // While the primary sort is entry order, the whole secondary field submenu is disabled.
    const bool entryOrder = cur.SortField1 < SystemFieldCount;
    auto *menu = new QMenu(parent);
    QMenu *fields = menu->addMenu(QStringLiteral("&Secondary Sort Field"));
    fields->setEnabled(!entryOrder);
    // Both the submenu and the action that opens it are disabled.
    fields->menuAction()->setEnabled(!entryOrder);
    auto *group = new QActionGroup(fields);
    QAction *none = fields->addAction(QStringLiteral("NONE"));
    none->setCheckable(true);
    none->setActionGroup(group);
    none->setChecked(cur.SortField2 < SystemFieldCount);
    connect(none, &QAction::triggered, menu, [=] { choose(ChooseSecondaryField(cur, 0, isChar)); });
    for (int i = 0; i < FieldLabels().size(); ++i) {
        const int fieldNo = i + SystemFieldCount;
        QAction *a = fields->addAction(MenuText(FieldLabels().at(i)));
        a->setCheckable(true);
        a->setActionGroup(group);
        a->setChecked(cur.SortField2 == fieldNo);
        // The current primary field is disabled here, so one field cannot be both the primary and
        // the secondary key.
        a->setEnabled(!IsMemoOrPicture(fieldNo) && fieldNo != cur.SortField1);
        connect(a, &QAction::triggered, menu, [=] { choose(ChooseSecondaryField(cur, fieldNo, isChar)); });
    }
    QMenu *direction = menu->addMenu(QStringLiteral("Sort &Direction"));
    const bool noSecondary = cur.SortField2 < SystemFieldCount;
    // The secondary direction applies only when a secondary field exists and the primary is not
    // entry order.
    direction->menuAction()->setEnabled(!noSecondary && !entryOrder);
    // When both sort fields are character fields, only the direction in force stays enabled.
    const bool bothChar = IsCharacter(cur.SortField1) && IsCharacter(cur.SortField2);
    AddDirectionItems(direction, cur.Descending2 != 0, bothChar,
                      [=](bool descending) { choose(ChooseDirection2(cur, descending, isChar)); });
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("&Help")), &QAction::triggered, this,
            [this] { emit HelpRequested(kSortButtonHelpTopic); });
    return menu;
}

QMenu *TSortButton::BuildFilterMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    const QStringList captions = FilterStateCaptions();
    for (int i = 0; i < captions.size(); ++i) {
        QAction *a = menu->addAction(captions.at(i));
        // One action per caption, indexed by state value; the state in force is disabled.
        a->setEnabled(i != int(filterState_));
        connect(a, &QAction::triggered, this, [this, i] {
            // The state is set before the signal, so FilterMenuClick handlers read the new
            // FilterState().
            SetFilterState(TSortButtonFilterState(i));
            emit FilterMenuClick();
        });
    }
    menu->addSeparator();
    const QStringList names = FilterTemplates().Names();
    QMenu *load = menu->addMenu(QStringLiteral("&Load From Template"));
    for (const QString &name : names)
        connect(load->addAction(MenuText(name)), &QAction::triggered, this, [this, name] { LoadTemplate(name); });
    // Load and Delete are disabled when no templates exist.
    load->menuAction()->setEnabled(!names.isEmpty());
    connect(menu->addAction(QStringLiteral("&Save As Template")), &QAction::triggered, this,
            [this] { SaveTemplate(); });
    QMenu *remove = menu->addMenu(QStringLiteral("&Delete Template"));
    for (int i = 0; i < names.size(); ++i)
        connect(remove->addAction(MenuText(names.at(i))), &QAction::triggered, this, [this, i] { DeleteTemplate(i); });
    remove->menuAction()->setEnabled(!names.isEmpty());
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("&Help")), &QAction::triggered, this,
            [this] { emit HelpRequested(kSortButtonHelpTopic); });
    return menu;
}

void TSortButton::LoadTemplate(const QString &name)
{
    // QuickFilter is emitted only when the template was loaded.
    if (LoadFilterTemplate(name, Messages()))
        emit QuickFilter();
}

void TSortButton::SaveTemplate()
{
    // Without an asker, or when the user cancels or enters an empty name, nothing is saved.
    if (!AskTemplateName)
        return;
    const std::optional<QString> name = AskTemplateName();
    if (!name || name->isEmpty())
        return;
    SaveFilterTemplate(*name, Messages());
}

// The index refers to the order of FilterTemplates().Names().
void TSortButton::DeleteTemplate(int index) { FilterTemplates().DeleteTemplate(index); }

} // namespace qb::store
