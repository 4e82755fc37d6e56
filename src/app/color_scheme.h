// The colour scheme of the main window: 27 colour roles, each an index into
// a fixed palette of 16 colours. The scheme in force is read from color.lst
// of the database directory (27 bytes) when the main window is created and
// written whole when a colour dialog or the options dialog closes with OK.
// Named schemes live in color_t.tml of the settings directory (TColorList).
// Logic only: QtCore and QtGui.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>

namespace qb::app {

constexpr int kColorRoleCount = 27;
constexpr int kPaletteSize = 16;

using TColorScheme = std::array<quint8, kColorRoleCount>;

// The roles by number, as the options dialog lists them.
enum TColorRole : int {
    RowText = 0,
    RowBackground = 1,
    SelectedRowText = 2,
    SelectedRowBackground = 3,
    LetterText = 4,
    LetterBackground = 5,
    EmptyLetterText = 6,
    EmptyLetterBackground = 7,
    SelectedLetterText = 8,
    SelectedLetterBackground = 9,
    ListLabelsText = 10,
    ListLabelsBackground = 11,
    ListPages = 12,
    ListSpeedBar = 13,
    ListWindowBackground = 14,
    TextFieldsText = 15,
    TextFieldsBackground = 16,
    MultiLineText = 17,
    MultiLineBackground = 18,
    LabelsText = 19,
    LabelsBackground = 20,
    CurrencyPositive = 21,
    CurrencyNegative = 22,
    CurrencyBackground = 23,
    RecordPages = 24,
    RecordSpeedBar = 25,
    RecordWindowBackground = 26,
};

// Palette colour of an index (0..15; others give black).
QColor PaletteColor(int index);
// The palette's colour names ("white", "silver", ...).
const QStringList &PaletteNames();
// The 27 role names ("TofC - Record Button Text", ...).
const QStringList &ColorRoleNames();
// The scheme used when no color.lst exists.
const TColorScheme &DefaultColorScheme();

// The scheme in force for the process.
TColorScheme &ColorScheme();
// The colour of a role of the scheme in force.
QColor RoleColor(int role);

// color.lst in `dir`. Reading fails (false, `scheme` untouched) when the file
// is missing, is not exactly 27 bytes or holds an index above 15.
bool ReadColorFile(const QString &dir, TColorScheme &scheme);
bool WriteColorFile(const QString &dir, const TColorScheme &scheme);

struct TColorRec {
    QString Name;
    TColorScheme Scheme{};
};

// Named colour schemes: byte 1, then per scheme a length byte, the name (1..255
// bytes of UTF-8) and the 27 scheme bytes, then byte 0.
class TColorList {
public:
    enum class TLoad { Read, Missing, Damaged };
    // Clears the list, then reads the file. A damaged file keeps the schemes
    // that were read before the damage.
    TLoad LoadFromFile(const QString &path);
    // Writes the whole list (through a temporary file).
    bool SaveToFile(const QString &path) const;
    // False when the name exists (exact comparison) or is empty.
    bool Add(const QString &name, const TColorScheme &scheme);
    int Find(const QString &name) const;
    void Delete(int index);

    int Count() const { return int(items_.size()); }
    const TColorRec &At(int index) const { return items_.at(index); }
    QStringList Names() const;

private:
    QVector<TColorRec> items_;
};

// The path of color_t.tml in the settings directory.
QString ColorTemplatesPath();

} // namespace qb::app
