// TOptionsDlg ("Options"): the global settings on eight pages chosen with
// the tab set at the bottom ("User Interface", "Modem", "Data", "Date",
// "Colors", "Fonts", "Security", "Users"; the last two for the supervisor
// only). There is no cancel: "&Close" (and any other way of closing) stores
// every page in a fixed order and the dialog ends with OK. The labels and
// date formats go to labels.dat and date.dat, the colours to color.lst at
// once; the rest reaches options.dat when the program ends. The caller
// applies the settings to the main window afterwards.
//
// TLoadLabelsDlg ("Load Labels From Template") picks a field-label template.
#pragma once

#include "color_scheme.h"
#include "messages.h"
#include "options_logic.h"
#include "settings.h"

#include <QDialog>
#include <QFont>
#include <QGroupBox>

#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTabBar;

namespace qb::app {
class TPaletteList;
}

namespace qb::options {

// A group of exclusive choices with its item index.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString &name, const QString &title, const QStringList &items, QWidget *parent = nullptr);
    int ItemIndex() const;
    void SetItemIndex(int index);
    int Count() const;
    // Replaces the items (the selection is cleared).
    void SetItems(const QStringList &items);
    QButtonGroup *Buttons;

signals:
    void Clicked(int index);
};

// What the dialog asks of the world around it; tests replace these.
struct TOptionsHooks {
    // A one-line input box: the text, or no value on Cancel.
    std::function<std::optional<QString>(const QString &title, const QString &prompt)> InputBox;
    // The font dialog from `initial`: the chosen font, or no value on Cancel.
    std::function<std::optional<QFont>(const QFont &initial)> ChooseFont;
    // The directory picker from `start`.
    std::function<std::optional<QString>(const QString &start)> ChooseDirectory;
    // Runs a child dialog (the template choosers, the account list); exec()
    // by default.
    std::function<int(QDialog &)> RunDialog;
    std::function<void()> Beep;
};

// What the dialog shows besides the settings record.
struct TOptionsInput {
    QStringList Labels;           // one caption per user field
    QVector<int> DateFieldRows;   // the row of Labels of each date field, in date.dat order
    TModemDatabase *Modems = nullptr; // none: the modem list holds "Custom Settings" only
};

class TOptionsDlg : public QDialog {
    Q_OBJECT
public:
    enum TPage { UserInterface, Modem, Data, Date, Colors, Fonts, Security, Users, PageCount };

    TOptionsDlg(TOptionsInput input, store::TMessages &messages, QWidget *parent = nullptr, TOptionsHooks hooks = {});

    // The colour indices and fonts as they were when the dialog opened.
    const app::TColorScheme &OpenedScheme() const { return openedScheme_; }
    const store::TFontRecord &OpenedFont(int component) const { return openedFonts_[component]; }
    // The captions as the data page leaves them.
    const QStringList &Labels() const { return labels_; }
    // The page shown.
    int CurrentPage() const;
    // Shows a page as the tab set does (the supervisor rule applies).
    void ChoosePage(int page);

    void done(int result) override;

    // The tab set and the page buttons.
    QTabBar *TabSet;
    QStackedWidget *Pages;
    QPushButton *PreviousBtn, *NextBtn, *OKBtn, *HelpBtn;

    // User Interface.
    TRadioGroup *MenusAndSpeedBars_GB, *LetterTabs_GB, *LTabsLoc_GB, *HintMessages_GB, *SpeedBar_GB, *Delete_GB;
    QCheckBox *Tips_CB, *Drop_CB, *Remind_CB;
    // Modem.
    TRadioGroup *COMPort_GB, *DialType_GB;
    QComboBox *ModemCB;
    QLineEdit *InitEd, *ConfigEd, *HangupEd;
    // Data.
    QListWidget *Labels_Lst;
    QLineEdit *Label_Ed;
    QPushButton *Update_Btn, *BitBtn3, *BitBtn4; // "Change", "&Load", "&Save"
    TRadioGroup *DataFile_GB;
    // Date.
    TRadioGroup *DateFields_GB, *DateFormat_GB;
    // Colors.
    QListWidget *Elements_Lst;
    app::TPaletteList *Color_Lst;
    QPushButton *ColorLoadBtn, *ColorSaveBtn; // "&Load", "&Save" (BitBtn1, BitBtn2)
    // Fonts.
    QComboBox *FontComponent_CB;
    QLineEdit *FontEd, *StyleEd, *SizeEd;
    QPushButton *FontBtn;
    // Security.
    TRadioGroup *Password_GB, *AccessMode_GB;
    QLineEdit *DataDir_Ed;
    QPushButton *DataDirBtn;
    // Users.
    TRadioGroup *UserCount_GB;
    QPushButton *UserAccts_Btn;

    // Handlers.
    void OKBtnClick();
    void PreviousBtnClick();
    void NextBtnClick();
    void ModemCBChange();
    void Update_BtnClick();
    void BitBtn3Click();
    void BitBtn4Click();
    void ColorLoadClick();
    void ColorSaveClick();
    void FontBtnClick();
    void UserAccts_BtnClick();
    void DataDirBtnClick();

    // The account list; the users' TUserLstDlg by default.
    std::function<void()> OpenUserAccounts;

private:
    QWidget *MakeUserInterfacePage();
    QWidget *MakeModemPage();
    QWidget *MakeDataPage();
    QWidget *MakeDatePage();
    QWidget *MakeColorsPage();
    QWidget *MakeFontsPage();
    QWidget *MakeSecurityPage();
    QWidget *MakeUsersPage();
    void TabChanged(int page);
    void UpdatePageButtons();
    int LastAllowedPage() const;
    void ApplyModemChoice();
    void DateFieldChosen(int index);
    void ShowElementColor();
    void ShowFont();
    void UserCountChanged(int index);
    int RunChild(QDialog &dialog);

    TOptionsInput input_;
    store::TMessages &messages_;
    TOptionsHooks hooks_;
    QStringList labels_;
    QStringList dateFormats_;
    app::TColorScheme openedScheme_;
    store::TFontRecord openedFonts_[3];
    store::TFontRecord fonts_[3];
    int shownPage_ = 0;
    bool closing_ = false;
    bool closed_ = false;
};

class TLoadLabelsDlg : public QDialog {
    Q_OBJECT
public:
    // Lists the names of LabelTemplates().
    explicit TLoadLabelsDlg(store::TMessages &messages, QWidget *parent = nullptr);

    // After "&OK": the chosen template's name.
    QString ChosenName() const { return chosen_; }

    QListWidget *ListBox1;
    QPushButton *OKBtn, *CancelBtn, *HelpBtn, *BitBtn1;

    void OKBtnClick();
    void BitBtn1Click();

private:
    store::TMessages &messages_;
    QString chosen_;
};

// Empty when the font's family is installed; otherwise the message that says
// it is not (the font in force then stays).
QString CheckFontInstalled(const QFont &font);

// The font record of a QFont and back.
store::TFontRecord FontRecordOf(const QFont &font);
QFont FontOf(const store::TFontRecord &record);

} // namespace qb::options
