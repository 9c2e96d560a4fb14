#include "dbctrls/Bitmap.h"

#include <QtEndian>
#include <algorithm>
#include <limits>

#include "rtl/SysUtils.h"

namespace dbctrls {

namespace {

constexpr int kHeaderSize = 8;

bool hasHeader(const QByteArray& bytes)
{
    if (bytes.size() < kHeaderSize)
        return false;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    return qFromLittleEndian<quint16>(p) == 1 && qFromLittleEndian<quint16>(p + 2) == 256 &&
           qFromLittleEndian<quint32>(p + 4) == quint32(bytes.size() - kHeaderSize);
}

// Whether an uncompressed bitmap holds every pixel row its headers promise. The decoder would
// show a file cut short with the missing rows taken from whatever memory it had.
bool holdsItsRows(const QByteArray& file)
{
    if (file.size() < 26)
        return false;
    const auto* p = reinterpret_cast<const uchar*>(file.constData());
    const qint64 offset = qFromLittleEndian<quint32>(p + 10);
    const qint64 infoSize = qFromLittleEndian<quint32>(p + 14);
    qint64 width = 0, height = 0, bits = 0;
    if (infoSize == 12) {
        width = qFromLittleEndian<quint16>(p + 18);
        height = qFromLittleEndian<quint16>(p + 20);
        bits = qFromLittleEndian<quint16>(p + 24);
    } else if (infoSize >= 40 && file.size() >= 54) {
        const quint32 compression = qFromLittleEndian<quint32>(p + 30);
        if (compression != 0 && compression != 3)  // run-length data: the decoder checks its own
            return true;
        width = qAbs(qint64(qFromLittleEndian<qint32>(p + 18)));
        height = qAbs(qint64(qFromLittleEndian<qint32>(p + 22)));
        bits = qFromLittleEndian<quint16>(p + 28);
    } else {
        return true;  // a header the decoder does not know: it refuses it itself
    }
    const qint64 stride = (width * bits + 31) / 32 * 4;
    const qint64 start = std::max(offset, 14 + infoSize);
    // Rows beyond what any file could hold: no bitmap (and no overflow working it out).
    if (stride > 0 && height > (std::numeric_limits<qint64>::max() - start) / stride)
        return false;
    return file.size() >= start + stride * height;
}

}  // namespace

QImage loadBitmap(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    const QByteArray file = hasHeader(bytes) ? bytes.mid(kHeaderSize) : bytes;
    QImage image;
    // Only a Windows bitmap is a picture here, whatever else QImage could read.
    if (!file.startsWith("BM") || !holdsItsRows(file) || !image.loadFromData(file, "BMP") || image.isNull())
        throw rtl::EInvalidGraphic(QStringLiteral("Bitmap image is not valid"));
    return image;
}

}  // namespace dbctrls
