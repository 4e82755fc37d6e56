/*
 * Opens, fills and packs the small list tables behind the lookups and the list editor.
 * OpenListTable is the common way in: it finds the file without regard to case, makes a missing
 * one from the template, and recovers from a lost index or tag, an exclusive holder, a damaged
 * table or a read-only file before it gives up, telling the caller which of these happened.
 * LoadListEntries and AddListEntry serve the lookups, while TListTable keeps one cursor open under
 * the list tag for the editor's reads and its edits by bookmark. UpdateLists and PackLists work
 * across every list at once.
 */
#include "lookup_lists.h"

#include "field_layout.h"
#include "paths.h"
#include "settings.h"
#include "tables.h"
#include "text_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <string>
#include <unordered_set>

namespace qb::search {

using engine::Cursor;
using engine::EngineError;
using engine::ErrorCode;

namespace {

std::string Std(const QString &s) { return s.toStdString(); }

// The template is sought in the program directory by a name matched without regard to case.
QString TemplatePath() { return store::FindFileNoCase(store::Settings().ProgramDir, QString::fromLatin1(store::ListTemplateName)); }

bool CreateListFile(const QString &target, store::TMessages &messages)
{
    try {
        const QString tmpl = TemplatePath();
        // A missing template is turned into an engine error, so it ends in the same message as a
        // failed copy.
        if (!QFileInfo(tmpl).isFile())
            throw EngineError(ErrorCode::NotFound, "no template");
        engine::copyTable(Std(tmpl), Std(target));
        return true;
    } catch (const EngineError &) {
        messages.Error(QStringLiteral("Error! Could not create a list file: \r") + target);
        return false;
    }
}

// A free name for a damaged file kept aside: "<path>.bad", then ".bad2", ...
QString AsideName(const QString &path)
{
    // Tries ".bad", then ".bad2", ".bad3" and so on: for "list1.dbf" with "list1.dbf.bad" taken,
    // the result is "list1.dbf.bad2".
    QString aside = path + QStringLiteral(".bad");
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path + QStringLiteral(".bad") + QString::number(n);
    return aside;
}

// Renames the damaged table and its index aside; the path it went to, or
// empty when the table could not be moved (then nothing is replaced).
QString SetAside(const QString &tablePath)
{
    const QString aside = AsideName(tablePath);
    if (!QFile::rename(tablePath, aside))
        return QString();
    // The index goes aside too, so the new table made from the template is not opened with the
    // damaged index beside it; a failed index rename is not reported.
    const QString index = QString::fromStdString(engine::indexPathOf(Std(tablePath)));
    if (QFileInfo::exists(index))
        QFile::rename(index, AsideName(index));
    return aside;
}

// Puts the template's index beside a list table that lost its own; the
// engine sees it does not describe the table and rebuilds it on open.
bool RestoreListIndex(const QString &tablePath)
{
    const QString index = QString::fromStdString(engine::indexPathOf(Std(tablePath)));
    // An index already present means the NotFound had another cause, so no restore is made and the
    // caller does not retry.
    if (QFileInfo::exists(index))
        return false;
    const QString from = QString::fromStdString(engine::indexPathOf(Std(TemplatePath())));
    // The copy goes to a temporary name first, removed beforehand because QFile::copy will not
    // overwrite, so a partial copy never sits under the index's name.
    const QString tmp = index + QStringLiteral(".tmp");
    QFile::remove(tmp);
    if (!QFile::copy(from, tmp))
        return false;
    return QFile::rename(tmp, index);
}

// Stores `text` as the entry of the record being edited or appended; the
// record is given up when it cannot be posted.
bool PostEntryText(Cursor &c, const QString &text)
{
    try {
        c.setText(0, Std(text), true);
        c.post();
        return true;
    } catch (const EngineError &) {
        c.cancel();
        return false;
    }
}

} // namespace

std::unique_ptr<Cursor> OpenListTable(const QString &dir, const QString &fileName, store::TMessages &messages,
                                      TListOpen *how, const char *tag)
{
    // Without a how, the outcome is written to a local and dropped. It starts as Failed, which is
    // also what a bad name or an empty directory leaves.
    TListOpen dummy;
    TListOpen &result = how ? *how : dummy;
    result = TListOpen::Failed;
    if (fileName.isEmpty() || !store::IsPlainFileName(fileName)) {
        messages.Error(QStringLiteral("Cannot open the file: ") + fileName);
        return nullptr;
    }
    if (dir.isEmpty())
        return nullptr; // no database directory yet: nothing to open or make
    const QString path = store::FindFileNoCase(dir, fileName);
    bool created = false;
    // A missing list is made from the template at once, and the outcome becomes Created when it
    // then opens.
    if (!QFileInfo::exists(path)) {
        if (!CreateListFile(path, messages))
            return nullptr;
        created = true;
    }
    std::unique_ptr<Cursor> c;
    // Opens the table shared and, when a tag is given, selects it. A NotFound from selectTag means
    // the tag is gone: the table is reopened exclusively just long enough to add the tag on the
    // first field, closed by the inner scope, and opened shared again.
    auto openOnce = [&] {
        c = Cursor::open(Std(path));
        if (!tag)
            return;
        try {
            c->selectTag(tag);
        } catch (const EngineError &e) {
            if (e.code() != ErrorCode::NotFound)
                throw;
            // The tag was lost with a damaged index: made again on the entry text.
            const std::string field = c->fields().at(0).name;
            c.reset();
            {
                auto x = Cursor::open(Std(path), engine::OpenMode::Exclusive);
                x->addTag({tag, field, false});
            }
            c = Cursor::open(Std(path));
            c->selectTag(tag);
        }
    };
    ErrorCode code = ErrorCode::Io;
    std::string what;
    try {
        openOnce();
    } catch (const EngineError &e) {
        code = e.code();
        what = e.what();
    }
    // A NotFound is retried once after the template's index is put beside the table; if that retry
    // fails, its code is the one the branches below see.
    if (!c && code == ErrorCode::NotFound && RestoreListIndex(path)) {
        try {
            openOnce();
        } catch (const EngineError &e) {
            code = e.code();
            what = e.what();
        }
    }
    if (!c && code == ErrorCode::TableInUse) {
        // Another user holds it exclusively (packing): the retry rule of every open.
        if (!store::RunWithRetries(openOnce, fileName, false, messages)) {
            result = TListOpen::Refused;
            return nullptr;
        }
    }
    if (!c && code == ErrorCode::Corrupt) {
        // A damaged table is renamed aside with its index, reported, made again from the template
        // and opened, and the caller gets an empty list marked Replaced; if it cannot be moved,
        // nothing is replaced.
        const QString aside = SetAside(path);
        if (aside.isEmpty()) {
            messages.Error(QStringLiteral("The list file ") + path + QStringLiteral(" could not be read:\r") +
                           QString::fromStdString(what));
            return nullptr;
        }
        messages.Error(QStringLiteral("The list file ") + path + QStringLiteral(" could not be read (") +
                       QString::fromStdString(what) + QStringLiteral(").\rIt has been kept as ") + aside +
                       QStringLiteral(" and a new list made from the template."));
        if (!CreateListFile(path, messages))
            return nullptr;
        try {
            openOnce();
            result = TListOpen::Replaced;
            return c;
        } catch (const EngineError &) {
            messages.Error(QStringLiteral("Cannot open the file: ") + fileName);
            return nullptr;
        }
    }
    if (!c && code == ErrorCode::ReadOnly) {
        // A list the user may not write is still offered; adding to it fails quietly.
        try {
            c = Cursor::open(Std(path), engine::OpenMode::ReadOnly);
            // The read-only cursor selects the same tag, so the editor's order still holds.
            if (tag)
                c->selectTag(tag);
        } catch (const EngineError &e) {
            c.reset();
            what = e.what();
        }
    }
    if (!c) {
        // Said once per file in a run: the lookups read their lists at every reopen.
        static QSet<QString> reported;
        // reported is static, so it lasts for the whole process and is shared by every caller.
        if (!reported.contains(path)) {
            reported.insert(path);
            messages.Error(QStringLiteral("Cannot open the file: ") + fileName + QStringLiteral("\r") +
                           QString::fromStdString(what));
        }
        result = TListOpen::Unreadable;
        return nullptr;
    }
    // Opened only when the file was there before this call.
    result = created ? TListOpen::Created : TListOpen::Opened;
    return c;
}

bool LoadListEntries(const QString &dir, const QString &fileName, QStringList &entries, store::TMessages &messages)
{
    entries.clear();
    if (fileName.isEmpty())
        return false;
    // No tag is given, so entries come in record order and TLookup sorts them; open failures were
    // already reported by OpenListTable.
    std::unique_ptr<Cursor> c = OpenListTable(dir, fileName, messages);
    if (!c)
        return false;
    try {
        // The scan is bracketed by beginRead and endRead; a read error returns false with the
        // entries read so far kept.
        c->beginRead();
        entries.reserve(qsizetype(c->recordCount()));
        for (bool on = c->first(); on && !c->eof(); on = c->next() && !c->eof())
            entries.append(QString::fromStdString(c->getText(0)));
        c->endRead();
    } catch (const EngineError &) {
        return false;
    }
    return true;
}

bool AddListEntry(const QString &dir, const QString &fileName, const QString &text)
{
    if (text.isEmpty() || fileName.isEmpty() || !store::IsPlainFileName(fileName))
        return false;
    // Unlike LoadListEntries, this never makes a missing table: it returns false, with no message,
    // when the file is not there.
    const QString path = store::FindFileNoCase(dir, fileName);
    if (!QFileInfo::exists(path))
        return false;
    try {
        auto c = Cursor::open(Std(path));
        c->append();
        return PostEntryText(*c, text);
    } catch (const EngineError &) {
        return false;
    }
}

// ---------------------------------------------------------------- the editor's list

bool TListTable::Open(const QString &dir, const QString &fileName, store::TMessages &messages)
{
    Close();
    TListOpen how = TListOpen::Failed;
    // The editor's cursor is ordered by kListTag, so Entries returns the list in that tag's order.
    cursor_ = OpenListTable(dir, fileName, messages, &how, kListTag);
    if (!cursor_) {
        // Only Failed and Unreadable add this message; a Refused open adds none.
        if (how == TListOpen::Failed || how == TListOpen::Unreadable)
            messages.Error(QStringLiteral("Cannot open the file: ") + fileName);
        return false;
    }
    fileName_ = fileName;
    return true;
}

void TListTable::Close()
{
    // Resetting the cursor releases the table file.
    cursor_.reset();
    fileName_.clear();
}

std::vector<TListTable::Entry> TListTable::Entries()
{
    std::vector<Entry> entries;
    if (!cursor_)
        return entries;
    try {
        entries.reserve(size_t(cursor_->recordCount()));
        // Each entry carries the bookmark of its record, which Modify and Remove use to find it
        // again after the grid is redrawn. A read error ends the scan and returns the entries
        // gathered so far.
        for (bool on = cursor_->first(); on && !cursor_->eof(); on = cursor_->next() && !cursor_->eof())
            entries.push_back({QString::fromStdString(cursor_->getText(0)), cursor_->bookmark()});
    } catch (const EngineError &) {
    }
    return entries;
}

bool TListTable::Modify(Cursor::Bookmark record, const QString &text)
{
    if (!cursor_)
        return false;
    try {
        // A bookmark that no longer leads to a record gives false without change.
        if (!cursor_->goToBookmark(record))
            return false;
        cursor_->edit();
        return PostEntryText(*cursor_, text);
    } catch (const EngineError &) {
        return false;
    }
}

bool TListTable::Add(const QString &text)
{
    if (!cursor_)
        return false;
    try {
        cursor_->append();
        return PostEntryText(*cursor_, text);
    } catch (const EngineError &) {
        return false;
    }
}

bool TListTable::Remove(Cursor::Bookmark record)
{
    if (!cursor_)
        return false;
    try {
        if (!cursor_->goToBookmark(record))
            return false;
        // The record is marked deleted; it leaves the file when the table is packed.
        cursor_->deleteRecord();
        return true;
    } catch (const EngineError &) {
        return false;
    }
}

// ---------------------------------------------------------------- update, pack

std::vector<int> UpdateLists(const QString &recordTablePath, const QString &dir, const std::vector<TListSource> &lists,
                             store::TMessages &messages)
{
    // One pass over the records gathers each list's distinct values in the
    // order they first occur; then each list gets those its tag lacks.
    std::vector<std::vector<std::string>> values(lists.size());
    // seen[i] keeps values[i] free of repeats: record values "Ann", "Bob", "Ann" give ["Ann",
    // "Bob"]. Empty texts are dropped.
    std::vector<std::unordered_set<std::string>> seen(lists.size());
    try {
        auto records = Cursor::open(Std(recordTablePath));
        std::vector<int> fields;
        for (const TListSource &l : lists)
            fields.push_back(l.Field < records->fieldCount() ? l.Field : -1);
        records->beginRead();
        for (bool on = records->first(); on && !records->eof(); on = records->next() && !records->eof()) {
            for (size_t i = 0; i < lists.size(); ++i) {
                if (fields[i] < 0)
                    continue;
                try {
                    std::string text = records->getText(fields[i]);
                    if (!text.empty() && seen[i].insert(text).second)
                        values[i].push_back(std::move(text));
                } catch (const EngineError &) {
                    // A value that does not read is skipped.
                }
            }
        }
        records->endRead();
    } catch (const EngineError &e) {
        // Any failure to open or scan the record table is reported and returns an empty vector,
        // adding to no list.
        messages.Error(QString::fromStdString(e.what()));
        return {};
    }

    std::vector<int> added(lists.size(), 0);
    for (size_t i = 0; i < lists.size(); ++i) {
        TListOpen how = TListOpen::Failed;
        std::unique_ptr<Cursor> list = OpenListTable(dir, lists[i].FileName, messages, &how, kListTag);
        if (!list) {
            // A Refused open gets no further message; every failed list is marked -1 in the result
            // and the rest go on.
            if (how != TListOpen::Refused)
                messages.Error(QStringLiteral("Could not open file: ") + lists[i].FileName);
            added[i] = -1;
            continue;
        }
        try {
            // Values are cut to the list field's width and looked up exactly under the tag, so an
            // entry already in the list is not added again; a value that cuts to nothing is
            // skipped.
            const int width = list->fields()[0].width;
            list->beginBulk();
            for (const std::string &value : values[i]) {
                // The entry as the list's field holds it (cut at a character boundary).
                const std::string text =
                    store::Utf8Prefix(QString::fromStdString(value), width).toStdString();
                if (text.empty() || list->findKey(text, Cursor::FindMode::Exact))
                    continue;
                list->append();
                try {
                    list->setText(0, text, true);
                    list->post();
                    // added[i] counts only posted records; a failed post is cancelled and the loop
                    // goes on with the next value.
                    ++added[i];
                } catch (const EngineError &) {
                    list->cancel();
                }
            }
            list->endBulk();
        } catch (const EngineError &) {
            messages.Error(QStringLiteral("Could not open file: ") + lists[i].FileName);
            added[i] = -1;
        }
    }
    return added;
}

bool PackLists(const QString &dir, const std::vector<TListSource> &lists, store::TMessages &messages)
{
    bool ok = true;
    bool inUseSaid = false; // the exclusive-use message once, however many lists are held
    for (const TListSource &l : lists) {
        // Empty or non-plain file names and missing files are skipped without counting as
        // failures.
        if (l.FileName.isEmpty() || !store::IsPlainFileName(l.FileName))
            continue;
        const QString path = store::FindFileNoCase(dir, l.FileName);
        if (!QFileInfo::exists(path))
            continue;
        // code starts as TableInUse, so a give-up with no engine error recorded is treated as the
        // list being held.
        ErrorCode code = ErrorCode::TableInUse;
        QString text;
        const bool packed = store::RunWithRetries(
            [&] {
                try {
                    engine::packTable(Std(path));
                } catch (const EngineError &e) {
                    code = e.code();
                    text = QString::fromStdString(e.what());
                    throw;
                }
            },
            l.FileName, true, messages);
        // A failure other than being in use is reported with the engine's own text, while being in
        // use is reported once across all lists; the result is false if any list was left
        // unpacked.
        if (!packed) {
            if (code != ErrorCode::TableInUse)
                messages.Error(text);
            else if (!inUseSaid)
                messages.Error(QString::fromLatin1(store::ExclusiveUseMessage));
            inUseSaid = inUseSaid || code == ErrorCode::TableInUse;
            ok = false;
        }
    }
    return ok;
}

} // namespace qb::search
