// Exact decimal numbers for numeric fields and key expressions: no binary
// floating point anywhere a key is computed, so STR() of large values gives
// distinct, correctly ordered keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qb::engine {

class Decimal {
public:
    Decimal() = default;                       // zero
    static Decimal fromInteger(int64_t v);
    // The value scaled / 10^Scale. The range is symmetric: -2^127 reads as -(2^127 - 1).
    static Decimal fromScaled(__int128 scaled);
    static Decimal largest();                  // (2^127 - 1) / 10^Scale
    __int128 scaled() const { return scaled_; }
    // Reads "  -123.45", "1e3" is not accepted; leading/trailing blanks allowed.
    // Returns nullopt for text that is not a number. Blank text is zero.
    static std::optional<Decimal> parse(std::string_view text);

    Decimal operator+(const Decimal &o) const;
    Decimal operator-(const Decimal &o) const;
    Decimal operator*(const Decimal &o) const;
    Decimal operator/(const Decimal &o) const;   // throws EngineError(InvalidArgument) on division by zero
    Decimal operator-() const;
    // The same operations without exceptions: nullopt on overflow or division by zero.
    std::optional<Decimal> checkedAdd(const Decimal &o) const;
    std::optional<Decimal> checkedSub(const Decimal &o) const;
    std::optional<Decimal> checkedMul(const Decimal &o) const;
    std::optional<Decimal> checkedDiv(const Decimal &o) const;
    auto operator<=>(const Decimal &o) const = default;
    bool operator==(const Decimal &o) const = default;

    bool isZero() const { return scaled_ == 0; }
    bool isNegative() const { return scaled_ < 0; }
    int64_t truncated() const;                    // integer part, toward zero
    Decimal rounded(int decimals) const;          // half away from zero
    double toDouble() const;

    // The dBase STR() rendering: right-aligned in `width`, `decimals` places,
    // rounded; when the number does not fit, decimals are given up before the
    // result becomes asterisks ("****").
    std::string toStr(int width, int decimals) const;
    // Plain rendering with exactly `decimals` places ("-12.50"), no padding.
    std::string toString(int decimals) const;

    // Allocation-free forms of toString and toStr: write into `buf` and return
    // the length. `buf` holds FormatBufferSize (toString) or MaxStrWidth (toStr)
    // bytes; widths are clamped to 1..MaxStrWidth, decimals to 0..30.
    static constexpr int FormatBufferSize = 80;
    static constexpr int MaxStrWidth = 255;
    int format(int decimals, char *buf) const;
    int formatStr(int width, int decimals, char *buf) const;

    // Fixed point: value = scaled_ / 10^Scale.
    static constexpr int Scale = 12;

private:
    __int128 scaled_ = 0;
};

} // namespace qb::engine
