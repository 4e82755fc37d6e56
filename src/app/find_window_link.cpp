#include "find_window_link.h"

#include "field_layout.h"
#include "find_dlg.h"
#include "find_link.h"
#include "help_window.h"
#include "list_page_logic.h"
#include "main_window.h"
#include "record_page.h"

#include <QCloseEvent>
#include <QPointer>
#include <QScreen>
#include <QWindow>

namespace qb::app {

namespace {

QVector<search::TFindField> FieldListOf(store::TTable &table)
{
    if (!table.Active())
        return {};
    return search::FindFieldList(table.Cursor().fields(),
                                 [](int fieldNo) { return LabelText(fieldNo - store::SystemFieldCount + 1); });
}

// Lives as long as the main window (its child); holds the open find window.
class TFindWindowLink : public QObject {
public:
    TFindWindowLink(TForm3 &window, store::TMessages &messages)
        : QObject(&window), window_(window), messages_(messages)
    {
        window.installEventFilter(this);
        connect(&window, &TForm3::FilterReset, this, [this] {
            if (dlg_)
                dlg_->ResetFindNext();
        });
        connect(window.RecordPage, &TRecordPage::labelsChanged, this, [this] {
            if (dlg_)
                dlg_->SetFieldList(FieldListOf(window_.Tables().RecordTable));
        });
        connect(&window, &TForm3::Closed, this, [this] {
            if (dlg_)
                dlg_->close();
        });
        // A hit is shown with its field highlighted; a memo selects the text.
        window.ListLogic().Notify.HighlightFound = [this] {
            if (!dlg_)
                return;
            const search::TFindLogic &f = dlg_->Logic();
            const bool memo = f.MemoHitStart >= 0;
            window_.RecordPage->HighlightFound(f.FieldCursor - store::SystemFieldCount + 1,
                                               memo ? f.MemoHitStart : 0, memo ? f.MemoHitLength : 0);
        };
    }

    ~TFindWindowLink() override { delete dlg_.data(); }

    void Open()
    {
        if (dlg_) {
            dlg_->show();
            dlg_->raise();
            dlg_->activateWindow();
            return;
        }
        // On top of every window but no child of the main window, which is
        // disabled while a search runs (Stop must stay usable).
        dlg_ = new search::TFindDlg(window_.Tables().RecordTable, messages_, FieldListOf(window_.Tables().RecordTable));
        dlg_->setAttribute(Qt::WA_DeleteOnClose);
        // Kept with the main window by the window system (above it, with it
        // in the task bar) without being its child.
        dlg_->winId();
        if (QWindow *handle = dlg_->windowHandle())
            handle->setTransientParent(window_.windowHandle());
        search::InstallFindNotifications(dlg_->Logic(), window_.ListLogic());
        connect(dlg_, &search::TFindDlg::helpRequested, this, [](int topic) { ShowHelp(topic); });
        dlg_->adjustSize();
        if (QScreen *screen = window_.screen()) {
            const QRect area = screen->geometry();
            const QRect frame = window_.frameGeometry().translated(-area.topLeft());
            // The frame is not known before the window is shown: the main
            // window's decorations stand in for it.
            const QSize decoration = window_.frameGeometry().size() - window_.geometry().size();
            const QPoint at = search::FindWindowPlace(frame, dlg_->size() + decoration, area.size());
            dlg_->move(at + area.topLeft());
        }
        dlg_->show();
        dlg_->raise();
        dlg_->activateWindow();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &window_ && event->type() == QEvent::Close && dlg_ && dlg_->Logic().IsSearching()) {
            dlg_->Logic().Stop();
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TForm3 &window_;
    store::TMessages &messages_;
    QPointer<search::TFindDlg> dlg_;
};

} // namespace

void InstallFindWindow(TForm3 &window, store::TMessages &messages)
{
    auto *link = new TFindWindowLink(window, messages);
    TWindowDialogs dialogs = window.Dialogs();
    dialogs.Find = [link] { link->Open(); };
    window.SetDialogs(std::move(dialogs));
}

} // namespace qb::app
