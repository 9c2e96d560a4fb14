#pragma once
// The picture an image column holds, as the image control reads it.
#include <QByteArray>
#include <QImage>

namespace dbctrls {

// A Windows bitmap file ("BM"), optionally behind an 8-byte header: a 16-bit 1, a 16-bit 256 and
// a 32-bit count of the bytes that follow it, little-endian. The header is skipped only when all
// three match. Empty bytes give a null image; anything else raises
// rtl::EInvalidGraphic "Bitmap image is not valid".
QImage loadBitmap(const QByteArray& bytes);

}  // namespace dbctrls
