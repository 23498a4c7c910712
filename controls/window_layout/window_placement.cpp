#include "controls/window_layout/window_placement.h"

#include "controls/text/message_box.h"
#include "platform/window_state/window_state_store.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QtEndian>

namespace {

const QString kSection = QStringLiteral("Position");

// How the user asked, by editing the profile, for the saved show state to be overridden.
enum ShowMode {
    ShowModeNone = 0,
    ShowModeSavedCommand = 1,
    ShowModeNormal = 2,
    ShowModeMaximized = 3,
    ShowModeMinimized = 4,
};

// The top of the window stands in for its title bar: the user must be able to take hold of that much of
// it on some screen, or the window is moved.
constexpr int kTitleStripHeight = 24;
constexpr int kMinGrabWidth = 48;
constexpr int kMinGrabHeight = 12;

// Further out than any desktop reaches; such a rectangle is damage, not a place on a screen.
constexpr qint64 kCoordinateLimit = QWIDGETSIZE_MAX;

constexpr Qt::WindowStates kShowStates = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

// Read once, so that every window of the session follows the same override and a save writes back what
// the session started with.
std::optional<int> g_showMode;

int showMode(const WindowStateStore& store) {
    if (!g_showMode)
        g_showMode = store.readInt(kSection, WindowStateStore::DefaultEntry).value_or(ShowModeNone);
    return *g_showMode;
}

void putU32(QByteArray& bytes, int offset, quint32 value) {
    qToLittleEndian(value, bytes.data() + offset);
}

void putI32(QByteArray& bytes, int offset, qint32 value) {
    qToLittleEndian(value, bytes.data() + offset);
}

quint32 u32At(const QByteArray& bytes, int offset) {
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

qint32 i32At(const QByteArray& bytes, int offset) {
    return qFromLittleEndian<qint32>(bytes.constData() + offset);
}

bool withinLimit(qint64 coordinate) {
    return coordinate >= -kCoordinateLimit && coordinate <= kCoordinateLimit;
}

Qt::WindowStates stateToShow(const WindowPlacement& placement, int mode) {
    const bool toMaximized = placement.flags & WindowPlacement::RestoreToMaximized;
    quint32 command = placement.showCommand;
    switch (mode) {
    case ShowModeSavedCommand:
        break;
    case ShowModeNormal:
        command = WindowPlacement::ShowNormal;
        break;
    case ShowModeMaximized:
        command = WindowPlacement::ShowMaximized;
        break;
    case ShowModeMinimized:
        command = WindowPlacement::ShowMinimized;
        break;
    default:
        // A program that starts minimized looks as if it did not start: come back as before minimizing.
        if (command == WindowPlacement::ShowMinimized)
            command = toMaximized ? WindowPlacement::ShowMaximized : WindowPlacement::ShowNormal;
        break;
    }
    switch (command) {
    case WindowPlacement::ShowMaximized:
        return Qt::WindowMaximized;
    case WindowPlacement::ShowMinimized:
        return toMaximized ? Qt::WindowMinimized | Qt::WindowMaximized : Qt::WindowMinimized;
    default:
        return Qt::WindowNoState;
    }
}

// A placement saved with a monitor that has since gone would open the window where nobody can reach it.
QRect reachableGeometry(const QRect& geometry) {
    const QRect titleStrip(geometry.topLeft(), QSize(geometry.width(), kTitleStripHeight));
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const QScreen* screen : screens) {
        const QRect grip = titleStrip & screen->availableGeometry();
        if (grip.width() >= kMinGrabWidth && grip.height() >= kMinGrabHeight)
            return geometry;
    }
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    return QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, geometry.size().boundedTo(available.size()),
                               available);
}

} // namespace

QByteArray WindowPlacement::toBytes() const {
    QByteArray bytes(ByteSize, '\0');
    putU32(bytes, 0, ByteSize);
    putU32(bytes, 4, flags);
    putU32(bytes, 8, showCommand);
    putI32(bytes, 12, minimizedPosition.x());
    putI32(bytes, 16, minimizedPosition.y());
    putI32(bytes, 20, maximizedPosition.x());
    putI32(bytes, 24, maximizedPosition.y());
    putI32(bytes, 28, normalGeometry.left());
    putI32(bytes, 32, normalGeometry.top());
    putI32(bytes, 36, normalGeometry.left() + normalGeometry.width());
    putI32(bytes, 40, normalGeometry.top() + normalGeometry.height());
    return bytes;
}

std::optional<WindowPlacement> WindowPlacement::fromBytes(const QByteArray& bytes) {
    if (bytes.size() != ByteSize || u32At(bytes, 0) != ByteSize)
        return std::nullopt;
    const qint64 left = i32At(bytes, 28);
    const qint64 top = i32At(bytes, 32);
    const qint64 right = i32At(bytes, 36);
    const qint64 bottom = i32At(bytes, 40);
    if (right <= left || bottom <= top)
        return std::nullopt;
    if (!withinLimit(left) || !withinLimit(top) || !withinLimit(right) || !withinLimit(bottom))
        return std::nullopt;

    WindowPlacement placement;
    placement.flags = u32At(bytes, 4);
    placement.showCommand = u32At(bytes, 8);
    placement.minimizedPosition = QPoint(i32At(bytes, 12), i32At(bytes, 16));
    placement.maximizedPosition = QPoint(i32At(bytes, 20), i32At(bytes, 24));
    placement.normalGeometry = QRect(int(left), int(top), int(right - left), int(bottom - top));
    return placement;
}

bool SavePlacement(QWidget* window, const QString& key, WindowStateStore& store) {
    const Qt::WindowStates state = window->windowState();
    const bool minimized = state.testFlag(Qt::WindowMinimized);
    const bool maximized = state.testFlag(Qt::WindowMaximized);

    WindowPlacement placement;
    placement.normalGeometry = window->geometry();
    if (state & kShowStates) {
        const QRect normal = window->normalGeometry();
        if (normal.isValid())
            placement.normalGeometry = normal;
    }
    if (minimized) {
        placement.showCommand = WindowPlacement::ShowMinimized;
        if (maximized)
            placement.flags = WindowPlacement::RestoreToMaximized;
    } else if (maximized) {
        placement.showCommand = WindowPlacement::ShowMaximized;
    }

    const bool placementSaved = store.writeBinary(kSection, key, placement.toBytes());
    const bool modeSaved = store.writeInt(kSection, WindowStateStore::DefaultEntry, showMode(store));
    return placementSaved && modeSaved;
}

bool RestorePlacement(QWidget* window, const QString& key, WindowStateStore& store) {
    window->setWindowState(window->windowState() & ~kShowStates);
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    window->setGeometry(
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->size(), screen->availableGeometry()));

    const int mode = showMode(store);
    const std::optional<QByteArray> bytes = store.readBinary(kSection, key);
    const std::optional<WindowPlacement> placement =
        bytes ? WindowPlacement::fromBytes(*bytes) : std::nullopt;
    if (!placement)
        return false;

    // The geometry first: setting a maximized or minimized state keeps the geometry it replaces as the
    // normal one.
    window->setGeometry(reachableGeometry(placement->normalGeometry));
    window->setWindowState((window->windowState() & ~kShowStates) | stateToShow(*placement, mode));
    return true;
}

void SavePlacementOrWarn(QWidget* window, const QString& key, WindowStateStore& store) {
    if (!SavePlacement(window, key, store))
        ShowMessageBox(window, {.icon = QMessageBox::Warning, .text = QStringLiteral("Fail to Save!")});
}

void ForgetPlacementShowMode() {
    g_showMode.reset();
}
