/*
 * Turns a TSortSelection into an index key expression and finds or creates the matching tag on the
 * record table, then reopens the table with it. TIndex holds the selection, a saved copy and the
 * built keys. BuildKey fills the keys and FindSortTag matches them against the table's tags;
 * SelectSortTag combines both with closing and reopening the table, falling back to the previous
 * tag and the saved selection on failure. ChangeSortOrder and the Choose* helpers adjust
 * selections before that. The load and save functions keep the four selection bytes on disk, and
 * the letter functions set cursor key ranges for filter marks and letter tabs.
 */
#include "sort_order.h"

#include "field_layout.h"
#include "expr.h"
#include "paths.h"
#include "settings.h"
#include "tables.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace qb::store {

using engine::Cursor;
using engine::EngineError;
using engine::FieldDescriptor;
using engine::TagDef;

namespace {

const char *const kUnableToCreateIndex =
    "Unable to create Index!\rDatabase may be used by someone else - this function requires Exclusive Database Use.";

// Starts true, so failures while the tables are first opened stay silent until
// SetSortMessagesQuiet(false) is called.
bool g_sortMessagesQuiet = true;

std::string Std(const QString &s) { return s.toStdString(); }

QString FieldName(const std::vector<FieldDescriptor> &fields, int f)
{
    // Not bounds-checked; callers only pass field numbers that KindOf has already accepted or that
    // a size check covers.
    return QString::fromStdString(fields[size_t(f)].name);
}

bool IsTextual(TSortFieldKind kind) { return kind == TSortFieldKind::Character || kind == TSortFieldKind::Memo; }

TSortFieldKind KindOf(const std::vector<FieldDescriptor> &fields, int f)
{
    // An out-of-range field number reads as None, so BuildKey treats a field the table lacks like
    // an unsortable one.
    if (f < 0 || f >= int(fields.size()))
        return TSortFieldKind::None;
    return SortFieldKind(fields[size_t(f)]);
}

// The key of one field sorted on its own.
QString SingleKey(TSortFieldKind kind, const QString &n, int width, bool descending, quint8 &options)
{
    // Only textual kinds use the descending option; numeric and date keys reverse their order
    // inside the expression instead.
    options = kExpressionKeyOption;
    switch (kind) {
    case TSortFieldKind::Character:
        if (descending)
            options |= kDescendingOption;
        // A field 99 wide or narrower is keyed whole. A field 120 wide is keyed on its first 99
        // characters only.
        return width >= 100 ? "UPPER(SUBSTR(" + n + ", 1, 99))" : "UPPER(" + n + ")";
    case TSortFieldKind::Numeric:
        // Subtracting from a constant reverses the numeric order for descending keys. STR gives
        // fixed-width text with 4 decimals so the values can sit in a string key.
        return descending ? "STR(999999999999999999-" + n + ", 20, 4)" : "STR(" + n + ", 20, 4)";
    case TSortFieldKind::Date:
        // Descending dates become a day count from a fixed date, written 10 characters wide;
        // ascending dates use DTOS text.
        return descending ? "STR({12/31/3099}-" + n + ", 10, 0)" : "DTOS(" + n + ")";
    case TSortFieldKind::Memo:
        if (descending)
            options |= kDescendingOption;
        // A memo is keyed by its first line only.
        return "UPPER(MLINE(" + n + ", 1))";
    case TSortFieldKind::None:
        break;
    }
    return QString();
}

// One part of a two-field key, at most `limit` characters wide where the
// kind allows; `width` receives the width it counts for.
QString KeyPart(TSortFieldKind kind, const QString &n, int fieldWidth, bool descending, int limit, int &width)
{
    switch (kind) {
    case TSortFieldKind::Character:
        // With limit 59, an 80-wide character field becomes SUBSTR(n, 1, 59) and counts as 59
        // wide. A 30-wide field is keyed whole and counts as 30.
        if (limit < fieldWidth) {
            width = limit;
            return "UPPER(SUBSTR(" + n + ", 1, " + QString::number(limit) + "))";
        }
        width = fieldWidth;
        return "UPPER(" + n + ")";
    case TSortFieldKind::Numeric:
        // A numeric part counts as at most 20 wide. The ascending form also writes it with that
        // width, so a limit of 12 gives STR(n, 12, 4).
        width = std::min(limit, 20);
        return descending ? "STR(999999999999999999-" + n + ", 20, 4)"
                          : "STR(" + n + ", " + QString::number(width) + ", 4)";
    case TSortFieldKind::Date:
        // A date part counts as 0, so a date primary leaves the whole limit of 99 for the
        // secondary part.
        width = 0;
        return descending ? "STR({12/31/3099}-" + n + ", 10, 0)" : "DTOS(" + n + ")";
    case TSortFieldKind::Memo:
        // A memo part is always cut to the limit and counts as the full limit.
        width = limit;
        return "UPPER(SUBSTR(MLINE(" + n + ", 1), 1, " + QString::number(limit) + "))";
    case TSortFieldKind::None:
        break;
    }
    width = 0;
    return QString();
}

bool HasTagNamed(const std::vector<TagDef> &tags, const QString &name)
{
    return std::any_of(tags.begin(), tags.end(), [&](const TagDef &t) {
        // Names are compared without regard to case, so a tag named "idx3" blocks the name "IDX3".
        return QString::fromStdString(t.name).compare(name, Qt::CaseInsensitive) == 0;
    });
}

// The first tag name of the form "IDX"/"IDXF" + n, n from the tag count up,
// that the table does not have yet.
QString NewTagName(bool filtered, const std::vector<TagDef> &tags)
{
    // Numbering starts at the tag count. With 3 tags, one of them already named IDX3, the loop
    // moves on and yields IDX4.
    int n = int(tags.size());
    QString name = SortTagName(filtered, n);
    while (HasTagNamed(tags, name))
        name = SortTagName(filtered, ++n);
    return name;
}

bool BothCharacter(const TSortSelection &s, const std::function<bool(int)> &isCharacter)
{
    // Entry order or none on either side, or an empty callback, never counts as both character.
    return s.SortField1 >= SystemFieldCount && s.SortField2 >= SystemFieldCount && isCharacter &&
           isCharacter(s.SortField1) && isCharacter(s.SortField2);
}

TSortSelection FollowPrimaryDirection(TSortSelection s, const std::function<bool(int)> &isCharacter)
{
    if (BothCharacter(s, isCharacter))
        s.Descending2 = s.Descending1;
    return s;
}

} // namespace

