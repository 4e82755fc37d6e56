// Named-template lists: an ordered list of (template name, file name) entries
// whose files lie in the settings directory. The list's kind fixes the file
// extension and how the current object (filters, list header, captions) is
// saved to and loaded from a template file. The list file (*.tml) is a
// tagged-value stream: list begin, name and file name of each entry as tagged
// strings, list end.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace qb::store {

// What a kind of template list supplies. Implemented by the owner of the
// object the templates hold.
class TTemplateKind {
public:
    virtual ~TTemplateKind() = default;
    // The extension of template files, with its dot (".lab").
    virtual QString Extension() const = 0;
    // Writes the current object to `path`; false on failure.
    virtual bool SaveObjectTo(const QString &path) = 0;
    // Replaces the current object with the one in `path`; false on failure
    // (the current object is then unchanged).
    virtual bool LoadObjectFrom(const QString &path) = 0;
};

struct TTemplateEntry {
    QString Name;
    QString FileName;

    bool operator==(const TTemplateEntry &) const = default;
};

class TTemplateList {
public:
    // The kind is not owned and may be set later (SetKind); without a kind,
    // the operations that need one fail.
    explicit TTemplateList(TTemplateKind *kind = nullptr);

    void SetKind(TTemplateKind *kind) { kind_ = kind; }
    TTemplateKind *Kind() const { return kind_; }

    // The list's own file in the settings directory ("filters.tml"). With
    // one set, every change of the list (a template added or deleted) writes
    // the list file at once, so the menus after a restart match the template
    // files on disk. Empty (the default): the list is written only by SaveList.
    void SetListFile(const QString &fileName) { listFile_ = fileName; }
    const QString &ListFile() const { return listFile_; }
    // Writes the list to its file in Settings().SettingsDir; false without a
    // list file or settings directory, or when the write fails.
    bool SaveListFile() const;

    // Empties the list, then reads the file. A missing or damaged file leaves
    // the list empty; an entry whose file name is not a plain file name is
    // dropped. False when the file was missing or damaged.
    bool LoadList(const QString &path);
    // Writes the whole list, replacing the file.
    bool SaveList(const QString &path) const;

    // Index of the first entry named exactly `name` (case-sensitive), or -1.
    int FindTemplate(const QString &name) const;
    // Saves the current object as a new template. False when the name exists,
    // no file name is free, there is no kind, or the object could not be saved.
    bool AddTemplate(const QString &name);
    // Replaces the current object with the template's. False when there is no
    // such template or loading fails.
    bool LoadTemplate(const QString &name);
    // Removes the entry and deletes its file; an index out of range is ignored.
    void DeleteTemplate(int index);
    // "tml" + i + extension for the first i from 1 to 32000 that no entry uses
    // (files on disk are not consulted), cut to 12 characters; empty when none.
    QString NewTemplateFileName() const;

    const QVector<TTemplateEntry> &Entries() const { return entries_; }
    int Count() const { return static_cast<int>(entries_.size()); }
    QStringList Names() const;
    void Clear() { entries_.clear(); }
    // Appends an entry as it is (for building lists in code).
    void Append(const TTemplateEntry &entry) { entries_.append(entry); }

private:
    QString TemplatePath(const QString &fileName) const;

    TTemplateKind *kind_;
    QString listFile_;
    QVector<TTemplateEntry> entries_;
};

// The field-captions kind: ".lab" files in the labels.dat format.
class TLabelsTemplateKind : public TTemplateKind {
public:
    explicit TLabelsTemplateKind(QStringList &labels) : labels_(labels) {}
    QString Extension() const override { return QStringLiteral(".lab"); }
    bool SaveObjectTo(const QString &path) override;
    bool LoadObjectFrom(const QString &path) override;

private:
    QStringList &labels_;
};

// The three process-wide lists. The labels list works on FieldLabels(); the
// owners of the filter list and of the list header install their kinds with
// SetKind.
TTemplateList &FilterTemplates(); // filters.tml, ".flt"
TTemplateList &HeaderTemplates(); // headers.tml, ".hdr"
TTemplateList &LabelTemplates();  // labels.tml, ".lab"

// Reads or writes the three lists in the settings directory (the program
// writes them when the main window closes, besides after each change).
void LoadTemplateLists();
void SaveTemplateLists();

} // namespace qb::store
