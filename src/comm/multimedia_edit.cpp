/*
 * Implements the attachment field. path_ holds the full path, while the visible text holds only
 * its file name. keyPressEvent blocks every key that would change the text. The button and
 * "Set/Run" emit runRequested with path_, not with the shown name.
 */
#include "multimedia_edit.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

namespace qb::comm {

TMultiMediaEdit::TMultiMediaEdit(QWidget *parent)
    : TButtonEdit(QStringLiteral("Click Here To Set/Run the Attachment"), parent)
{
    auto run = [this] { emit runRequested(path_); };
    connect(this, &TButtonEdit::buttonClicked, this, run);
    menu_ = new QMenu(this);
    menu_->addAction(QStringLiteral("Clear"), this, [this] { setPath(QString()); });
    menu_->addAction(QStringLiteral("Set/Run"), this, run);
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Set Font..."), this, &TButtonEdit::fontWanted);
    menu_->addAction(QStringLiteral("Set Color..."), this, &TButtonEdit::colorWanted);
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("&Help"), this, [this] { emit helpRequested(36); });
}

void TMultiMediaEdit::setPath(const QString &path)
{
    path_ = path;
    // The file name is what follows the last directory separator of either kind.
    const int cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    setText(path.mid(cut + 1));
}

void TMultiMediaEdit::keyPressEvent(QKeyEvent *e)
{
    // Moving and selecting work; nothing typed changes the field.
    if (!e->text().isEmpty() && !(e->modifiers() & Qt::ControlModifier)) {
        e->accept();
        return;
    }
    // Ctrl chords pass the first test, so paste and cut are caught here. Copy, Select All and the
    // cursor keys fall through to QLineEdit.
    if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) || e->key() == Qt::Key_Delete
        || e->key() == Qt::Key_Backspace) {
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void TMultiMediaEdit::contextMenuEvent(QContextMenuEvent *e)
{
    setFocus();
    menu_->exec(e->globalPos());
}

} // namespace qb::comm