// ---------------------------------------------------------------- TIndex

void TIndex::Reset()
{
    Options = 0;
    KeyExpression.clear();
    MarkedExpression.clear();
    MarkedOptions = 0;
    // Setting the default selection and then saving it makes the saved copy entry order too, so a
    // later restore cannot bring back an older order.
    SetSelection(TSortSelection());
    SaveSelection();
    Filtered = 0;
}

TSortSelection TIndex::Selection() const { return {SortField1, Descending1, SortField2, Descending2}; }

void TIndex::SetSelection(const TSortSelection &s)
{
    SortField1 = s.SortField1;
    Descending1 = s.Descending1;
    SortField2 = s.SortField2;
    Descending2 = s.Descending2;
}

TSortSelection TIndex::SavedSelection() const
{
    return {SavedSortField1, SavedDescending1, SavedSortField2, SavedDescending2};
}

void TIndex::SaveSelection()
{
    SavedSortField1 = SortField1;
    SavedDescending1 = Descending1;
    SavedSortField2 = SortField2;
    SavedDescending2 = Descending2;
}

void TIndex::RestoreSelection() { SetSelection(SavedSelection()); }

TIndex &SortOrder()
{
    // Built on first use and shared by every caller of SortOrder().
    static TIndex order;
    return order;
}

// ---------------------------------------------------------------- keys

