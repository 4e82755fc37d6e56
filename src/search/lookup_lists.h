// The lookup lists' tables: one small table per lookup field ("list1.dbf" ..
// "list7.dbf" in the database directory), field 0 the entry text, tag "IDX"
// on it. A missing list table is made from ProgramDir/list.dbf; one that
// cannot be read is kept aside as "<name>.bad" (its entries are never
// overwritten), the user is told once, and a new one is made. The list
// editor's work (edit, add, delete, Update Lists from the records, packing
// on close) lives here too, so that it can be tested without windows.
//
// Logic only (the engine, the store, QtCore). Messages go through the
// TMessages handed in; engine failures never leave these functions.
#pragma once

#include "messages.h"
#include "table.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace qb::search {

// The tag of a list table on its entry text.
inline constexpr const char *kListTag = "IDX";

// One lookup list as the list editor shows it: the field's caption, the list
// table's file name and the record-table field it learns from (label index + 2).
struct TListSource {
    QString Caption;
    QString FileName;
    int Field = 0;
};

// How an open of a list table went.
enum class TListOpen {
    Opened,    // the table was there and opened
    Created,   // it was missing and was made from the template
    Replaced,  // it could not be read: kept aside as .bad, a new one made
    Failed,    // not opened; a message has been shown
    Refused,   // not opened: held by another user, and the user gave up (asked already)
    Unreadable,// not opened: the file cannot be read and is left alone (said once in a run)
};

// Opens dir/fileName shared (the tag selected when `tag` is given). Missing:
// copied from ProgramDir/list.dbf ("Error! Could not create a list file: \r"
// + path when that fails). A lost index is put back from the template's and
// rebuilt. Damaged: the table and its index are renamed to "<file>.bad"
// (a number added when that exists), "The list file ... could not be read"
// is shown and a new table made. Held exclusively by another user: the
// retry question of every open ("Cannot open the file: " + fileName +
// "\rRetry?"). Not writable: opened read-only. Any other failure (a
// directory in its place, an unreadable file) is left alone and said once
// per file in a run. Null unless opened.
std::unique_ptr<engine::Cursor> OpenListTable(const QString &dir, const QString &fileName, store::TMessages &messages,
                                              TListOpen *how = nullptr, const char *tag = nullptr);

// The entries of a list table in stored order. False when it cannot be read
// (the messages of OpenListTable were shown).
bool LoadListEntries(const QString &dir, const QString &fileName, QStringList &entries, store::TMessages &messages);
// Appends an entry; false (silently) on failure, the new record cancelled.
bool AddListEntry(const QString &dir, const QString &fileName, const QString &text);

// The list editor's handle on the list shown: entries in "IDX" order with
// the record each comes from.
class TListTable {
public:
    struct Entry {
        QString Text;
        engine::Cursor::Bookmark Record = 0;
    };

    // Closes the current list and opens dir/fileName with "IDX". A failure
    // shows "Cannot open the file: " + fileName (unless the user already
    // answered the retry question) and leaves no list open.
    bool Open(const QString &dir, const QString &fileName, store::TMessages &messages);
    void Close();
    bool IsOpen() const { return cursor_ != nullptr; }
    QString FileName() const { return fileName_; }

    std::vector<Entry> Entries();
    // Each false on failure, the change cancelled (the caller says so).
    bool Modify(engine::Cursor::Bookmark record, const QString &text);
    bool Add(const QString &text);
    bool Remove(engine::Cursor::Bookmark record);

private:
    std::unique_ptr<engine::Cursor> cursor_;
    QString fileName_;
};

// Update Lists: reads every record of the record table (a handle of its own,
// physical order, all records) and appends to each list the non-empty values
// of its field that an exact search on "IDX" does not find, each once. A
// list that will not open shows "Could not open file: " + its file name and
// the others go on. Returns the number of entries added to each list (-1 for
// a list that failed); empty when the record table will not open (the
// engine's message was shown).
std::vector<int> UpdateLists(const QString &recordTablePath, const QString &dir, const std::vector<TListSource> &lists,
                             store::TMessages &messages);

// Packs every list table that exists (deleted entries removed for good, the
// index rebuilt). One held by another user is left as it was, with the
// exclusive-use message (shown once for all such lists). True when every pack succeeded.
bool PackLists(const QString &dir, const std::vector<TListSource> &lists, store::TMessages &messages);

} // namespace qb::search
