// The station on an exam database that staff filled badly: what it shows, that it goes on, and
// that the data it read stay as they were.
#include <QBuffer>
#include <QDataStream>
#include <QImage>
#include <QTextDocument>
#include <cstring>

#include "../e2e/Station.h"
#include "dbctrls/DBGrids.h"

namespace {

// Three questions, each with options A and B; correct answers 1 A, 2 B, 3 A.
const char* const kBase = R"SQL(
INSERT INTO alumnos VALUES (1, 'GARCÍA', 'LÓPEZ', 'MARÍA');
INSERT INTO Instrucciones VALUES (1, '{\rtf1\ansi Lee.\par}', NULL);
INSERT INTO Preguntas VALUES (1, NULL, 'Primera', NULL, 'A');
INSERT INTO Preguntas VALUES (3, NULL, 'Tercera', NULL, 'A');
INSERT INTO OPCIONES VALUES (1, 'A', 'Uno');
INSERT INTO OPCIONES VALUES (1, 'B', 'Dos');
INSERT INTO OPCIONES VALUES (2, 'A', 'Rojo');
INSERT INTO OPCIONES VALUES (2, 'B', 'Verde');
INSERT INTO OPCIONES VALUES (3, 'A', 'Norte');
INSERT INTO OPCIONES VALUES (3, 'B', 'Sur');
)SQL";

const QString kInvalidBitmap = QStringLiteral("Bitmap image is not valid.");

QByteArray pngBytes()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The optional header an image column may carry: 1, 256 and the count of the bytes behind it.
QByteArray withHeader(const QByteArray& bytes)
{
    QByteArray out;
    QDataStream header(&out, QIODevice::WriteOnly);
    header.setByteOrder(QDataStream::LittleEndian);
    header << quint16(1) << quint16(256) << quint32(bytes.size());
    return out + bytes;
}

// A small bitmap whose header claims a picture of 60000 x 60000 pixels (10 GB).
QByteArray hugeBitmapHeader()
{
    QByteArray bmp = testsupport::makeBitmap(2, 2);
    const qint32 side = 60000;
    for (int offset : {18, 22})
        std::memcpy(bmp.data() + offset, &side, 4);
    return bmp;
}

class BadData : public e2e::Station {
protected:
    // The station on kBase plus question 2 with these values, bound as they are (no SQL text
    // of them), and the instruction block 1 with `instructionImage`.
    void startWithQuestion2(const QVariant& text, const QVariant& image, const QVariant& correct,
                            const QVariant& instructionImage = {})
    {
        startStation(QString::fromUtf8(kBase));
        testsupport::execute(db, QStringLiteral("INSERT INTO Preguntas VALUES (2, 1, ?, ?, ?)"), {text, image, correct});
        testsupport::execute(db, QStringLiteral("UPDATE Instrucciones SET Imagen = ? WHERE Instruccion = 1"),
                             {instructionImage});
        // Questions are read once, at load: start the station again on the filled database.
        Application->DestroyComponents();
        Application->CreateForm(fInicio);
        Application->CreateForm(DMPrincipal);
        Application->CreateForm(fExamen);
        fInicio->Show();
        QCoreApplication::processEvents();
    }

    // Student 1 starts and answers question 1, which brings question 2.
    void startAndReachQuestion2()
    {
        typeNumber(QStringLiteral("1"));
        start();
        ASSERT_TRUE(fExamen->isVisible());
        answer(QStringLiteral("a"));
        ASSERT_EQ(DMPrincipal->tRespNOPREG->AsInteger(), 2);
    }

    int boxesWith(const QString& text) const
    {
        return int(std::count_if(boxes.begin(), boxes.end(), [&](const vcl::BoxInfo& b) { return b.text == text; }));
    }

    QString questionShown() const { return fExamen->ePreg->document()->toPlainText(); }
};

}  // namespace