TSortFieldKind SortFieldKind(const FieldDescriptor &field)
{
    switch (field.type) {
    // The type letter decides the kind; N and F both sort as numbers.
    case 'C':
        return TSortFieldKind::Character;
    case 'N':
    case 'F':
        return TSortFieldKind::Numeric;
    case 'D':
        return TSortFieldKind::Date;
    case 'M':
        return TSortFieldKind::Memo;
    default:
        return TSortFieldKind::None;
    }
}

bool IsOfferedSortField(const FieldDescriptor &field)
{
    const TSortFieldKind kind = SortFieldKind(field);
    // Memo fields can still be sorted by BuildKey, but they are not offered for choosing.
    return kind != TSortFieldKind::None && kind != TSortFieldKind::Memo;
}

void BuildKey(TIndex &order, const std::vector<FieldDescriptor> &fields)
{
    // Cleared first, so every early return leaves an empty key, which FindSortTag treats as having
    // no tag.
    order.KeyExpression.clear();
    order.MarkedExpression.clear();
    order.Options = 0;
    order.MarkedOptions = 0;

    // A selection the table cannot serve falls back to entry order / none.
    if (order.SortField1 >= SystemFieldCount && KindOf(fields, order.SortField1) == TSortFieldKind::None)
        order.SortField1 = 0;
    // Entry order has no secondary field, so any stored secondary field is dropped.
    if (order.SortField1 < SystemFieldCount)
        order.SortField2 = 0;
    if (order.SortField2 >= SystemFieldCount && KindOf(fields, order.SortField2) == TSortFieldKind::None)
        order.SortField2 = 0;

    // Entry order keys on field 0, which works only when field 0 has a sortable kind.
    const int f1 = order.SortField1 < SystemFieldCount ? 0 : order.SortField1;
    const TSortFieldKind k1 = KindOf(fields, f1);
    if (k1 == TSortFieldKind::None)
        return;   // no fields, or a table without a numeric field 0

    QString key;
    quint8 options = 0;
    const int f2 = order.SortField2;
    // Choosing the same field twice, or no secondary field, builds a single-field key.
    if (f2 < SystemFieldCount || f2 == f1) {
        key = SingleKey(k1, FieldName(fields, f1), fields[size_t(f1)].width, order.Descending1 == 1, options);
    } else {
        const TSortFieldKind k2 = KindOf(fields, f2);
        bool a = order.Descending1 == 1;
        bool b = order.Descending2 == 1;
        options = kExpressionKeyOption;
        // The descending option reverses the whole key, so a numeric or date
        // part is written in the opposite form to keep its own direction.
        if (IsTextual(k1) && IsTextual(k2)) {
            // Two textual parts share the primary's direction through the descending option.
            b = a;
            if (a)
                options |= kDescendingOption;
        } else if (IsTextual(k1)) {
            // A descending character primary with an ascending numeric secondary sets the
            // descending option and writes the numeric part in its descending form. Reversing the
            // whole tag then turns that part back into ascending order.
            if (a) {
                options |= kDescendingOption;
                b = !b;
            }
        } else if (IsTextual(k2)) {
            // Only the secondary part is textual, so the descending option follows the secondary's
            // direction and the primary part is written in its opposite form.
            if (b) {
                options |= kDescendingOption;
                a = !a;
            }
        }
        int w1 = 0;
        int w2 = 0;
        // The primary part gets at most 59 characters and the secondary gets what is left of 99.
        // With a 30-wide character primary, a numeric secondary has a limit of 69 and is written
        // 20 wide.
        const QString part1 = KeyPart(k1, FieldName(fields, f1), fields[size_t(f1)].width, a, 59, w1);
        const QString part2 = KeyPart(k2, FieldName(fields, f2), fields[size_t(f2)].width, b, 99 - w1, w2);
        key = part1 + "+" + part2;
    }
    // The expression is cut to kMaxKeyExpression characters, both when it is stored and when it is
    // compared against tag expressions.
    order.KeyExpression = key.left(kMaxKeyExpression);
    order.Options = options;
    // The marked key exists only when the table has the filter mark field. Otherwise it stays
    // empty, and filtered lookups find no tag.
    if (fields.size() > size_t(kFilterMarkField))
        order.MarkedExpression = (FieldName(fields, kFilterMarkField) + "+" + order.KeyExpression).left(kMaxKeyExpression);
    order.MarkedOptions = options;
}

