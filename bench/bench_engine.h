#pragma once

#include "bench_ops.h"

#include <memory>

namespace qb::bench {

// Our engine: a new table at `dbfPath` with the product's record layout.
std::unique_ptr<BenchTarget> makeEngineTarget(const std::string &dbfPath);

} // namespace qb::bench
