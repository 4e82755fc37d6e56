// The list page's column header: one section per column, drawn side by side,
// the last one taking the space that remains. Left-dragging a section moves it
// where it is dropped; dragging near a border resizes the columns on either
// side; the right-button menu inserts and removes fields and saves, loads and
// deletes header templates. The rules are TListHeader's (list_header.h).
#pragma once

#include "list_header.h"
#include "messages.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QMenu;

namespace qb::store {

class TTellarHeader : public QWidget {
    Q_OBJECT

public:
    explicit TTellarHeader(QWidget *parent = nullptr);
    ~TTellarHeader() override;

    TListHeader &Layout() { return layout_; }
    const TListHeader &Layout() const { return layout_; }

    bool LoadHeader(const QString &path);
    bool SaveHeader(const QString &path) const { return layout_.SaveHeader(path); }
    quint16 ColumnPercent(int i) { return layout_.ColumnPercent(i); }
    int ColumnField(int i) const { return layout_.ColumnField(i); }
    int SectionCount() const { return layout_.Count(); }
    int SectionWidth(int i) const { return layout_.Section(i).Width; }
    QString SectionCaption(int i) const { return layout_.Section(i).Caption; }
    void RefreshCaptions();
    void RecomputePercents() { layout_.RecomputePercents(); }
    // RecomputePercents, repaint and raise OnHChange.
    void Changed();

    // The section being dragged, or -1.
    int DraggedSection() const { return dragged_; }

    // Colour of the section captions (blue on the main window).
    QColor CaptionColor() const { return captionColor_; }
    void SetCaptionColor(const QColor &color);

    int HelpTopic() const { return helpTopic_; }
    void SetHelpTopic(int topic) { helpTopic_ = topic; }

    // Where messages go (not owned); AppMessages() when none is set.
    void SetMessages(TMessages *messages) { messages_ = messages; }
    // Asks for a template name; false when cancelled. The default shows an
    // input box "Save Header As Template" / "Template Name:".
    using NameAsker = std::function<bool(QString &name)>;
    void SetNameAsker(NameAsker asker) { askName_ = std::move(asker); }

    // Fills `menu` with the header menu as it is now (built afresh each time
    // it opens). Its actions run the commands directly.
    void BuildMenu(QMenu &menu);

    // The menu commands.
    void InsertField(int fieldIndex);
    void RemoveField(const QString &caption);
    void LoadFromTemplate(const QString &name);
    void SaveAsTemplate();
    void DeleteTemplate(const QString &name);

    QSize sizeHint() const override;

signals:
    // Raised after every change of columns or widths.
    void OnHChange();
    void helpRequested(int topic);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    TMessages &Messages() const;
    void UpdateHoverCursor(int x);

    TListHeader layout_;
    int dragged_ = -1;     // section being dragged to a new place
    int sizing_ = -1;      // section whose right border is being dragged
    QPoint dragPos_;       // pointer while dragging a section
    QColor captionColor_ = Qt::blue;
    int helpTopic_ = 0;
    TMessages *messages_ = nullptr;
    NameAsker askName_;
};

} // namespace qb::store