QString SortTagName(bool filtered, int number)
{
    return QString(filtered ? "IDXF" : "IDX") + QString::number(number);
}

QString FindSortTag(const TIndex &order, const std::vector<TagDef> &tags)
{
    // A filtered order is looked up by its marked key and options.
    const QString &expression = order.Filtered ? order.MarkedExpression : order.KeyExpression;
    const quint8 options = order.Filtered ? order.MarkedOptions : order.Options;
    if (order.KeyExpression.isEmpty() || expression.isEmpty())
        return QString();
    const bool descending = (options & kDescendingOption) != 0;
    for (const TagDef &tag : tags) {
        // Tags match on exact expression text and direction, not on their names, so a tag made by
        // another program is reused.
        if (QString::fromStdString(tag.expression) == expression && tag.descending == descending)
            return QString::fromStdString(tag.name);
    }
    return QString();
}

// ---------------------------------------------------------------- selecting the tag

bool SortMessagesQuiet() { return g_sortMessagesQuiet; }
void SetSortMessagesQuiet(bool quiet) { g_sortMessagesQuiet = quiet; }

std::function<void()> &SortTagSelectedNotifier()
{
    // Stays empty until someone assigns it; SelectSortTag calls it only when it is non-empty.
    static std::function<void()> notifier;
    return notifier;
}

bool SelectSortTag(TIndex &order, TTable &table, TMessages &messages)
{
    order.Table = &table;
    // The remembered tag comes from IndexName while the table is closed. When the table is open it
    // is replaced by the cursor's selected tag.
    QString remembered = table.IndexName;
    std::vector<FieldDescriptor> fields;
    std::vector<TagDef> tags;
    if (table.Active()) {
        try {
            remembered = QString::fromStdString(table.Cursor().selectedTag());
            fields = table.Cursor().fields();
            tags = table.Cursor().tags();
        } catch (const EngineError &) {
        }
    }
    // The table is closed, with no index name, before the new tag is looked up, so the later
    // reopen uses only the tag chosen here.
    table.Close();
    table.IndexName.clear();

    QString name;
    try {
        if (fields.empty()) {
            // When the open cursor gave no fields, the layout is read through a separate read-only
            // cursor instead.
            auto c = Cursor::open(Std(table.Path()), engine::OpenMode::ReadOnly);
            fields = c->fields();
            tags = c->tags();
        }
        table.IndexDefs = tags;
        BuildKey(order, fields);
        name = FindSortTag(order, tags);
        // No tag matches the key, so one must be created, which needs exclusive use. If the
        // exclusive open fails, the name stays empty and the fallback path runs.
        if (name.isEmpty() && !order.KeyExpression.isEmpty()) {
            table.Exclusive = true;
            if (OpenWithRetries(table, messages)) {
                try {
                    // With exclusive use the tag list cannot change under us:
                    // another program may have made the tag meanwhile.
                    table.UpdateIndexDefs();
                    tags = table.IndexDefs;
                    name = FindSortTag(order, tags);
                    if (name.isEmpty()) {
                        const bool filtered = order.Filtered != 0;
                        const QString newName = NewTagName(filtered, tags);
                        TagDef def;
                        def.name = Std(newName);
                        def.expression = Std(filtered ? order.MarkedExpression : order.KeyExpression);
                        def.descending =
                            ((filtered ? order.MarkedOptions : order.Options) & kDescendingOption) != 0;
                        table.Cursor().addTag(def);
                        name = newName;
                    }
                } catch (const EngineError &) {
                    // Exclusive use is dropped before the error is rethrown; the outer catch then
                    // takes the fallback path.
                    table.Close();
                    table.Exclusive = false;
                    throw;
                }
                // The table is closed after the exclusive work so that it is reopened shared
                // below.
                table.Close();
            }
            table.Exclusive = false;
        }
        if (!name.isEmpty()) {
            table.IndexName = name;
            if (OpenWithRetries(table, messages)) {
                table.UpdateIndexDefs();
                SetNumericDecimals(table);
                // Only a successful reopen updates the saved copy, so the saved copy always names
                // an order whose tag was opened.
                order.SaveSelection();
                if (auto &notify = SortTagSelectedNotifier())
                    notify();
                return true;
            }
        }
    } catch (const EngineError &) {
    }

    // The previous order and its tag stay in force.
    table.Close();
    table.Exclusive = false;
    // A remembered tag that the known tag list lacks is dropped, and the table reopens with no
    // tag.
    if (!remembered.isEmpty() && !tags.empty() && !HasTagNamed(tags, remembered))
        remembered.clear();
    table.IndexName = remembered;
    if (OpenWithRetries(table, messages)) {
        try {
            table.UpdateIndexDefs();
        } catch (const EngineError &) {
        }
        SetNumericDecimals(table);
    }
    // The saved selection comes back and its keys are rebuilt, so KeyExpression matches the tag
    // that was reopened.
    order.RestoreSelection();
    if (!fields.empty())
        BuildKey(order, fields);
    if (!SortMessagesQuiet())
        messages.Error(QString::fromLatin1(kUnableToCreateIndex));
    return false;
}

