#pragma once
// A small exam for station runs: students 1..students, questions 1..questions with options A..D;
// every third question shares an instruction block. The correct key of question q is
// "ABCD"[q * 7 % 4].
#include <QString>

namespace stationdriver {

inline QString correctKey(int question) { return QString(QChar(u'A' + question * 7 % 4)); }

inline QString examFixture(int students, int questions)
{
    QString sql = QStringLiteral("INSERT INTO Instrucciones VALUES (1, '{\\rtf1\\ansi Lee con \\b atención\\b0 .\\par}', NULL);\n");
    for (int n = 1; n <= students; ++n)
        sql += QStringLiteral("INSERT INTO alumnos VALUES (%1, 'GARCÍA', 'LÓPEZ', 'ALUMNO %1');\n").arg(n);
    for (int q = 1; q <= questions; ++q) {
        sql += QStringLiteral("INSERT INTO Preguntas VALUES (%1, %2, '{\\rtf1\\ansi Pregunta %1\\par}', NULL, '%3');\n")
                   .arg(q)
                   .arg(q % 3 == 0 ? QStringLiteral("1") : QStringLiteral("NULL"))
                   .arg(correctKey(q));
        for (char o = 'A'; o <= 'D'; ++o)
            sql += QStringLiteral("INSERT INTO OPCIONES VALUES (%1, '%2', 'Opción %2');\n").arg(q).arg(QChar(o));
    }
    return sql;
}

// What a student n types on question q in pass p (0 the first time, 1 on review).
inline QString typedKey(int nficha, int question, int pass) { return QString(QChar(u'A' + (nficha + question + pass) % 4)); }

}  // namespace stationdriver
