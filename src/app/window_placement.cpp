/*
 * Reads, writes and adjusts wnd.dat. Encode and Decode convert the five fields to and from bytes
 * in the file's order, Load and Save add the file lookup in the settings directory, and
 * FitWindowPlacement and RightPageWidthToApply turn a saved placement into values to apply to the
 * window.
 */
#include "window_placement.h"

#include "byte_io.h"
#include "paths.h"
#include "text_file.h"

#include <algorithm>

namespace qb::app {

QByteArray EncodeWindowPlacement(const TWindowPlacement &p)
{
    QByteArray out;
    // The write order (top, left, width, height, right-page width) is the order
    // DecodeWindowPlacement reads back.
    for (qint32 v : {p.Top, p.Left, p.Width, p.Height, p.RightPageWidth})
        store::AppendI32(out, v);
    return out;
}

std::optional<TWindowPlacement> DecodeWindowPlacement(const QByteArray &bytes)
{
    store::ByteReader in(bytes);
    TWindowPlacement p;
    in.I32(p.Top);
    in.I32(p.Left);
    in.I32(p.Width);
    in.I32(p.Height);
    in.I32(p.RightPageWidth);
    // Top and Left are not checked here: any value is accepted, and FitWindowPlacement moves the
    // window into the screen.
    if (!in.Ok() || p.Width <= 0 || p.Height <= 0 || p.RightPageWidth <= 0)
        return std::nullopt;
    return p;
}

std::optional<TWindowPlacement> LoadWindowPlacement(const QString &settingsDir)
{
    QByteArray bytes;
    if (settingsDir.isEmpty() ||
        !store::ReadFileBytes(store::FindFileNoCase(settingsDir, kWindowPlacementFile), bytes))
        return std::nullopt;
    return DecodeWindowPlacement(bytes);
}

bool SaveWindowPlacement(const QString &settingsDir, const TWindowPlacement &placement)
{
    if (settingsDir.isEmpty())
        return false;
    return store::WriteFileBytes(store::FindFileNoCase(settingsDir, kWindowPlacementFile),
                                 EncodeWindowPlacement(placement));
}

TWindowPlacement FitWindowPlacement(const TWindowPlacement &placement, const QRect &available, const QSize &minimum)
{
    TWindowPlacement p = placement;
    if (!available.isValid())
        return p;
    // Working in 64 bits keeps left + width - Width from overflowing. Taking min(least, most) as
    // the lower bound keeps clamp's bounds in order, so the area wins: a minimum width of 800 on a
    // 640-wide area gives 640.
    const auto fit = [](qint64 value, qint64 least, qint64 most) {
        return qint32(std::clamp(value, std::min(least, most), most));
    };
    p.Width = fit(p.Width, minimum.width(), available.width());
    p.Height = fit(p.Height, minimum.height(), available.height());
    // This uses the already fitted width: on an area 1920 wide starting at 0, a 1000-wide window
    // saved at Left 5000 moves to 920.
    p.Left = fit(p.Left, available.left(), qint64(available.left()) + available.width() - p.Width);
    p.Top = fit(p.Top, available.top(), qint64(available.top()) + available.height() - p.Height);
    // The list page keeps as much room as the record page's least width.
    p.RightPageWidth = std::min(p.RightPageWidth, std::max(p.Width - kMinRightPageWidth, kMinRightPageWidth));
    return p;
}

std::optional<int> RightPageWidthToApply(qint32 saved, int current)
{
    if (saved <= 0 || saved == current)
        return std::nullopt;
    // A saved 100 with a current 300 gives 230.
    return std::max<int>(saved, kMinRightPageWidth);
}

} // namespace qb::app