// An image column that is no Windows bitmap: one error box as the question shows, the rest of the
// question still shows, the student goes on, and the column is as it was.
TEST_F(BadData, AnImageThatIsNoBitmapIsReportedAndTheExamGoesOn)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool inInstruction;
    };
    const QByteArray garbage = QByteArray("BM") + QByteArray(61, '\x7f');  // a bitmap's mark, nothing behind it
    for (const Case& c : {Case{"png question image", pngBytes(), false},
                          Case{"garbage question image", QByteArray(300, '\xa5'), false},
                          Case{"png behind the 8-byte header", withHeader(pngBytes()), false},
                          Case{"bitmap header claiming 60000 x 60000 pixels", hugeBitmapHeader(), false},
                          Case{"truncated bitmap as instruction image", garbage, true}}) {
        SCOPED_TRACE(c.name);
        startWithQuestion2(QStringLiteral("Segunda"), c.inInstruction ? QVariant() : QVariant(c.bytes),
                           QStringLiteral("B"), c.inInstruction ? QVariant(c.bytes) : QVariant());
        typeNumber(QStringLiteral("1"));
        start();
        ASSERT_TRUE(fExamen->isVisible());
        // The preparation walks every question with the controls bound: it may report it once.
        const int before = boxesWith(kInvalidBitmap);
        answer(QStringLiteral("a"));
        ASSERT_EQ(DMPrincipal->tRespNOPREG->AsInteger(), 2);
        EXPECT_EQ(boxesWith(kInvalidBitmap), before + 1);
        EXPECT_EQ(questionShown(), QStringLiteral("Segunda"));
        EXPECT_TRUE(fExamen->eRespIma->Picture().isNull());
        EXPECT_TRUE(fExamen->eInstIma->Picture().isNull());

        answer(QStringLiteral("b"));
        EXPECT_EQ(DMPrincipal->tRespNOPREG->AsInteger(), 3);
        EXPECT_EQ(boxesWith(kInvalidBitmap), before + 1);  // question 3 shows without a box
        answers = {vcl::IDNO};
        answer(QStringLiteral("a"));
        EXPECT_EQ(committedSheet(1), QStringList({"1:A:T", "2:B:T", "3:A:T"}));
        const QString column = c.inInstruction ? QStringLiteral("SELECT Imagen FROM Instrucciones WHERE Instruccion = 1")
                                               : QStringLiteral("SELECT Imagen FROM Preguntas WHERE NoPreg = 2");
        EXPECT_EQ(testsupport::scalar(db, column).toByteArray(), c.bytes);
        TearDown();
        boxes.clear();
    }
}

