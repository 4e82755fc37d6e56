// TBmpControl: the picture field editor. A scrollable picture above a row of
// small buttons (Clear, Load, Save, Zoom, Capture) with a pop-up menu that
// adds Copy and Paste. The picture is held as the bytes stored in the record
// (BMP); bytes that do not decode are kept as they are until the picture is
// replaced, so showing a record never changes its stored picture.
#pragma once

#include <QByteArray>
#include <QFrame>
#include <QImage>
#include <QList>

class QLabel;
class QMenu;
class QScrollArea;
class QToolButton;

namespace qb::editors {

class TBmpControl : public QFrame {
    Q_OBJECT
public:
    explicit TBmpControl(QWidget *parent = nullptr);

    // The stored form of the picture; empty when there is none.
    QByteArray pictureData() const { return data_; }
    void setPictureData(const QByteArray &data);
    const QImage &image() const { return image_; }
    void setImage(const QImage &image);
    bool isEmpty() const { return data_.isEmpty(); }

    bool showButtons() const { return showButtons_; }
    void setShowButtons(bool show);
    bool zoomed() const { return zoomed_; }
    int helpTopic() const { return helpTopic_; }
    void setHelpTopic(int topic) { helpTopic_ = topic; }

    // The commands.
    void Clear();
    void Zoom();
    void Copy();
    void Paste();
    bool LoadFromFile(const QString &path);
    bool SaveToFile(const QString &path) const;

    // Width of each button for a row of the given width (44, or 24 with
    // one-letter captions when five 44-pixel buttons do not fit).
    static int ButtonWidth(int rowWidth, int buttonCount);

    QToolButton *ClearBtn;
    QToolButton *LoadBtn;
    QToolButton *SaveBtn;
    QToolButton *ScaleBtn;
    QToolButton *CaptureBtn;
    QMenu *popupMenu() const { return menu_; }
    // The size the picture is shown at now.
    QSize shownSize() const;

signals:
    void pictureChanged();
    void captureRequested();
    void helpRequested(int topic);

protected:
    void resizeEvent(QResizeEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    void LayoutButtons();
    void ShowPicture();
    void LoadClicked();
    void SaveClicked();

    QByteArray data_;
    QImage image_;
    bool showButtons_ = true;
    bool zoomed_ = false;
    int helpTopic_ = 0;
    QScrollArea *area_;
    QLabel *view_;
    QWidget *row_;
    QList<QToolButton *> buttons_;
    QList<QString> captions_;
    QMenu *menu_;
    QAction *pasteAction_ = nullptr;
};

} // namespace qb::editors
