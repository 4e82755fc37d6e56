// Helpers the tests of several processes on one table share.
#pragma once

#include "engine_test_util.h"
#include "table.h"

#include <gtest/gtest.h>

#include <string>

namespace qb::enginetest {

// The shared table, made by a child process in `dir`; its path.
inline std::string makeTable(const TempDir &dir)
{
    std::string path = dir.file("shared.dbf");
    RunResult r = run({QB_ENGINE_CHILD, "create", path});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    return path;
}

// Appends one record with this ID and NAME through `c`.
inline void appendOne(qb::engine::Cursor &c, uint64_t id, const std::string &name)
{
    c.append();
    c.setText("ID", std::to_string(id));
    c.setText("NAME", name);
    c.post();
}

} // namespace qb::enginetest
