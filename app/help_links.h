// The Help menu's commands that open something outside the program: the user guide beside the program,
// the download page, a new mail to the support address and the support page.
#pragma once

#include <QString>

// Opens the user guide, Help.html in `programFolder`. Without the guide nothing happens and nothing is
// said: an installation may leave it out.
void OpenHelpContent(const QString& programFolder);

void OpenDownloadPage();
// A new mail to the support address in the user's mail program.
void OpenEmailSupport();
void OpenOnlineSupport();
