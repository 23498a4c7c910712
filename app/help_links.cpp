#include "app/help_links.h"

#include "engine/product_info.h"
#include "platform/shell/shell_services.h"

#include <QFileInfo>
#include <QUrl>

namespace {

// The commands do not report a failed open: there is nothing the user could do about it here.
void Open(const QUrl& url) {
    Shell().open(url);
}

} // namespace

void OpenHelpContent(const QString& programFolder) {
    const QString guide = programFolder + QStringLiteral("/Help.html");
    if (QFileInfo(guide).isFile())
        Open(QUrl::fromLocalFile(guide));
}

void OpenDownloadPage() {
    Open(QUrl(ProductInfo::DownloadAddress.toString()));
}

void OpenEmailSupport() {
    Open(QUrl(QStringLiteral("mailto:") + ProductInfo::SupportMail.toString()));
}

void OpenOnlineSupport() {
    Open(QUrl(ProductInfo::SupportAddress.toString()));
}