bool SelectSortTag()
{
    TTableSet *tables = CurrentTables();
    // Without any tables there is nothing to sort; false and no message.
    if (!tables)
        return false;
    return SelectSortTag(SortOrder(), tables->RecordTable, AppMessages());
}

TSortChange ChangeSortOrder(TIndex &order, TTable &table, const TSortSelection &wanted, TMessages &messages)
{
    // Saved before the new selection is set, so a failed change can restore it.
    order.SaveSelection();
    TSortSelection s = wanted;
    // Entry order clears the secondary field before the comparison, so a wanted selection that
    // differs only in a secondary field under entry order counts as unchanged.
    if (s.SortField1 < SystemFieldCount)
        s.SortField2 = 0;
    // The character test is made only for field numbers from 0 to 255.
    s = FollowPrimaryDirection(s, [](int f) { return f >= 0 && f < 256 && StringFields().test(size_t(f)); });
    order.SetSelection(s);
    // An unchanged selection returns before the table is touched.
    if (order.Selection() == order.SavedSelection())
        return TSortChange::Unchanged;
    // The filter state is kept so that it can be put back when the old tag is reopened. It is
    // cleared so that the new tag is built unfiltered.
    const quint8 filtered = order.Filtered;
    table.Close();
    order.Filtered = 0;
    if (SelectSortTag(order, table, messages))
        return TSortChange::Changed;
    // The old tag was reopened: its filter state goes with it.
    order.Filtered = filtered;
    return TSortChange::Failed;
}

TSortChange ChangeSortOrder(const TSortSelection &wanted)
{
    TTableSet *tables = CurrentTables();
    if (!tables)
        return TSortChange::Failed;
    const TSortChange result = ChangeSortOrder(SortOrder(), tables->RecordTable, wanted, AppMessages());
    // Only a successful change resets the filter list; Unchanged and Failed leave it as it was.
    if (result == TSortChange::Changed)
        FilterList().FilterState = FilterAllRecords;
    return result;
}

// ---------------------------------------------------------------- menu commands

TSortSelection ChoosePrimaryField(TSortSelection s, int fieldNo, const std::function<bool(int)> &isCharacter)
{
    // Entry order clears the secondary field as well.
    if (fieldNo < SystemFieldCount) {
        s.SortField1 = 0;
        s.SortField2 = 0;
    } else {
        s.SortField1 = quint8(fieldNo);
        // Choosing as primary the field that is already secondary clears the secondary, e.g.
        // primary 5 over secondary 5 leaves none.
        if (s.SortField2 == s.SortField1)
            s.SortField2 = 0;
    }
    return FollowPrimaryDirection(s, isCharacter);
}

TSortSelection ChooseSecondaryField(TSortSelection s, int fieldNo, const std::function<bool(int)> &isCharacter)
{
    // Any number below SystemFieldCount is stored as 0, meaning none.
    s.SortField2 = fieldNo < SystemFieldCount ? 0 : quint8(fieldNo);
    return FollowPrimaryDirection(s, isCharacter);
}

