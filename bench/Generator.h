#pragma once
// A school-sized exam database: students, questions with rich text and bitmaps, options, and
// answer sheets already taken. Rows are made by the server in loops, not sent one by one.
#include <QString>

namespace fb {
class Attachment;
}

namespace bench {

struct Sizes {
    int students = 100000;
    int questions = 100;
    int options = 4;       // keys A, B, C, ...
    int sheets = 10000;    // answer sheets already in RESPUESTAS, file numbers 1..sheets
};

// The key of the correct option of question `q` (the generator's rule, so checks can recompute it).
QChar correctKey(int question, int options);

// Fills the five tables of a database created from the schema. `withSheets` false leaves
// RESPUESTAS empty.
void generateExam(fb::Attachment& att, const Sizes& sizes, bool withSheets);

}  // namespace bench
