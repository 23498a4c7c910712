// CAboutDlg: the About box of the Help menu and the window menu: the program's icon, name and version,
// and links to its home page and to a mail to its support.
#pragma once

#include <QDialog>

class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
