/*
 * Fills the exam tables inside one transaction that is committed at the very end. Students,
 * options and answer sheets come from EXECUTE BLOCK loops on the server that receive only counts,
 * while instruction blocks and questions are inserted row by row because their rich text and
 * bitmaps are made here. Names, keys and grades follow from row numbers alone. The rule for the
 * correct key exists twice, in correctKey and in the SQL of kSheets, and both must change together
 * or the stored grades stop matching the questions.
 */
#include "Generator.h"

#include <QByteArray>
#include <QVariant>

#include "support/TestDatabase.h"
#include "fbclient/Client.h"

namespace bench {

namespace {

// Names chosen by the loop counter; the lists are part of the statement, never input.
const char* const kStudents = R"SQL(
EXECUTE BLOCK (n INTEGER = ?) AS
  DECLARE i INTEGER = 1;
BEGIN
  WHILE (i <= n) DO
  BEGIN
    INSERT INTO alumnos (Nficha, Apaterno, Amaterno, Nombre) VALUES (:i,
      DECODE(MOD(:i, 16), 0, 'GARCÍA', 1, 'LÓPEZ', 2, 'HERNÁNDEZ', 3, 'MARTÍNEZ', 4, 'GONZÁLEZ',
        5, 'PÉREZ', 6, 'RODRÍGUEZ', 7, 'SÁNCHEZ', 8, 'RAMÍREZ', 9, 'CRUZ', 10, 'FLORES',
        11, 'GÓMEZ', 12, 'MORALES', 13, 'VÁZQUEZ', 14, 'JIMÉNEZ', 'REYES'),
      DECODE(MOD(:i / 16, 12), 0, 'DÍAZ', 1, 'TORRES', 2, 'RUIZ', 3, 'MENDOZA', 4, 'AGUILAR',
        5, 'ORTIZ', 6, 'CASTILLO', 7, 'ROMERO', 8, 'ÁLVAREZ', 9, 'CHÁVEZ', 10, 'RIVERA', 'JUÁREZ'),
      DECODE(MOD(:i / 192, 10), 0, 'MARÍA', 1, 'JUAN', 2, 'JOSÉ', 3, 'ANA', 4, 'LUIS',
        5, 'GUADALUPE', 6, 'CARLOS', 7, 'LAURA', 8, 'JESÚS', 'SOFÍA'));
    i = i + 1;
  END
END)SQL";

// The counter o restarts at 0 for each question and becomes the letter 65 + o, so nopt = 4 gives A
// to D, the same base letter as correctKey. Past 26 options the codes run beyond Z.
const char* const kOptions = R"SQL(
EXECUTE BLOCK (nq INTEGER = ?, nopt INTEGER = ?) AS
  DECLARE q INTEGER = 1;
  DECLARE o INTEGER;
BEGIN
  WHILE (q <= nq) DO
  BEGIN
    o = 0;
    WHILE (o < nopt) DO
    BEGIN
      INSERT INTO OPCIONES (NOPREG, NOOPCION, TEXTO)
        VALUES (:q, ASCII_CHAR(65 + :o), 'Opción ' || ASCII_CHAR(65 + :o) || ' de la pregunta ' || :q);
      o = o + 1;
    END
    q = q + 1;
  END
END)SQL";

// Answered sheets, graded by the same rule as correctKey: answer (n + q) mod options.
const char* const kSheets = R"SQL(
EXECUTE BLOCK (ns INTEGER = ?, nq INTEGER = ?, nopt INTEGER = ?) AS
  DECLARE n INTEGER = 1;
  DECLARE q INTEGER;
  DECLARE r CHAR(1);
