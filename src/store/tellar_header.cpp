/*
 * Implements the column-header widget, which keeps its columns, widths and captions in one
 * TListHeader, layout_. The widget paints that layout and turns mouse and menu input into calls on
 * it. A left press picks either a border to resize or a section to move. Moves update the preview,
 * and the release commits the change. Each committed column change goes through Changed(), which
 * recomputes the percents, repaints and raises OnHChange; a resize of the widget itself only
 * passes the new width to the layout.
 */
#include "tellar_header.h"

#include "settings.h"
#include "template_list.h"

#include <QContextMenuEvent>
#include <QInputDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>

namespace qb::store {

TTellarHeader::TTellarHeader(QWidget *parent) : QWidget(parent)
{
    QFont captionFont(QStringLiteral("Arial"));
    captionFont.setBold(true);
    captionFont.setItalic(true);
    setFont(captionFont);
    // Mouse tracking delivers moves with no button held, so UpdateHoverCursor can show the split
    // cursor whenever the pointer is over a border.
    setMouseTracking(true);
    setToolTip(QStringLiteral("Left Click - Change Order;  Right Click - Menu"));
    // The default asker returns the input box's ok flag, so cancelling the box makes
    // SaveAsTemplate return without saving.
    askName_ = [this](QString &name) {
        bool ok = false;
        name = QInputDialog::getText(this, QStringLiteral("Save Header As Template"),
                                     QStringLiteral("Template Name:"), QLineEdit::Normal, QString(), &ok);
        return ok;
    };
    layout_.SetDefaultColumns();
}

TTellarHeader::~TTellarHeader()
{
    // When the header templates are set to act on this layout, that installation is removed,
    // because the layout is destroyed together with the widget.
    if (HeaderTemplateTarget() == &layout_)
        InstallHeaderTemplateKind(nullptr);
}

bool TTellarHeader::LoadHeader(const QString &path)
{
    const bool ok = layout_.LoadHeader(path);
    layout_.SetHeaderWidth(width());
    update();
    return ok;
}

void TTellarHeader::RefreshCaptions()
{
    layout_.RefreshCaptions();
    update();
}

void TTellarHeader::Changed()
{
    layout_.RecomputePercents();
    update();
    emit OnHChange();
}

void TTellarHeader::SetCaptionColor(const QColor &color)
{
    captionColor_ = color;
    update();
}

TMessages &TTellarHeader::Messages() const { return messages_ ? *messages_ : AppMessages(); }

QSize TTellarHeader::sizeHint() const { return {200, fontMetrics().height() + 6}; }

void TTellarHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    int x = 0;
    for (int i = 0; i < layout_.Count(); ++i) {
        const THeaderSection &section = layout_.Section(i);
        const bool last = i == layout_.Count() - 1;
        // Only the last section stretches. With a 300-pixel widget and widths 100, 120 and 150,
        // the third section is drawn 80 wide. A section that would be drawn 0 or fewer pixels wide
        // is skipped.
        const int w = last ? std::max(0, width() - x) : section.Width;
        if (w > 0) {
            QStyleOptionHeader option;
            option.initFrom(this);
            option.rect = QRect(x, 0, w, height());
            option.section = i;
            option.text = section.Caption;
            option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
            option.position = layout_.Count() == 1 ? QStyleOptionHeader::OnlyOneSection
                              : i == 0            ? QStyleOptionHeader::Beginning
                              : last              ? QStyleOptionHeader::End
                                                  : QStyleOptionHeader::Middle;
            option.palette.setColor(QPalette::ButtonText, captionColor_);
            painter.save();
            style()->drawControl(QStyle::CE_Header, &option, &painter, this);
            painter.restore();
        }
        x += section.Width;
    }
    // While a column is dragged: the dragged section is shaded and the place
    // it would go to is marked.
    if (dragged_ >= 0 && dragged_ < layout_.Count()) {
        const int left = layout_.SectionLeft(dragged_);
        painter.fillRect(QRect(left, 0, layout_.Section(dragged_).Width, height()), QColor(0, 0, 0, 48));
        // A pointer outside the widget has no target, so no mark is drawn; this matches the
        // release, which ignores drops outside.
        const int target = rect().contains(dragPos_) ? layout_.DropTarget(dragPos_.x()) : -1;
        if (target >= 0 && target != dragged_) {
            // A move to the left marks the target's left edge. A move to the right marks a 2-pixel
            // bar at the target's right edge, because the section lands after it.
            const int markX = target < dragged_ ? layout_.SectionLeft(target) : layout_.SectionRight(target) - 2;
            painter.fillRect(QRect(std::max(0, markX), 0, 2, height()), captionColor_);
        }
    }
    // With no columns, one empty header is drawn across the whole widget so the strip does not
    // stay blank.
    if (layout_.Count() == 0) {
        QStyleOptionHeader option;
        option.initFrom(this);
        option.rect = rect();
        style()->drawControl(QStyle::CE_Header, &option, &painter, this);
    }
}

void TTellarHeader::resizeEvent(QResizeEvent *)
{
    // Returning on an unchanged width means a change of height alone raises no OnHChange.
    if (layout_.HeaderWidth() == width())
        return;
    layout_.SetHeaderWidth(width());
    if (layout_.Count() > 0)
        emit OnHChange();
}

