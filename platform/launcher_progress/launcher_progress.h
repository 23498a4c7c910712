// LauncherProgress: the progress that the desktop's launcher or task bar shows on the program's entry,
// sent as the launcher-entry signal over the session bus. Without a session bus it does nothing.
#pragma once

#include <QString>
#include <QVariantMap>

class LauncherProgress {
public:
    enum class State { None, Indeterminate, Normal };

    // `desktopEntry` names the program's desktop file, e.g. "sonavert.desktop".
    explicit LauncherProgress(QString desktopEntry = QStringLiteral("sonavert.desktop"));

    // Indeterminate shows the bar without a value (the launcher-entry signal knows no moving bar).
    void setState(State state);
    // Normal state: a fraction from 0 to 1.
    void setValue(double fraction);

    // Marks the entry as wanting attention (a batch logged an error) until the state changes again.
    void setUrgent(bool urgent);

    State state() const { return m_state; }

private:
    void send(const QVariantMap& properties);

    QString m_appUri;
    State m_state = State::None;
};
