// What joins the list page and the record page: the position indicator
// (PgR_Lbl, Perc_Lbl) and ConnectPages, which wires the two pages to each
// other so that the main window needs one call.
#pragma once

#include <QWidget>

class QLabel;

namespace qb::app {

class TListPage;
class TRecordPage;

// The record page's position in the view: PgR_Lbl (the position, empty for
// a new record) and Perc_Lbl (the percentage of the view).
class TPositionIndicator : public QWidget {
    Q_OBJECT
public:
    explicit TPositionIndicator(QWidget *parent = nullptr);

    QLabel *PgR_Lbl;
    QLabel *Perc_Lbl;

    void Show(qint64 position, bool isNewRecord, qint64 viewCount);
};

// Wires the pages: the record page's letter moves, list refreshes, previous,
// next and synchronise go to the list page; row clicks already reach the
// record page's rules through the list's logic (built on recordPage.Logic());
// after every record shown and every page read, B_Prev and B_Next follow
// the list's rules and `indicator` (may be null) shows the position; the
// list's "&View Copy Buffer" and delete confirmation are the record page's.
void ConnectPages(TListPage &listPage, TRecordPage &recordPage, TPositionIndicator *indicator = nullptr);

} // namespace qb::app