// The first question is on the exam window's controls as soon as the window is made: its bad
// image is reported then, and the station still starts and runs.
TEST_F(BadData, ABadImageOnTheFirstQuestionDoesNotStopTheStart)
{
    startStation(QStringLiteral(R"SQL(
        INSERT INTO alumnos VALUES (1, 'GARCÍA', 'LÓPEZ', 'MARÍA');
        INSERT INTO Preguntas VALUES (1, NULL, 'Primera', X'89504E470D0A1A0A', 'A');
        INSERT INTO Preguntas VALUES (2, NULL, 'Segunda', NULL, 'B');
        INSERT INTO OPCIONES SELECT NoPreg, 'A', 'Si' FROM Preguntas;
        INSERT INTO OPCIONES SELECT NoPreg, 'B', 'No' FROM Preguntas;
    )SQL"));
    EXPECT_EQ(boxesWith(kInvalidBitmap), int(boxes.size()));
    EXPECT_GE(boxes.size(), 1u);
    EXPECT_TRUE(fInicio->isVisible());
    typeNumber(QStringLiteral("1"));
    start();
    EXPECT_TRUE(fExamen->isVisible());
    EXPECT_EQ(questionShown(), QStringLiteral("Primera"));
    answers = {vcl::IDNO};
    answer(QStringLiteral("ab"));
    EXPECT_EQ(committedSheet(1), QStringList({"1:A:T", "2:B:T"}));
    EXPECT_EQ(boxesWith(kInvalidBitmap), int(boxes.size()) - 1);  // and the end-of-exam question
}

// Broken rich text shows as far as it reads, without a box, and the question can be answered.
TEST_F(BadData, BrokenRichTextShowsWhatItReadsAndTheExamGoesOn)
{
    struct Case {
        const char* name;
        QByteArray text;
        QString expected;  // a part of what the view must show
    };
    const int depth = 200000;
    const QByteArray deep = "{\\rtf1 " + QByteArray(depth, '{') + "hondo" + QByteArray(depth, '}') + "}";
    for (const Case& c : {
             Case{"group never closed", "{\\rtf1\\ansi Hola {\\b mundo", QStringLiteral("Hola mundo")},
             Case{"too many closing braces", "{\\rtf1 Hola}}} resto}", QStringLiteral("Hola")},
             Case{"binary run longer than the text", "{\\rtf1 antes {\\pict\\bin999999999 xx} despues}",
                  QStringLiteral("antes")},
             Case{"binary count beyond any integer", "{\\rtf1 antes \\bin99999999999999999999999 despues}",
                  QStringLiteral("antes")},
             Case{"negative binary count", "{\\rtf1 antes \\bin-5 despues}", QStringLiteral("antes")},
             Case{"deep nesting", deep, QString()},
             Case{"bad escapes", "{\\rtf1 a\\u99999999999? b\\'zz c\\'", QStringLiteral("a")},
             Case{"binary bytes", QByteArray("GIF89a\0\x01\x02", 9), QStringLiteral("(Failed to Load Stream)")},
         }) {
        SCOPED_TRACE(c.name);
        startWithQuestion2(c.text, {}, QStringLiteral("B"));
        startAndReachQuestion2();
        EXPECT_TRUE(questionShown().contains(c.expected)) << questionShown().left(200).toStdString();
        EXPECT_TRUE(boxes.empty());
        answer(QStringLiteral("b"));
        EXPECT_EQ(DMPrincipal->tRespNOPREG->AsInteger(), 3);
        TearDown();
        boxes.clear();
    }
}

// A question text of several megabytes, as RTF and as plain text, shows whole.
TEST_F(BadData, AQuestionTextOfSeveralMegabytesShowsWhole)
{
    QByteArray rtf = "{\\rtf1\\ansi inicio\\par ";
    QByteArray plain = "inicio\n";
    const QByteArray line = "Una linea larga de la pregunta que se repite muchas veces. ";
    while (plain.size() < 4 * 1024 * 1024) {
        rtf += line + "\\par ";
        plain += line + '\n';
    }
    rtf += "fin}";
    plain += "fin";
    for (const QByteArray& text : {rtf, plain}) {
        startWithQuestion2(text, {}, QStringLiteral("B"));
        startAndReachQuestion2();
        const QString shown = questionShown();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("inicio")));
        EXPECT_TRUE(shown.trimmed().endsWith(QStringLiteral("fin")));
        EXPECT_TRUE(boxes.empty());
        answer(QStringLiteral("b"));
        EXPECT_EQ(DMPrincipal->tRespNOPREG->AsInteger(), 3);
        EXPECT_EQ(testsupport::scalar(db, QStringLiteral("SELECT Pregunta FROM Preguntas WHERE NoPreg = 2")).toByteArray(),
                  text);
        TearDown();
        boxes.clear();
    }
}

