/*
 * Keeps the column layout of a list header. Each section holds a caption, a pixel width, a
 * percentage of the header width and a field index derived from its caption through FieldLabels().
 * Setting sections, dragging, moving borders, inserting and removing columns all end in
 * StretchLast, which gives the last section whatever width is left. Most of them also call
 * RecomputePercents. Layouts are stored as a tagged list of caption and width pairs. They are
 * loaded and saved directly, or as named ".hdr" templates through one process-wide template kind
 * that points at a single header.
 */
#include "list_header.h"

#include "settings.h"
#include "tagged_stream.h"
#include "template_list.h"
#include "text_file.h"

#include <algorithm>
#include <limits>

namespace qb::store {

namespace {

// Memo and picture fields of the standard record (Logo/Icon, Notes, Picture).
const QList<int> kStandardNonColumnFields = {10, 22, 23};

// Does a case-insensitive linear search of the labels and returns NoFieldIndex when no label
// matches.
int FieldOfCaption(const QString &caption)
{
    const QStringList &labels = FieldLabels();
    for (int k = 0; k < labels.size(); ++k) {
        if (QString::compare(labels[k], caption, Qt::CaseInsensitive) == 0)
            return k;
    }
    return NoFieldIndex;
}

QString CaptionOfField(int k)
{
    const QStringList &labels = FieldLabels();
    return k >= 0 && k < labels.size() ? labels[k] : QString();
}

} // namespace

TListHeader::TListHeader() : nonColumnFields_(kStandardNonColumnFields) {}

void TListHeader::SetSections(const QVector<THeaderSection> &sections)
{
    sections_ = sections;
    // Field indexes come only from captions. Stored widths are kept, except the last one, which
    // StretchLast overwrites once the header width is known.
    DeriveFieldIndexes();
    StretchLast();
    RecomputePercents();
}

void TListHeader::SetDefaultColumns()
{
    // Two columns, for fields 0 and 1, at 50 and 100 pixels before the last one is stretched.
    sections_ = {{CaptionOfField(0), 50, 0, 0}, {CaptionOfField(1), 100, 0, 1}};
    StretchLast();
    RecomputePercents();
}

void TListHeader::SetHeaderWidth(int width)
{
    // A negative width becomes 0, which turns off StretchLast and makes every percentage 0.
    headerWidth_ = std::max(0, width);
    StretchLast();
    RecomputePercents();
}

QByteArray TListHeader::Encode(const QVector<THeaderSection> &sections)
{
    // Only caption and width are written. On load, field indexes are rebuilt from captions and
    // percentages from the header width.
    TaggedWriter out;
    out.WriteListBegin();
    for (const THeaderSection &section : sections) {
        out.WriteString(section.Caption);
        out.WriteInteger(section.Width);
    }
    out.WriteListEnd();
    return out.Bytes();
}

bool TListHeader::Decode(const QByteArray &bytes, QVector<THeaderSection> &sections)
{
    TaggedReader in(bytes);
    QVector<THeaderSection> read;
    if (!in.ReadListBegin())
        return false;
    // Every pass consumes bytes or fails, so a damaged stream cannot loop.
    while (in.Ok() && !in.AtListEnd()) {
        THeaderSection section;
        qint32 width = 0;
        if (!in.ReadString(section.Caption) || !in.ReadInteger(width))
            return false;
        // A width that does not fit 16 bits, such as 40000, fails the whole decode instead of
        // being truncated.
        if (width < std::numeric_limits<qint16>::min() || width > std::numeric_limits<qint16>::max())
            return false;
        section.Width = width;
        // One column per field at most; a file listing hundreds is damaged
        // (and its running sums could overflow).
        if (read.size() >= MaxHeaderSections)
            return false;
        read.append(section);
    }
    if (!in.ReadListEnd())
        return false;
    // The caller's vector changes only on full success.
    sections = read;
    return true;
}

bool TListHeader::LoadHeader(const QString &path)
{
    QByteArray bytes;
    QVector<THeaderSection> read;
    // Unlike LoadFromFile, any failure here falls back to the default columns, and so does a valid
    // but empty list. The result still reports whether reading and decoding worked.
    const bool ok = ReadFileBytes(path, bytes) && Decode(bytes, read);
    if (ok && !read.isEmpty())
        SetSections(read);
    else
        SetDefaultColumns();
    return ok;
}

bool TListHeader::SaveHeader(const QString &path) const { return WriteFileBytes(path, Encode(sections_)); }

bool TListHeader::LoadFromFile(const QString &path)
{
    QByteArray bytes;
    QVector<THeaderSection> read;
    // A failed read or decode leaves the current layout untouched.
    if (!ReadFileBytes(path, bytes) || !Decode(bytes, read))
        return false;
    if (read.isEmpty())
        SetDefaultColumns();
    else
        SetSections(read);
    return true;
}

quint16 TListHeader::ColumnPercent(int i)
{
    if (i < 0 || i >= Count())
        return 0;
    // A zero first percentage is taken to mean the percentages were never computed, so they are
    // refreshed at this point.
    if (sections_[0].WidthPercent == 0)
        RecomputePercents();
    return sections_[i].WidthPercent;
}

int TListHeader::ColumnField(int i) const
{
    if (i < 0 || i >= Count())
        return 0;
    return sections_[i].FieldIndex;
}

void TListHeader::RefreshCaptions()
{
    const QStringList &labels = FieldLabels();
    for (THeaderSection &section : sections_) {
        if (section.FieldIndex >= 0 && section.FieldIndex < labels.size())
            section.Caption = labels[section.FieldIndex];
    }
}

void TListHeader::RecomputePercents()
{
    for (THeaderSection &section : sections_) {
        qint64 percent = 0;
        if (headerWidth_ > 0)
            percent = static_cast<qint64>(section.Width) * 100 / headerWidth_;
        // A last section pushed off the header has a negative width; it shows
        // nothing, so 0 rather than a wrapped 16-bit value.
        section.WidthPercent = static_cast<quint16>(std::clamp<qint64>(percent, 0, 0xFFFF));
    }
}

int TListHeader::SectionLeft(int i) const
{
    int x = 0;
    // Sums the widths of the sections before i. An i past Count stops at Count, which gives the
    // total width.
    for (int j = 0; j < i && j < Count(); ++j)
        x += sections_[j].Width;
    return x;
}

int TListHeader::SectionRight(int i) const { return SectionLeft(i) + (i < Count() ? sections_[i].Width : 0); }

THeaderPress TListHeader::PressAt(int x) const
{
    if (Count() < 2)
        return {};
    int sum = 0;
    for (int i = 0; i < Count(); ++i) {
        sum += sections_[i].Width;
        // A press within HeaderBorderGrip pixels on either side of a section's right edge grabs
        // that border. This test runs before the drag test, so the grip zone takes priority over
        // the section body.
        if (sum - HeaderBorderGrip < x && x < sum + HeaderBorderGrip) {
            // The last section's right border is the header's edge: nothing to size.
            if (i == Count() - 1)
                return {};
            return {THeaderPress::Border, i};
        }
        if (sum > x)
            return {THeaderPress::Drag, i};
    }
    return {};
}

int TListHeader::DropTarget(int x) const
{
    int sum = 0;
    for (int i = 0; i < Count(); ++i) {
        sum += sections_[i].Width;
        // Right edges count as inclusive. With widths 100 and 200, x=100 targets 0 and x=101
        // targets 1, and anything past 300 gives -1.
        if (sum >= x)
            return i;
    }
    return -1;
}

bool TListHeader::Drop(int dragged, int x)
{
    if (Count() < 2 || dragged < 0 || dragged >= Count())
        return false;
    const int target = DropTarget(x);
    if (target < 0 || target == dragged)
        return false;
    // Sections in between shift over, so dragging section 0 onto 2 turns the order a, b, c into b,
    // c, a.
    sections_.move(dragged, target);
    StretchLast();
    RecomputePercents();
    return true;
}

void TListHeader::MoveBorder(int section, int x)
{
    if (section < 0 || section + 1 >= Count())
        return;
    const int left = SectionLeft(section);
    const int border = left + sections_[section].Width;
    const int next = section + 1;
    const bool nextIsLast = next == Count() - 1;
    // The border can go left as far as the section's own left edge, which leaves it 0 wide. It can
    // go right until the next section would fall below MinHeaderSectionWidth. When the next
    // section is the last one, the bound is the header width minus that minimum, and with no
    // header width there is no bound.
    int limit = border; // never forced back past where the border is now
    if (!nextIsLast)
        limit = std::max(limit, border + sections_[next].Width - MinHeaderSectionWidth);
    else if (headerWidth_ > 0)
        limit = std::max(limit, headerWidth_ - MinHeaderSectionWidth);
    else
        limit = std::numeric_limits<int>::max();
    x = std::clamp(x, left, std::max(left, limit));
    // The neighbour gives up exactly what this section gains, so the total is unchanged. With
    // widths 100 and 200 and x=150 on section 0, the result is 150 and 150. Percentages are left
    // for FinishResize.
    const int delta = x - border;
    sections_[section].Width += delta;
    sections_[next].Width -= delta;
    StretchLast();
}

void TListHeader::FinishResize(int resized)
{
    // A left neighbour narrower than the minimum is widened to the minimum, and the resized
    // section pays for it.
    if (resized > 0 && resized < Count()) {
        THeaderSection &left = sections_[resized - 1];
        if (left.Width < MinHeaderSectionWidth) {
            sections_[resized].Width -= MinHeaderSectionWidth - left.Width;
            left.Width = MinHeaderSectionWidth;
        }
    }
    StretchLast();
    RecomputePercents();
}

QList<int> TListHeader::InsertableFields() const
{
    QList<int> fields;
    for (int k = 0; k < FieldLabels().size(); ++k) {
        // Skips the memo and picture fields and any field that already has a column. The result
        // comes out in field order.
        if (nonColumnFields_.contains(k))
            continue;
        const bool shown = std::any_of(sections_.begin(), sections_.end(),
                                       [k](const THeaderSection &s) { return s.FieldIndex == k; });
        if (!shown)
            fields.append(k);
    }
    return fields;
}

QStringList TListHeader::ColumnCaptions() const
{
    QStringList captions;
    for (const THeaderSection &section : sections_)
        captions.append(section.Caption);
    return captions;
}

bool TListHeader::InsertColumn(int fieldIndex)
{
    if (fieldIndex < 0 || fieldIndex >= FieldLabels().size())
        return false;
    // A negative last width means the sections already overflow the header, so no column is added.
    if (!sections_.isEmpty() && sections_.last().Width < 0)
        return false;
    THeaderSection section;
    section.Caption = CaptionOfField(fieldIndex);
    section.FieldIndex = fieldIndex;
    sections_.append(section);
    // The new section first gets the leftover width. FitInsertedColumn makes room when that is 3
    // pixels or less, and StretchLast then sets the last width exactly again.
    StretchLast();
    FitInsertedColumn();
    StretchLast();
    RecomputePercents();
    return true;
}

void TListHeader::FitInsertedColumn()
{
    const int n = Count() - 1;
    if (n < 1)
        return;
    THeaderSection &added = sections_[n];
    if (added.Width > 3 || sections_[n - 1].Width <= 0)
        return;
    // A negative leftover is taken from the previous section, so the new section starts at 0.
    if (added.Width < 0) {
        sections_[n - 1].Width += added.Width;
        added.Width = 0;
    }
    // Halve the first section from the right that is at least 20 pixels wide
    // (or the leftmost); the new last section takes the space it gives up.
    for (int j = n - 1; j >= 0; --j) {
        if (sections_[j].Width >= 20 || j == 0) {
            const int half = sections_[j].Width / 2;
            added.Width += sections_[j].Width - half;
            sections_[j].Width = half;
            break;
        }
    }
}

bool TListHeader::RemoveColumn(const QString &caption)
{
    if (!CanRemoveColumn())
        return false;
    for (int i = 0; i < Count(); ++i) {
        // Only the first caption that matches, compared case-insensitively, is removed.
        if (QString::compare(sections_[i].Caption, caption, Qt::CaseInsensitive) == 0) {
            sections_.removeAt(i);
            StretchLast();
            RecomputePercents();
            return true;
        }
    }
    return false;
}

void TListHeader::DeriveFieldIndexes()
{
    for (THeaderSection &section : sections_)
        section.FieldIndex = FieldOfCaption(section.Caption);
}

void TListHeader::StretchLast()
{
    if (headerWidth_ <= 0 || sections_.isEmpty())
        return;
    // On a 500-pixel header with widths 100 and 150 before it, the last section becomes 250. It
    // goes negative when the other sections already exceed the header.
    sections_.last().Width = headerWidth_ - SectionLeft(Count() - 1);
}

// ".hdr" templates.

namespace {

class THeaderTemplateKind : public TTemplateKind {
public:
    QString Extension() const override { return QStringLiteral(".hdr"); }
    // With no header set, both saving and loading report failure.
    bool SaveObjectTo(const QString &path) override { return header && header->SaveHeader(path); }
    bool LoadObjectFrom(const QString &path) override { return header && header->LoadFromFile(path); }

