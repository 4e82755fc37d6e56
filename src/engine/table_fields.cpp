// Cursor: reading and setting field values of the current record.
#include "table_cursor_impl.h"

namespace qb::engine {

// ================================================================= fields

bool Cursor::isBlank(int i) const
{
    // For memo and binary fields a pending edit takes precedence: nullopt or empty counts as
    // blank. Otherwise a memo pointer of 0 means no stored block.
    const auto &f = d->field(i);
    if (f.desc.type == 'M' || f.desc.type == 'B') {
        if (f.raw == 'B' && f.desc.type == 'F')
            return false;
        auto it = d->pending.find(i);
        if (it != d->pending.end())
            return !it->second || it->second->empty();
        return dbf::readMemoPointer(std::string_view(d->rec).substr(size_t(f.offset), size_t(f.width))) == 0;
    }
    // Binary integer, currency, datetime and double storage are never reported blank. The dBase 7
    // types use their own blank test, and all other fields are blank when every byte is a space.
    if (f.raw == 'I' || f.raw == 'Y' || f.raw == 'T' || f.raw == 'B')
        return false;
    if (f.raw == '+' || f.raw == 'O' || f.raw == '@')
        return dbf::dBase7Blank(f.raw, std::string_view(d->rec).substr(size_t(f.offset), size_t(f.width)));
    return dbf::allBlank(std::string_view(d->rec).substr(size_t(f.offset), size_t(f.width)));
}

std::string Cursor::getText(int i) const
{
    const auto &f = d->field(i);
    const std::string_view raw = std::string_view(d->rec).substr(size_t(f.offset), size_t(f.width));
    // Dispatches on the stored byte type f.raw, not the declared type, since one declared type can
    // have several encodings.
    switch (f.raw) {
    case 'N': case 'F':
        return std::string(dbf::trim(raw));
    case 'I': case 'Y':
        return d->t->fieldValue(d->rec, i, nullptr).number.toString(f.desc.decimals);
    case '+': case 'O':
        if (dbf::dBase7Blank(f.raw, raw))
            return std::string();
        return d->t->fieldValue(d->rec, i, nullptr).number.toString(f.desc.decimals);
    case '@': {
        const JulianDay jd = d->t->fieldValue(d->rec, i, nullptr).date;
        return jd ? dbf::formatDate(jd) : std::string();
    }
    case 'B':
        if (f.desc.type == 'F')
            return d->t->fieldValue(d->rec, i, nullptr).number.toString(f.desc.decimals);
        throw EngineError(ErrorCode::InvalidArgument, "Field " + f.desc.name + " is binary: read it with readBlob");
    case 'G': case 'P':
        throw EngineError(ErrorCode::InvalidArgument, "Field " + f.desc.name + " is binary: read it with readBlob");
    case 'D':
        return std::string(dbf::trim(raw));
    case 'T': {
        const JulianDay jd = d->t->fieldValue(d->rec, i, nullptr).date;
        return jd ? dbf::formatDate(jd) : std::string();
    }
    case 'L':
        // strchr also matches the terminating NUL, so the explicit checks against 0 keep a NUL
        // byte from counting as a letter. T, t, Y or y give "T", F, f, N or n give "F", and
        // anything else gives "".
        if (raw.empty() || std::strchr("TtYy", raw[0]) == nullptr || raw[0] == 0)
            return std::strchr("FfNn", raw[0]) && raw[0] ? "F" : "";
        return "T";
    case 'M':
        // Memo text includes pending edits and is decoded from the table's code page.
        return decodeText(d->t->codePage, d->t->memoBytes(d->rec, i, &d->pending));
    default: {
        // Character and other fields: trailing blanks are removed, the bytes are decoded, and
        // embedded NULs are shown as spaces.
        std::string s = decodeText(d->t->codePage, dbf::trimRight(raw));
        std::replace(s.begin(), s.end(), '\0', ' ');
        return s;
    }
    }
}

Decimal Cursor::getDecimal(int i) const
{
    const auto &f = d->field(i);
    if (f.desc.type != 'N' && f.desc.type != 'F')
        throw EngineError(ErrorCode::InvalidArgument, "Field " + f.desc.name + " is not numeric");
    // Text-stored numbers are parsed here, and text that does not parse is reported as Corrupt.
    // Binary encodings go through fieldValue.
    if (f.raw == 'N' || f.raw == 'F') {
        const auto v = dbf::parseNumber(std::string_view(d->rec).substr(size_t(f.offset), size_t(f.width)));
        if (!v)
            throw EngineError(ErrorCode::Corrupt, "Field " + f.desc.name + " holds no number");
        return *v;
    }
    return d->t->fieldValue(d->rec, i, nullptr).number;
}

JulianDay Cursor::getDate(int i) const
{
    const auto &f = d->field(i);
    if (f.desc.type != 'D')
        throw EngineError(ErrorCode::InvalidArgument, "Field " + f.desc.name + " is not a date");
    return d->t->fieldValue(d->rec, i, nullptr).date;
}

bool Cursor::getLogical(int i) const
{
    const auto &f = d->field(i);
    if (f.desc.type != 'L')
        throw EngineError(ErrorCode::InvalidArgument, "Field " + f.desc.name + " is not logical");
    return d->t->fieldValue(d->rec, i, nullptr).logical;
}

Value Cursor::getValue(int i) const
{
    const auto &f = d->field(i);
    if (f.desc.type == 'M')
        return Value::character(decodeText(d->t->codePage, d->t->memoBytes(d->rec, i, &d->pending)));
    // Text numbers are checked first, so corrupt text raises Corrupt here. pending is passed so
    // that memo fields reflect unsaved edits.
    if ((f.raw == 'N' || f.raw == 'F') && !dbf::parseNumber(std::string_view(d->rec).substr(size_t(f.offset), size_t(f.width))))
        throw EngineError(ErrorCode::Corrupt, "Field " + f.desc.name + " holds no number");
    return d->t->fieldValue(d->rec, i, &d->pending);
}

std::string Cursor::readBlob(int i) const
{
    const auto &f = d->field(i);
    if (f.desc.type != 'M' && f.desc.type != 'B')
        throw EngineError(ErrorCode::InvalidArgument, "Field " + f.desc.name + " is not a memo or binary field");
    // Raw 'B' under declared 'F' is a stored double, not a blob, so it is rejected here as well.
    if (f.raw == 'B' && f.desc.type == 'F')
        throw EngineError(ErrorCode::InvalidArgument, "Field " + f.desc.name + " is not a memo or binary field");
    return d->t->memoBytes(d->rec, i, &d->pending);
}

void Cursor::setText(int i, std::string_view text, bool cut)
{
    const auto &f = d->field(i);
    // field() runs first, so a bad field number is reported before the editing state.
    d->requireEditing();
    d->requireWritableField(f);
    switch (f.desc.type) {
    case 'C': {
        // Plain ASCII is the same bytes in every code page: stored as given,
        // without building a converted copy.
        std::string converted;
        std::string_view enc = text;
        // Only text with a byte of 0x80 or above is converted.
        if (std::any_of(text.begin(), text.end(), [](char c) { return uint8_t(c) >= 0x80; })) {
            converted = d->encodeFor(f, text);
            enc = converted;
        }
        // Over-long text is first trimmed of trailing blanks: in width 5, "abc   " becomes "abc"
        // and fits. Otherwise cut chooses between truncating to at most the width with
        // cutAtCharacter and throwing.
        if (enc.size() > size_t(f.width)) {
            const size_t kept = dbf::trimRight(enc).size();
            if (kept <= size_t(f.width)) {
                enc = enc.substr(0, kept);
            } else if (cut) {
                enc = enc.substr(0, cutAtCharacter(d->t->codePage, enc, size_t(f.width)));
            } else {
                throw EngineError(ErrorCode::InvalidArgument, "Field " + f.desc.name + ": the text is longer than "
                                                                  + std::to_string(f.width) + " bytes");
            }
        }
        d->putPadded(f, enc, false);
        return;
    }
    case 'N': case 'F': {
        // Blank text clears the field instead of failing to parse.
        if (dbf::trim(text).empty()) {
            clearField(i);
            return;
        }
        const auto v = dbf::parseNumber(text);
        if (!v)
            throw EngineError(ErrorCode::InvalidArgument, "Field " + f.desc.name + ": \"" + std::string(text)
                                                              + "\" is not a number");
        setDecimal(i, *v);
        return;
    }
    case 'D': {
        const std::string_view s = dbf::trim(text);
        if (s.empty()) {
            setDate(i, 0);
            return;
        }
        // Dashes are removed, so both the dashed form and eight plain digits are accepted. Any
        // other length is rejected without calling parseDate.
        std::string digits;
        for (char c : s)
            if (c != '-')
                digits += c;
        const JulianDay jd = digits.size() == 8 ? dbf::parseDate(digits) : 0;
        if (jd == 0)
            throw EngineError(ErrorCode::InvalidArgument, "Field " + f.desc.name + ": \"" + std::string(text)
                                                              + "\" is not a date");
        setDate(i, jd);
        return;
    }
    case 'L': {
        std::string s(dbf::trim(text));
        // The dotted form ".T." is reduced to its middle letter.
        if (s.size() == 3 && s[0] == '.' && s[2] == '.')
            s = s.substr(1, 1);
        if (s.empty()) {
            clearField(i);
        } else if (s.size() == 1 && std::strchr("TtYy", s[0])) {
            setLogical(i, true);
        } else if (s.size() == 1 && std::strchr("FfNn", s[0])) {
            setLogical(i, false);
        } else {
            throw EngineError(ErrorCode::InvalidArgument, "Field " + f.desc.name + ": \"" + s + "\" is not a logical value");
        }
        return;
    }
    case 'M':
        // Memo text goes to pending, not the record buffer, and the getters read it back from
        // there.
        d->pending[i] = d->encodeFor(f, text);
        return;
    default:
        throw EngineError(ErrorCode::InvalidArgument, "Field " + f.desc.name + " is binary: write it with writeBlob");
    }
}

void Cursor::setDecimal(int i, const Decimal &value)
{
    const auto &f = d->field(i);
    d->requireEditing();
    d->requireWritableField(f);
    if (f.desc.type != 'N' && f.desc.type != 'F')
        throw EngineError(ErrorCode::InvalidArgument, "Field " + f.desc.name + " is not numeric");
    // Rounding comes first, so the range checks and the stored text both use the rounded value.
    const Decimal v = value.rounded(f.desc.decimals);
    auto tooBig = [&] {
        return EngineError(ErrorCode::InvalidArgument, "Field " + f.desc.name + ": " + v.toString(f.desc.decimals)
                                                           + " does not fit the field");
    };
    uint8_t *p = reinterpret_cast<uint8_t *>(d->slot(f));
    switch (f.raw) {
    case 'I': {
        // Kept within int32: 3000000000 throws tooBig.
        const int64_t n = v.truncated();
        if (n < INT32_MIN || n > INT32_MAX)
            throw tooBig();
        dbf::putLe32(p, uint32_t(int32_t(n)));
        return;
    }
    case 'Y': {
        const __int128 scaled = v.scaled() / 100000000;   // to 4 decimals
        if (scaled < INT64_MIN || scaled > INT64_MAX)
            throw tooBig();
        dbf::putLe64(p, uint64_t(int64_t(scaled)));
        return;
    }
    case 'B': {
        // Stored as the host's 8-byte double representation.
        const double x = v.toDouble();
        std::memcpy(p, &x, 8);
        return;
    }
    default: {
        // Example: decimals 2 and width 5, 123.456 becomes "123.46", which is 6 bytes, so it
        // throws.
        const std::string s = v.toString(f.desc.decimals);
        if (s.size() > size_t(f.width))
            throw tooBig();
        d->putPadded(f, s, true);
    }
    }
}

void Cursor::setDate(int i, JulianDay jd)
{
    const auto &f = d->field(i);
    d->requireEditing();
    if (f.desc.type != 'D')
        throw EngineError(ErrorCode::InvalidArgument, "Field " + f.desc.name + " is not a date");
    if (f.raw == 'T') {
        // Datetime storage keeps the day number little-endian in the first 4 bytes and a zero time
        // in the next 4.
        auto *p = reinterpret_cast<uint8_t *>(d->slot(f));
        dbf::putLe32(p, uint32_t(jd));
        dbf::putLe32(p + 4, 0);
        return;
    }
    const std::string s = dbf::formatDate(jd);
    // formatDate gives eight blanks for a day it cannot write. Only day 0 may be stored as blanks.
    if (jd != 0 && s == std::string(8, ' '))
        throw EngineError(ErrorCode::InvalidArgument, "Field " + f.desc.name + ": the date is out of range");
    d->putPadded(f, s, false);
}

void Cursor::setLogical(int i, bool b)
{
    const auto &f = d->field(i);
    d->requireEditing();
    if (f.desc.type != 'L')
        throw EngineError(ErrorCode::InvalidArgument, "Field " + f.desc.name + " is not logical");
    d->slot(f)[0] = b ? 'T' : 'F';
}

void Cursor::setValue(int i, const Value &v)
{
    const auto &f = d->field(i);
    // Character and memo fields take numbers, dates and logicals as text. Every other pairing goes
    // to the typed setter, which throws on a type mismatch.
    switch (v.type) {
    case Value::Type::Character:
        setText(i, v.text);
        return;
    case Value::Type::Numeric:
        if (f.desc.type == 'C' || f.desc.type == 'M') {
            setText(i, v.number.toString(f.desc.decimals));
            return;
        }
        setDecimal(i, v.number);
        return;
    case Value::Type::Date:
        if (f.desc.type == 'C' || f.desc.type == 'M') {
            setText(i, v.date ? dbf::formatDate(v.date) : std::string());
            return;
        }
        setDate(i, v.date);
        return;
    case Value::Type::Logical:
        if (f.desc.type == 'C' || f.desc.type == 'M') {
            setText(i, v.logical ? "T" : "F");
            return;
        }
        setLogical(i, v.logical);
        return;
    }
}

void Cursor::writeBlob(int i, std::string_view bytes)
{
    const auto &f = d->field(i);
    d->requireEditing();
    if ((f.desc.type != 'M' && f.desc.type != 'B') || (f.raw == 'B' && f.desc.type == 'F'))
        throw EngineError(ErrorCode::InvalidArgument, "Field " + f.desc.name + " is not a memo or binary field");
    d->requireWritableField(f);
    // Empty bytes are recorded as a clear, the same as clearField.
    if (bytes.empty())
        d->pending[i] = std::nullopt;
    else
        d->pending[i] = std::string(bytes);
}

void Cursor::clearField(int i)
{
    const auto &f = d->field(i);
    d->requireEditing();
    d->requireWritableField(f);
    // Memo fields and declared 'B' fields (except 8-byte raw 'B') are cleared through pending.
    // Binary storage is zero-filled, and text storage is blank-filled.
    if (f.desc.type == 'M' || (f.desc.type == 'B' && !(f.raw == 'B' && f.width == 8))) {
        d->pending[i] = std::nullopt;
        return;
    }
    if (f.raw == 'I' || f.raw == 'Y' || f.raw == 'T' || f.raw == 'B') {
        std::memset(d->slot(f), 0, size_t(f.width));
        return;
    }
    std::memset(d->slot(f), ' ', size_t(f.width));
}

// The name overloads resolve the name case-insensitively, then forward. An unknown name throws
// NotFound before any other check.
bool Cursor::isBlank(std::string_view n) const { return isBlank(d->fieldByName(n)); }
std::string Cursor::getText(std::string_view n) const { return getText(d->fieldByName(n)); }
Decimal Cursor::getDecimal(std::string_view n) const { return getDecimal(d->fieldByName(n)); }
JulianDay Cursor::getDate(std::string_view n) const { return getDate(d->fieldByName(n)); }
bool Cursor::getLogical(std::string_view n) const { return getLogical(d->fieldByName(n)); }
Value Cursor::getValue(std::string_view n) const { return getValue(d->fieldByName(n)); }
std::string Cursor::readBlob(std::string_view n) const { return readBlob(d->fieldByName(n)); }
void Cursor::setText(std::string_view n, std::string_view text, bool cut) { setText(d->fieldByName(n), text, cut); }
void Cursor::setDecimal(std::string_view n, const Decimal &v) { setDecimal(d->fieldByName(n), v); }
void Cursor::setDate(std::string_view n, JulianDay v) { setDate(d->fieldByName(n), v); }
void Cursor::setLogical(std::string_view n, bool v) { setLogical(d->fieldByName(n), v); }
void Cursor::setValue(std::string_view n, const Value &v) { setValue(d->fieldByName(n), v); }
void Cursor::writeBlob(std::string_view n, std::string_view bytes) { writeBlob(d->fieldByName(n), bytes); }
void Cursor::clearField(std::string_view n) { clearField(d->fieldByName(n)); }

} // namespace qb::engine
