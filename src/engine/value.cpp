// Julian day numbers on the proleptic Gregorian calendar, years 1 to 9999.
// Day 0 (a date in 4713 BC) is outside that range, so it serves as the blank date.
#include "value.h"

namespace qb::engine {

namespace {

constexpr int kMinYear = 1;
constexpr int kMaxYear = 9999;

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m)
{
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// The conversion for a date already known to be valid (Fliegel and Van Flandern).
JulianDay toJulian(int y, int m, int d)
{
    const int a = (14 - m) / 12;
    const int yy = y + 4800 - a;
    const int mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

const JulianDay kFirstDay = toJulian(kMinYear, 1, 1);
const JulianDay kLastDay = toJulian(kMaxYear, 12, 31);

} // namespace

JulianDay julianFromYmd(int year, int month, int day)
{
    if (year < kMinYear || year > kMaxYear || month < 1 || month > 12 || day < 1
        || day > daysInMonth(year, month))
        return 0;
    return toJulian(year, month, day);
}

void ymdFromJulian(JulianDay jd, int &year, int &month, int &day)
{
    if (jd < kFirstDay || jd > kLastDay) {
        year = month = day = 0;
        return;
    }
    const int a = jd + 32044;
    const int b = (4 * a + 3) / 146097;
    const int c = a - 146097 * b / 4;
    const int d = (4 * c + 3) / 1461;
    const int e = c - 1461 * d / 4;
    const int m = (5 * e + 2) / 153;
    day = e - (153 * m + 2) / 5 + 1;
    month = m + 3 - 12 * (m / 10);
    year = 100 * b + d - 4800 + m / 10;
}

} // namespace qb::engine
