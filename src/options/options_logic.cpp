/*
 * Implements the window-free checks of the options dialog: validating a replacement field label,
 * naming a font style, choosing the dial command, deciding when to ask about passwords, and
 * testing a data root directory. Each function stands alone and returns either a message or a
 * plain value, so the dialog may call them in any order.
 */
#include "options_logic.h"

#include "locale_formats.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace qb::options {

QString CheckLabelChange(const QStringList &labels, int row, const QString &text)
{
    // An unselected list (row -1) fails here, before the text is looked at.
    if (row < 0 || row >= labels.size())
        return QStringLiteral("Please select the Label first!");
    if (store::IsBlankText(text))
        return QStringLiteral("Empty Labels are not Allowed!");
    // Code units below 0x20 and 0x7f are rejected; everything else, non-ASCII letters included,
    // passes.
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QStringLiteral("Labels cannot contain control characters!");
    // The edited row is skipped, so changing only the letter case of a label (for example "name"
    // to "Name") is allowed.
    for (int i = 0; i < labels.size(); ++i)
        if (i != row && labels[i].compare(text, Qt::CaseInsensitive) == 0)
            return QStringLiteral("Duplicate Labels are not Allowed!");
    return QString();
}

QString FontStyleText(quint8 style)
{
    QString text;
    // Bold and Underline together give "Bold Underline " with a trailing space; only "Strikeout"
    // adds no space after it.
    if (style & store::TFontRecord::Bold)
        text += QStringLiteral("Bold ");
    if (style & store::TFontRecord::Italic)
        text += QStringLiteral("Italic ");
    if (style & store::TFontRecord::Underline)
        text += QStringLiteral("Underline ");
    if (style & store::TFontRecord::StrikeOut)
        text += QStringLiteral("Strikeout");
    return text.isEmpty() ? QStringLiteral("Regular") : text;
}

QString DialCommand(int dialType)
{
    // Only 1 gives pulse; any other value, out-of-range ones included, gives tone.
    return dialType == 1 ? QStringLiteral("ATDP") : QStringLiteral("ATDT");
}

bool AsksForPasswords(int oldUserCount, int newUserCount, int passwordMode)
{
    return oldUserCount == 0 && newUserCount == 1 && passwordMode == 1;
}

QString CheckDataRoot(const QString &dir)
{
    if (store::IsBlankText(dir))
        return QStringLiteral("Please choose a Data Root Directory.");
    const QFileInfo info(dir);
    // A path that names a file fails here just as a missing one does.
    if (!info.exists() || !info.isDir())
        return QStringLiteral("The directory \"%1\" does not exist.\rThe Data Root Directory was not changed.")
            .arg(QDir::toNativeSeparators(dir));
    // Writing is tried, not guessed from the permission bits.
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral("qb_probe_XXXXXX")));
    // QTemporaryFile removes its file by default when `probe` goes out of scope, so the check
    // leaves nothing behind.
    if (!probe.open())
        return QStringLiteral("The directory \"%1\" cannot be written.\rThe Data Root Directory was not changed.")
            .arg(QDir::toNativeSeparators(dir));
    return QString();
}

} // namespace qb::options
