// TMultiMediaEdit: the attachment field. Its value is the attached file's
// full path; it shows only the file name. Typing is ignored: the button
// (and "Set/Run") asks for the attachment dialog, "Clear" empties the field.
#pragma once

#include "button_edit.h"

class QMenu;

namespace qb::comm {

class TMultiMediaEdit : public TButtonEdit {
    Q_OBJECT
public:
    explicit TMultiMediaEdit(QWidget *parent = nullptr);

    QString path() const { return path_; }
    void setPath(const QString &path);
    QMenu *popupMenu() const { return menu_; }

signals:
    void runRequested(const QString &path);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    QString path_;
    QMenu *menu_;
};

} // namespace qb::comm