BEGIN
  WHILE (n <= ns) DO
  BEGIN
    q = 1;
    WHILE (q <= nq) DO
    BEGIN
      r = ASCII_CHAR(65 + MOD(:n + :q, :nopt));
      INSERT INTO RESPUESTAS (NFICHA, NOPREG, RESPUESTA, VALIDO)
        VALUES (:n, :q, :r, IIF(:r = ASCII_CHAR(65 + MOD(:q * 7, :nopt)), 'T', 'F'));
      q = q + 1;
    END
    n = n + 1;
  END
END)SQL";

// The result is Latin-1, which cannot hold characters outside that set, so the bodies write
// accents as RTF escapes, such as \'f3 for ó.
QByteArray rtf(const QString& body)
{
    return QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 %1\\par}").arg(body).toLatin1();
}

// The SQL is decoded as UTF-8 because the name lists hold accented letters; params fill the
// question marks in order.
void run(fb::Attachment& att, fb::Transaction& tra, const char* sql, const QVariantList& params)
{
    fb::Statement st;
    st.prepare(att, tra, QString::fromUtf8(sql));
    st.execute(tra, params);
}

}  // namespace

// With 4 options, question 1 gives 7 % 4 = 3, key D, and question 2 gives 14 % 4 = 2, key C. The
// option count must not be zero, and a multiple of 7 would make every key A.
QChar correctKey(int question, int options)
{
    return QChar(u'A' + (question * 7) % options);
}

void generateExam(fb::Attachment& att, const Sizes& sizes, bool withSheets)
{
    fb::Transaction tra;
    tra.start(att);
    run(att, tra, kStudents, {sizes.students});

    // One instruction block per ten questions; every third block has a picture.
    const int blocks = (sizes.questions + 9) / 10;
    {
        fb::Statement ins;
        ins.prepare(att, tra, QStringLiteral("INSERT INTO Instrucciones (Instruccion, Texto, Imagen) VALUES (?, ?, ?)"));
        // The block count rounds up: 25 questions need blocks 1 to 3, as question 24 belongs to
        // block 3. Pictures fall on blocks 1, 4, 7 and so on.
        for (int b = 1; b <= blocks; ++b)
            ins.execute(tra, {b,
                              rtf(QStringLiteral("\\b Instrucciones %1.\\b0  Lee con atenci\\'f3n las preguntas "
                                                 "siguientes y elige una sola opci\\'f3n.")
                                      .arg(b)),
                              b % 3 == 1 ? QVariant(testsupport::makeBitmap(120, 80, 0x204080u + quint32(b))) : QVariant()});
    }
    // Questions: every fifth has no block, every seventh a picture of its own.
    {
        fb::Statement ins;
        ins.prepare(att, tra,
                    QStringLiteral("INSERT INTO Preguntas (NoPreg, Instruccion, Pregunta, Imagen, Respuesta) "
                                   "VALUES (?, ?, ?, ?, ?)"));
        // Question 9 maps to block (9 - 1) / 10 + 1 = 1 and question 11 to block 2; question 10
        // would be in block 1 but, as a multiple of five, stores null.
        for (int q = 1; q <= sizes.questions; ++q)
            ins.execute(tra, {q, q % 5 == 0 ? QVariant() : QVariant((q - 1) / 10 + 1),
                              rtf(QStringLiteral("Pregunta %1: \\i \\'bfcu\\'e1l de las opciones es la correcta?\\i0 "
                                                 "Lee el enunciado completo antes de responder.")
                                      .arg(q)),
                              q % 7 == 0 ? QVariant(testsupport::makeBitmap(160, 100, 0x806040u + quint32(q))) : QVariant(),
                              QString(correctKey(q, sizes.options))});
    }
    run(att, tra, kOptions, {sizes.questions, sizes.options});
    // With four options, sheet 2 answers question 1 with (2 + 1) mod 4 = 3, D, which is the
    // correct key and gets T; sheet 1 answers C and gets F.
    if (withSheets && sizes.sheets > 0) run(att, tra, kSheets, {sizes.sheets, sizes.questions, sizes.options});
    tra.commit();
}

}  // namespace bench
