#include "tests/formats/other/other_sources_fixture.h"

#include <QFile>
#include <QtEndian>
#include <vector>

namespace othertest {

namespace {

constexpr int kDsdRate = 2822400;
constexpr int kBlockBytes = 4096;

template <typename T> void Put(QByteArray& bytes, T value) {
    char raw[sizeof(T)];
    qToLittleEndian(value, raw);
    bytes.append(raw, sizeof(T));
}

// One channel's bits of the sine, LSB first, as a second-order modulator makes them.
QByteArray ModulatedSine(int64_t bits, double phase) {
    QByteArray out(bits / 8, '\0');
    double first = 0;
    double second = 0;
    double fed = 1;
    for (int64_t k = 0; k < bits; ++k) {
        const double x = 0.5 * std::sin(2 * M_PI * 1000.0 * double(k) / kDsdRate + phase);
        first += x - fed;
        second += first - fed;
        fed = second >= 0 ? 1.0 : -1.0;
        if (fed > 0)
            out[qsizetype(k / 8)] = char(uchar(out[qsizetype(k / 8)]) | (1u << (k % 8)));
    }
    return out;
}

} // namespace

bool WriteDsf(const QString& path, double seconds) {
    const int64_t bits = int64_t(kDsdRate * seconds) / 8 * 8;
    const std::vector<QByteArray> channels = {ModulatedSine(bits, 0.0), ModulatedSine(bits, 0.5)};
    const int64_t blocks = (bits / 8 + kBlockBytes - 1) / kBlockBytes;
    QByteArray data;
    for (int64_t block = 0; block < blocks; ++block) {
        for (const QByteArray& channel : channels) {
            QByteArray part = channel.mid(qsizetype(block * kBlockBytes), kBlockBytes);
            part.resize(kBlockBytes, '\0');
            data += part;
        }
    }
    QByteArray file("DSD ");
    Put<quint64>(file, 28);
    Put<quint64>(file, quint64(28 + 52 + 12 + data.size()));
    Put<quint64>(file, 0); // no metadata
    file += "fmt ";
    Put<quint64>(file, 52);
    Put<quint32>(file, 1); // version
    Put<quint32>(file, 0); // DSD raw
    Put<quint32>(file, 2); // stereo
    Put<quint32>(file, 2);
    Put<quint32>(file, kDsdRate);
    Put<quint32>(file, 1); // bits per sample: LSB first
    Put<quint64>(file, quint64(bits));
    Put<quint32>(file, kBlockBytes);
    Put<quint32>(file, 0);
    file += "data";
    Put<quint64>(file, quint64(12 + data.size()));
    file += data;
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(file) == file.size();
}

} // namespace othertest
