// The help window: the program's help pages in a text browser, opened at a
// topic number. One window serves the whole program; asking for another topic
// brings it to the front on that topic.
#pragma once

#include <QWidget>

class QKeyEvent;
class QPushButton;
class QTextBrowser;

namespace qb::app {

class THelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit THelpWindow(const QString &helpDir, QWidget *parent = nullptr);

    // Where the pages lie.
    void SetHelpDirectory(const QString &helpDir);

    // Shows the page of `topic` (the contents page when it has none).
    void ShowTopic(int topic);
    // The topic whose page was asked for last.
    int Topic() const { return topic_; }

    QTextBrowser *Browser;
    QPushButton *ContentsBtn;
    QPushButton *BackBtn;
    QPushButton *ForwardBtn;
    QPushButton *CloseBtn;

protected:
    // Escape closes the window, as it does the program's dialogs.
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString helpDir_;
    int topic_ = 0;
};

// The program's help window on the pages of Settings().ProgramDir, created on
// first use; nullptr before. Kept usable beside a modal dialog: while one is
// open the window is owned by it and goes back to being a window of its own
// when that dialog closes.
THelpWindow *HelpWindow();
void ShowHelp(int topic);

} // namespace qb::app
