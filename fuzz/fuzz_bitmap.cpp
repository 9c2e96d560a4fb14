// An image column's bytes through the image control's loader: the optional 8-byte header, then
// the Windows bitmap decoder.
#include <QByteArray>
#include <QImage>
#include <QtEndian>
#include <cstdint>
#include <optional>

#include "FuzzApp.h"
#include "dbctrls/Bitmap.h"
#include "rtl/SysUtils.h"

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

// The image, or nothing when the loader refuses the bytes.
std::optional<QImage> load(const QByteArray& bytes)
{
    try {
        return dbctrls::loadBitmap(bytes);
    } catch (const rtl::EInvalidGraphic&) {
        return std::nullopt;
    }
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
    // Empty bytes are no image; any other bytes are a picture or the invalid-bitmap error.
    if (bytes.isEmpty())
        check(image && image->isNull());
    else if (image)
        check(!image->isNull());

    // Behind a header that matches, the same picture as without it.
    if (size >= 10 && data[8] == 'B' && data[9] == 'M' && qFromLittleEndian<quint16>(data) == 1 && qFromLittleEndian<quint16>(data + 2) == 256 &&
        qFromLittleEndian<quint32>(data + 4) == size - 8) {
        const std::optional<QImage> bare = load(bytes.mid(8));
        check(image.has_value() == bare.has_value());
        if (image && bare)
            check(*image == *bare);
    }
    return 0;
}
