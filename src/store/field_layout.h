// The layout of the tables the program ships as templates: the record table
// (data.dbf, whose copy is also copy.dbf), the catalog (master.dbf) and the
// lookup-list table (list.dbf), with their index tags. This is the one place
// the field names, widths and key expressions are written down; the template
// generator builds the files from it and the tests check them against it.
// Standard C++ and the engine only, so the generator needs nothing else.
#pragma once

#include "table.h"

#include <array>
#include <string>
#include <vector>

namespace qb::store {

// One field: dBase type letter, width in bytes (UTF-8 for C), decimals.
struct TFieldSpec {
    const char *Name;
    char Type;
    int Width;
    int Decimals;
};

// One index tag: name, key expression exactly as the sort-order code builds
// it (so the tag is reused), descending option.
struct TTagSpec {
    const char *Name;
    const char *Expression;
    bool Descending;
};

// Fields 0 and 1 of every record table; user fields start at field 2.
constexpr int SystemFieldCount = 2;
constexpr int UserFieldCount = 24;

// The record table: EntryNo, FilterMark, then the 24 user fields in the order
// of the record page (L1..L24). TITLE is 120 wide, so sort keys on it take the
// long-field form (its first 99 characters).
inline constexpr std::array<TFieldSpec, SystemFieldCount + UserFieldCount> RecordFields = {{
    {"ENTRYNO", 'N', 10, 0},      // EntryNo, the entry number
    {"FILTERMARK", 'C', 1, 0},    // FilterMark, "2" or "0"
    {"TITLE", 'C', 120, 0},       // L1  Application Name
    {"PRODUCER", 'C', 60, 0},     // L2  Producer (lookup list1)
    {"CATEGORY", 'C', 40, 0},     // L3  Category (lookup list2)
    {"VERSION", 'C', 20, 0},      // L4  Version #
    {"SERIAL", 'C', 50, 0},       // L5  Serial #
    {"PRICE", 'N', 12, 2},        // L6  Price (currency)
    {"VDATE", 'D', 8, 0},         // L7  Version Date
    {"IDATE", 'D', 8, 0},         // L8  Installation Date
    {"MEDIA", 'C', 30, 0},        // L9  Media (lookup list3)
    {"OPSYSTEM", 'C', 40, 0},     // L10 Operating System (lookup list4)
    {"LOGO", 'B', 10, 0},         // L11 Logo/Icon (picture)
    {"PHONE", 'C', 30, 0},        // L12 Phone Support
    {"EMAIL", 'C', 80, 0},        // L13 Email Support
    {"INTERNET", 'C', 160, 0},    // L14 Internet (web address)
    {"STATUS", 'C', 30, 0},       // L15 Status (lookup list5)
    {"CUSTOM1", 'C', 40, 0},      // L16 Custom 1 (lookup list6)
    {"CUSTOM2", 'C', 60, 0},      // L17 Custom 2
    {"CUSTOM3", 'C', 60, 0},      // L18 Custom 3
    {"CUSTOM4", 'N', 12, 2},      // L19 Custom 4 (currency)
    {"CUSTOM5", 'C', 40, 0},      // L20 Custom 5 (lookup list7)
    {"CUSTOM6", 'D', 8, 0},       // L21 Custom 6 (date)
    {"ATTACH", 'C', 200, 0},      // L22 Attachment (multimedia file name)
    {"NOTES", 'M', 10, 0},        // L23 Notes (memo)
    {"PICTURE", 'B', 10, 0},      // L24 Picture
}};

// The permanent tags of the record table: entry order, unfiltered and
// filtered. Maintenance that deletes indexes keeps exactly these two.
inline constexpr std::array<TTagSpec, 2> RecordTags = {{
    {"IDX0", "STR(ENTRYNO, 20, 4)", false},
    {"IDX1", "FILTERMARK+STR(ENTRYNO, 20, 4)", false},
}};

// The catalog: one record per database of a directory.
inline constexpr std::array<TFieldSpec, 4> CatalogFields = {{
    {"FILENAME", 'C', 12, 0},     // record table file name ("data.dbf", "data_12.dbf")
    {"DBNAME", 'C', 60, 0},       // database name shown in the catalog list
    {"DESCRIPT", 'C', 160, 0},    // database description
    {"LASTENTRY", 'N', 10, 0},    // LastEntryNo, the last entry number issued
}};
constexpr int CatalogFileNameField = 0;
constexpr int CatalogNameField = 1;
constexpr int CatalogDescriptionField = 2;
constexpr int CatalogLastEntryField = 3;

// Finds a catalog entry by exact file name.
inline constexpr std::array<TTagSpec, 1> CatalogTags = {{
    {"IDX0", "FILENAME", false},
}};

// A lookup list: one entry text per record, as wide as the widest lookup field.
inline constexpr std::array<TFieldSpec, 1> ListFields = {{
    {"ITEM", 'C', 60, 0},
}};
inline constexpr std::array<TTagSpec, 1> ListTags = {{
    {"IDX", "ITEM", false},
}};

// File names of the templates in the program directory.
inline constexpr const char *DataTemplateName = "data.dbf";
inline constexpr const char *CatalogTemplateName = "master.dbf";
inline constexpr const char *ListTemplateName = "list.dbf";
inline constexpr const char *TemplateIndexName = "DATA.MDX";   // copy of data.dbf's index

std::vector<engine::FieldDescriptor> RecordDescriptors();
std::vector<engine::FieldDescriptor> CatalogDescriptors();
std::vector<engine::FieldDescriptor> ListDescriptors();

// Writes every template (data.dbf with its memo and index, DATA.MDX, master.dbf,
// list.dbf) into `dir`, replacing what is there. Throws engine::EngineError.
void WriteTemplateTables(const std::string &dir);

} // namespace qb::store
