// The check every engine test's temporary directory runs before it is
// removed: each table left in it must open and pass Cursor::check(). Tests
// that damage files on purpose switch it off for their directory.
#pragma once

#include "table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace qb::engine::testing {

inline bool isTableFile(const std::filesystem::path &p)
{
    std::string ext = p.extension().string();
    for (char &c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".dbf";
}

// Adds a test failure for every .dbf under `dir` that does not open or that
// Cursor::check() finds problems in. Never throws (it runs in destructors).
inline void expectSoundTables(const std::filesystem::path &dir)
{
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec) || !isTableFile(it->path()))
            continue;
        const std::string path = it->path().string();
        try {
            std::unique_ptr<Cursor> c;
            try {
                c = Cursor::open(path, OpenMode::Shared);
            } catch (const EngineError &e) {
                if (e.code() != ErrorCode::ReadOnly)
                    throw;
                c = Cursor::open(path, OpenMode::ReadOnly);
            }
            std::string all;
            for (const std::string &p : c->check())
                all += "\n  " + p;
            if (!all.empty())
                ADD_FAILURE() << "the test left an unsound table " << path << ":" << all;
        } catch (const std::exception &e) {
            ADD_FAILURE() << "the test left a table that does not open: " << path << ": " << e.what();
        }
    }
}

} // namespace qb::engine::testing
