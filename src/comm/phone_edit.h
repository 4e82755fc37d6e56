// TPhoneEdit: the phone field. Only the characters of a phone number can be
// typed (letters upper-cased; with letters allowed A-Z except Q); anything
// else is dropped with a beep. The button asks for the dial dialog.
#pragma once

#include "button_edit.h"

namespace qb::comm {

class TPhoneEdit : public TButtonEdit {
    Q_OBJECT
public:
    explicit TPhoneEdit(QWidget *parent = nullptr);

    bool lettersAllowed() const { return letters_; }
    void setLettersAllowed(bool allowed) { letters_ = allowed; }
    // True when the character may be typed.
    bool accepts(QChar c) const;

signals:
    void dialRequested(const QString &number);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    bool letters_ = true;
};

} // namespace qb::comm
