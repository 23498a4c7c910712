// Window placement: where a resizable window was and how it was shown, saved in the window-state store
// when it closes and applied when it is created again.
#pragma once

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QString>
#include <optional>

class QWidget;
class WindowStateStore;

// The placement keys under the store's "Position" section.
inline const QString MainWindowPlacementKey = QStringLiteral("{08498238-9FCE-4F3C-861C-BE77C5E25FD5}");
inline const QString ProgressWindowPlacementKey = QStringLiteral("{104A7F6F-FFA3-4293-B808-9578D46FEC55}");

// A placement as stored: 44 bytes, little-endian, in the window-placement layout that users' profiles
// already hold (length, flags, show command, minimized position, maximized position, normal rectangle
// with exclusive right and bottom edges), so that their windows come back where they left them.
struct WindowPlacement {
    static constexpr int ByteSize = 44;
    // In flags: the window was maximized when it was minimized, so it comes back maximized.
    static constexpr quint32 RestoreToMaximized = 2;
    // The show commands this program writes; others read from a profile are shown normally.
    static constexpr quint32 ShowNormal = 1;
    static constexpr quint32 ShowMinimized = 2;
    static constexpr quint32 ShowMaximized = 3;

    quint32 flags = 0;
    quint32 showCommand = ShowNormal;
    QPoint minimizedPosition{-1, -1};
    QPoint maximizedPosition{-1, -1};
    // The window's geometry when neither minimized nor maximized.
    QRect normalGeometry;

    QByteArray toBytes() const;
    // Nothing unless the value is exactly ByteSize bytes, says so in its length field and holds a normal
    // rectangle a window can take (not empty, edges within the range of widget sizes).
    static std::optional<WindowPlacement> fromBytes(const QByteArray& bytes);

    bool operator==(const WindowPlacement&) const = default;
};

// Writes the window's placement under `key` and writes back the show mode read at the first restore
// (or as stored, when nothing was restored yet). True only when both reached the disk.
bool SavePlacement(QWidget* window, const QString& key, WindowStateStore& store);

// Centres the window, at its current size, on its screen; then, when a placement is stored under `key`,
// gives the window that placement's geometry (moved onto the primary screen when it could not be grabbed
// on any screen) and state, and returns true. The state is set before the window is shown, so the
// caller shows it with show(). False, leaving the window centred and normal, when nothing usable is
// stored.
bool RestorePlacement(QWidget* window, const QString& key, WindowStateStore& store);

// SavePlacement, telling the user with a warning box when the placement could not be saved.
void SavePlacementOrWarn(QWidget* window, const QString& key, WindowStateStore& store);

// Forgets the show mode read at the first restore, so that the next restore reads it from the store
// again, as at the start of the program.
void ForgetPlacementShowMode();
