#include "window_placement.h"

#include "byte_io.h"
#include "paths.h"
#include "text_file.h"

#include <algorithm>

namespace qb::app {

QByteArray EncodeWindowPlacement(const TWindowPlacement &p)
{
    QByteArray out;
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

std::optional<int> RightPageWidthToApply(qint32 saved, int current)
{
    if (saved <= 0 || saved == current)
        return std::nullopt;
    return std::max<int>(saved, kMinRightPageWidth);
}

} // namespace qb::app