// The correct answer is compared exactly: a key with blanks, in lower case or missing grades every
// letter "F"; the key itself grades "T".
TEST_F(BadData, ACorrectAnswerThatIsNotExactlyTheKeyGradesF)
{
    startStation(QStringLiteral(R"SQL(
        INSERT INTO alumnos VALUES (1, 'GARCÍA', 'LÓPEZ', 'MARÍA');
        INSERT INTO Preguntas VALUES (1, NULL, 'Uno', NULL, ' A');
        INSERT INTO Preguntas VALUES (2, NULL, 'Dos', NULL, 'A ');
        INSERT INTO Preguntas VALUES (3, NULL, 'Tres', NULL, 'a');
        INSERT INTO Preguntas VALUES (4, NULL, 'Cuatro', NULL, NULL);
        INSERT INTO Preguntas VALUES (5, NULL, 'Cinco', NULL, '');
        INSERT INTO Preguntas VALUES (6, NULL, 'Seis', NULL, 'A');
        INSERT INTO OPCIONES SELECT NoPreg, 'A', 'Si' FROM Preguntas;
        INSERT INTO OPCIONES SELECT NoPreg, 'B', 'No' FROM Preguntas;
    )SQL"));
    typeNumber(QStringLiteral("1"));
    start();
    answers = {vcl::IDNO};
    answer(QStringLiteral("aaaaaa"));
    EXPECT_EQ(committedSheet(1), QStringList({"1:A:F", "2:A:F", "3:A:F", "4:A:F", "5:A:F", "6:A:T"}));
}

// Only a key of one character can be typed: a typed letter that is only part of a longer key,
// or that equals a key but for its case, is no option and is not taken.
TEST_F(BadData, OptionKeysOfTwoCharactersAreNotTaken)
{
    startStation(QStringLiteral(R"SQL(
        INSERT INTO alumnos VALUES (1, 'GARCÍA', 'LÓPEZ', 'MARÍA');
        INSERT INTO Preguntas VALUES (1, NULL, 'Uno', NULL, 'AB');
        INSERT INTO Preguntas VALUES (2, NULL, 'Dos', NULL, 'C');
        INSERT INTO OPCIONES VALUES (1, 'AB', 'Doble');
        INSERT INTO OPCIONES VALUES (1, 'B ', 'Con blanco');
        INSERT INTO OPCIONES VALUES (1, 'c', 'Minuscula');
        INSERT INTO OPCIONES VALUES (1, 'D', 'Buena');
        INSERT INTO OPCIONES VALUES (2, 'C', 'Tres');
    )SQL"));
    typeNumber(QStringLiteral("1"));
    start();
    for (const QString& letter : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
        SCOPED_TRACE(letter.toStdString());
        fExamen->eResp->selectAll();
        answer(letter);
        EXPECT_EQ(DMPrincipal->tRespNOPREG->AsInteger(), 1);
        EXPECT_EQ(fExamen->eResp->Text(), letter.toUpper());
    }
    // Picked in the option list, such a key does not fit the one-character answer: the pick is
    // refused with the reason, and a save then stores nothing, no shortened key either.
    auto* list = fExamen->eListOpci;
    for (const QString& option : {QStringLiteral("Doble"), QStringLiteral("Con blanco")}) {
        SCOPED_TRACE(option.toStdString());
        int row = 0;
        while (row < list->ItemCount() && list->ItemText(row) != option)
            ++row;
        ASSERT_LT(row, list->ItemCount());
        boxes.clear();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->viewport()->mapFrom(list, list->rowRect(row).center()));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("too long"))) << boxes[0].text.toStdString();
        QTest::mouseClick(fExamen->DBNavigator->button(dbctrls::nbPost), Qt::LeftButton);
        EXPECT_TRUE(DMPrincipal->tRespRESPUESTA->IsNull());
        EXPECT_EQ(DMPrincipal->tRespNOPREG->AsInteger(), 1);
    }
    boxes.clear();
    fExamen->eResp->setFocus();
    answer(QStringLiteral("d"));  // the one typeable key is taken, graded against "AB"
    EXPECT_EQ(DMPrincipal->tRespNOPREG->AsInteger(), 2);
    answers = {vcl::IDNO};
    answer(QStringLiteral("c"));
    EXPECT_EQ(committedSheet(1), QStringList({"1:D:F", "2:C:T"}));
    EXPECT_TRUE(std::none_of(boxes.begin(), boxes.end(), [](const vcl::BoxInfo& b) { return b.icon == QMessageBox::Critical; }));
}

// DISABLED: after a refused pick the option list stands on no row, so Down picks the first row
// again and the options below a key that does not fit cannot be reached from the keyboard.
TEST_F(BadData, DISABLED_TheOptionListMovesPastAKeyThatDoesNotFit)
{
    startStation(QStringLiteral(R"SQL(
        INSERT INTO alumnos VALUES (1, 'GARCÍA', 'LÓPEZ', 'MARÍA');
        INSERT INTO Preguntas VALUES (1, NULL, 'Uno', NULL, 'D');
        INSERT INTO OPCIONES VALUES (1, 'AB', 'Doble');
        INSERT INTO OPCIONES VALUES (1, 'D', 'Buena');
    )SQL"));
    typeNumber(QStringLiteral("1"));
    start();
    auto* list = fExamen->eListOpci;
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home);  // "Doble": refused, too long
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->ItemText(list->SelectedIndex()), QStringLiteral("Buena"));
    EXPECT_EQ(DMPrincipal->tRespRESPUESTA->AsString(), QStringLiteral("D"));
}

