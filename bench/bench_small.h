// A small 4-column table (number, name, city, amount) measured the same way
// as the product's layout: our engine and SQLite on the same generated rows.
#pragma once

#include "bench_ops.h"

#include <memory>
#include <string>

namespace qb::bench {

std::unique_ptr<BenchTarget> makeSmallEngineTarget(const std::string &dbfPath);
std::unique_ptr<BenchTarget> makeSmallSqliteTarget(const std::string &path);

} // namespace qb::bench
