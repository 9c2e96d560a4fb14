#include "dbctrls/Bitmap.h"

#include <QtEndian>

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

}  // namespace

QImage loadBitmap(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    const QByteArray file = hasHeader(bytes) ? bytes.mid(kHeaderSize) : bytes;
    QImage image;
    // Only a Windows bitmap is a picture here, whatever else QImage could read.
    if (!file.startsWith("BM") || !image.loadFromData(file, "BMP") || image.isNull())
        throw rtl::EInvalidGraphic(QStringLiteral("Bitmap image is not valid"));
    return image;
}

}  // namespace dbctrls
