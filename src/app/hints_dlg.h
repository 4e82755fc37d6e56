// THintsDlg ("Tips"): one numbered tip of hints.txt at a time, starting at a
// random one, with "<< &Previous", "&Next >>", "&Close" and the check box
// that switches the tips at start-up off. Closing it by any means stores
// TipsOnStartup as the opposite of the check box (the main window writes it
// with the per-database settings).
#pragma once

#include "hints.h"
#include "messages.h"

#include <QDialog>

#include <optional>
#include <random>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace qb::app {

class THintsDlg : public QDialog {
    Q_OBJECT
public:
    // Reads the tips from `hintsPath`. `seed` fixes the first tip for tests;
    // without it the generator is seeded from std::random_device.
    THintsDlg(const QString &hintsPath, store::TMessages &messages, QWidget *parent = nullptr,
              std::optional<unsigned> seed = std::nullopt);

    int TipCount() const { return count_; }
    int CurrentTip() const { return current_; }

    QPlainTextEdit *Memo1;
    QPushButton *Button1; // "<< &Previous"
    QPushButton *Button2; // "&Next >>"
    QPushButton *Button3; // "&Close"
    QCheckBox *CheckBox1; // "&Do Not Display Tips"

    void Button1Click();
    void Button2Click();
    void done(int result) override;

private:
    void ShowTip();

    THintsFile file_;
    store::TMessages &messages_;
    int count_ = 0;
    int current_ = 0;
};

// The path of hints.txt in the program directory.
QString HintsPath();

// Shows the tips window modally over `parent`.
void ShowTips(QWidget *parent, store::TMessages &messages);

} // namespace qb::app
