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

#include <functional>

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
    // Auto zoom: the picture always fits the area, the Zoom button and item
    // are hidden; with enlarge a smaller picture is also stretched to fit.
    bool autoZoom() const { return autoZoom_; }
    void setAutoZoom(bool on);
    bool enlarge() const { return enlarge_; }
    void setEnlarge(bool on);
    int helpTopic() const { return helpTopic_; }
    void setHelpTopic(int topic) { helpTopic_ = topic; }

    // The commands.
    void Clear();
    void Zoom();
    void Copy();
    // False (and the picture unchanged) when the clipboard holds no picture.
    bool Paste();
    // BMP, PNG or JPEG. A file that is not a picture, is damaged or holds
    // more than kMaxPixels pixels is refused with the reason in `error`;
    // the picture is then unchanged.
    bool LoadFromFile(const QString &path, QString *error = nullptr);
    // The format follows the name's extension (.png, .jpg/.jpeg; BMP
    // otherwise).
    bool SaveToFile(const QString &path, QString *error = nullptr) const;
    // Hides the window, lets the user drag a rectangle on the frozen screen
    // and takes the area into the picture and onto the clipboard.
    void Capture();
    static constexpr qint64 kMaxPixels = 50'000'000;

    // Shows an error; a message box by default. Tests replace it.
    std::function<void(const QString &)> ShowError;
    // Takes a copy of the screen; TCaptureForm::GrabScreen by default.
    std::function<QPixmap(QWidget *)> GrabScreen;

    // Width of each button for a row of the given width (44, or 24 with
    // one-letter captions when five 44-pixel buttons do not fit).
    static int ButtonWidth(int rowWidth, int buttonCount);

    QToolButton *ClearBtn;
    QToolButton *LoadBtn;
    QToolButton *SaveBtn;
    QToolButton *ScaleBtn;
    QToolButton *CaptureBtn;
    QMenu *popupMenu() const { return menu_; }
    // The size the picture is shown at now, and where in the area.
    QSize shownSize() const;
    QPoint shownPos() const;
    QSize areaSize() const;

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
    bool autoZoom_ = false;
    bool enlarge_ = true;
    QAction *zoomAction_ = nullptr;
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
