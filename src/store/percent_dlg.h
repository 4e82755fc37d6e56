// The progress window of table-wide work: a small window, caption "Progress"
// (replaced by the message of the work in hand), holding a percentage bar.
#pragma once

#include <QDialog>

namespace qb::store {

// The gauge: a plain percentage bar with the percentage written in its middle.
class TPercent : public QWidget {
    Q_OBJECT
public:
    explicit TPercent(QWidget *parent = nullptr);

    int Percent() const { return percent_; }
    // Clamped to 0..100; repaints only when the value changes.
    void SetPercent(int percent);
    // trunc(position * 100 / maximum); 0 while the maximum is not above 0.
    void SetProgress(qint64 position, qint64 maximum);

    QSize sizeHint() const override { return QSize(260, 22); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int percent_ = 0;
};

class TPercentDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPercentDlg(QWidget *parent = nullptr);

    // Sets the caption to the message of the work in hand.
    void SetMessage(const QString &message) { setWindowTitle(message); }

    TPercent *Percent1;
};

} // namespace qb::store
