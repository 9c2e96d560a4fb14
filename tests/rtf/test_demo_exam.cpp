// The demo exam as db/schema.sql + db/demo.sql make it: what the station needs of its data, and
// every text and image as the exam window's views read them.
#include "rtf/RtfReader.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QHash>
#include <QGuiApplication>
#include <QImage>
#include <QSet>
#include <QTextDocument>
#include <QtEndian>

namespace {

// Builds the demo database once for the whole suite and shares it through the two static pointers.
// The tests only run SELECT statements on it, so they can run in any order.
class DemoExam : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so
        // these are static; locals would be gone once this function returns.
        static int argc = 1;
        static char name[] = "test_demo_exam";
        static char* argv[] = {name, nullptr};
        s_app = new QGuiApplication(argc, argv);
        QFile demo(testsupport::sourceDir() + "/db/demo.sql");
        ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
        s_db = new testsupport::TestDatabase(
            testsupport::createEmbeddedDatabase("demo_exam", QString::fromUtf8(demo.readAll())));
    }
    static void TearDownTestSuite()
    {
        // The path is held by s_db, so the file has to be removed before s_db is deleted.
        QFile::remove(s_db->path);
        delete s_db;
        delete s_app;
    }
    static QList<QVariantList> rows(const QString& sql, const QVariantList& params = {})
    {
        return testsupport::query(*s_db, sql, params);
    }

    static QGuiApplication* s_app;
    static testsupport::TestDatabase* s_db;
};
QGuiApplication* DemoExam::s_app = nullptr;
testsupport::TestDatabase* DemoExam::s_db = nullptr;

// A stored image as the image controls take it: the 8-byte header is skipped only when it is
// exactly 1, 256 and the count of the bytes after it.
bool hasHeader(const QByteArray& data)
{
    // The size test comes first because the three reads need 8 bytes. A 108-byte value with a
    // header holds 1, 256 and 100 in little-endian order. A bare bitmap starts with "BM", which
    // reads as 19778 instead of 1, so it counts as having no header.
    return data.size() >= 8 && qFromLittleEndian<quint16>(data.constData()) == 1
        && qFromLittleEndian<quint16>(data.constData() + 2) == 256
        && qFromLittleEndian<quint32>(data.constData() + 4) == quint32(data.size() - 8);
}

TEST_F(DemoExam, StudentsAreFoundByNumberAndByUpperCaseNames)
{
    const auto students = rows("SELECT Nficha, Apaterno, Amaterno, Nombre FROM alumnos");
    EXPECT_GE(students.size(), 25);
    QSet<int> numbers;
    int withoutName = 0;
    bool accents = false;
    for (const QVariantList& s : students) {
        const int n = s[0].toInt();
        numbers.insert(n);
        EXPECT_TRUE(n >= 1 && n <= 32767) << n << ": beyond the answer table's 16-bit file number";
        for (int i = 1; i <= 3; ++i) {
            const QString name = s[i].toString();
            // A null name reads as an empty string and passes; rows with a null Nombre are counted
            // separately below.
            EXPECT_EQ(name, name.toUpper()) << "the search compares upper-case input";
            accents = accents || name.contains(u'Ñ') || name.contains(u'Á');
        }
        withoutName += s[3].isNull() ? 1 : 0;
    }
    // The set drops repeated numbers, so a duplicate would make it smaller than the row list.
    EXPECT_EQ(numbers.size(), students.size()) << "one row per student";
    for (int easy : {1, 2, 3, 100, 12345})
        EXPECT_TRUE(numbers.contains(easy)) << easy;
    EXPECT_EQ(withoutName, 1);
    EXPECT_TRUE(accents);
}

