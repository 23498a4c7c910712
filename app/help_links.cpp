#include "app/help_links.h"

#include "engine/product_info.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

// Written and read on the GUI thread only, where the menu commands run.
HelpUrlOpener& CurrentOpener() {
    static HelpUrlOpener opener = &QDesktopServices::openUrl;
    return opener;
}

// The commands do not report a failed open: there is nothing the user could do about it here.
void Open(const QUrl& url) {
    CurrentOpener()(url);
}

} // namespace

HelpUrlOpener SetHelpUrlOpener(HelpUrlOpener opener) {
    HelpUrlOpener previous = std::move(CurrentOpener());
    CurrentOpener() = opener ? std::move(opener) : HelpUrlOpener(&QDesktopServices::openUrl);
    return previous;
}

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
