// The main window's toolbar: nine 48 × 48 buttons; the Format button shows the output format.
#pragma once

#include <QToolBar>

class MainCommands;

class MainToolBar : public QToolBar {
    Q_OBJECT
public:
    MainToolBar(MainCommands& commands, QWidget* parent);

    // The Format button's image for an AudioFormat code (1 WAV, 2 MP3, 3 WMA, 4 OGG).
    void setFormatImage(int outputFormat);
    QString formatImageName() const { return m_formatImage; }

private:
    MainCommands& m_commands;
    QString m_formatImage;
};

// The application's icon; the Convert button shows it too.
QIcon ApplicationIcon();
