// An image column's bytes through the image control's loader: the optional 8-byte header, then
// the Windows bitmap decoder.
#include <QByteArray>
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
    return 14 + qint64(infoSize) + stride * height;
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
