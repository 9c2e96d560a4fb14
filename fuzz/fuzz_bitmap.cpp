// An image column's bytes through the image control's loader: the optional 8-byte header, then
// the Windows bitmap decoder.
#include <QBitArray>
#include <QByteArray>
#include <QList>
#include <QImage>
#include <QtEndian>
#include <cstdint>
#include <optional>

#include "FuzzSupport.h"
#include "dbctrls/Bitmap.h"
#include "rtl/SysUtils.h"

namespace {

// The image, or nothing when the loader refuses the bytes.
std::optional<QImage> load(const QByteArray& bytes)
{
    try {
        return dbctrls::loadBitmap(bytes);
    } catch (const rtl::EInvalidGraphic&) {
        return std::nullopt;
    }
}

// The fewest bytes an uncompressed bitmap file of its header's size needs (file header, info
// header and every pixel row), or 0 for a compressed or unknown one.
qint64 leastUncompressedSize(const QByteArray& file)
{
    const auto* p = reinterpret_cast<const uchar*>(file.constData());
    if (file.size() < 26)
        return 0;
    const quint32 infoSize = qFromLittleEndian<quint32>(p + 14);
    qint64 width = 0, height = 0, bits = 0;
    if (infoSize == 12) {
        width = qFromLittleEndian<quint16>(p + 18);
        height = qFromLittleEndian<quint16>(p + 20);
        bits = qFromLittleEndian<quint16>(p + 24);
    } else if (infoSize >= 40 && file.size() >= 54) {
        const quint32 compression = qFromLittleEndian<quint32>(p + 30);
        if (compression != 0 && compression != 3)  // RGB or bit fields
            return 0;
        width = qAbs(qint64(qFromLittleEndian<qint32>(p + 18)));
        height = qAbs(qint64(qFromLittleEndian<qint32>(p + 22)));
        bits = qFromLittleEndian<quint16>(p + 28);
    } else {
        return 0;
    }
    const qint64 stride = (width * bits + 31) / 32 * 4;
    if (height > 0 && stride > (qint64(1) << 40) / height)
        return qint64(1) << 40;  // more than any file holds
    return 14 + qint64(infoSize) + stride * height;
}

// Which pixels the run-length data of an 8- or 4-bit bitmap writes, row 0 at the bottom; empty
// when the file is no such bitmap, or its data runs past a row or writes rows it does not have
// (then what the decoder makes of it is its own affair).
QList<QBitArray> pixelsWritten(const QByteArray& file)
{
    if (file.size() < 54)
        return {};
    const auto* p = reinterpret_cast<const uchar*>(file.constData());
    const quint32 compression = qFromLittleEndian<quint32>(p + 30);
    const int bits = qFromLittleEndian<quint16>(p + 28);
    const qint64 width = qFromLittleEndian<qint32>(p + 18), height = qFromLittleEndian<qint32>(p + 22);
    if (!((compression == 1 && bits == 8) || (compression == 2 && bits == 4)) || width <= 0 || height <= 0 ||
        width * height > (1 << 22))
        return {};
    QList<QBitArray> written(height, QBitArray(width));
    qint64 at = qFromLittleEndian<quint32>(p + 10), x = 0, y = 0;
    auto put = [&](qint64 count) {
        if (x + count > width || y >= height)
            return false;
        for (qint64 i = 0; i < count; ++i)
            written[y].setBit(x++);
        return true;
    };
    while (at + 1 < file.size()) {
        const int n = p[at], c = p[at + 1];
        at += 2;
        if (n > 0) {
            if (!put(n))
                return {};
        } else if (c == 0) {  // end of line
            x = 0;
            ++y;
        } else if (c == 1) {  // end of bitmap
            break;
        } else if (c == 2) {  // move by dx, dy
            if (at + 1 >= file.size())
                return {};
            x += p[at];
            y += p[at + 1];
            at += 2;
            if (x > width || y > height)
                return {};
        } else {  // c pixels given one by one, padded to an even count of bytes
            if (!put(c))
                return {};
            const qint64 bytes = bits == 8 ? c : (c + 1) / 2;
            at += bytes + (bytes & 1);
        }
    }
    return written;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QImage> image = load(bytes);
    const bool header = size >= 8 && qFromLittleEndian<quint16>(data) == 1 &&
                        qFromLittleEndian<quint16>(data + 2) == 256 && qFromLittleEndian<quint32>(data + 4) == size - 8;
    // Empty bytes are no image; any other bytes are a picture or the invalid-bitmap error.
    if (bytes.isEmpty())
        FUZZ_CHECK(image && image->isNull());
    else if (image)
        FUZZ_CHECK(!image->isNull());
    // Every pixel comes from the bytes. The decoder leaves rows it cannot read as they were in
    // memory, so a file cut short must be refused, not shown.
    if (image) {
        const QByteArray file = header ? bytes.mid(8) : bytes;
        FUZZ_CHECK(file.size() >= leastUncompressedSize(file));
        // Pixels that run-length data skips (end of line, a move, an early end) are not memory
        // either: they take the first colour of the palette, as on Windows.
        const QList<QBitArray> written = pixelsWritten(file);
        for (qsizetype y = 0; y < written.size(); ++y)
            for (qsizetype x = 0; x < written[y].size(); ++x)
                if (!written[y].testBit(x)) {
                    const int row = int(written.size() - 1 - y);
                    FUZZ_CHECK(image->format() == QImage::Format_Indexed8 ? image->pixelIndex(int(x), row) == 0
                                                                          : image->pixel(int(x), row) == image->color(0));
                }
    }

    // Behind a header that matches, the same picture as without it.
    if (header && size >= 10 && data[8] == 'B' && data[9] == 'M') {
        const std::optional<QImage> bare = load(bytes.mid(8));
        FUZZ_CHECK(image.has_value() == bare.has_value());
        if (image && bare)
            FUZZ_CHECK(*image == *bare);
    }
    return 0;
}
