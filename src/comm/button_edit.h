// A one-line field with a small button at its right end, the frame of the
// phone, e-mail and attachment fields.
#pragma once

#include <QLineEdit>
#include <QToolButton>

namespace qb::comm {

class TButtonEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TButtonEdit(const QString &buttonHint, QWidget *parent = nullptr);
    QToolButton *button() const { return button_; }
    QSize sizeHint() const override { return QSize(120, 22); }

signals:
    void buttonClicked();
    void fontWanted();
    void colorWanted();
    void helpRequested(int topic);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    QToolButton *button_;
};

} // namespace qb::comm