TEST_F(DemoExam, QuestionsHaveTheirInstructionsAndOneCorrectOption)
{
    // The questions query of the data module.
    const auto questions = rows(
        "SELECT D1.Instruccion, D1.Texto, D1.Imagen as InstImg, D.NoPreg, D.Pregunta, D.Imagen as PregImg, D.Respuesta "
        "FROM Preguntas D left join Instrucciones D1 on (D1.Instruccion = D.Instruccion) ORDER BY D.NoPreg, D1.Instruccion");
    EXPECT_GE(questions.size(), 10);
    QHash<int, int> perBlock;
    // The left join gives a null D1.Instruccion both for a question without a block and for one
    // whose block does not exist, so neither is counted here.
    for (const QVariantList& q : questions)
        if (!q[0].isNull())
            ++perBlock[q[0].toInt()];
    EXPECT_EQ(perBlock.size(), 2);
    for (int uses : perBlock)
        EXPECT_GE(uses, 2) << "each block is shared by several questions";
    // The data must hold exactly one of each special case: a question with no block, and one
    // naming a block that has no row in Instrucciones.
    EXPECT_EQ(rows("SELECT NoPreg FROM Preguntas WHERE Instruccion IS NULL").size(), 1);
    EXPECT_EQ(rows("SELECT D.NoPreg FROM Preguntas D WHERE D.Instruccion IS NOT NULL AND NOT EXISTS "
                   "(SELECT 1 FROM Instrucciones I WHERE I.Instruccion = D.Instruccion)").size(), 1);

    for (const QVariantList& q : questions) {
        const int number = q[3].toInt();
        const QString key = q[6].toString();
        const auto options = rows("SELECT NOOPCION, TEXTO FROM OPCIONES WHERE NOPREG = ? ORDER BY NOOPCION", {number});
        QStringList keys;
        for (const QVariantList& o : options) {
            keys << o[0].toString();
            EXPECT_FALSE(o[1].toString().trimmed().isEmpty());
        }
        // The query sorts by NOOPCION, so comparing whole lists catches a missing, extra or
        // repeated option.
        EXPECT_EQ(keys, QStringList({"A", "B", "C", "D"})) << number;
        EXPECT_TRUE(keys.contains(key)) << number << ": the correct answer " << key.toStdString() << " is no option";
    }
}

TEST_F(DemoExam, TextsReadCleanlyAndImagesAreBitmaps)
{
    // Block numbers are negated so that both tables fit in one result without clashing: question 2
    // stays 2, block 2 becomes -2.
    const auto texts = rows("SELECT NoPreg, Pregunta, Imagen FROM Preguntas "
                            "UNION ALL SELECT -Instruccion, Texto, Imagen FROM Instrucciones");
    int plain = 0, images = 0, headers = 0;
    QHash<int, QString> shownOf;
    // Each row is copied because takeFirst() removes the number from it; after that, t[0] is the
    // text and t[1] the image.
    for (QVariantList t : texts) {
        const int number = t.takeFirst().toInt();
        const QByteArray text = t[0].toByteArray();
        plain += rtf::isRtf(text) ? 0 : 1;
        QTextDocument doc;
        rtf::loadRichOrPlain(text, doc);
        const QString shown = doc.toPlainText();
        shownOf[number] = shown;
        EXPECT_FALSE(shown.trimmed().isEmpty());
        // A backslash or brace in the shown text would mean that RTF markup got through as text.
        EXPECT_FALSE(shown.contains(u'\\') || shown.contains(u'{') || shown.contains(u'}')) << shown.toStdString();
        EXPECT_FALSE(shown.contains(QChar::ReplacementCharacter)) << shown.toStdString();

        if (t[1].isNull())
            continue;
        QByteArray image = t[1].toByteArray();
        ++images;
        if (hasHeader(image)) {
            ++headers;
            // What follows the 8 header bytes must be a complete BMP file, the same as in a value
            // stored without a header.
            image = image.mid(8);
        }
        ASSERT_TRUE(image.startsWith("BM"));
        QImage bitmap;
        EXPECT_TRUE(bitmap.loadFromData(image, "BMP"));
        EXPECT_FALSE(bitmap.isNull());
    }
    EXPECT_EQ(plain, 1) << "one question is plain text";
    EXPECT_EQ(shownOf[1], u"¿Cuánto es 7 × 8?"_qs);
    EXPECT_EQ(shownOf[4], u"¿Cuántos días tiene una semana?"_qs) << "the plain-text question";
    // Key -2 is instruction block 2; the newline shows that its heading is a paragraph of its own.
    EXPECT_TRUE(shownOf[-2].startsWith(u"Geometría\n"_qs));
    EXPECT_GE(images, 4);
    EXPECT_EQ(headers, 1);
    EXPECT_EQ(rows("SELECT 1 FROM Instrucciones WHERE Imagen IS NOT NULL").size(), 1);
}

}  // namespace
