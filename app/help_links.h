// The Help menu's commands that open something outside the program: the user guide beside the program,
// the download page, a new mail to the support address and the support page.
#pragma once

#include <QString>
#include <functional>

class QUrl;

// Hands an address to whatever opens it; false when nothing could.
using HelpUrlOpener = std::function<bool(const QUrl&)>;

// Replaces how these commands open addresses, so that tests see what would be opened; an empty opener
// restores QDesktopServices::openUrl. Returns the opener it replaced.
HelpUrlOpener SetHelpUrlOpener(HelpUrlOpener opener);

// Opens the user guide, Help.html in `programFolder`. Without the guide nothing happens and nothing is
// said: an installation may leave it out.
void OpenHelpContent(const QString& programFolder);

void OpenDownloadPage();
// A new mail to the support address in the user's mail program.
void OpenEmailSupport();
void OpenOnlineSupport();
