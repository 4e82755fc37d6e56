/*
 * Completes a bare address with a scheme chosen by service type, then hands it to the replaceable
 * Open function. When Open is empty or fails, an error message with a help topic is raised through
 * the messages store.
 */
#include "browser.h"

#include "messages.h"

#include <QDesktopServices>
#include <QUrl>

namespace qb::comm {

namespace {
constexpr int kBrowserHelpTopic = 113;
}

QString CompleteBrowserAddress(const QString &address, const QString &serviceType)
{
    // An address with a scheme is left exactly as given, whatever the service type.
    if (address.contains(QStringLiteral("://")))
        return address;
    if (serviceType.compare(QStringLiteral("WWW"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("http://") + address;
    if (serviceType.compare(QStringLiteral("Gopher"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("gopher://") + address;
    if (serviceType.compare(QStringLiteral("Ftp"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("ftp://") + address;
    // News addresses take "news:" without slashes, and an address that already starts with it is
    // not prefixed twice.
    if (serviceType.startsWith(QStringLiteral("News"), Qt::CaseInsensitive) &&
        !address.startsWith(QStringLiteral("news:"), Qt::CaseInsensitive))
        return QStringLiteral("news:") + address;
    return address;
}

TBrowser::TBrowser(store::TMessages &messages, QString serviceType)
    : Open([](const QString &url) { return QDesktopServices::openUrl(QUrl(url)); }), messages_(messages),
      serviceType_(std::move(serviceType))
{
}

bool TBrowser::Send(const QString &address)
{
    // Reset first, so Success reports false for an empty address too.
    success_ = false;
    if (address.isEmpty())
        return false;
    // An unset Open counts as failure rather than a call.
    success_ = Open && Open(CompleteBrowserAddress(address, serviceType_));
    if (!success_)
        messages_.Error(QStringLiteral("Browser Not Found!\rYou have to start your Web Browser before using this "
                                       "function.\rSee Help for a list of currently supported browsers."),
                        kBrowserHelpTopic);
    return success_;
}

} // namespace qb::comm
