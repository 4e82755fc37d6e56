// The preview's work file "temp$$$.rpt": the page layout followed by the
// recorded pages, written one page at a time while a report runs and read
// back one page at a time by the preview. It lives in a directory of this
// process under the user's temporary directory, so a second program never
// touches it; a directory left by a process that ended (a crash) is removed
// at the next start.
//
// Logic only (QtGui).
#pragma once

#include <QFile>
#include <QPageLayout>
#include <QPicture>
#include <QString>

#include <vector>

namespace qb::reports {

// The directory of the work files of all processes of this user.
QString WorkRoot();
// This process's work file path (the directory is created, private).
QString WorkFilePath();
// Removes the work directories of processes that no longer run.
void RemoveStaleWorkFiles();

class TPageFileWriter {
public:
    // Creates (replaces) the file; Ok() false when it cannot be written.
    TPageFileWriter(const QString &path, const QPageLayout &layout);
    bool Ok() const { return ok_; }
    // Appends a page and flushes it, so a reader of the file sees it whole.
    bool Add(const QPicture &page);
    bool Close();

private:
    QFile file_;
    bool ok_ = false;
};

class TPageFileReader {
public:
    // Reads the layout and indexes the pages; Ok() false for a damaged file.
    explicit TPageFileReader(const QString &path);
    bool Ok() const { return ok_; }
    const QPageLayout &Layout() const { return layout_; }
    int PageCount() const { return int(offsets_.size()); }
    QPicture Page(int index);
    void Close() { file_.close(); }
    // Indexes the pages written since the last look (a report still
    // writing the file); gives the new page count. A page not yet written
    // whole waits for the next call.
    int Refresh();

private:
    QFile file_;
    QPageLayout layout_;
    std::vector<qint64> offsets_;
    qint64 scanned_ = 0; // where the next page's block begins
    bool ok_ = false;
};

} // namespace qb::reports
