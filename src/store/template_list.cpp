/*
 * Keeps the three named-template lists and their list files in the settings directory. Entries are
 * read from and written to a tagged stream, and each add or delete writes the list file at once
 * when one is set. Saving and loading the object a template holds is left to the list's kind. The
 * filter and header lists start without a kind, and the labels list works on FieldLabels() through
 * TLabelsTemplateKind.
 */
#include "template_list.h"

#include "paths.h"
#include "settings.h"
#include "tagged_stream.h"
#include "text_file.h"

#include <QFile>
#include <QSet>

namespace qb::store {

TTemplateList::TTemplateList(TTemplateKind *kind) : kind_(kind) {}

bool TTemplateList::LoadList(const QString &path)
{
    // Clearing first means that a missing or damaged file leaves the list empty.
    entries_.clear();
    QByteArray bytes;
    if (!ReadFileBytes(path, bytes))
        return false;
    TaggedReader in(bytes);
    QVector<TTemplateEntry> read;
    if (in.ReadListBegin()) {
        // Every pass consumes bytes or fails, so a damaged stream cannot loop.
        while (in.Ok() && !in.AtListEnd()) {
            TTemplateEntry entry;
            if (!in.ReadString(entry.Name) || !in.ReadString(entry.FileName))
                break;
            // An entry whose file name is not plain is skipped, and reading goes on with the next
            // entry.
            if (IsPlainFileName(entry.FileName))
                read.append(entry);
        }
        in.ReadListEnd();
    }
    // Entries are collected in a local vector and kept only when the stream reports no error, so a
    // damaged file never yields a partial list.
    if (!in.Ok())
        return false;
    entries_ = read;
    return true;
}

bool TTemplateList::SaveList(const QString &path) const
{
    TaggedWriter out;
    out.WriteListBegin();
    for (const TTemplateEntry &entry : entries_) {
        out.WriteString(entry.Name);
        out.WriteString(entry.FileName);
    }
    out.WriteListEnd();
    return WriteFileBytes(path, out.Bytes());
}

int TTemplateList::FindTemplate(const QString &name) const
{
    for (int i = 0; i < entries_.size(); ++i) {
        if (entries_[i].Name == name)
            return i;
    }
    return -1;
}

QString TTemplateList::NewTemplateFileName() const
{
    if (!kind_)
        return QString();
    const QString extension = kind_->Extension();
    QSet<QString> used;
    for (const TTemplateEntry &entry : entries_)
        used.insert(entry.FileName);
    for (int i = 1; i <= 32000; ++i) {
        // For ".lab", i = 1 gives "tml1.lab" and i = 32000 gives "tml32000.lab", which is exactly
        // 12 characters; the cut only shortens names with longer extensions.
        const QString candidate = (QStringLiteral("tml") + QString::number(i) + extension).left(12);
        // The comparison is exact, so a file name that differs only in case counts as free.
        if (!used.contains(candidate))
            return candidate;
    }
    return QString();
}

QString TTemplateList::TemplatePath(const QString &fileName) const
{
    return FindFileNoCase(Settings().SettingsDir, fileName);
}

bool TTemplateList::AddTemplate(const QString &name)
{
    if (!kind_ || FindTemplate(name) >= 0)
        return false;
    const QString fileName = NewTemplateFileName();
    if (fileName.isEmpty())
        return false;
    // The file is written before the entry is appended, so a failed save leaves the list
    // unchanged.
    if (!kind_->SaveObjectTo(TemplatePath(fileName)))
        return false;
    entries_.append({name, fileName});
    // The result of writing the list file is not checked; the template counts as added either way.
    if (!listFile_.isEmpty())
        SaveListFile();
    return true;
}

bool TTemplateList::LoadTemplate(const QString &name)
{
    const int index = FindTemplate(name);
    // The file name is checked again because Append adds entries without the check that LoadList
    // applies.
    if (!kind_ || index < 0 || !IsPlainFileName(entries_[index].FileName))
        return false;
    return kind_->LoadObjectFrom(TemplatePath(entries_[index].FileName));
}

void TTemplateList::DeleteTemplate(int index)
{
    if (index < 0 || index >= entries_.size())
        return;
    const QString fileName = entries_[index].FileName;
    entries_.removeAt(index);
    // The list first: a list naming a file that is gone would offer a
    // template that fails to load.
    if (!listFile_.isEmpty())
        SaveListFile();
    // A file name that is not plain is only removed from the list and is not deleted from disk.
    if (IsPlainFileName(fileName))
        QFile::remove(TemplatePath(fileName));
}

bool TTemplateList::SaveListFile() const
{
    const QString dir = Settings().SettingsDir;
    if (listFile_.isEmpty() || dir.isEmpty())
        return false;
    return SaveList(FindFileNoCase(dir, listFile_));
}

QStringList TTemplateList::Names() const
{
    QStringList names;
    for (const TTemplateEntry &entry : entries_)
        names.append(entry.Name);
    return names;
}

bool TLabelsTemplateKind::SaveObjectTo(const QString &path) { return WriteTextLines(path, labels_); }

bool TLabelsTemplateKind::LoadObjectFrom(const QString &path) { return ReadTextLines(path, labels_); }

namespace {

TLabelsTemplateKind &LabelsKind()
{
    // The kind is created on first use and bound to FieldLabels(), so loading a labels template
    // replaces those captions in place.
    static TLabelsTemplateKind kind(FieldLabels());
    return kind;
}

const QString kFiltersList = QStringLiteral("filters.tml");
const QString kHeadersList = QStringLiteral("headers.tml");
const QString kLabelsList = QStringLiteral("labels.tml");

} // namespace

namespace {

TTemplateList MakeList(TTemplateKind *kind, const QString &listFile)
{
    TTemplateList list(kind);
    list.SetListFile(listFile);
    return list;
}

} // namespace

TTemplateList &FilterTemplates()
{
    // Each list is a function-local static built on first call. The filter and header lists get
    // their kinds later through SetKind.
    static TTemplateList list = MakeList(nullptr, kFiltersList);
    return list;
}

TTemplateList &HeaderTemplates()
{
    static TTemplateList list = MakeList(nullptr, kHeadersList);
    return list;
}

TTemplateList &LabelTemplates()
{
    static TTemplateList list = MakeList(&LabelsKind(), kLabelsList);
    return list;
}

void LoadTemplateLists()
{
    const QString dir = Settings().SettingsDir;
    // Without a settings directory there are no files to read, so all three lists are emptied.
    if (dir.isEmpty()) {
        FilterTemplates().Clear();
        HeaderTemplates().Clear();
        LabelTemplates().Clear();
        return;
    }
    for (TTemplateList *list : {&FilterTemplates(), &HeaderTemplates(), &LabelTemplates()})
        list->LoadList(FindFileNoCase(dir, list->ListFile()));
}

void SaveTemplateLists()
{
    for (TTemplateList *list : {&FilterTemplates(), &HeaderTemplates(), &LabelTemplates()})
        list->SaveListFile();
}

} // namespace qb::store
