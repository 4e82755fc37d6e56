// wnd.dat: the main window's placement and the record page's width, kept
// between runs. 20 bytes, five signed 32-bit little-endian integers: top,
// left, width, height, right-page width.
#pragma once

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace qb::app {

struct TWindowPlacement {
    qint32 Top = 0;
    qint32 Left = 0;
    qint32 Width = 0;
    qint32 Height = 0;
    qint32 RightPageWidth = 0;

    bool operator==(const TWindowPlacement &) const = default;
};

inline const QString kWindowPlacementFile = QStringLiteral("wnd.dat");
// The record page is never made narrower than this.
constexpr int kMinRightPageWidth = 230;

QByteArray EncodeWindowPlacement(const TWindowPlacement &placement);

// The placement held in `bytes` when it is usable: at least 20 bytes, and the
// width, height and right-page width all greater than 0. Anything else is
// ignored (nullopt).
std::optional<TWindowPlacement> DecodeWindowPlacement(const QByteArray &bytes);

// wnd.dat of `settingsDir`, read and checked as above; nullopt when the file
// is missing, unreadable or not usable.
std::optional<TWindowPlacement> LoadWindowPlacement(const QString &settingsDir);

// Writes wnd.dat into `settingsDir`; false (and nothing said) when it cannot.
bool SaveWindowPlacement(const QString &settingsDir, const TWindowPlacement &placement);

// A saved placement made to fit the screen: the size no larger than the
// available area and no smaller than the window's least size (the area
// wins where they disagree), the window moved inside the area, and the
// right-page width leaving the list page at least kMinRightPageWidth (when
// the window is wide enough for both). Huge or far-off numbers in
// wnd.dat thus give a window on screen.
TWindowPlacement FitWindowPlacement(const TWindowPlacement &placement, const QRect &available, const QSize &minimum);

// The record page width to set from a saved one: none when the saved width is
// not positive or equals the current one; otherwise the saved width, but no
// less than kMinRightPageWidth.
std::optional<int> RightPageWidthToApply(qint32 saved, int current);

} // namespace qb::app
