/*
 * Turns the summary's key and amount texts into chart data and keeps the graph's items-per-page
 * setting. BuildGraphData goes over the lists twice: the first pass converts each amount, records
 * it as a point, and sums it both as a double and as whole cents. The second pass splits the
 * points into pie slices and a remainder that goes to "OTHER".
 */
#include "summary_graph.h"

#include <cmath>

namespace qb::summary {

TGraphData BuildGraphData(const QStringList &keys, const QStringList &amountTexts,
                          const store::TLocaleFormats &formats)
{
    TGraphData data;
    // Unequal lists are cut to the shorter one, so a key with no amount text is dropped.
    const int n = std::min(keys.size(), amountTexts.size());
    std::vector<long long> cents(size_t(std::max(n, 0)));
    long long totalCents = 0;
    for (int i = 0; i < n; ++i) {
        const std::optional<double> v = store::TextToFloat(amountTexts[i], formats);
        const double value = v && std::isfinite(*v) ? *v : 0.0;
        data.Points.push_back({keys[i], value});
        // Rounded to cents so that the 2 % test below compares integers. For example, 1.00 and
        // 49.00 give 100 and 4900 cents out of 5000, and 100 * 50 = 5000 <= 5000 sends the first
        // into the remainder.
        cents[size_t(i)] = std::llround(value * 100.0);
        totalCents += cents[size_t(i)];
        data.Total += value;
    }
    double remainder = 0;
    for (int i = 0; i < n; ++i) {
        // amount / total <= 0.02, in whole cents: amount * 50 <= total.
        if (cents[size_t(i)] * 50 <= totalCents)
            remainder += data.Points[size_t(i)].Value;
        else
            data.Slices.push_back(data.Points[size_t(i)]);
    }
    // A remainder of zero or less adds no "OTHER" slice.
    if (remainder > 0)
        data.Slices.push_back({QString::fromLatin1(kOtherLabel), remainder});
    return data;
}

int &ItemsPerPage()
{
    static int itemsPerPage = 10;
    return itemsPerPage;
}

int ReadItemsPerPage(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // For example, " 12 " gives 12, while "abc" and "0" both give 1.
    return ok && value >= 1 ? value : 1;
}

} // namespace qb::summary
