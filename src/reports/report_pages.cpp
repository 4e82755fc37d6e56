/*
 * Keeps each process's work files under a per-user root in the temporary directory, and writes and
 * reads a page file made of a header (magic word, page size in inches, orientation, margins)
 * followed by one length-prefixed byte block per recorded QPicture page. TPageFileWriter flushes
 * after the header and after every page, so a TPageFileReader opened while pages are still being
 * added can call Refresh to index blocks that have since become whole. The reader keeps one byte
 * offset per complete page and seeks to it in Page.
 */
#include "report_pages.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace qb::reports {

namespace {

constexpr quint32 kMagic = 0x51425250; // "QBRP"

bool ProcessRuns(qint64 pid) { return pid > 0 && QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); }

} // namespace

QString WorkRoot()
{
    // The user id in the name gives each user a separate root, so RemoveStaleWorkFiles only sees
    // that user's process directories.
    return QDir::tempPath() + QStringLiteral("/quillbook-reports-%1").arg(uint(getuid()));
}

QString WorkFilePath()
{
    const QString root = WorkRoot();
    QDir().mkpath(root);
    // Owner-only read, write and search, set on every call, so an already existing root is
    // narrowed too.
    QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString dir = root + QLatin1Char('/') + QString::number(QCoreApplication::applicationPid());
    QDir().mkpath(dir);
    return dir + QStringLiteral("/temp$$$.rpt");
}

void RemoveStaleWorkFiles()
{
    QDir root(WorkRoot());
    if (!root.exists())
        return;
    const qint64 self = QCoreApplication::applicationPid();
    for (const QString &name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        // Removed are names that are not a number, numbers with no /proc entry, and this process's
        // own number, so a run also starts without a leftover directory of its own pid.
        if (!ok || (pid != self && !ProcessRuns(pid)) || pid == self)
            QDir(root.filePath(name)).removeRecursively();
    }
}

TPageFileWriter::TPageFileWriter(const QString &path, const QPageLayout &layout) : file_(path)
{
    ok_ = file_.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (!ok_)
        return;
    QDataStream out(&file_);
    out << kMagic << layout.pageSize().size(QPageSize::Inch) << qint32(layout.orientation())
        << layout.margins(QPageLayout::Inch);
    // ok_ stays true only when the header was serialized and flushed; a writer that failed here
    // makes every Add return false.
    ok_ = out.status() == QDataStream::Ok && file_.flush();
}

bool TPageFileWriter::Add(const QPicture &page)
{
    if (!ok_)
        return false;
    QDataStream out(&file_);
    // QDataStream writes a QByteArray as a 32-bit length followed by the bytes; Refresh walks
    // these prefixes without reading the pages.
    out << QByteArray(page.data(), qsizetype(page.size()));
    ok_ = out.status() == QDataStream::Ok && file_.flush();
    return ok_;
}

bool TPageFileWriter::Close()
{
    if (file_.isOpen()) {
        ok_ = file_.flush() && ok_;
        file_.close();
    }
    return ok_;
}

TPageFileReader::TPageFileReader(const QString &path) : file_(path)
{
    if (!file_.open(QIODevice::ReadOnly))
        return;
    QDataStream in(&file_);
    quint32 magic = 0;
    QSizeF size;
    qint32 orientation = 0;
    QMarginsF margins;
    in >> magic >> size >> orientation >> margins;
    if (in.status() != QDataStream::Ok || magic != kMagic || !size.isValid())
        return;
    layout_ = QPageLayout(QPageSize(size, QPageSize::Inch, QString(), QPageSize::FuzzyMatch),
                          orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
                          QPageLayout::Inch);
    // In full-page mode setMargins takes the stored margins without checking them against the page
    // size's minimum margins; orientation 1 is Landscape, any other value Portrait.
    layout_.setMode(QPageLayout::FullPageMode);
    layout_.setMargins(margins);
    scanned_ = file_.pos();
    ok_ = true;
    Refresh();
}

int TPageFileReader::Refresh()
{
    if (!ok_)
        return 0;
    // Each page is a length-prefixed block: the index needs only the lengths.
    const qint64 size = file_.size();
    while (scanned_ + 4 <= size) {
        if (!file_.seek(scanned_))
            break;
        QDataStream in(&file_);
        quint32 length = 0;
        in >> length;
        // Example: a 1000-byte page whose block starts at offset 60 is indexed only once the file
        // holds 1064 bytes, and the next block starts at 1064. A short block or the null-array
        // length 0xFFFFFFFF stops the scan with scanned_ left on that block for the next call.
        if (in.status() != QDataStream::Ok || length == 0xFFFFFFFF || scanned_ + 4 + qint64(length) > size)
            break;
        offsets_.push_back(scanned_);
        scanned_ += 4 + qint64(length);
    }
    return PageCount();
}

QPicture TPageFileReader::Page(int index)
{
    QPicture page;
    if (index < 0 || index >= PageCount() || !file_.seek(offsets_[size_t(index)]))
        return page;
    QDataStream in(&file_);
    QByteArray bytes;
    in >> bytes;
    page.setData(bytes.constData(), uint(bytes.size()));
    return page;
}

} // namespace qb::reports
