// The template lists report and label definitions share: a list framed by
// 0x01 ... 0x00 in a file of the settings directory, loaded, saved, searched
// by name and cut by position the same way for either kind.
#pragma once

#include "byte_io.h"
#include "definition_bytes.h"
#include "paths.h"
#include "settings.h"
#include "text_file.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace qb::reports::lists {

// A file of the settings directory, found whatever the case of its name;
// empty when no settings directory is known.
inline QString SettingsFile(const QString &name)
{
    const QString dir = store::Settings().SettingsDir;
    return dir.isEmpty() ? QString() : store::FindFileNoCase(dir, name);
}

// The list's bytes: 0x01, each definition as `append` writes it, 0x00.
template <typename Rec, typename Append>
QByteArray Encode(const std::vector<std::unique_ptr<Rec>> &list, Append append)
{
    QByteArray out;
    store::AppendU8(out, 0x01);
    for (const auto &rec : list)
        append(out, *rec);
    store::AppendU8(out, 0x00);
    return out;
}

// Reads a list written by Encode with `read`; false (keeping what was read
// whole so far) when the bytes are cut short or not a list.
template <typename Rec, typename Read>
bool Decode(const QByteArray &bytes, std::vector<std::unique_ptr<Rec>> &list, Read read)
{
    list.clear();
    store::ByteReader in(bytes);
    return bytes::ReadList(in, [&] {
        auto rec = std::make_unique<Rec>();
        if (!read(in, *rec))
            return false;
        list.push_back(std::move(rec));
        return true;
    });
}

// Fills `list` from the file at `path` with `decode`; an empty list when
// there is no path or no readable file.
template <typename List, typename DecodeFn> void Load(const QString &path, List &list, DecodeFn decode)
{
    list.clear();
    QByteArray bytes;
    if (path.isEmpty() || !store::ReadFileBytes(path, bytes))
        return;
    decode(bytes, list);
}

// Writes `list` to the file at `path` with `encode`; false when not written.
template <typename List, typename EncodeFn> bool Save(const QString &path, const List &list, EncodeFn encode)
{
    return !path.isEmpty() && store::WriteFileBytes(path, encode(list));
}

// The position of the definition called `name`, or -1.
template <typename List> int FindByName(const List &list, const QString &name)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->Name == name)
            return int(i);
    return -1;
}

// Removes the definition at `position`; a position outside the list is ignored.
template <typename List> void EraseAt(List &list, int position)
{
    if (position >= 0 && position < int(list.size()))
        list.erase(list.begin() + position);
}

} // namespace qb::reports::lists
