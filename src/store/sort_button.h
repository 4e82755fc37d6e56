// The sort button of the list page: two labels showing the primary and the
// secondary sort field (each with an up or down arrow for its direction) and
// a small button showing the filter state. Left clicks: a label asks for the
// sort dialog, the filter button for the filter dialog. Right clicks open the
// three menus: primary field and direction, secondary field and direction,
// and the filter state with the filter templates.
//
// The button changes nothing itself: its menus compute the wanted selection
// and raise events that the main window serves (ChangeSortOrder, the filter
// state change). Only the filter templates are loaded, saved and deleted
// here.
#pragma once

#include "filter_list.h"
#include "messages.h"
#include "sort_order.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;

namespace qb::app {
class TNoFocusBitBtn;
}

namespace qb::store {

// The filter state the button shows.
enum TSortButtonFilterState : quint8 {
    fsFilterOff = FilterAllRecords, // "All Records"
    fsNormal = FilterNormal,        // "Normal Filter"
    fsReversed = FilterReversed,    // "Reversed Filter"
};

// The help topic of the sort button.
inline constexpr int kSortButtonHelpTopic = 103;

class TSortButton : public QWidget {
    Q_OBJECT

public:
    explicit TSortButton(QWidget *parent = nullptr);

    // Captions: a field caption, "Entry Order" or "NONE".
    QString Label1() const;
    void SetLabel1(const QString &caption);
    QString Label2() const;
    void SetLabel2(const QString &caption);
    // Directions: true shows the down arrow.
    bool IsDown1() const { return isDown1_; }
    void SetIsDown1(bool down);
    bool IsDown2() const { return isDown2_; }
    void SetIsDown2(bool down);
    // The arrow and filter bitmaps (drawn ones by default).
    QPixmap DownBmp() const { return downBmp_; }
    void SetDownBmp(const QPixmap &bmp);
    QPixmap UpBmp() const { return upBmp_; }
    void SetUpBmp(const QPixmap &bmp);
    QPixmap FilterBmp() const { return filterBmp_; }
    void SetFilterBmp(const QPixmap &bmp);
    // The filter button's caption follows the state.
    TSortButtonFilterState FilterState() const { return filterState_; }
    void SetFilterState(TSortButtonFilterState state);
    // Hints of the primary label, the secondary label and the filter button
    // (the main window's hints by default).
    QString Hint1() const;
    void SetHint1(const QString &hint);
    QString Hint2() const;
    void SetHint2(const QString &hint);
    QString Hint3() const;
    void SetHint3(const QString &hint);

    // Shows a selection: captions from FieldLabels() ("Entry Order" and
    // "NONE" below SystemFieldCount) and the two directions.
    void ShowSelection(const TSortSelection &selection);

    // Where the menus read the selection in force (SortOrder() unless set)
    // and which fields are character, memo and picture fields
    // (StringFields(), MemoFields(), BlobFields()); the captions come from
    // FieldLabels().
    void SetSortOrder(const TIndex *order) { order_ = order; }
    // Messages of the filter templates (AppMessages() unless set).
    void SetMessages(TMessages *messages) { messages_ = messages; }
    // Asks for a template name; the default is an input box titled "Save
    // Filter As Template" with the prompt "Template Name:". No value when
    // cancelled.
    std::function<std::optional<QString>()> AskTemplateName;

    // The parts, for layout and tests.
    app::TNoFocusBitBtn *SortPart1() const { return part1_; }
    app::TNoFocusBitBtn *SortPart2() const { return part2_; }
    app::TNoFocusBitBtn *FilterPart() const { return part3_; }

    // The three menus, built for the state in force (also what a right click
    // shows). The caller owns the menu.
    QMenu *BuildSort1Menu(QWidget *parent = nullptr);
    QMenu *BuildSort2Menu(QWidget *parent = nullptr);
    QMenu *BuildFilterMenu(QWidget *parent = nullptr);

    QSize sizeHint() const override;

signals:
    // A left click on either label (the sort dialog).
    void SortByClick();
    // A menu command of the primary or the secondary label changed the
    // selection to `wanted` (the main window runs the sort change).
    void Sort1MenuClick(const qb::store::TSortSelection &wanted);
    void Sort2MenuClick(const qb::store::TSortSelection &wanted);
    // A filter state was chosen from the menu; FilterState() holds it.
    void FilterMenuClick();
    // A left click on the filter button (the filter dialog).
    void FilterClick();
    // A filter template was loaded into the filter list.
    void QuickFilter();
    // "&Help" of a menu.
    void HelpRequested(int topic);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void LayoutParts();
    void UpdateGlyphs();
    void ShowMenu(QMenu *menu, QWidget *part, const QPoint &pos);
    bool IsCharacter(int fieldNo) const;
    void LoadTemplate(const QString &name);
    void SaveTemplate();
    void DeleteTemplate(int index);
    TMessages &Messages() const;
    TSortSelection Current() const;

    app::TNoFocusBitBtn *part1_;
    app::TNoFocusBitBtn *part2_;
    app::TNoFocusBitBtn *part3_;
    bool isDown1_ = false;
    bool isDown2_ = false;
    QPixmap downBmp_;
    QPixmap upBmp_;
    QPixmap filterBmp_;
    TSortButtonFilterState filterState_ = fsFilterOff;
    const TIndex *order_ = nullptr;
    TMessages *messages_ = nullptr;
};

} // namespace qb::store
