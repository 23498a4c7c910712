// Mendkit: one modal dialog; the program ends when it closes.
#include "repair/mendkit_dlg.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    CMendkitDlg dialog;
    dialog.exec();
    return 0;
}