TSortSelection ChooseDirection1(TSortSelection s, bool descending, const std::function<bool(int)> &isCharacter)
{
    // Clicking the direction already in force returns the selection untouched.
    if ((s.Descending1 == 1) == descending)
        return s;
    s.Descending1 = s.Descending1 == 1 ? 0 : 1;
    return FollowPrimaryDirection(s, isCharacter);
}

TSortSelection ChooseDirection2(TSortSelection s, bool descending, const std::function<bool(int)> &isCharacter)
{
    if ((s.Descending2 == 1) == descending)
        return s;
    s.Descending2 = s.Descending2 == 1 ? 0 : 1;
    return FollowPrimaryDirection(s, isCharacter);
}

// ---------------------------------------------------------------- the sort order file

QString SortOrderPath(const QString &dir, const QString &tableName)
{
    // Only the last extension is replaced: "data.db" gives "data.idx", "a.b.c" gives "a.b.idx",
    // and "data" gives "data.idx".
    const int dot = tableName.lastIndexOf('.');
    const QString name = (dot < 0 ? tableName : tableName.left(dot)) + ".idx";
    return FindFileNoCase(dir, name);
}

QString SortOrderPath() { return SortOrderPath(Settings().DatabaseDir, Settings().CurrentTableName); }

bool LoadSortOrder(TIndex &order, const QString &path)
{
    // Reset first, so a missing or short file leaves entry order and an empty key.
    order.Reset();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Only the first 4 bytes are read; anything after them is ignored.
    const QByteArray bytes = file.read(4);
    if (bytes.size() < 4)
        return false;
    TSortSelection s;
    s.SortField1 = quint8(bytes[0]);
    // Any non-zero direction byte is stored as 1, the value that BuildKey and the Choose* helpers
    // test for.
    s.Descending1 = bytes[1] != 0 ? 1 : 0;
    s.SortField2 = quint8(bytes[2]);
    s.Descending2 = bytes[3] != 0 ? 1 : 0;
    order.SetSelection(s);
    return true;
}

bool LoadSortOrder(TIndex &order) { return LoadSortOrder(order, SortOrderPath()); }

bool SaveSortOrder(const TIndex &order, const QString &path)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit(). A failed
    // write returns before commit, so the old file stays unchanged.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const char bytes[4] = {char(order.SortField1), char(order.Descending1), char(order.SortField2),
                           char(order.Descending2)};
    if (file.write(bytes, 4) != 4)
        return false;
    return file.commit();
}

bool SaveSortOrder(const TIndex &order) { return SaveSortOrder(order, SortOrderPath()); }

bool SaveSortOrder() { return SaveSortOrder(SortOrder()); }

// ---------------------------------------------------------------- views and letters

char ViewMark(TFilterState state)
{
    // Only the two filtered states have a mark; all records gives 0, which means no range.
    switch (state) {
    case FilterNormal:
        return kMarkMatches;
    case FilterReversed:
        return kMarkFails;
    default:
        return 0;
    }
}

bool ApplyViewRange(const TIndex &order, TTable &table, TFilterState state)
{
    if (!table.Active())
        return false;
    try {
        Cursor &c = table.Cursor();
        const char mark = ViewMark(state);
        // The range is set only when the order is filtered, the state has a mark and a tag is
        // selected; its low and high ends are both the single mark character.
        if (order.Filtered && mark && !c.selectedTag().empty()) {
            const std::string m(1, mark);
            c.setRange(m, m);
        } else {
            c.clearRange();
        }
        return true;
    } catch (const EngineError &) {
        return false;
    }
}

bool LetterTabsApply(const TIndex &order)
{
    // LetterTabs 0 means the tabs are on. SortField1 is a quint8, so the bit test never exceeds
    // 255.
    return Settings().LetterTabs == 0 && order.SortField1 >= SystemFieldCount &&
           StringFields().test(order.SortField1);
}

