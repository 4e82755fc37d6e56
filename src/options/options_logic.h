// The rules of the options dialog that need no window: checking a new field
// label, the text of a font style, the data root check, the modem strings
// and the modem database the modem page works on. QtCore and the store only.
#pragma once

#include "settings.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace qb::options {

// The modem choice that has no entry of its own in the database.
inline const QString kCustomSettings = QStringLiteral("Custom Settings");

// The modem strings are cut to this many characters (init and hang-up).
constexpr int kModemStringLength = 41;
constexpr int kModemConfigLength = 255;

struct TModemEntry {
    QString Init;
    QString Config;
    QString Hangup;
    QString Dial;

    bool operator==(const TModemEntry &) const = default;
};

// The modem database as the modem page uses it: its names, an entry by name,
// and writing an entry back under its name.
class TModemDatabase {
public:
    virtual ~TModemDatabase() = default;
    virtual QStringList Names() const = 0;
    virtual std::optional<TModemEntry> Read(const QString &name) const = 0;
    virtual bool Write(const QString &name, const TModemEntry &entry) = 0;
};

// The checks of "Change" on the data page: the error message for putting
// `text` in place of label `row` of `labels`, or empty when it may be stored.
// A label may not be blank, may not hold a control character and may not
// equal another label in any letter case.
QString CheckLabelChange(const QStringList &labels, int row, const QString &text);

// "Regular", or the words "Bold ", "Italic ", "Underline ", "Strikeout" joined
// in that order for the styles present.
QString FontStyleText(quint8 style);

// The dial command of a dial type: "ATDT" for tone (0), "ATDP" for pulse.
QString DialCommand(int dialType);

// True when switching from a one-user to a multi-user system while passwords
// are not required: the user is asked whether accounts get passwords.
bool AsksForPasswords(int oldUserCount, int newUserCount, int passwordMode);

// Empty when `dir` can be the data root (an existing directory this user may
// write into); otherwise the message that says why not.
QString CheckDataRoot(const QString &dir);

} // namespace qb::options
