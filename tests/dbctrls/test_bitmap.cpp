// What an image column may hold: a Windows bitmap, behind the optional 8-byte header or not.
#include <QtEndian>

#include "Fixture.h"
#include "dbctrls/Bitmap.h"

using dbctrls::loadBitmap;
using dbctrlstest::fixtureFile;

namespace {

// Puts the 8-byte header in front of body: two 16-bit values, then a 32-bit count, all
// little-endian. The tests treat 1, 256 and the exact length of the body as the right values; the
// rest are there to be refused.
QByteArray withHeader(const QByteArray& body, quint16 a, quint16 b, quint32 count)
{
    QByteArray header(8, '\0');
    qToLittleEndian(a, header.data());
    qToLittleEndian(b, header.data() + 2);
    qToLittleEndian(count, header.data() + 4);
    return header + body;
}

// Overwrites the info header's size field, which follows the 14-byte file header. The array comes
// by value, so the caller's bitmap is unchanged, and its length stays the same. It needs at least
// 18 bytes.
QByteArray withInfoSize(QByteArray bmp, quint32 size)
{
    qToLittleEndian(size, bmp.data() + 14);
    return bmp;
}

// An uncompressed 8-bit bitmap of one row, its palette `palette` colours long.
QByteArray oneRowOf8Bits(const QList<quint8>& pixels, const QList<QRgb>& palette)
{
    // Bitmap rows are padded to a multiple of 4 bytes: 3 pixels take 4. With one palette colour
    // the pixels start at 14 + 40 + 4 = 58, and the file is 62 bytes long.
    const qsizetype stride = (pixels.size() + 3) / 4 * 4;
    const qsizetype offset = 14 + 40 + palette.size() * 4;
    QByteArray file(offset + stride, '\0');
    char* p = file.data();
    p[0] = 'B';
    p[1] = 'M';
    qToLittleEndian(quint32(file.size()), p + 2);
    qToLittleEndian(quint32(offset), p + 10);
    qToLittleEndian(quint32(40), p + 14);
    qToLittleEndian(qint32(pixels.size()), p + 18);
    qToLittleEndian(qint32(1), p + 22);
    qToLittleEndian(quint16(1), p + 26);
    qToLittleEndian(quint16(8), p + 28);
    // States the number of colours really present; without it, 0 would mean the full 256 of an
    // 8-bit bitmap.
    qToLittleEndian(quint32(palette.size()), p + 46);
    // Little-endian order turns 0xRRGGBB into the blue, green, red, zero bytes a palette entry
    // needs; the mask clears the alpha that qRgb sets.
    for (qsizetype i = 0; i < palette.size(); ++i)
        qToLittleEndian(quint32(palette[i] & 0xffffff), p + 54 + 4 * i);
    for (qsizetype i = 0; i < pixels.size(); ++i)
        p[offset + i] = char(pixels[i]);
    return file;
}

}  // namespace

TEST(Bitmap, ReadsABitmapWithOrWithoutTheHeader)
{
    const QByteArray bmp = fixtureFile("small.bmp");
    for (const QByteArray& bytes : {bmp, fixtureFile("small_header.bmp")}) {
        const QImage image = loadBitmap(bytes);
        ASSERT_EQ(image.size(), QSize(4, 3));
        EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(Qt::red));
        EXPECT_EQ(QColor(image.pixel(3, 0)), QColor(Qt::white));
    }
    // An empty column is not an error: it gives a null image.
    EXPECT_TRUE(loadBitmap(QByteArray()).isNull());
}

TEST(Bitmap, AnythingElseIsNotAValidBitmap)
{
    const QByteArray bmp = fixtureFile("small.bmp");
    // Each entry breaks one thing. In the last one the outer header is right, its count still
    // matching, so the loader must also check the bitmap behind it.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"header whose count is off by one", fixtureFile("bad_header.bmp")},
        {"header with a wrong first value", withHeader(bmp, 2, 256, quint32(bmp.size()))},
        {"header with a wrong second value", withHeader(bmp, 1, 255, quint32(bmp.size()))},
        {"a PNG picture", fixtureFile("image.png")},
        {"no picture at all", fixtureFile("garbage.bin")},
        {"a bitmap cut short", bmp.left(20)},
        {"a header in front of no bitmap", withHeader("XXXX", 1, 256, 4)},
        {"an info header of no bitmap's size", withInfoSize(bmp, 0)},
        {"an info header of no bitmap's size behind the header", withHeader(withInfoSize(bmp, 20), 1, 256, quint32(bmp.size()))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            loadBitmap(c.bytes);
            // Does not end the test, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const rtl::EInvalidGraphic& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Bitmap image is not valid"));
        }
    }
}

// The palette has a single colour, red at index 0, so indexes 5 and 255 point past its end.
TEST(Bitmap, APixelBeyondAShortPaletteIsBlack)
{
    const QImage image = loadBitmap(oneRowOf8Bits({0, 5, 255}, {qRgb(255, 0, 0)}));
    ASSERT_EQ(image.size(), QSize(3, 1));
    EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(Qt::red));
    EXPECT_EQ(QColor(image.pixel(1, 0)), QColor(Qt::black));
    EXPECT_EQ(QColor(image.pixel(2, 0)), QColor(Qt::black));
    // Two loads of it compare equal: nothing is read from beyond the palette.
    EXPECT_EQ(image, loadBitmap(oneRowOf8Bits({0, 5, 255}, {qRgb(255, 0, 0)})));
}