bool SetLetterRange(const TIndex &order, TTable &table, char letter, TFilterState state)
{
    if (!table.Active())
        return false;
    try {
        Cursor &c = table.Cursor();
        const char mark = ViewMark(state);
        // A filtered order needs a mark to prefix the letter range; an unfiltered order needs
        // none.
        const bool markOk = !order.Filtered || mark != 0;
        if (!c.selectedTag().empty() && LetterTabsApply(order) && markOk && letter >= 'A' && letter <= 'Z') {
            const std::string prefix = order.Filtered ? std::string(1, mark) : std::string();
            // Filtered with mark '2', letter 'C' gives the range "2C" to "2C" + KeyHighest. 'A'
            // starts at KeyLowest so that keys below 'A' fall under it, and 'Z' ends at
            // KeyHighest.
            const std::string low = letter == 'A' ? std::string(1, Cursor::KeyLowest) : std::string(1, letter);
            const std::string high = letter == 'Z' ? std::string(1, Cursor::KeyHighest)
                                                   : std::string{letter, Cursor::KeyHighest};
            // A descending tag runs from high keys to low, so the range ends are swapped.
            if (c.selectedTagDescending())
                c.setRange(prefix + high, prefix + low);
            else
                c.setRange(prefix + low, prefix + high);
            c.first();
            return true;
        }
    } catch (const EngineError &) {
    }
    // Without a letter range, the plain view range is applied instead and the table still goes to
    // its first record.
    ApplyViewRange(order, table, state);
    try {
        table.Cursor().first();
    } catch (const EngineError &) {
    }
    return false;
}

char LetterOfRecord(const TIndex &order, const TTable &table)
{
    if (!table.Active() || order.SortField1 < SystemFieldCount)
        return 0;
    try {
        const Cursor &c = table.Cursor();
        // The field type is checked on the open cursor itself, not through StringFields().
        if (order.SortField1 >= c.fieldCount() || c.fields()[order.SortField1].type != 'C')
            return 0;
        // The first byte as the key has it (upper-cased as UPPER() does).
        const std::string text = engine::upperUtf8(c.getText(order.SortField1));
        if (text.empty())
            return 'A';
        const unsigned char first = static_cast<unsigned char>(text[0]);
        // Digits and punctuation sort below 'A' and count under 'A'; bytes above 'Z', including
        // the leading bytes of UTF-8 sequences, count under 'Z'.
        if (first < 'A')
            return 'A';
        if (first > 'Z')
            return 'Z';
        return char(first);
    } catch (const EngineError &) {
        return 0;
    }
}

bool CountRecordsPerLetter(const TIndex &order, TTable &table, TFilterState state, TLetterCounts &counts)
{
    if (!LetterTabsApply(order))
        return false;
    // Letters are counted from 'Z' down, so the last range set, and the one the table is left in,
    // is 'A'.
    for (int i = 25; i >= 0; --i) {
        counts[size_t(i)] = 0;
        // A letter whose range cannot be set, or whose count fails, keeps 0.
        if (SetLetterRange(order, table, char('A' + i), state)) {
            try {
                counts[size_t(i)] = qint64(table.Cursor().recordCount());
            } catch (const EngineError &) {
            }
        }
    }
    return true;
}

char PreviousLetterWithRecords(const TLetterCounts &counts, char letter)
{
    const int before = int(letter) - 1;
    // For 'A' the loop never runs and 'A' itself is returned.
    if (before > 'Z')
        return letter;
    for (int l = before; l >= 'A'; --l) {
        if (counts[size_t(l - 'A')] > 0)
            return char(l);
    }
    return letter;
}

char NextLetterWithRecords(const TLetterCounts &counts, char letter)
{
    const int after = int(letter) + 1;
    // For 'A' - 1, the scan starts at 'A', so the first letter with records is returned.
    if (after < 'A')
        return letter;
    for (int l = after; l <= 'Z'; ++l) {
        if (counts[size_t(l - 'A')] > 0)
            return char(l);
    }
    return letter;
}

} // namespace qb::store
