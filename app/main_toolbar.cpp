/*
 * Fills the toolbar with one icon button per command in a fixed table and keeps the Format
 * button's picture in step with the output format. The buttons stand for the QActions that
 * MainCommands hands out, so icons are changed on the action and the button follows.
 */
#include "app/main_toolbar.h"

#include "app/main_commands.h"
#include "settings/view/formats/format_views.h"

#include <QAction>
#include <QWidget>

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
    // Stops a right click here; otherwise QMainWindow would offer its own menu, from which the
    // toolbar can be hidden.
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
        // Creates the button, so widgetForAction() can find it only after this call.
        addAction(action);
        // The buttons show only an image: a screen reader says the command and its prompt.
        if (QWidget* widget = widgetForAction(action)) {
            widget->setAccessibleName(action->text());
            widget->setAccessibleDescription(MainCommands::prompt(button.id));
        }
    }
    // Replaces the table's icon for ID_FORMAT and gives m_formatImage its first value.
    setFormatImage(2);
}

void MainToolBar::setFormatImage(int outputFormat) {
    // A code without a format shows the built-in format's image.
    const FormatView* view = FindFormatView(outputFormat);
    if (!view)
        view = FindFormatView(OutputSettings{}.outputFormat);
    m_formatImage = QString::fromLatin1(view->icon);
    m_commands.action(ID_FORMAT)->setIcon(Icon(m_formatImage));
}
