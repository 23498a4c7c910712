/*
 * Breaks a file at its own path, one branch per damage name, giving the same result on every run.
 */
#include "tests/support/damaged_file.h"

#include <QByteArray>
#include <QFile>

namespace fixture {

bool DamageFile(const QString& path, const QString& damage, const QString& wav, qint64 headerBytes) {
    QFile file(path);
    const qint64 size = file.size();
    // QFile::copy refuses to overwrite, so the old file has to go first.
    if (damage == QStringLiteral("wav"))
        return file.remove() && QFile::copy(wav, path);
    if (damage == QStringLiteral("empty"))
        return file.resize(0);
    if (damage == QStringLiteral("cut-headers"))
        return file.resize(headerBytes);
    if (damage == QStringLiteral("cut-audio"))
        return file.resize(size * 6 / 10);
    if (damage == QStringLiteral("garbage")) {
        // ReadWrite keeps the existing bytes, where WriteOnly alone would truncate them. A file
        // under 6,000 bytes grows, as the noise runs past its end.
        if (!file.open(QIODevice::ReadWrite) || !file.seek(size / 2))
            return false;
        QByteArray noise(3000, '\0');
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919) >> 3);
        file.write(noise);
        file.close();
    }
    return true;
}

} // namespace fixture
