// WindowStateStore: the per-user store of how the windows looked (placements, list columns, sort order,
// splitter position), kept apart from the output settings in Config.ini.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// A view of the application's native QSettings store (organisation "Brisklyn Corporation", application
// "Sonavert"), one group per section. A section name written with a backslash ("splt\init_v103") is
// stored as nested groups ("splt/init_v103"). The default value of a section, which has no name of its
// own, is the entry "Default".
//
// Used on the user-interface thread only. Each owner reads its values when its window is created and
// writes them once when it closes; a write reports success only when it reached the disk.
class WindowStateStore {
public:
    static inline const QString DefaultEntry = QStringLiteral("Default");

    // A binary value; nothing when it is absent or not binary.
    std::optional<QByteArray> readBinary(const QString& section, const QString& entry) const;
    // An integer value; nothing when it is absent or not a number.
    std::optional<int> readInt(const QString& section, const QString& entry) const;
    // A text value; nothing when it is absent or not a text.
    std::optional<QString> readString(const QString& section, const QString& entry) const;

    bool writeBinary(const QString& section, const QString& entry, const QByteArray& value);
    bool writeInt(const QString& section, const QString& entry, int value);
    bool writeString(const QString& section, const QString& entry, const QString& value);

private:
    static QString keyOf(const QString& section, const QString& entry);
    bool write(const QString& key, const QVariant& value);
};
