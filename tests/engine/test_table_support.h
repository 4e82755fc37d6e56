// Small helpers shared by the table tests: a temporary directory, whole-file
// reads and writes, and a cursor opened on a fresh table.
#pragma once

#include "sound_tables.h"
#include "table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qb::engine::testing {

class TempDir {
public:
    TempDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qbtable-XXXXXX").string();
        if (!::mkdtemp(tmpl.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    // Every table left in the directory must be sound (see sound_tables.h).
    ~TempDir()
    {
        if (checkTables_)
            expectSoundTables(path_);
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    std::string file(const std::string &name) const { return (path_ / name).string(); }
    // For tests that damage tables on purpose: no check at the end.
    void allowDamagedTables() { checkTables_ = false; }

private:
    std::filesystem::path path_;
    bool checkTables_ = true;
};

inline std::string readBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeBytes(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline uint32_t le32At(const std::string &s, size_t at)
{
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16
           | uint32_t(uint8_t(s[at + 3])) << 24;
}

inline uint16_t le16At(const std::string &s, size_t at)
{
    return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8);
}

// Expects `call` to throw an EngineError with `code`; returns its message.
template <typename F>
std::string expectError(ErrorCode code, F &&call)
{
    try {
        call();
    } catch (const EngineError &e) {
        EXPECT_EQ(int(e.code()), int(code)) << e.what();
        return e.what();
    }
    ADD_FAILURE() << "no EngineError thrown";
    return {};
}

// Field descriptors for tests: "NAME:C:10", "PRICE:N:8:2", "BORN:D", "M1:M".
inline std::vector<FieldDescriptor> parseFields(const std::vector<std::string> &specs)
{
    std::vector<FieldDescriptor> out;
    for (const auto &fieldSpec : specs) {
        std::vector<std::string> parts;
        std::stringstream ss(fieldSpec);
        std::string p;
        while (std::getline(ss, p, ':'))
            parts.push_back(p);
        FieldDescriptor f;
        f.name = parts.at(0);
        f.type = parts.at(1).at(0);
        if (parts.size() > 2)
            f.width = std::stoi(parts[2]);
        if (parts.size() > 3)
            f.decimals = std::stoi(parts[3]);
        out.push_back(f);
    }
    return out;
}

// Appends one record with the given texts (field by field, "" leaves blank).
inline void appendTexts(Cursor &c, const std::vector<std::string> &texts)
{
    c.append();
    for (size_t i = 0; i < texts.size(); ++i)
        if (!texts[i].empty())
            c.setText(int(i), texts[i]);
    c.post();
}

// The texts of field `field` over the cursor's whole range, in its order.
inline std::vector<std::string> column(Cursor &c, int field)
{
    std::vector<std::string> out;
    for (bool ok = c.first(); ok; ok = c.next())
        out.push_back(c.getText(field));
    return out;
}

} // namespace qb::engine::testing