void TTellarHeader::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // PressAt classifies the x of the press. A press on a border starts resizing that section, and
    // a press on a section body starts moving it. Any other result starts nothing.
    const THeaderPress press = layout_.PressAt(event->position().toPoint().x());
    if (press.What == THeaderPress::Border) {
        sizing_ = press.Section;
    } else if (press.What == THeaderPress::Drag) {
        dragged_ = press.Section;
        dragPos_ = event->position().toPoint();
        setCursor(Qt::DragMoveCursor);
        update();
    }
}

void TTellarHeader::mouseMoveEvent(QMouseEvent *event)
{
    const int x = event->position().toPoint().x();
    if (sizing_ >= 0) {
        layout_.MoveBorder(sizing_, x);
        update();
    } else if (dragged_ >= 0) {
        dragPos_ = event->position().toPoint();
        setCursor(rect().contains(dragPos_) ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
        update();
    } else {
        UpdateHoverCursor(x);
    }
}

void TTellarHeader::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    if (sizing_ >= 0) {
        // This is the section to the right of the moved border, the other section whose width
        // changed. It is passed to FinishResize after the final border position has been applied.
        const int resized = sizing_ + 1;
        layout_.MoveBorder(sizing_, pos.x());
        sizing_ = -1;
        layout_.FinishResize(resized);
        Changed();
    } else if (dragged_ >= 0) {
        const int dragged = dragged_;
        // The drag state is cleared and repainted before the drop, so the shading and the mark
        // disappear even when the drop is refused.
        dragged_ = -1;
        unsetCursor();
        update();
        // Only a drop on the header itself counts.
        if (rect().contains(pos) && layout_.Drop(dragged, pos.x()))
            Changed();
    }
    UpdateHoverCursor(pos.x());
}

void TTellarHeader::leaveEvent(QEvent *)
{
    // While a resize or move is in progress the cursor is kept, because the pressed button keeps
    // the mouse grabbed and moves keep arriving.
    if (sizing_ < 0 && dragged_ < 0)
        unsetCursor();
}

void TTellarHeader::UpdateHoverCursor(int x)
{
    if (layout_.PressAt(x).What == THeaderPress::Border)
        setCursor(Qt::SplitHCursor);
    else
        unsetCursor();
}

void TTellarHeader::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    BuildMenu(menu);
    menu.exec(event->globalPos());
}

void TTellarHeader::BuildMenu(QMenu &menu)
{
    menu.clear();
    // Submenus from an earlier build are direct child QMenus. They are deleted here so that each
    // build of the same menu starts with none.
    qDeleteAll(menu.findChildren<QMenu *>(Qt::FindDirectChildrenOnly));
    QMenu *insert = menu.addMenu(QStringLiteral("&Insert New Field"));
    for (int k : layout_.InsertableFields()) {
        insert->addAction(FieldLabels().value(k), this, [this, k] { InsertField(k); });
    }
    insert->setEnabled(!insert->isEmpty());

    QMenu *remove = menu.addMenu(QStringLiteral("&Remove Field"));
    for (const QString &caption : layout_.ColumnCaptions())
        remove->addAction(caption, this, [this, caption] { RemoveField(caption); });
    remove->setEnabled(layout_.CanRemoveColumn());

    menu.addSeparator();
    // The names are read once and used by both the load and the delete submenus, so both list the
    // same templates.
    const QStringList names = HeaderTemplates().Names();
    QMenu *load = menu.addMenu(QStringLiteral("&Load From Template"));
    for (const QString &name : names)
        load->addAction(name, this, [this, name] { LoadFromTemplate(name); });
    load->setEnabled(!names.isEmpty());

    menu.addAction(QStringLiteral("&Save As Template"), this, [this] { SaveAsTemplate(); });

    QMenu *del = menu.addMenu(QStringLiteral("&Delete Template"));
    for (const QString &name : names)
        del->addAction(name, this, [this, name] { DeleteTemplate(name); });
    del->setEnabled(!names.isEmpty());

    menu.addSeparator();
    menu.addAction(QStringLiteral("&Help"), this, [this] { emit helpRequested(helpTopic_); });
}

void TTellarHeader::InsertField(int fieldIndex)
{
    if (layout_.InsertColumn(fieldIndex))
        Changed();
}

void TTellarHeader::RemoveField(const QString &caption)
{
    if (layout_.RemoveColumn(caption))
        Changed();
}

void TTellarHeader::LoadFromTemplate(const QString &name)
{
    if (LoadHeaderTemplate(layout_, name, Messages())) {
        layout_.SetHeaderWidth(width());
        Changed();
    }
}

void TTellarHeader::SaveAsTemplate()
{
    QString name;
    // A missing asker, a cancelled box or an empty name each end without saving.
    if (!askName_ || !askName_(name) || name.isEmpty())
        return;
    SaveHeaderTemplate(layout_, name, Messages());
}

void TTellarHeader::DeleteTemplate(const QString &name) { DeleteHeaderTemplate(name); }

} // namespace qb::store
