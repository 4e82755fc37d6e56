/*
 * Wires a list page and a record page together so that each follows the other. The record page's
 * signals for letter moves, refreshes, previous/next and synchronising become calls on the list
 * logic. After either page shows something, one shared step sets the record page's B_Prev and
 * B_Next from the list logic and, when an indicator is given, shows the position and percentage.
 * The list page's copy-buffer and delete-confirmation callbacks are answered by the record page.
 */
#include "list_page_link.h"

#include "delete_dlg.h"
#include "list_page.h"
#include "record_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace qb::app {

TPositionIndicator::TPositionIndicator(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PositionIndicator"));
    PgR_Lbl = new QLabel(this);
    PgR_Lbl->setObjectName(QStringLiteral("PgR_Lbl"));
    PgR_Lbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Room for seven digits in PgR_Lbl and for "0000%" in Perc_Lbl, so the labels keep their width
    // as the numbers change.
    PgR_Lbl->setMinimumWidth(PgR_Lbl->fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
    Perc_Lbl = new QLabel(this);
    Perc_Lbl->setObjectName(QStringLiteral("Perc_Lbl"));
    Perc_Lbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Perc_Lbl->setMinimumWidth(Perc_Lbl->fontMetrics().horizontalAdvance(QStringLiteral("0000%")));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PgR_Lbl);
    layout->addWidget(Perc_Lbl);
}

void TPositionIndicator::Show(qint64 position, bool isNewRecord, qint64 viewCount)
{
    PgR_Lbl->setText(PositionLabelText(position, isNewRecord));
    Perc_Lbl->setText(PercentLabelText(position, viewCount));
}

void ConnectPages(TListPage &listPage, TRecordPage &recordPage, TPositionIndicator *indicator)
{
    TListPageLogic &list = listPage.Logic();
    TRecordPage *record = &recordPage;
    // With listPage as the context object, these connections are dropped when the list page is
    // destroyed.
    QObject::connect(record, &TRecordPage::letterMoved, &listPage,
                     [&list](char o, char n) { list.LetterMoved(o, n); });
    QObject::connect(record, &TRecordPage::refreshListRequested, &listPage, [&list] { list.RefreshList(); });
    QObject::connect(record, &TRecordPage::previousRequested, &listPage, [&list] { list.PreviousRecord(); });
    QObject::connect(record, &TRecordPage::nextRequested, &listPage, [&list] { list.NextRecord(); });
    QObject::connect(record, &TRecordPage::synchroniseRequested, &listPage, [&list] { list.Synchronise(); });

    // B_Prev and B_Next follow the letters; the indicator the position. The
    // position counts within the record's letter while letter tabs are in use.
    const auto follow = [&list, record, indicator] {
        record->B_Prev->setEnabled(list.PreviousEnabled());
        record->B_Next->setEnabled(list.NextEnabled());
        if (!indicator)
            return;
        const TRecordPageLogic &r = record->Logic();
        qint64 count = list.ViewCount();
        // Example: with letter tabs active and an existing record under 'C', the percentage is
        // taken against LetterCounts[2] rather than the whole view's count.
        if (list.LetterTabsActive() && !r.IsNewRecord && r.RecordLetter >= 'A' && r.RecordLetter <= 'Z')
            count = list.LetterCounts[size_t(r.RecordLetter - 'A')];
        indicator->Show(r.RecordPosition, r.IsNewRecord, count);
    };
    QObject::connect(record, &TRecordPage::recordShown, &listPage, follow);
    // The same step runs when either page shows something, so the buttons and the indicator follow
    // both pages.
    QObject::connect(&listPage, &TListPage::RowsShown, record, follow);

    listPage.CopyBufferItems = [record] { return record->Logic().CopyBufferItems(); };
    listPage.ConfirmDelete = [record] {
        // The record page's own ConfirmDelete wins; without it, TDeleteDlg1 asks over the record
        // page.
        return record->ConfirmDelete ? record->ConfirmDelete() : TDeleteDlg1::Ask(record);
    };
}

} // namespace qb::app
