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

// Whether run-length pixel data writes every pixel. The decoder leaves the pixels that a move, an
// early end of line or an early end of the picture skips as they were in memory.
bool writesEveryPixel(const QByteArray& file, qint64 offset, qint64 width, qint64 height, bool fourBits)
{
    const auto* d = reinterpret_cast<const uchar*>(file.constData());
    const qint64 size = file.size();
    qint64 pos = offset, x = 0, y = 0;
    while (pos + 1 < size && y < height) {
        const int count = d[pos], code = d[pos + 1];
        pos += 2;
        if (count > 0) {
            x += count;  // a run of one value
        } else if (code == 0) {  // end of line
            if (x < width)
                return false;
            x = 0;
            ++y;
        } else if (code == 1) {  // end of the picture
            return y >= height || (y == height - 1 && x >= width);
        } else if (code == 2) {  // a move skips pixels
            return false;
        } else {  // `code` pixels as they stand, padded to a whole word
            x += code;
            const qint64 bytes = fourBits ? (code + 1) / 2 : code;
            pos += (bytes + 1) / 2 * 2;
        }
    }
    return y >= height || (y == height - 1 && x >= width);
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
        if (compression == 1 || compression == 2)
            return writesEveryPixel(file, qFromLittleEndian<quint32>(p + 10),
                                    qAbs(qint64(qFromLittleEndian<qint32>(p + 18))),
                                    qAbs(qint64(qFromLittleEndian<qint32>(p + 22))), compression == 2);
        if (compression != 0 && compression != 3)
            return true;
        width = qAbs(qint64(qFromLittleEndian<qint32>(p + 18)));
        height = qAbs(qint64(qFromLittleEndian<qint32>(p + 22)));
        bits = qFromLittleEndian<quint16>(p + 28);
    } else {
        // No bitmap has an info header of this size. The decoder would read it as the oldest
        // kind, and rows the file does not hold would come from whatever memory it had.
        return false;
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
    // A pixel may name a colour beyond a short palette, and QImage then reads past its table.
    // Such a pixel is black, as QImage paints it.
    if (image.depth() <= 8 && image.colorCount() > 0 && image.colorCount() < (1 << image.depth())) {
        QList<QRgb> table = image.colorTable();
        table.resize(qsizetype(1) << image.depth(), qRgb(0, 0, 0));
        image.setColorTable(table);
    }
    return image;
}

}  // namespace dbctrls
