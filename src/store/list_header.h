// The list column header's logic: which user fields form the list page's
// columns, in which order and how wide, the header.dat / ".hdr" file format,
// and the rules of the header's mouse work (border hit-testing, dropping a
// dragged column, border sizing, fitting an inserted column). The window class
// TTellarHeader (tellar_header.h) draws it and turns mouse events into calls here.
//
// File format (header.dat and every ".hdr" template), a tagged-value stream:
// list begin; per section from left to right its caption (tagged string) and
// its width in pixels (tagged integer); list end.
#pragma once

#include "messages.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

namespace qb::store {

// FieldIndex of a column whose caption is not among the field captions.
constexpr int NoFieldIndex = -1;
// A press closer than this to a section's right border starts border sizing.
constexpr int HeaderBorderGrip = 4;
// A section left of a resized one is never left narrower than this.
constexpr int MinHeaderSectionWidth = 4;
// More sections than this in a header file mark it as damaged.
constexpr int MaxHeaderSections = 256;

struct THeaderSection {
    QString Caption;
    int Width = 0;             // pixels; the last section's is whatever space remains
    quint16 WidthPercent = 0;  // trunc(Width * 100 / header width), 0 without a width
    int FieldIndex = NoFieldIndex; // user field index k (line k of labels.dat)

    bool operator==(const THeaderSection &) const = default;
};

// What a left-button press at some x starts.
struct THeaderPress {
    enum Kind { Nothing, Border, Drag };
    Kind What = Nothing;
    int Section = -1; // Border: the section whose right border is grabbed; Drag: the dragged one
};

class TListHeader {
public:
    TListHeader();

    // Sections.
    int Count() const { return static_cast<int>(sections_.size()); }
    const THeaderSection &Section(int i) const { return sections_[i]; }
    const QVector<THeaderSection> &Sections() const { return sections_; }
    // Replaces the sections (captions and widths; FieldIndex is derived from
    // the captions), stretches the last one and recomputes the percentages.
    void SetSections(const QVector<THeaderSection> &sections);
    // The two default columns: user fields 0 (50 pixels) and 1 (100 pixels).
    void SetDefaultColumns();

    // The header's width in pixels (0 while it has none). With a width, the
    // last section always takes the space the others leave (possibly negative).
    int HeaderWidth() const { return headerWidth_; }
    void SetHeaderWidth(int width);

    // header.dat and template files.
    static QByteArray Encode(const QVector<THeaderSection> &sections);
    // False for anything but a whole, well-formed stream (a width outside the
    // 16-bit range or more than MaxHeaderSections sections count as damage);
    // `sections` is then left alone.
    static bool Decode(const QByteArray &bytes, QVector<THeaderSection> &sections);
    // Replaces the sections with the file's; a missing or damaged file (or one
    // holding no section) gives the default columns. True when the file was read.
    bool LoadHeader(const QString &path);
    // Writes every section's caption and width, replacing the file whole.
    bool SaveHeader(const QString &path) const;
    // As LoadHeader, but a file that cannot be read or is damaged leaves the
    // header as it was and gives false (loading a template).
    bool LoadFromFile(const QString &path);

    // WidthPercent of section i (0 past the end); recomputes all percentages
    // first when section 0 holds 0.
    quint16 ColumnPercent(int i);
    // FieldIndex of section i (0 past the end; NoFieldIndex for a caption
    // that is not a field's).
    int ColumnField(int i) const;
    // Sets every caption to its field's current caption, keeping widths.
    void RefreshCaptions();
    void RecomputePercents();

    // Running sums: the x of section i's left and right border.
    int SectionLeft(int i) const;
    int SectionRight(int i) const;

    // Mouse rules. A press does something only with two sections or more: near
    // a right border (within HeaderBorderGrip, the last section's excepted) it
    // grabs that border, elsewhere over a section it starts dragging that section.
    THeaderPress PressAt(int x) const;
    // The first section whose right border reaches x, or -1.
    int DropTarget(int x) const;
    // Drops the dragged section at x: moves it to the target's place. True
    // when the order changed.
    bool Drop(int dragged, int x);

    // Border sizing: puts the border right of `section` at x. The section to
    // its right gives or takes the difference (the last one takes what remains),
    // so the columns further right stay where they are. x is kept between the
    // section's left border and 4 pixels before the next section's right border.
    void MoveBorder(int section, int x);
    // After the user resized `resized` by its border: the section to its left
    // is widened to MinHeaderSectionWidth when narrower (taken from `resized`).
    void FinishResize(int resized);

    // Header menu contents and commands.
    // Fields that are never columns (memo and picture fields), as user field
    // indexes; the default is the standard record's (10, 22, 23).
    void SetNonColumnFields(const QList<int> &fields) { nonColumnFields_ = fields; }
    // User fields that may be inserted: not memo or picture, no column yet.
    QList<int> InsertableFields() const;
    // Captions of the columns, left to right.
    QStringList ColumnCaptions() const;
    bool CanRemoveColumn() const { return Count() > 1; }
    // Appends a column for user field k and fits it. False (nothing done)
    // when the last section's width is negative or k is not a field.
    bool InsertColumn(int fieldIndex);
    // Deletes the first column whose caption equals `caption` without regard
    // to case. False when there is none or it is the only column.
    bool RemoveColumn(const QString &caption);

private:
    void DeriveFieldIndexes();
    void StretchLast();
    void FitInsertedColumn();

    QVector<THeaderSection> sections_;
    int headerWidth_ = 0;
    QList<int> nonColumnFields_;
};

// The ".hdr" template kind over one header. InstallHeaderTemplateKind makes
// HeaderTemplates() save and load `header` (nullptr removes the kind); the
// program calls it when the main window's header exists, and the header's own
// template commands call it before they use the list.
void InstallHeaderTemplateKind(TListHeader *header);
TListHeader *HeaderTemplateTarget();

// The header menu's template commands on HeaderTemplates(), with `header` as
// the object. Save: an empty name does nothing (false); an existing name gives
// the error "Duplicate name - Template Not Saved!". Load: false with the error
// "Error Loading Template." when it fails. Delete: removes the named template
// and its file.
bool SaveHeaderTemplate(TListHeader &header, const QString &name, TMessages &messages);
bool LoadHeaderTemplate(TListHeader &header, const QString &name, TMessages &messages);
void DeleteHeaderTemplate(const QString &name);

} // namespace qb::store
