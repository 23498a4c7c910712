#include "app/main_toolbar.h"

#include "app/main_commands.h"

#include <QAction>

namespace {
QIcon Icon(const QString& name) {
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(name));
}
} // namespace

QIcon ApplicationIcon() {
    return Icon(QStringLiteral("sonavert"));
}

MainToolBar::MainToolBar(MainCommands& commands, QWidget* parent)
    : QToolBar(QStringLiteral("Toolbar"), parent), m_commands(commands) {
    setObjectName(QStringLiteral("toolbar"));
    setIconSize(QSize(48, 48));
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setContextMenuPolicy(Qt::PreventContextMenu);

    const struct {
        CommandId id;
        const char* icon;
    } buttons[] = {
        {ID_ADD_FILES, "add-files"}, {ID_ADD_FOLDER, "add-folder"}, {ID_ADD_SUBFOLDERS, "add-subfolders"},
        {ID_FORMAT, "format-mp3"},   {ID_CONVERT, "sonavert"},      {ID_OPTIONS, "options"},
        {ID_DOWNLOAD, "download"},   {ID_HELP_CONTENT, "help"},     {ID_ABOUT, "about"},
    };
    for (const auto& button : buttons) {
        QAction* action = commands.action(button.id);
        action->setIcon(Icon(QString::fromLatin1(button.icon)));
        addAction(action);
    }
    setFormatImage(2);
}

void MainToolBar::setFormatImage(int outputFormat) {
    static const char* const names[] = {"format-mp3", "format-wav", "format-mp3", "format-wma", "format-ogg"};
    m_formatImage = QString::fromLatin1(names[outputFormat >= 1 && outputFormat <= 4 ? outputFormat : 2]);
    m_commands.action(ID_FORMAT)->setIcon(Icon(m_formatImage));
}
