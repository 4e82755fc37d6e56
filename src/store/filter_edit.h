// TFilterEdit: a single-line edit that takes only the characters of its
// ValidChars set (written like ['0'..'9',',']; "[]", the default, allows
// every character). A typed character outside the set is dropped with a
// beep (backspace always passes); Enter is swallowed.
#pragma once

#include "filter_chars.h"

#include <QLineEdit>

namespace qb::store {

class TFilterEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TFilterEdit(QWidget *parent = nullptr);

    QString ValidChars() const { return validChars_; }
    // Takes a new set and removes from the text every character outside it.
    // False (nothing changed) when the text is not a set.
    bool SetValidChars(const QString &validChars);
    const TFilterCharSet &CharSet() const { return set_; }

    Qt::Alignment Alignment() const { return alignment() & Qt::AlignHorizontal_Mask; }
    // Left, right or centre.
    void SetAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;

signals:
    // A typed character was refused (after the beep).
    void CharRefused(QChar c);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString validChars_ = QStringLiteral("[]");
    TFilterCharSet set_;
};

} // namespace qb::store
