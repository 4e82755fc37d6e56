// The list page widget: the sort button SortButton1 and the column header
// TellarHeader1 above a column of row buttons (one page of the view), the
// paging panel Panel6 (B_First, B_PgUp, SponsorBtn, B_PgDn, B_Last) at the
// bottom, the row popup PopupMenu1, and beside them the letter bar Panel5 with
// the tabs ColorButton1..ColorButton26 and its two scroll buttons (or the
// letter bar elsewhere, placed by the main window). The rules are
// TListPageLogic's; this file turns clicks, keys and resizes into its calls
// and shows its state.
#pragma once

#include "color_buttons.h"
#include "list_page_logic.h"
#include "settings.h"
#include "speed_bar.h"

#include <QFont>
#include <QVector>
#include <QWidget>

#include <array>
#include <functional>

class QMenu;
class QToolButton;

namespace qb::store {
class TSortButton;
class TTellarHeader;
} // namespace qb::store

namespace qb::app {

// The letter bar: 26 stay-down tabs "A".."Z" in a column that scrolls by the
// two buttons when the bar is too short for all of them.
class TLetterBar : public QWidget {
    Q_OBJECT
public:
    explicit TLetterBar(QWidget *parent = nullptr);

    std::array<TColorButton *, 26> Tabs{};   // ColorButton1..ColorButton26
    QToolButton *SpeedButton2 = nullptr;     // "Scroll Letter Bar Up"
    QToolButton *SpeedButton1 = nullptr;     // "Scroll Letter Bar Down"

    TColorButton *Tab(char letter) const { return Tabs[size_t(letter - 'A')]; }
    const TLetterBarGeometry &Geometry() const { return geometry_; }
    void ScrollUp();
    void ScrollDown();

    QSize sizeHint() const override;

signals:
    void LetterClicked(char letter);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void LayoutTabs();

    QWidget *area_ = nullptr; // clips the tabs between the scroll buttons
    TLetterBarGeometry geometry_;
};

class TListPage : public QWidget {
    Q_OBJECT
public:
    // The page works on `logic` (not owned), which must outlive it.
    explicit TListPage(TListPageLogic &logic, QWidget *parent = nullptr);
    ~TListPage() override;

    TListPageLogic &Logic() { return logic_; }

    store::TSortButton *SortButton1 = nullptr;
    store::TTellarHeader *TellarHeader1 = nullptr;
    QWidget *Panel6 = nullptr;
    TSpeedButton *B_First = nullptr;   // "First"
    TSpeedButton *B_PgUp = nullptr;    // "PgUp"
    TSpeedButton *B_PgDn = nullptr;    // "PgDn"
    TSpeedButton *B_Last = nullptr;    // "Last"
    // The home-page button (glyph only) between PgUp and PgDn.
    QToolButton *SponsorBtn = nullptr;
    TLetterBar *Panel5 = nullptr;
    QMenu *PopupMenu1 = nullptr;

    const QVector<TFormatedButton *> &RowButtons() const { return rows_; }

    // Reads the current page into the rows (TListPageLogic::RefreshList).
    void RefreshList() { logic_.RefreshList(); }
    void SelectLetter(char letter) { logic_.SelectLetter(letter); }

    // The rows' font; a different font rebuilds every row.
    QFont ListFont() const { return listFont_; }
    void SetListFont(const QFont &font);
    // The colour roles of rows and tabs.
    const TListColors &Colors() const { return colors_; }
    void SetColors(const TListColors &colors);

    // The sort button shows the sort order and filter state in force.
    void ShowSortState();
    // Shows the letter bar's counts, selection and enabled state.
    void UpdateLetterBar();
    // Rebuilds every row's columns from the header and reads the page again
    // (the header's OnHChange).
    void HeaderChanged();

    // The row the popup was opened on (-1 when none).
    int PopupRow() const { return popupRow_; }
    // Fills PopupMenu1 for row r as it is now.
    void BuildPopup(int r);
    // Fills PopupMenu1 for row r and shows it at globalPos; returns at once
    // (the chosen command runs from the event loop).
    void ShowPopup(int r, const QPoint &globalPos);

    // Inside (the default), the letter bar Panel5 stands at the page's right
    // edge and the list leaves room for it. Outside, the page neither places
    // Panel5 nor keeps room for it: the main window has taken it into a
    // column of its own, and the rows, the sort button, the header and the
    // paging panel use the page's full width. Going back inside makes Panel5
    // the page's child again.
    void SetLetterBarInside(bool inside);
    bool LetterBarInside() const { return letterBarInside_; }
    // The paging buttons show only their glyphs (the panel is too narrow).
    bool PagingGlyphOnly() const;

    // Asked before a record is deleted from the list in the "ask to confirm"
    // mode: the typed confirmation dialog once the main window sets it; until
    // then a Yes/No question through the messages.
    std::function<bool()> ConfirmDelete;
    // "&View Copy Buffer" items (the record page's); empty: disabled.
    std::function<QStringList()> CopyBufferItems;

signals:
    // The rows show a newly read page.
    void RowsShown();
    // "&Font..." closed with OK: the new font (already applied to the rows).
    void ListFontChanged(const QFont &font);
    // "C&olor...": the colour dialog for "Record Buttons".
    void ColorRequested();
    void HelpRequested(int topic);
    // SponsorBtn was clicked: the maker's home page is wanted.
    void HomePageRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void LayoutPage();
    void CreateRows(int count);
    void LayoutRows();
    void ApplyColumns(TFormatedButton *row) const;
    void ShowRows();
    void ApplyRowColors(TFormatedButton *row) const;
    int RowHeight() const;
    int Row0Top() const;
    int ListWidth() const;
    void PlacePagingButtons();
    void ChooseFont();
    QVector<int> HeaderFields() const;

    TListPageLogic &logic_;
    QVector<TFormatedButton *> rows_;
    QFont listFont_;
    TListColors colors_;
    int popupRow_ = -1;
    bool letterBarInside_ = true;
};

// A QFont from the stored font record, and back.
QFont FontFromRecord(const store::TFontRecord &record);
store::TFontRecord RecordFromFont(const QFont &font);

} // namespace qb::app
