/*
 * Record search over the open table. A search key folds ASCII letters to upper case and matches
 * text and memo fields with a Horspool scan, and numeric and date fields by exact value.
 * TFindLogic holds the Search window's state and runs two kinds of search. A step search walks
 * records and fields from the last hit, forward or backward, and tells the main window through the
 * Notify hooks. A non-stop pass tests every record and writes a match mark into each record whose
 * mark must change. During either search a SearchScope keeps the window's controls off. Progress
 * and event serving happen at most once per ServeInterval, and read locks on the cursor are
 * released before each serving.
 */
#include "find_logic.h"

#include <algorithm>
#include <thread>

namespace qb::search {

using engine::Cursor;
using engine::EngineError;
using engine::ErrorCode;

// Messages are in Latin-1 and use "\r" as the line break within one message.
const char *const kAllFieldsEntry = "ALL FIELDS";
const char *const kEnterTextMessage = "You have to enter Text!";
const char *const kTextNotFoundMessage = "Text Not Found!";
const char *const kNoRecordsFoundMessage = "No Records Found!";
const char *const kRecordsFoundSuffix =
    " Record(s) Found!\rTo return later to All-Record-Display set Filter to All Records.";
const char *const kRecordInUseMessage =
    "A record is in use by another user - the search was stopped.\rAll records are shown.";

namespace {

// Fields below this number are system fields and are never searched or listed.
constexpr int kFirstUserField = store::SystemFieldCount;
// A record another program holds is tried again this often, 50 ms apart,
// before the non-stop pass gives up.
constexpr int kLockAttempts = 20;

// Folds only ASCII a–z, so letters outside ASCII are compared byte for byte, with case mattering.
inline uint8_t Fold(uint8_t c) { return (c >= 'a' && c <= 'z') ? uint8_t(c - 32) : c; }

// Uppercases the UTF-8 bytes in place. Multibyte sequences are left as they are, because their
// bytes are all 0x80 or above.
std::string UpperUtf8(const QString &text)
{
    std::string s = text.toStdString();
    for (char &c : s)
        c = char(Fold(uint8_t(c)));
    return s;
}

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t'; }

// Characters of the memo's first `bytes` bytes as the record page edits the
// memo: UTF-8 decoded, CR LF and a lone CR each one "\n".
int EditorOffset(std::string_view memo, size_t bytes)
{
    // Counts UTF-16 units of the decoded prefix and removes one per CR LF pair. For example,
    // "ab\r\ncd" with bytes = 6 gives 6 − 1 = 5.
    const QString prefix = QString::fromUtf8(memo.data(), qsizetype(bytes));
    return int(prefix.size() - prefix.count(QLatin1String("\r\n")));
}

} // namespace

// One settings object for the whole program, so a window opened later starts from what the last
// window stored.
TFindSettings &FindSettings()
{
    static TFindSettings settings;
    return settings;
}

// ---------------------------------------------------------------- tests

std::optional<engine::Decimal> ReadSearchNumber(const QString &text)
{
    // Accepts optional blanks, a sign, digits with an optional point, and an optional exponent,
    // all of which must use up the whole text. For example, " -1.5e2" is read as mantissa "-1.5"
    // times ten twice, giving -150. "e5" (no digits) or "12x" give nothing.
    const std::string s = text.toStdString();
    size_t i = 0;
    const size_t n = s.size();
    while (i < n && IsBlank(uint8_t(s[i])))
        ++i;
    const size_t begin = i;
    if (i < n && (s[i] == '+' || s[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9')
        ++i, ++digits;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && s[i] >= '0' && s[i] <= '9')
            ++i, ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    const size_t mantissaEnd = i;
    int exponent = 0;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            negative = s[i++] == '-';
        size_t expDigits = 0;
        while (i < n && s[i] >= '0' && s[i] <= '9') {
            // Exponent digits stop adding once the value reaches 1000, so a long exponent cannot
            // overflow an int; such a value fails in the scaling below anyway.
            if (exponent < 1000)
                exponent = exponent * 10 + (s[i] - '0');
            ++i, ++expDigits;
        }
        if (expDigits == 0)
            return std::nullopt;
        if (negative)
            exponent = -exponent;
    }
    if (i != n)
        return std::nullopt;
    std::optional<engine::Decimal> value = engine::Decimal::parse(std::string_view(s).substr(begin, mantissaEnd - begin));
    if (!value)
        return std::nullopt;
    // The exponent is applied exactly; a value that leaves the range, or
    // needs more places than any stored number can have, equals no field.
    const engine::Decimal ten = engine::Decimal::fromInteger(10);
    for (; exponent > 0 && value; --exponent)
        value = value->checkedMul(ten);
    for (; exponent < 0 && value; ++exponent) {
        // A negative exponent divides the scaled integer by ten each step, and is refused as soon
        // as a nonzero digit would be lost, so the result is always exact.
        if (value->scaled() % 10 != 0)
            return std::nullopt;
        value = engine::Decimal::fromScaled(value->scaled() / 10);
    }
    return value;
}

// The key holds the folded text, its length in characters (used for highlighting), and the text
// read as a number and as a date; either of the last two may be empty.
TSearchKey::TSearchKey(const QString &text, bool skipMemo, const store::TLocaleFormats &formats)
    : upper_(UpperUtf8(text)), length_(int(text.size())), number_(ReadSearchNumber(text)), skipMemo_(skipMemo)
{
    // 3: the order of the locale's short date format.
    date_ = store::ReadFilterDate(text, 3, formats);
    const size_t m = upper_.size();
    // Horspool bad-character table. Bytes not in the key shift by the key's length, capped at 255.
    // Each earlier key byte shifts by its distance from the end. Both cases of an ASCII letter get
    // the same shift, because the haystack is not folded before the lookup.
    skip_.fill(uint8_t(std::min<size_t>(m, 255)));
    for (size_t j = 0; j + 1 < m; ++j) {
        const size_t shift = std::min<size_t>(m - 1 - j, 255);
        const uint8_t c = uint8_t(upper_[j]);
        skip_[c] = uint8_t(shift);
        if (c >= 'A' && c <= 'Z')
            skip_[c + 32] = uint8_t(shift);
    }
}

// Returns the byte offset of the first match, or −1. An empty key matches at 0. For example, with
// key "AB" in "xaB": the window at 0 ends in 'a', which is not 'B', so it shifts by skip['a'] = 1;
// the window at 1 ends in 'B', 'a' folds to 'A', and the result is 1.
std::ptrdiff_t TSearchKey::FindIn(std::string_view hay) const
{
    const size_t m = upper_.size();
    if (m == 0)
        return 0;
    if (hay.size() < m)
        return -1;
    const auto *h = reinterpret_cast<const uint8_t *>(hay.data());
    const auto *p = reinterpret_cast<const uint8_t *>(upper_.data());
    const uint8_t lastP = p[m - 1];
    const size_t end = hay.size() - m;
    // Horspool over the folded text; shifts above 255 are taken as 255.
    for (size_t i = 0; i <= end;) {
        const uint8_t last = h[i + m - 1];
        if (Fold(last) == lastP) {
            size_t j = 0;
            while (j + 1 < m && Fold(h[i + j]) == p[j])
                ++j;
            if (j + 1 >= m)
                return std::ptrdiff_t(i);
        }
        i += skip_[last];
    }
    return -1;
}

// Tests one field by its type. Character fields use a substring match; numeric and date fields
// need an equal value and a non-blank field; other types never match.
bool FieldMatches(const Cursor &c, int field, const TSearchKey &key, int *memoStart)
{
    const std::vector<engine::FieldDescriptor> &fields = c.fields();
    if (field < 0 || size_t(field) >= fields.size())
        return false;
    switch (fields[size_t(field)].type) {
    case 'C':
        return key.FindIn(c.getText(field)) >= 0;
    case 'N':
    case 'F':
        return key.Number() && !c.isBlank(field) && c.getDecimal(field) == *key.Number();
    case 'D':
        return key.Date() && !c.isBlank(field) && c.getDate(field) == *key.Date();
    case 'M': {
        // Memos are skipped when asked for, or when blank, before the memo text is read.
        if (key.SkipMemo() || c.isBlank(field))
            return false;
        std::string memo;
        try {
            memo = c.getText(field);
        } catch (const EngineError &) {
            return false; // a damaged memo matches nothing; the search goes on
        }
        const std::ptrdiff_t at = key.FindIn(memo);
        if (at < 0)
            return false;
        // The match offset is given in the record editor's characters, so the caller can select
        // the hit inside the edited memo.
        if (memoStart)
            *memoStart = EditorOffset(memo, size_t(at));
        return true;
    }
    default:
        return false;
    }
}

// Lists the searchable user fields in table order, leaving out type 'B'. Each caption comes from
// the callback, or from the field name when there is no callback.
QVector<TFindField> FindFieldList(const std::vector<engine::FieldDescriptor> &fields,
                                  const std::function<QString(int fieldNo)> &caption)
{
    QVector<TFindField> list;
    for (size_t f = kFirstUserField; f < fields.size(); ++f)
        if (fields[f].type != 'B')
            list.append({caption ? caption(int(f)) : QString::fromStdString(fields[f].name), int(f)});
    return list;
}

// Places the search window beside the main window. For example, with the main window at left 100,
// width 600, a window 300 wide and a screen 1920 wide: 960 ≥ 400 and 1920 ≥ 1000, so left = 700.
// Otherwise the window goes to the left of the main window, at x 0 or more.
QPoint FindWindowPlace(const QRect &mainFrame, const QSize &window, const QSize &screen)
{
    // The top follows the main window but is pulled up so the whole window fits on the screen
    // height.
    int top = std::max(0, mainFrame.top());
    if (top + window.height() > screen.height())
        top = std::max(0, screen.height() - window.height());
    const int mainLeft = mainFrame.left();
    const int mainWidth = mainFrame.width();
    int left;
    if (screen.width() / 2 >= mainLeft + mainWidth / 2 && screen.width() >= mainLeft + mainWidth + window.width()) {
        left = mainLeft + mainWidth;
        if (left + window.width() > screen.width())
            left = screen.width() - window.width();
    } else {
        left = std::max(0, mainLeft - window.width());
    }
    return {left, top};
}

// ---------------------------------------------------------------- the window's rules

// A search in progress: the window's controls off (Stop on) for its time.
class TFindLogic::SearchScope {
public:
    // Sets searching_ before the hook, so window code called from the hook already sees
    // IsSearching() as true. The serve timer starts fresh, so the first serving comes one interval
    // in.
    explicit SearchScope(TFindLogic &logic) : logic_(logic)
    {
        logic_.searching_ = true;
        logic_.lastServe_ = std::chrono::steady_clock::now();
        if (logic_.Window.Searching)
            logic_.Window.Searching(true);
    }
    ~SearchScope()
    {
        logic_.searching_ = false;
        if (logic_.Window.Searching)
            logic_.Window.Searching(false);
    }

private:
    TFindLogic &logic_;
};

TFindLogic::TFindLogic(store::TTable &recordTable, store::TMessages &messages, store::TFilterList &filters)
    : table_(recordTable), messages_(messages), filters_(filters)
{
}

Cursor &TFindLogic::Cursor() { return table_.Cursor(); }

int TFindLogic::LastField() { return Cursor().fieldCount() - 1; }

void TFindLogic::Changed()
{
    if (Window.StateChanged)
        Window.StateChanged();
}

// Choice 0 is "ALL FIELDS", and choice i is fields_[i−1], so valid values run from 0 to
// fields_.size(). Anything else goes back to 0.
void TFindLogic::SetFieldList(const QVector<TFindField> &fields)
{
    fields_ = fields;
    if (FieldChoice < 0 || FieldChoice > fields_.size())
        FieldChoice = 0;
    Changed();
}

QStringList TFindLogic::FieldCaptions() const
{
    QStringList captions{QString::fromLatin1(kAllFieldsEntry)};
    for (const TFindField &f : fields_)
        captions.append(f.Caption);
    return captions;
}

void TFindLogic::LoadSettings()
{
    const TFindSettings &s = FindSettings();
    Text = s.LastText;
    History = s.History;
    // A stored choice beyond the current list falls back to all fields. Non-stop mode, Next,
    // Previous and the counter always start off.
    FieldChoice = (s.FieldChoice >= 0 && s.FieldChoice <= fields_.size()) ? s.FieldChoice : 0;
    StartFromEnd = s.StartPosition == 1;
    SkipMemo = s.SkipMemo;
    NonStop = false;
    NextEnabled = PreviousEnabled = false;
    CounterShown = false;
    Letter = 0;
    Changed();
}

void TFindLogic::StoreSettings()
{
    TFindSettings &s = FindSettings();
    s.SkipMemo = SkipMemo;
    s.LastText = Text;
    s.History = History;
    s.FieldChoice = FieldChoice;
    s.StartPosition = StartFromEnd ? 1 : 0;
    // Forgetting the last hit means the next window's Find Next cannot continue from a record in
    // another session.
    lastHit_.reset();
    lastWasHit_ = false;
}

void TFindLogic::TextChanged(const QString &text)
{
    // An echo of the current text is ignored, so Next and Previous are not turned off by it.
    if (text == Text)
        return;
    Text = text.left(kMaxSearchTextLength);
    NextEnabled = PreviousEnabled = false;
    Changed();
}

void TFindLogic::SetFieldChoice(int index)
{
    FieldChoice = (index >= 0 && index <= fields_.size()) ? index : 0;
    Changed();
}

void TFindLogic::SetSkipMemo(bool skip)
{
    // Skip-memo can only be changed while all fields are chosen; a single field decides for itself
    // whether memos are searched.
    if (FieldChoice == 0)
        SkipMemo = skip;
    Changed();
}

void TFindLogic::SetNonStop(bool nonStop)
{
    NonStop = nonStop;
    // Non-stop mode always searches from the start and forward, and a new pass is needed before
    // Next or Previous mean anything.
    NextEnabled = PreviousEnabled = false;
    StartFromEnd = false;
    Forward = true;
    Changed();
}

void TFindLogic::SetStartFromEnd(bool end)
{
    if (!NonStop)
        StartFromEnd = end;
    Changed();
}

void TFindLogic::ResetFindNext()
{
    NextEnabled = PreviousEnabled = false;
    Changed();
}

QString TFindLogic::LetterText() const
{
    // A letter is shown only for A–Z and only while the counter is shown.
    return CounterShown && Letter >= 'A' && Letter <= 'Z' ? QString(QLatin1Char(Letter)) : QString();
}

QString TFindLogic::CounterText() const { return CounterShown ? QString::number(Position + 1) : QString(); }

bool TFindLogic::ServeDue() const
{
    // A zero interval means every check is due, so serving happens on each record.
    return ServeInterval.count() == 0 || std::chrono::steady_clock::now() - lastServe_ >= ServeInterval;
}

void TFindLogic::ServeMaybe(bool force)
{
    const auto now = std::chrono::steady_clock::now();
    // force skips the interval check but still restarts the timer.
    if (!force && ServeInterval.count() > 0 && now - lastServe_ < ServeInterval)
        return;
    lastServe_ = now;
    if (Window.Progress)
        Window.Progress();
    if (Window.ServeEvents)
        Window.ServeEvents();
}

bool TFindLogic::ChosenField(int &fieldNo)
{
    // fieldNo 0 means all fields; the search loops treat singleField_ == 0 the same way.
    fieldNo = 0;
    if (FieldChoice == 0)
        return true;
    if (FieldChoice - 1 < fields_.size()) {
        fieldNo = fields_[FieldChoice - 1].FieldNo;
        try {
            const auto &fields = Cursor().fields();
            // The chosen field must still exist in the open table and must not be type 'B';
            // otherwise the list is out of date.
            if (fieldNo < int(fields.size()) && fields[size_t(fieldNo)].type != 'B')
                return true;
        } catch (const EngineError &) {
            return true; // no table: the search itself reports it
        }
    }
    // The list no longer fits the table (another database, changed labels).
    FieldChoice = 0;
    Changed();
    messages_.Information(QStringLiteral("The list of fields has changed.\rChoose the fields to search again."));
    return false;
}

// ---------------------------------------------------------------- searching

void TFindLogic::StartRange(bool forward)
{
    // Forward starts at the first record and first user field; backward starts at the last record
    // and last field. Position counts from 0.
    engine::Cursor &c = Cursor();
    if (forward) {
        c.first();
        Position = 0;
        FieldCursor = kFirstUserField;
    } else {
        c.last();
        Position = qint64(c.recordCount()) - 1;
        FieldCursor = LastField();
    }
}

void TFindLogic::Start()
{
    StartRange(Forward);
    engine::Cursor &c = Cursor();
    // The starting record is bookmarked so that SearchFromLastHit finds it even though no hit has
    // happened yet.
    if (c.hasRecord())
        lastHit_ = c.bookmark();
    else
        lastHit_.reset();
    lastHitTable_ = table_.Path();
    lastWasHit_ = false;
    CounterShown = true;
    if (Window.Progress)
        Window.Progress();
}

bool TFindLogic::RecordTest()
{
    engine::Cursor &c = Cursor();
    int memo = -1;
    // Records where the match was, and the memo offset only when the field is a memo, so a
    // highlight never uses a stale offset.
    auto hit = [&](int f) {
        FieldCursor = f;
        MemoHitStart = c.fields()[size_t(f)].type == 'M' ? memo : -1;
        MemoHitLength = key_.Length();
        return true;
    };
    if (singleField_ != 0)
        return FieldMatches(c, singleField_, key_, &memo) && hit(singleField_);
    const int last = LastField();
    // The field scan resumes at FieldCursor in the current direction. On a miss it resets to the
    // edge where the next record's scan begins.
    if (Forward) {
        for (int f = std::max(FieldCursor, kFirstUserField); f <= last; ++f)
            if (FieldMatches(c, f, key_, &memo))
                return hit(f);
        FieldCursor = kFirstUserField;
    } else {
        for (int f = std::min(FieldCursor, last); f >= kFirstUserField; --f)
            if (FieldMatches(c, f, key_, &memo))
                return hit(f);
        FieldCursor = last;
    }
    return false;
}

// Moves one record and keeps Position in step. False at either end, or when the cursor holds no
// record.
bool TFindLogic::Step()
{
    engine::Cursor &c = Cursor();
    if (Forward) {
        c.next();
        if (c.eof() || !c.hasRecord())
            return false;
        ++Position;
    } else {
        c.prior();
        if (c.bof() || !c.hasRecord())
            return false;
        --Position;
    }
    return true;
}

// Moves past the field of the last hit: first to the next field in the current direction, then to
// the next record when the fields run out. With a single chosen field it always moves a record.
bool TFindLogic::AdvancePastHit()
{
    if (singleField_ != 0)
        return Step();
    if (Forward) {
        if (++FieldCursor > LastField()) {
            FieldCursor = kFirstUserField;
            return Step();
        }
    } else if (--FieldCursor < kFirstUserField) {
        FieldCursor = LastField();
        return Step();
    }
    return true;
}

// The step search from the last hit (or the start) in one direction. True on
// a hit; OnFound or OnNotFound has been called.
bool TFindLogic::StepSearch(bool forward)
{
    // Forward is set for the whole search, so RecordTest, Step and AdvancePastHit all follow this
    // direction.
    Forward = forward;
    StopRequest = false;
    bool hit = false;
    QString error;
    {
        // The window's controls are off (Stop on) until the search ends;
        // the notifications of its end come after.
        SearchScope scope(*this);
        key_ = TSearchKey(Text, SkipMemo && singleField_ == 0, Formats);
        MemoHitStart = -1;
        // Captured before anything else runs: only a search that follows a hit moves past it,
        // while the first search tests the starting record itself.
        const bool continuing = lastWasHit_;
        HitFlag = false;
        if (LastHitPosition >= 0) {
            // If OnFindContinue refuses, the search ends here, with neither OnFound nor OnNotFound
            // called.
            if (Notify.OnFindContinue && !Notify.OnFindContinue())
                return false;
            Position = LastHitPosition;
        }
        try {
            // Engine errors are caught inside the scope but reported after it, so the controls are
            // back on before the message shows.
            hit = SearchFromLastHit(forward, continuing);
        } catch (const EngineError &e) {
            error = QStringLiteral("The search was stopped: ") + QString::fromStdString(e.what());
        }
    }
    if (!error.isEmpty())
        messages_.Error(error);
    if (hit) {
        if (Window.Progress)
            Window.Progress();
        if (Notify.OnFound)
            Notify.OnFound();
        return true;
    }
    if (Notify.OnNotFound)
        Notify.OnNotFound();
    return false;
}

bool TFindLogic::SearchFromLastHit(bool forward, bool continuing)
{
    engine::Cursor &c = Cursor();
    bool atEnd = false;
    // The bookmark is used only if it is from the same table file and still reachable.
    if (lastHit_ && lastHitTable_ == table_.Path() && c.goToBookmark(*lastHit_)) {
        // The record may have moved within the view since.
        Position = qint64(c.position());
        if (continuing) {
            FieldCursor = lastHitField_;
            atEnd = !AdvancePastHit();
        }
    } else {
        // The record is gone (or out of the view): go on from its place,
        // testing the record that now stands there from its first field.
        const qint64 count = qint64(c.recordCount());
        qint64 p = Position;
        if (forward) {
            // For example, with 10 records and Position 10 going forward, atEnd is true and the
            // range-end hook decides whether to go on.
            atEnd = p >= count;
            p = std::clamp<qint64>(p, 0, count);
        } else {
            if (continuing)
                --p; // the records from the lost one's place on were searched
            p = std::min(p, count - 1);
            atEnd = p < 0;
            p = std::max<qint64>(p, 0);
        }
        store::GoToPosition(table_, p);
        Position = p;
        atEnd = atEnd || !c.hasRecord() || c.eof();
        FieldCursor = forward ? kFirstUserField : LastField();
    }
    // A miss leaves the last-hit state as it was, so a later Next or Previous starts from the same
    // hit.
    if (!SearchLoop(forward, atEnd))
        return false;
    lastHit_ = c.bookmark();
    lastHitTable_ = table_.Path();
    lastHitField_ = FieldCursor;
    lastWasHit_ = true;
    LastHitPosition = Position;
    HitFlag = true;
    return true;
}

bool TFindLogic::SearchLoop(bool forward, bool atEnd)
{
    engine::Cursor &c = Cursor();
    // Reading without a lock per move; paused whenever the window or the
    // main window get a turn (they may write).
    struct Reading {
        // Holds the cursor's read mode so that the destructor always ends it, even when RecordTest
        // or Step throws.
        engine::Cursor &c;
        bool on = false;
        void Begin() { if (!on) { c.beginRead(); on = true; } }
        void End() { if (on) { c.endRead(); on = false; } }
        ~Reading() { End(); }
    } reading{c};
    auto serve = [&] {
        if (!ServeDue())
            return;
        // The read is ended before serving, because events may run code that writes to the table.
        reading.End();
        ServeMaybe(true);
    };
    for (;;) {
        serve();
        if (StopRequest)
            return false;
        if (atEnd) {
            reading.End();
            // Without a hook the range end ends the search. With letter tabs, the hook can set a
            // new range, which is then searched from its edge.
            const bool noneLeft = Notify.OnRangeEnd ? Notify.OnRangeEnd(forward) : true;
            if (noneLeft)
                return false;
            StartRange(forward);
            atEnd = !c.hasRecord();
            continue;
        }
        reading.Begin();
        if (RecordTest())
            return true;
        atEnd = !Step();
    }
}

void TFindLogic::NotFound()
{
    CounterShown = false;
    Letter = 0;
    // Only the button for the direction that failed is turned off; the other way may still find
    // hits.
    if (Forward)
        NextEnabled = false;
    else
        PreviousEnabled = false;
    Changed();
    messages_.Information(QString::fromLatin1(kTextNotFoundMessage));
}

void TFindLogic::Find()
{
    if (searching_)
        return;
    if (Text.isEmpty()) {
        messages_.Information(QString::fromLatin1(kEnterTextMessage));
        return;
    }
    // Any earlier copy of the text, in any letter case, is removed before it goes to the front, so
    // the history never holds the same text twice.
    for (qsizetype i = History.size() - 1; i >= 0; --i)
        if (History[i].compare(Text, Qt::CaseInsensitive) == 0)
            History.removeAt(i);
    History.prepend(Text);
    Forward = !StartFromEnd;
    Changed();
    // ChosenField also stores the single field to search; a stale choice stops the Find here after
    // a message.
    if (!ChosenField(singleField_))
        return;
    if (NonStop) {
        HitCount = 0;
        // A refused OnMarkStart skips the pass, but OnMarkDone is still called, so the hook pair
        // always closes.
        if (!Notify.OnMarkStart || Notify.OnMarkStart())
            NonStopPass();
        if (Notify.OnMarkDone)
            Notify.OnMarkDone();
        Changed();
        return;
    }
    if (Notify.OnFindStart && !Notify.OnFindStart(Forward))
        return;
    try {
        // Start moves the cursor; if that fails, OnNotFound still runs, so the main window ends
        // its search mode.
        Start();
    } catch (const EngineError &e) {
        messages_.Error(QString::fromStdString(e.what()));
        if (Notify.OnNotFound)
            Notify.OnNotFound();
        return;
    }
    HitFlag = false;
    // LastHitPosition −1 keeps StepSearch from calling OnFindContinue on a fresh Find.
    LastHitPosition = -1;
    if (StepSearch(Forward)) {
        (Forward ? NextEnabled : PreviousEnabled) = true;
        Changed();
    } else {
        NotFound();
    }
}

void TFindLogic::FindNext()
{
    // Each call checks the field choice again, because the table may have changed since the last
    // search.
    if (searching_ || !NextEnabled || !ChosenField(singleField_))
        return;
    if (StepSearch(true)) {
        PreviousEnabled = true;
        Changed();
    } else {
        NotFound();
    }
}

void TFindLogic::FindPrevious()
{
    if (searching_ || !PreviousEnabled || !ChosenField(singleField_))
        return;
    if (StepSearch(false)) {
        NextEnabled = true;
        Changed();
    } else {
        NotFound();
    }
}

// ---------------------------------------------------------------- non-stop

void TFindLogic::NonStopPass()
{
    StopRequest = false;
    QString error;
    const bool failed = !MarkRecords(error);
    if (!error.isEmpty())
        messages_.Error(error);
    // A failed or stopped pass reports no hits and hides the counter position.
    if (failed || StopRequest) {
        // Nothing is reported as found: the view shows every record.
        HitCount = 0;
        Position = -1;
        if (Window.Progress)
            Window.Progress();
        return;
    }
    if (Window.Progress)
        Window.Progress();
    if (HitCount == 0)
        messages_.Information(QString::fromLatin1(kNoRecordsFoundMessage));
    else
        messages_.Information(QString::number(HitCount) + QString::fromLatin1(kRecordsFoundSuffix));
}

// The pass itself, with the window's controls off; false (and `error` set)
// when an engine failure ended it. Every record is tested in a read-only
// scan first (block reads, no lock per move); then only the records whose
// mark must change are written, each under its record lock and tested again
// as it is then.
bool TFindLogic::MarkRecords(QString &error)
{
    SearchScope scope(*this);
    bool failed = false;
    Position = 0;
    Forward = true;
    Letter = 0;
    HitCount = 0;
    CounterShown = true;
    key_ = TSearchKey(Text, SkipMemo && singleField_ == 0, Formats);
    engine::Cursor *c = nullptr;
    bool reading = false;
    bool bulk = false;
    try {
        c = &Cursor();
        // Posts keep the marks this pass writes.
        c->setBeforePost({});
        c->selectTag("");
        filters_.MarksFollowConditions = 0;
        std::vector<engine::Cursor::Bookmark> changes;
        c->beginRead();
        reading = true;
        for (bool on = c->first() && c->hasRecord(); on;) {
            if (ServeDue()) {
                c->endRead();
                reading = false;
                ServeMaybe(true);
                c->beginRead();
                reading = true;
            }
            if (StopRequest)
                break;
            FieldCursor = kFirstUserField;
            const bool match = RecordTest();
            const std::string mark = c->getText(store::kFilterMarkField);
            // Only records whose stored mark is not the one-character value for the result are
            // queued. Records already marked as matches are counted now; queued records are
            // counted when written.
            if (mark.size() != 1 || mark[0] != (match ? store::kMarkMatches : store::kMarkFails))
                changes.push_back(c->bookmark());
            else if (match)
                ++HitCount;
            c->next();
            on = !c->eof() && c->hasRecord();
            if (on)
                ++Position;
        }
        c->endRead();
        reading = false;
        // The write phase starts only if the scan was not stopped. Each queued record is written
        // under its own lock and tested again as it is then.
        if (!StopRequest && !changes.empty()) {
            c->beginBulk();
            bulk = true;
            for (const engine::Cursor::Bookmark b : changes) {
                ServeMaybe();
                if (StopRequest || !WriteMark(*c, b))
                    break;
            }
        }
    } catch (const EngineError &e) {
        failed = true;
        // An edit left open by a failure is cancelled, so the cursor returns to browsing.
        if (c && c->isOpen() && c->state() != engine::Cursor::State::Browse)
            c->cancel();
        if (e.code() == ErrorCode::RecordLocked)
            error = QString::fromLatin1(kRecordInUseMessage);
        else
            error = QStringLiteral("The search was stopped: ") + QString::fromStdString(e.what())
                    + QStringLiteral("\rAll records are shown.");
    }
    // Read and bulk modes are ended even after a failure. An error here is reported only if no
    // earlier error already is.
    try {
        if (reading)
            c->endRead();
        if (bulk)
            c->endBulk();
    } catch (const EngineError &e) {
        if (!failed)
            error = QString::fromStdString(e.what());
        failed = true;
    }
    // The table's own before-post hook is restored whenever the cursor is still open.
    if (c && c->isOpen())
        c->setBeforePost(table_.BeforePost);
    return !failed;
}

// Writes the mark of one record found to need a new one: false when a stop
// was asked for while its lock was awaited. A record deleted meanwhile is
// passed over. Throws (RecordLocked) when another user keeps it locked.
bool TFindLogic::WriteMark(engine::Cursor &c, engine::Cursor::Bookmark b)
{
    // Returns true to move on, and false only when a stop was asked for while waiting for the
    // lock.
    if (!c.goToBookmark(b))
        return true; // deleted by another user meanwhile
    for (int attempt = 1;; ++attempt) {
        try {
            c.edit();
            break;
        } catch (const EngineError &e) {
            if (e.code() == ErrorCode::NotFound)
                return true;
            // A locked record is tried up to kLockAttempts times, 50 ms apart, with serving in
            // between. After that the error goes to MarkRecords, which reports the record as in
            // use.
            if (e.code() != ErrorCode::RecordLocked || attempt >= kLockAttempts)
                throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ServeMaybe(true);
        if (StopRequest)
            return false;
    }
    FieldCursor = kFirstUserField;
    // The record is tested as it is under the lock, because another user may have changed it since
    // the read-only scan.
    const bool match = RecordTest();
    c.setText(store::kFilterMarkField, std::string(1, match ? store::kMarkMatches : store::kMarkFails));
    c.post();
    if (match)
        ++HitCount;
    return true;
}

} // namespace qb::search
