// The colour windows: the palette list (16 rows painted in their colours,
// the selected row framed), TColorDlg ("Set Colors") for one group of roles,
// opened from the main window's popups, and TLoadColorsDlg ("Load Color
// Template") over color_t.tml, opened by the options dialog.
#pragma once

#include "color_scheme.h"
#include "messages.h"

#include <QDialog>
#include <QListWidget>

#include <functional>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace qb::app {

// Opens the help window at a topic for the dialogs here and the options
// dialog; the program installs it (nothing happens without it).
std::function<void(int)> &DialogHelp();
void ShowDialogHelp(int topic);

// Color_Lst: one row per palette colour, 12 pixels high by default; the
// selected row gets a two-pixel frame, black for rows 0..11 and yellow for
// rows 12..15.
class TPaletteList : public QListWidget {
    Q_OBJECT
public:
    explicit TPaletteList(int rowHeight = 12, QWidget *parent = nullptr);
    QSize sizeHint() const override;

private:
    int rowHeight_;
};

class TColorDlg : public QDialog {
    Q_OBJECT
public:
    // Edits roles firstRole, firstRole + 1, ... of ColorScheme(), one per
    // item; `items` defaults to "Text Color" and "Bgnd Color".
    TColorDlg(const QString &title, int firstRole, store::TMessages &messages, QWidget *parent = nullptr,
              QStringList items = {});

    // The callers of the main window.
    static TColorDlg *ForRows(store::TMessages &messages, QWidget *parent);
    static TColorDlg *ForLabels(store::TMessages &messages, QWidget *parent);
    static TColorDlg *ForMemos(store::TMessages &messages, QWidget *parent);
    static TColorDlg *ForCurrency(store::TMessages &messages, QWidget *parent);
    static TColorDlg *ForTextFields(store::TMessages &messages, QWidget *parent);

    // True after OK when one of the dialog's roles differs from the kept copy.
    bool Changed() const;

    QGroupBox *RadioGroup1;
    QButtonGroup *Items;
    QLabel *Label1;
    TPaletteList *Color_Lst;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

    void done(int result) override;

private:
    void ItemChosen(int item);
    void ColorChosen(int row);

    store::TMessages &messages_;
    int firstRole_;
    int itemCount_;
    TColorScheme kept_;
};

class TLoadColorsDlg : public QDialog {
    Q_OBJECT
public:
    // Loads color_t.tml from `path`.
    TLoadColorsDlg(const QString &path, store::TMessages &messages, QWidget *parent = nullptr);

    const TColorList &Templates() const { return list_; }

    QLabel *Label1;
    QListWidget *ListBox1;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    QPushButton *HelpBtn;
    QPushButton *BitBtn1; // "&Delete"

    void OKBtnClick();
    void BitBtn1Click();

private:
    QString path_;
    store::TMessages &messages_;
    TColorList list_;
    bool damaged_ = false;
};

// Adds the scheme in force to color_t.tml at `path` under `name` (asked for
// by the caller); a taken name gives "Duplicate name - template not saved!",
// a damaged file is left alone with a message. False when nothing was saved.
bool SaveColorTemplate(const QString &path, const QString &name, store::TMessages &messages);

} // namespace qb::app
