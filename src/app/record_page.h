// TRecordPage: the record page, the right page of the main window. The 24
// field controls L1..L24 with their labels on the four pages of Notebook1
// (chosen with TabSet2), the status line RStatus, the record buttons on
// Panel2 and the pop-up menus. The rules live in TRecordPageLogic; this
// window moves values between the controls and the logic and forwards the
// commands.
//
// What the main window does with it: embeds it as its right page; calls
// OpenTable() once the tables are open (and again after a database change),
// then ShowRecord(n) for the record the list page selects; settles through
// SettleRecord() / PrepareForDialog() before its commands; and connects the
// signals below (letter counts, list refresh, previous/next, print,
// synchronise, the dialogs the page does not own).
#pragma once

#include "record_page_logic.h"

#include <QColor>
#include <QFont>
#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;

namespace qb::app {

// Colours of the fields (the colour scheme's roles for the record page).
struct TFieldColours {
    QColor TextFieldsText = Qt::black;
    QColor TextFieldsBackground = Qt::white;
    QColor MultiLineText = Qt::black;
    QColor MultiLineBackground = Qt::white;
    QColor CurrencyPositive = Qt::blue;
    QColor CurrencyNegative = Qt::red;
    QColor LabelText = Qt::black;
};

class TRecordPage : public QWidget, public TRecordControls {
    Q_OBJECT
public:
    TRecordPage(store::TTableSet &tables, store::TMessages &messages, QWidget *parent = nullptr);
    ~TRecordPage() override;

    TRecordPageLogic &Logic() { return *logic_; }

    // Table1 is opened on the record table's file; the lookups read their
    // lists from the database directory. False when Table1 will not open.
    bool OpenTable();
    void ShowRecord(qint64 n);
    bool SettleRecord();
    bool PrepareForDialog();
    void ClearControls();
    void LoadControls(store::TTable &table);
    bool WriteRecord(store::TTable &table);

    void UpdateRecordButtons();
    void UpdateStatus();
    void UpdateFieldColours();
    // Captions from the label-text list.
    void ApplyLabels();
    // Lookups read their lists again.
    void ReloadLookups();
    // The list table file of a field when its control is a lookup, else empty.
    QString GetListName(int labelIndex) const;

    // Commands.
    void B_NewClick();
    void B_RUndoClick();
    void B_RCopyClick();
    void B_RPasteClick();
    void B_RDeleteClick();
    void B_RPrintClick();
    void B_RSynchroClick();

    // The find window's hit in field `tag`: shows its page, focuses it and
    // paints it red on yellow until the next hit or record; a memo selects
    // the found text.
    void HighlightFound(int tag, int start = 0, int length = 0);
    void ClearHighlight();
    // Selects a notebook page (0-based) through TabSet2.
    void SelectPage(int page);
    int CurrentPage() const;

    TFieldColours Colours;
    // Loads the record template named on the template button into the
    // controls after New (set by the record templates); may be empty.
    std::function<void()> LoadNewRecordTemplate;
    // Asked in the "Ask User To Confirm" delete mode; tests replace it.
    std::function<bool()> ConfirmDelete;

    // TRecordControls.
    TFieldValue Value(int tag) const override;
    void SetValue(int tag, const TFieldValue &value) override;
    bool CommitEdits() override;
    void ControlsLoaded() override;

    // The single-line fields' font changed: their height follows its text
    // height and the fields below them move by the change.
    void ApplyOneLineFont(const QFont &font);

    QWidget *Field(int tag) const { return fields_.at(size_t(tag - 1)); }
    QLabel *Label(int tag) const { return labels_.at(size_t(tag - 1)); }

    QTabBar *TabSet2;
    QStackedWidget *Notebook1;
    QLabel *RStatus;
    QWidget *Panel2;
    QPushButton *B_Prev, *B_Next, *B_RUndo, *B_RCopy, *B_RPaste, *B_RDelete, *B_RPrint, *B_RSynchro;
    QAction *B_New;        // "&New Record" (for the main window's bars and menu; no key)
    QMenu *PopupMenu3;     // the page's menu
    QMenu *ViewCopyBuffer; // "&View Copy Buffer"
    QMenu *PopupMenu4;     // the labels' menu

signals:
    void recordShown();
    void letterMoved(char oldLetter, char newLetter);
    void refreshListRequested();
    void buttonsChanged(const qb::app::TRecordButtons &buttons);
    void previousRequested();
    void nextRequested();
    void printRequested();
    void synchroniseRequested();
    void labelsChanged();
    void dateFormatsChanged();
    void fontWanted(bool multiLine);
    void colorWanted();
    void labelColorWanted();
    void helpRequested(int topic);
    void editListRequested(int listIndex);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void BuildFields();
    void BuildButtons();
    void BuildMenus();
    void LayoutPages();
    // Shows notebook page `page` (the tab set follows or led); the focus
    // never stays in a field of a hidden page.
    void ShowPage(int page);
    // The edits take no more text than their fields store.
    void ApplyFieldWidths();
    void LabelTextClick();
    void LabelLoadTemplateClick();
    void LabelSaveTemplateClick();
    void FillViewCopyBuffer();
    int TagOf(const QWidget *w) const;
    void SetFieldColours(QWidget *w, const QColor &text, const QColor &background);

    store::TTableSet &tables_;
    store::TMessages &messages_;
    std::unique_ptr<TRecordPageLogic> logic_;
    std::array<QWidget *, kFieldControlCount> fields_{};
    std::array<QLabel *, kFieldControlCount> labels_{};
    std::array<QWidget *, kRecordPageCount> pages_{};
    std::array<TLayoutItem, kFieldControlCount> design_{};
    int highlighted_ = 0;
    int labelClicked_ = 0;
    bool tabbing_ = false;   // Tab is moving the focus to another page
    bool switching_ = false; // a page is being selected
};

} // namespace qb::app
