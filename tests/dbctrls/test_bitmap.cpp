// What an image column may hold: a Windows bitmap, behind the optional 8-byte header or not.
#include <QtEndian>

#include "Fixture.h"
#include "dbctrls/Bitmap.h"

using dbctrls::loadBitmap;
using dbctrlstest::fixtureFile;

namespace {

QByteArray withHeader(const QByteArray& body, quint16 a, quint16 b, quint32 count)
{
    QByteArray header(8, '\0');
    qToLittleEndian(a, header.data());
    qToLittleEndian(b, header.data() + 2);
    qToLittleEndian(count, header.data() + 4);
    return header + body;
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
    EXPECT_TRUE(loadBitmap(QByteArray()).isNull());
}

TEST(Bitmap, AnythingElseIsNotAValidBitmap)
{
    const QByteArray bmp = fixtureFile("small.bmp");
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            loadBitmap(c.bytes);
            ADD_FAILURE() << "no error";
        } catch (const rtl::EInvalidGraphic& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Bitmap image is not valid"));
        }
    }
}