// A student whose names are null is shown with empty names and can sit the exam; the search,
// which matches names, never lists such a student.
TEST_F(BadData, AStudentWithNullNamesShowsEmptyNamesAndCanStart)
{
    startStation(QStringLiteral(R"SQL(
        INSERT INTO alumnos VALUES (7, NULL, NULL, NULL);
        INSERT INTO alumnos VALUES (8, 'PÉREZ', NULL, 'LUIS');
        INSERT INTO Preguntas VALUES (1, NULL, 'Uno', NULL, 'A');
        INSERT INTO OPCIONES VALUES (1, 'A', 'Si');
    )SQL"));
    for (const auto& [number, names] : {std::pair{QStringLiteral("7"), QStringList({"", "", ""})},
                                        std::pair{QStringLiteral("8"), QStringList({"LUIS", "PÉREZ", ""})}}) {
        SCOPED_TRACE(number.toStdString());
        typeNumber(number);
        EXPECT_TRUE(fInicio->pControl->isVisible());
        EXPECT_TRUE(fInicio->lNombre->isVisible());
        EXPECT_EQ(QStringList({fInicio->lNombre->Caption(), fInicio->lApPat->Caption(), fInicio->lApMat->Caption()}),
                  names);
    }
    typeNumber(QStringLiteral("7"));
    start();
    EXPECT_TRUE(fExamen->isVisible());
    answers = {vcl::IDNO};
    answer(QStringLiteral("a"));
    EXPECT_EQ(committedSheet(7), QStringList({"1:A:T"}));

    QTest::mouseClick(fInicio->bBuscar, Qt::LeftButton);
    fInicio->eApPat->setFocus();
    QTest::keyClicks(fInicio->eApPat, QStringLiteral("P"));
    EXPECT_EQ(DMPrincipal->qBuscar->RecordCount(), 0);
    EXPECT_TRUE(boxes.size() == 1u);  // only the end-of-exam question
}

// A file number of more than five digits, picked in the search, must not become another student's
// number cut to five digits: the field is emptied and nobody is shown.
TEST_F(BadData, AFileNumberBeyondFiveDigitsPickedInTheSearchSelectsNobody)
{
    startStation(QStringLiteral(R"SQL(
        INSERT INTO alumnos VALUES (123456, 'ZAPATA', 'RUIZ', 'EVA');
        INSERT INTO alumnos VALUES (12345, 'OTRO', 'ALUMNO', 'PEDRO');
        INSERT INTO alumnos VALUES (2, 'ZEA', 'MORA', 'ANA');
        INSERT INTO Preguntas VALUES (1, NULL, 'Uno', NULL, 'A');
    )SQL"));
    typeNumber(QStringLiteral("2"));
    ASSERT_TRUE(fInicio->pControl->isVisible());
    QTest::mouseClick(fInicio->bBuscar, Qt::LeftButton);
    fInicio->eApPat->setFocus();
    QTest::keyClicks(fInicio->eApPat, QStringLiteral("Z"));
    auto* grid = fInicio->DBGrid1;
    ASSERT_EQ(grid->model()->rowCount(), 2);
    // Column 1: a click on the current cell (0, 0) is no cell click.
    auto clickRow = [grid](int row) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 1)).center());
    };
    clickRow(0);  // ZAPATA, 123456
    EXPECT_EQ(fInicio->eNFicha->Text(), QStringLiteral("     "));
    EXPECT_EQ(fInicio->iNFicha, -1);
    EXPECT_FALSE(fInicio->pControl->isVisible());
    EXPECT_NE(fInicio->lNombre->Caption(), QStringLiteral("PEDRO"));
    clickRow(1);  // ZEA, 2: a pick still works after it
    EXPECT_EQ(fInicio->iNFicha, 2);
    EXPECT_TRUE(fInicio->pControl->isVisible());
    EXPECT_EQ(fInicio->lNombre->Caption(), QStringLiteral("ANA"));
    EXPECT_TRUE(boxes.empty());
}
