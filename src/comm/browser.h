// TBrowser: one request to show a web address in the user's web browser.
// The address is completed first (a bare address gets the prefix of its
// service type), then handed to the desktop, which passes it to the running
// browser or starts the default one. When nothing takes it the user is told
// to start a browser.
#pragma once

#include <QString>

#include <functional>

namespace qb::store {
class TMessages;
}

namespace qb::comm {

// The address as it is sent: unchanged when it contains "://"; otherwise
// "http://" for "WWW", "gopher://" for "Gopher", "ftp://" for "Ftp" and
// "news:" for a type beginning with "News" (unless the address already
// begins with it); types compare without regard to case.
QString CompleteBrowserAddress(const QString &address, const QString &serviceType);

class TBrowser {
public:
    explicit TBrowser(store::TMessages &messages, QString serviceType = QStringLiteral("WWW"));

    // Sends the address; nothing when it is empty. True when a browser took it.
    bool Send(const QString &address);
    bool Success() const { return success_; }

    // Hands the completed address to the desktop; QDesktopServices::openUrl
    // by default. Tests replace it.
    std::function<bool(const QString &url)> Open;

private:
    store::TMessages &messages_;
    QString serviceType_;
    bool success_ = false;
};

} // namespace qb::comm
