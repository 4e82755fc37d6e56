// Contents that the child program writes and the tests check: each made from
// a record's ID and version, so a torn or mixed write shows.
#pragma once

#include <cstdint>
#include <string>

namespace qb::enginetest {

inline std::string churnName(uint64_t id, int ver)
{
    return std::to_string(id) + "-v" + std::to_string(ver);
}

// The version in a name made by churnName; -1 when it is not one.
inline int churnVersion(const std::string &name)
{
    size_t v = name.rfind("-v");
    if (v == std::string::npos || v + 2 >= name.size())
        return -1;
    return std::stoi(name.substr(v + 2));
}

// Memo text of 0 to ~3000 bytes (some records span several memo blocks).
inline std::string churnMemo(uint64_t id, int ver)
{
    std::string unit = "memo " + std::to_string(id) + "/" + std::to_string(ver) + "; ";
    size_t len = size_t((id * 7919 + uint64_t(ver) * 104729) % 3000);
    std::string s;
    while (s.size() < len)
        s += unit;
    s.resize(len);
    return s;
}

inline std::string churnPicture(uint64_t id, int ver)
{
    std::string s(size_t(16 + (id * 31 + uint64_t(ver) * 17) % 1200), '\0');
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = char((i * 131 + id + uint64_t(ver)) & 0xFF);
    return s;
}

} // namespace qb::enginetest
