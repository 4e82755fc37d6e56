// The renumbering copy of whole tables (backup, restore and repair): the
// live records of one table written, record bytes as they are, into a new
// table with the layout of a template, one number field renumbered from 1,
// the memos copied into a fresh memo file and the tags built once from
// sorted keys. Far cheaper than posting record by record.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qb::engine {

struct CopyCount {
    uint64_t copied = 0;  // records written
    uint64_t failed = 0;  // records written without a memo that could not be read
};

// Builds the table `to` (any table there is replaced; nobody may have it
// open) from the template table `like`: its fields, code page and, with
// keepTags, its tags; without, an index file with no tags. The records are
// the live records of `from` in physical order, read under its shared lock
// (writers elsewhere wait), with field `numberField` set to 1, 2, ... A memo
// that cannot be read is left empty and its record counted in `failed`.
// `progress` (may be empty) gets (records looked at, records of `from`),
// and (all, all) again before each tag is built.
// Throws InvalidArgument when `from` does not have exactly the template's
// fields and code page (the caller then copies field by field), Corrupt when
// `from`'s records cannot be read, Io; a failed build leaves no table at `to`.
CopyCount buildRenumberedCopy(const std::string &from, const std::string &like, const std::string &to, bool keepTags,
                              int numberField, const std::function<void(uint64_t, uint64_t)> &progress = {});

// Builds the table `to` from the template `like` as above, holding the
// records `recnos` of `from` in that order with their bytes as they are (no
// renumbering); deleted records and numbers beyond the table are passed
// over. `progress` gets (numbers looked at, recnos.size()) and may return
// false to end the copy early: the table then holds the records copied so
// far. Throws as above.
CopyCount buildCopyOfRecords(const std::string &from, const std::string &like, const std::string &to, bool keepTags,
                             const std::vector<uint32_t> &recnos,
                             const std::function<bool(uint64_t, uint64_t)> &progress = {});

} // namespace qb::engine
