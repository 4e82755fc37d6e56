// TEMailEdit: the e-mail field. The button (and "Send E-mail" in its menu)
// asks for the e-mail dialog; the menu also offers the edit operations and
// the font and colour choices, which go to the owner.
#pragma once

#include "button_edit.h"

class QMenu;

namespace qb::comm {

class TEMailEdit : public TButtonEdit {
    Q_OBJECT
public:
    explicit TEMailEdit(QWidget *parent = nullptr);
    QMenu *popupMenu() const { return menu_; }

signals:
    void sendRequested(const QString &address);

protected:
    void contextMenuEvent(QContextMenuEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;

private:
    QMenu *menu_;
};

} // namespace qb::comm
