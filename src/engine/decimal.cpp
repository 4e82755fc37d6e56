// Fixed-point decimals on __int128 with 12 places. Every operation checks for
// overflow; products and quotients go through 256-bit intermediates so that
// no precision is lost before the final rounding (half away from zero).
#include "decimal.h"
#include "errors.h"

#include <algorithm>
#include <array>
#include <limits>

namespace qb::engine {

namespace {

using u128 = unsigned __int128;
using i128 = __int128;

constexpr i128 kMax = static_cast<i128>((~u128(0)) >> 1);   // 2^127 - 1; -2^127 counts as overflow

constexpr u128 pow10u(int n)
{
    u128 r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

constexpr u128 kOne = pow10u(Decimal::Scale);

u128 magnitude(i128 v) { return v < 0 ? u128(0) - u128(v) : u128(v); }

// Signed result from a magnitude; false when it does not fit.
bool fromMagnitude(u128 mag, bool negative, i128 &out)
{
    if (mag > u128(kMax))
        return false;
    out = negative ? -i128(mag) : i128(mag);
    return true;
}

// 256-bit unsigned as four 64-bit limbs, least significant first.
using U256 = std::array<uint64_t, 4>;

U256 mul128(u128 a, u128 b)
{
    const uint64_t a0 = uint64_t(a), a1 = uint64_t(a >> 64);
    const uint64_t b0 = uint64_t(b), b1 = uint64_t(b >> 64);
    U256 r{};
    auto addAt = [&r](int pos, u128 v) {
        for (int i = pos; i < 4 && v; ++i) {
            u128 s = u128(r[i]) + uint64_t(v);
            r[i] = uint64_t(s);
            v = (v >> 64) + (s >> 64);
        }
    };
    addAt(0, u128(a0) * b0);
    addAt(1, u128(a0) * b1);
    addAt(1, u128(a1) * b0);
    addAt(2, u128(a1) * b1);
    return r;
}

int highestBit(const U256 &v)
{
    for (int i = 3; i >= 0; --i)
        if (v[i])
            return i * 64 + 63 - __builtin_clzll(v[i]);
    return -1;
}

// Quotient of v / d rounded half away from zero; false when it exceeds 128 bits.
bool divRound(const U256 &v, u128 d, u128 &out)
{
    U256 q{};
    u128 rem = 0;
    for (int bit = highestBit(v); bit >= 0; --bit) {
        // rem < d <= 2^127, so the shift cannot lose a bit.
        rem = (rem << 1) | ((v[bit / 64] >> (bit % 64)) & 1);
        if (rem >= d) {
            rem -= d;
            q[bit / 64] |= uint64_t(1) << (bit % 64);
        }
    }
    if (q[2] || q[3])
        return false;
    u128 r = (u128(q[1]) << 64) | q[0];
    if (rem >= d - rem) {   // rem * 2 >= d without overflow
        if (r == ~u128(0))
            return false;
        ++r;
    }
    out = r;
    return true;
}

// Divides by 10^(Scale - decimals), rounding half away from zero; the result
// is the value in units of 10^-decimals.
u128 roundedUnits(u128 mag, int decimals)
{
    if (decimals >= Decimal::Scale)
        return mag;
    const u128 div = pow10u(Decimal::Scale - std::max(decimals, 0));
    u128 q = mag / div;
    const u128 r = mag % div;
    if (r >= div - r)
        ++q;
    return q;
}

int digits64(uint64_t v, char *buf)
{
    char tmp[20];
    int n = 0;
    do {
        tmp[n++] = char('0' + int(v % 10));
        v /= 10;
    } while (v);
    for (int i = 0; i < n; ++i)
        buf[i] = tmp[n - 1 - i];
    return n;
}

// Decimal digits of v into buf (most significant first), returns the count.
// 128-bit division is slow, so digits come out in 64-bit chunks of 19.
int digitsOf(u128 v, char *buf)
{
    constexpr uint64_t k19 = 10000000000000000000ull;
    if (v <= ~uint64_t(0))
        return digits64(uint64_t(v), buf);
    const int n = digitsOf(v / k19, buf);
    uint64_t low = uint64_t(v % k19);
    for (int i = 18; i >= 0; --i) {
        buf[n + i] = char('0' + int(low % 10));
        low /= 10;
    }
    return n + 19;
}

[[noreturn]] void overflow()
{
    throw EngineError(ErrorCode::InvalidArgument, "numeric overflow");
}

} // namespace

Decimal Decimal::fromInteger(int64_t v)
{
    Decimal d;
    d.scaled_ = i128(v) * i128(kOne);
    return d;
}

Decimal Decimal::fromScaled(__int128 scaled)
{
    Decimal d;
    d.scaled_ = scaled == -kMax - 1 ? -kMax : scaled;
    return d;
}

Decimal Decimal::largest()
{
    return fromScaled(kMax);
}

std::optional<Decimal> Decimal::parse(std::string_view text)
{
    size_t i = 0, n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    while (n > i && (text[n - 1] == ' ' || text[n - 1] == '\t'))
        --n;
    if (i == n)
        return Decimal();
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    // Numbers are read for every record scanned: the first 18 digits are
    // gathered in 64 bits, only longer numbers go on in 128.
    uint64_t small = 0;
    size_t digits = 0;
    for (; i < n && digits < 18 && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
        small = small * 10 + uint64_t(text[i] - '0');
    u128 intPart = small;
    bool anyDigit = digits > 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        anyDigit = true;
        if (intPart > u128(kMax) / 10)
            return std::nullopt;
        intPart = intPart * 10 + u128(text[i] - '0');
    }
    uint64_t frac64 = 0;   // first Scale fraction digits (Scale < 19), in units of 10^-Scale
    int fracDigits = 0;
    bool roundUp = false;
    if (i < n && text[i] == '.') {
        ++i;
        for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
            anyDigit = true;
            if (fracDigits < Scale) {
                frac64 = frac64 * 10 + uint64_t(text[i] - '0');
                ++fracDigits;
            } else if (fracDigits == Scale) {
                roundUp = text[i] >= '5';
                ++fracDigits;
            }
        }
    }
    if (!anyDigit || i != n)
        return std::nullopt;
    static constexpr std::array<uint64_t, 19> tens = [] {
        std::array<uint64_t, 19> t{};
        t[0] = 1;
        for (size_t k = 1; k < t.size(); ++k)
            t[k] = t[k - 1] * 10;
        return t;
    }();
    static_assert(Scale < 19);
    const u128 frac = u128(frac64) * tens[size_t(Scale - std::min(fracDigits, int(Scale)))];
    // intPart * kOne + frac + 1 must not pass kMax; checked without a
    // 128-bit division (this runs for every number read from a record).
    constexpr u128 maxIntPart = u128(kMax) / kOne;
    if (intPart > maxIntPart || intPart * kOne + frac + 1 > u128(kMax))
        return std::nullopt;
    u128 mag = intPart * kOne + frac + (roundUp ? 1 : 0);
    Decimal d;
    if (!fromMagnitude(mag, negative, d.scaled_))
        return std::nullopt;
    return d;
}

std::optional<Decimal> Decimal::checkedAdd(const Decimal &o) const
{
    Decimal r;
    if (__builtin_add_overflow(scaled_, o.scaled_, &r.scaled_) || r.scaled_ < -kMax)
        return std::nullopt;
    return r;
}

std::optional<Decimal> Decimal::checkedSub(const Decimal &o) const
{
    Decimal r;
    if (__builtin_sub_overflow(scaled_, o.scaled_, &r.scaled_) || r.scaled_ < -kMax)
        return std::nullopt;
    return r;
}

std::optional<Decimal> Decimal::checkedMul(const Decimal &o) const
{
    u128 q;
    if (!divRound(mul128(magnitude(scaled_), magnitude(o.scaled_)), kOne, q))
        return std::nullopt;
    Decimal r;
    if (!fromMagnitude(q, (scaled_ < 0) != (o.scaled_ < 0), r.scaled_))
        return std::nullopt;
    return r;
}

std::optional<Decimal> Decimal::checkedDiv(const Decimal &o) const
{
    if (o.scaled_ == 0)
        return std::nullopt;
    u128 q;
    if (!divRound(mul128(magnitude(scaled_), kOne), magnitude(o.scaled_), q))
        return std::nullopt;
    Decimal r;
    if (!fromMagnitude(q, (scaled_ < 0) != (o.scaled_ < 0), r.scaled_))
        return std::nullopt;
    return r;
}

Decimal Decimal::operator+(const Decimal &o) const
{
    auto r = checkedAdd(o);
    if (!r)
        overflow();
    return *r;
}

Decimal Decimal::operator-(const Decimal &o) const
{
    auto r = checkedSub(o);
    if (!r)
        overflow();
    return *r;
}

Decimal Decimal::operator*(const Decimal &o) const
{
    auto r = checkedMul(o);
    if (!r)
        overflow();
    return *r;
}

Decimal Decimal::operator/(const Decimal &o) const
{
    if (o.scaled_ == 0)
        throw EngineError(ErrorCode::InvalidArgument, "division by zero");
    auto r = checkedDiv(o);
    if (!r)
        overflow();
    return *r;
}

Decimal Decimal::operator-() const
{
    Decimal r;
    r.scaled_ = -scaled_;   // the range is symmetric, so this never overflows
    return r;
}

int64_t Decimal::truncated() const
{
    const i128 v = scaled_ / i128(kOne);
    if (v > std::numeric_limits<int64_t>::max() || v < std::numeric_limits<int64_t>::min())
        overflow();
    return int64_t(v);
}

Decimal Decimal::rounded(int decimals) const
{
    if (decimals >= Scale)
        return *this;
    decimals = std::max(decimals, 0);
    const u128 units = roundedUnits(magnitude(scaled_), decimals);
    const u128 unit = pow10u(Scale - decimals);
    if (units > u128(kMax) / unit)
        overflow();
    Decimal r;
    fromMagnitude(units * unit, scaled_ < 0, r.scaled_);
    return r;
}

double Decimal::toDouble() const
{
    return double(static_cast<long double>(scaled_) / static_cast<long double>(kOne));
}

int Decimal::format(int decimals, char *buf) const
{
    decimals = std::clamp(decimals, 0, 30);
    const u128 units = roundedUnits(magnitude(scaled_), decimals);
    // Places beyond Scale are zeros; at most Scale places carry digits.
    const int exact = std::min(decimals, int(Scale));
    const u128 unit = pow10u(exact);
    int n = 0;
    if (units != 0 && scaled_ < 0)
        buf[n++] = '-';
    n += digitsOf(units / unit, buf + n);
    if (decimals > 0) {
        buf[n++] = '.';
        uint64_t frac = uint64_t(units % unit);   // below 10^Scale
        for (int i = exact - 1; i >= 0; --i) {
            buf[n + i] = char('0' + int(frac % 10));
            frac /= 10;
        }
        n += exact;
        for (int i = exact; i < decimals; ++i)
            buf[n++] = '0';
    }
    return n;
}

std::string Decimal::toString(int decimals) const
{
    char buf[FormatBufferSize];
    return std::string(buf, size_t(format(decimals, buf)));
}

int Decimal::formatStr(int width, int decimals, char *buf) const
{
    width = std::clamp(width, 1, MaxStrWidth);
    decimals = std::clamp(decimals, 0, 30);
    char tmp[FormatBufferSize];
    for (int d = decimals; d >= 0; --d) {
        const int n = format(d, tmp);
        if (n <= width) {
            const int pad = width - n;
            std::fill(buf, buf + pad, ' ');
            std::copy(tmp, tmp + n, buf + pad);
            return width;
        }
    }
    std::fill(buf, buf + width, '*');
    return width;
}

std::string Decimal::toStr(int width, int decimals) const
{
    char buf[MaxStrWidth];
    return std::string(buf, size_t(formatStr(width, decimals, buf)));
}

} // namespace qb::engine
