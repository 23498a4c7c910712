/*
 * Reads and writes single typed values in the application's default QSettings, which is found by
 * the organisation and application names set on QCoreApplication beforehand. Each call opens its
 * own QSettings, so the class holds no state between calls. Readers and writers build their keys
 * with keyOf(), and the writers all end in write().
 */
#include "platform/window_state/window_state_store.h"

#include <QSettings>
#include <QVariant>

// QSettings takes "/" as its group separator, so "splt\init_v103" with "Default" becomes
// "splt/init_v103/Default".
QString WindowStateStore::keyOf(const QString& section, const QString& entry) {
    QString group = section;
    group.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return group + QLatin1Char('/') + entry;
}

std::optional<QByteArray> WindowStateStore::readBinary(const QString& section, const QString& entry) const {
    const QSettings settings;
    const QVariant value = settings.value(keyOf(section, entry));
    // The stored type is compared because toByteArray() would also convert a text.
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return value.toByteArray();
}

std::optional<int> WindowStateStore::readInt(const QString& section, const QString& entry) const {
    const QSettings settings;
    const QVariant value = settings.value(keyOf(section, entry));
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    // Converted and not compared by type, since a text-based settings file gives numbers back as
    // strings; ok tells a stored 0 from a text that is no number.
    const int number = value.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

std::optional<QString> WindowStateStore::readString(const QString& section, const QString& entry) const {
    const QSettings settings;
    const QVariant value = settings.value(keyOf(section, entry));
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

bool WindowStateStore::writeBinary(const QString& section, const QString& entry, const QByteArray& value) {
    return write(keyOf(section, entry), value);
}

bool WindowStateStore::writeInt(const QString& section, const QString& entry, int value) {
    return write(keyOf(section, entry), value);
}

bool WindowStateStore::writeString(const QString& section, const QString& entry, const QString& value) {
    return write(keyOf(section, entry), value);
}

bool WindowStateStore::write(const QString& key, const QVariant& value) {
    // Written through at once: the program may end right after its windows close.
    QSettings settings;
    settings.setValue(key, value);
    settings.sync();
    // Asked after sync(), because setValue() alone does not yet show whether the file can be
    // written.
    return settings.status() == QSettings::NoError;
}
