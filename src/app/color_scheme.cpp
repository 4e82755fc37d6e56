/*
 * Holds the fixed 16-colour palette, the names of the 27 roles and the process-wide scheme, which
 * maps each role to a palette index. Schemes are stored as raw bytes, one per role in role order.
 * color.lst holds exactly one scheme. The template file holds a start byte 1, then records of a
 * length byte, the name and 27 scheme bytes, closed by a zero length byte. ValidScheme and
 * SchemeAt check and copy the bytes for both readers and expect the caller to have checked already
 * that 27 bytes follow the offset.
 */
#include "color_scheme.h"

#include "settings.h"
#include "text_file.h"

#include <QDir>

namespace qb::app {

namespace {

struct TPaletteEntry {
    const char *Name;
    int R, G, B;
};

// Position in this table is the palette index: list widget rows, PaletteNames and stored scheme
// bytes all use it.
constexpr TPaletteEntry kPalette[kPaletteSize] = {
    {"white", 255, 255, 255}, {"silver", 192, 192, 192}, {"aqua", 0, 255, 255},  {"yellow", 255, 255, 0},
    {"lime", 0, 255, 0},      {"red", 255, 0, 0},        {"blue", 0, 0, 255},    {"fuchsia", 255, 0, 255},
    {"maroon", 128, 0, 0},    {"olive", 128, 128, 0},    {"green", 0, 128, 0},   {"teal", 0, 128, 128},
    {"navy", 0, 0, 128},      {"purple", 128, 0, 128},   {"gray", 128, 128, 128}, {"black", 0, 0, 0},
};

bool ValidScheme(const QByteArray &bytes, qsizetype at)
{
    // Any byte of 16 or more rejects the whole scheme, so stored indices reach PaletteColor in
    // range.
    for (int r = 0; r < kColorRoleCount; ++r)
        if (quint8(bytes[at + r]) >= kPaletteSize)
            return false;
    return true;
}

TColorScheme SchemeAt(const QByteArray &bytes, qsizetype at)
{
    TColorScheme scheme{};
    for (int r = 0; r < kColorRoleCount; ++r)
        scheme[size_t(r)] = quint8(bytes[at + r]);
    return scheme;
}

} // namespace

QColor PaletteColor(int index)
{
    // Out-of-range indices give black rather than reading past the table.
    if (index < 0 || index >= kPaletteSize)
        return Qt::black;
    return QColor(kPalette[index].R, kPalette[index].G, kPalette[index].B);
}

const QStringList &PaletteNames()
{
    // Built once, on the first call, in palette order.
    static const QStringList names = [] {
        QStringList n;
        for (const TPaletteEntry &e : kPalette)
            n.append(QString::fromLatin1(e.Name));
        return n;
    }();
    return names;
}

const QStringList &ColorRoleNames()
{
    static const QStringList names = {
        QStringLiteral("TofC - Record Button Text"),
        QStringLiteral("TofC - Record Button Background"),
        QStringLiteral("TofC - Selected Record Button Text"),
        QStringLiteral("TofC - Selected Record Button Background"),
        QStringLiteral("TofC - Not Empty Letter Tab Text"),
        QStringLiteral("TofC - Not Empty Letter Tab Background"),
        QStringLiteral("TofC - Empty Letter Tab Text"),
        QStringLiteral("TofC - Empty Letter Tab Background"),
        QStringLiteral("TofC - Selected Letter Tab Text"),
        QStringLiteral("TofC - Selected Letter Tab Background"),
        QStringLiteral("TofC - Labels Text"),
        QStringLiteral("TofC - Labels Background"),
        QStringLiteral("TofC - Pages"),
        QStringLiteral("TofC - Speed Bar"),
        QStringLiteral("TofC - Window Background"),
        QStringLiteral("DW   - Text Fields Text"),
        QStringLiteral("DW   - Text Fields Background"),
        QStringLiteral("DW   - Multi-line Fields Text"),
        QStringLiteral("DW   - Multi-line Fields Background"),
        QStringLiteral("DW   - Labels Text"),
        QStringLiteral("DW   - Labels Background"),
        QStringLiteral("DW   - Currency Text (>0)"),
        QStringLiteral("DW   - Currency Text (<0)"),
        QStringLiteral("DW   - Currency Background"),
        QStringLiteral("DW   - Pages"),
        QStringLiteral("DW   - Speed Bar"),
        QStringLiteral("DW   - Window Background"),
    };
    return names;
}

const TColorScheme &DefaultColorScheme()
{
    static const TColorScheme scheme = {6, 1, 0, 14, 6, 1, 14, 1, 0, 14, 6, 1, 1, 1,
                                        1, 15, 0, 15, 0, 12, 1, 6, 5, 0, 1, 1, 1};
    return scheme;
}

TColorScheme &ColorScheme()
{
    // Starts as a copy of the default and is shared by every caller; the dialogs edit it in place.
    static TColorScheme scheme = DefaultColorScheme();
    return scheme;
}

QColor RoleColor(int role)
{
    if (role < 0 || role >= kColorRoleCount)
        return Qt::black;
    return PaletteColor(ColorScheme()[size_t(role)]);
}

bool ReadColorFile(const QString &dir, TColorScheme &scheme)
{
    QByteArray bytes;
    if (!store::ReadFileBytes(QDir(dir).filePath(QStringLiteral("color.lst")), bytes))
        return false;
    // A file of any length other than 27 bytes, or with a single bad index, leaves scheme
    // unchanged.
    if (bytes.size() != kColorRoleCount || !ValidScheme(bytes, 0))
        return false;
    scheme = SchemeAt(bytes, 0);
    return true;
}

bool WriteColorFile(const QString &dir, const TColorScheme &scheme)
{
    QByteArray bytes;
    for (quint8 b : scheme)
        bytes.append(char(b));
    return store::WriteFileBytes(QDir(dir).filePath(QStringLiteral("color.lst")), bytes);
}

TColorList::TLoad TColorList::LoadFromFile(const QString &path)
{
    // Cleared first, so on Damaged the list holds just the records read before the bad one.
    items_.clear();
    QByteArray bytes;
    if (!store::ReadFileBytes(path, bytes))
        return TLoad::Missing;
    // An empty file or a wrong first byte counts as damaged, not missing.
    if (bytes.isEmpty() || bytes[0] != char(1))
        return TLoad::Damaged;
    qsizetype at = 1;
    while (at < bytes.size()) {
        const int length = quint8(bytes[at]);
        // A zero length byte ends the list; bytes after it are not read.
        if (length == 0)
            return TLoad::Read;
        // The bounds test runs first and short-circuits, so ValidScheme never reads past the
        // buffer. Example: in [1, 3, 'a', 'b', 'c', 27 scheme bytes, 0], the record at 1 needs 1 +
        // 1 + 3 + 27 = 32 <= 33 bytes, and the next length byte is read at 32.
        if (at + 1 + length + kColorRoleCount > bytes.size() || !ValidScheme(bytes, at + 1 + length))
            return TLoad::Damaged;
        const QString name = store::DecodeText(bytes.mid(at + 1, length));
        // A repeated name marks the file as damaged, which keeps names unique in the list.
        if (Find(name) >= 0)
            return TLoad::Damaged;
        items_.append({name, SchemeAt(bytes, at + 1 + length)});
        at += 1 + length + kColorRoleCount;
    }
    // Running out of bytes before a zero length byte is also damage.
    return TLoad::Damaged; // no list end
}

bool TColorList::SaveToFile(const QString &path) const
{
    QByteArray bytes(1, char(1));
    for (const TColorRec &rec : items_) {
        // The length byte is the size of what Utf8Prefix returns for a limit of 255, so it fits in
        // one byte.
        const QByteArray name = store::Utf8Prefix(rec.Name, 255);
        bytes.append(char(name.size()));
        bytes.append(name);
        for (quint8 b : rec.Scheme)
            bytes.append(char(b));
    }
    bytes.append(char(0));
    return store::WriteFileBytes(path, bytes);
}

bool TColorList::Add(const QString &name, const TColorScheme &scheme)
{
    // The name must give a non-empty encoded prefix and must not match an existing name exactly.
    if (store::Utf8Prefix(name, 255).isEmpty() || Find(name) >= 0)
        return false;
    items_.append({name, scheme});
    return true;
}

int TColorList::Find(const QString &name) const
{
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i].Name == name)
            return i;
    return -1;
}

void TColorList::Delete(int index)
{
    // Indices out of range are ignored.
    if (index >= 0 && index < items_.size())
        items_.remove(index);
}

QStringList TColorList::Names() const
{
    QStringList names;
    for (const TColorRec &rec : items_)
        names.append(rec.Name);
    return names;
}

QString ColorTemplatesPath()
{
    return QDir(store::Settings().SettingsDir).filePath(QStringLiteral("color_t.tml"));
}

} // namespace qb::app