    TListHeader *header = nullptr;
};

THeaderTemplateKind &HeaderKind()
{
    static THeaderTemplateKind kind;
    return kind;
}

} // namespace

void InstallHeaderTemplateKind(TListHeader *header)
{
    HeaderKind().header = header;
    // A null header also removes the kind from HeaderTemplates(), and HeaderTemplateTarget then
    // returns null.
    HeaderTemplates().SetKind(header ? &HeaderKind() : nullptr);
}

TListHeader *HeaderTemplateTarget() { return HeaderTemplates().Kind() ? HeaderKind().header : nullptr; }

bool SaveHeaderTemplate(TListHeader &header, const QString &name, TMessages &messages)
{
    if (name.isEmpty())
        return false;
    TTemplateList &list = HeaderTemplates();
    // Duplicates are rejected before the kind is installed, so a refused save leaves the installed
    // header as it was.
    if (list.FindTemplate(name) >= 0) {
        messages.Error(QStringLiteral("Duplicate name - Template Not Saved!"));
        return false;
    }
    InstallHeaderTemplateKind(&header);
    if (!list.AddTemplate(name)) {
        // The name was free, so the file could not be written (or no file
        // name was left): say so rather than blaming the name.
        messages.Error(QStringLiteral("Could not Save Template!"));
        return false;
    }
    return true;
}

bool LoadHeaderTemplate(TListHeader &header, const QString &name, TMessages &messages)
{
    InstallHeaderTemplateKind(&header);
    if (!HeaderTemplates().LoadTemplate(name)) {
        messages.Error(QStringLiteral("Error Loading Template."));
        return false;
    }
    return true;
}

void DeleteHeaderTemplate(const QString &name)
{
    TTemplateList &list = HeaderTemplates();
    list.DeleteTemplate(list.FindTemplate(name));
}

} // namespace qb::store
