// A student's road through the station, on the real windows and a real database.
#include "Station.h"

using namespace e2e;

namespace {

const QString kEndQuestion = QStringLiteral("Ha terminado de contestar su examen. Desea Revisar sus respuestas?");

// Matches both text and caption, so an error box in the same list is not counted as an end of the
// exam.
int endQuestions(const std::vector<vcl::BoxInfo>& boxes)
{
    return int(std::count_if(boxes.begin(), boxes.end(), [](const vcl::BoxInfo& b) {
        return b.text == kEndQuestion && b.caption == QStringLiteral("Fin de Examen");
    }));
}

}  // namespace

TEST_F(Station, StartsWithTheIdentificationWindowAlone)
{
    startStation();
    EXPECT_TRUE(fInicio->isVisible());
    EXPECT_FALSE(fExamen->isVisible());
    EXPECT_EQ(fInicio->size(), QSize(297, 212));
    EXPECT_EQ(fInicio->windowTitle(), QStringLiteral("Ficha de identificación"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Station, LooksUpTheFileNumberOnEveryChange)
{
    startStation();
    typeNumber(QStringLiteral("1"));
    EXPECT_EQ(fInicio->iNFicha, 1);
    EXPECT_TRUE(fInicio->pControl->isVisible());
    EXPECT_EQ(fInicio->lNombre->Caption(), QStringLiteral("MARÍA"));
    EXPECT_EQ(fInicio->lApPat->Caption(), QStringLiteral("GARCÍA"));
    EXPECT_EQ(fInicio->lApMat->Caption(), QStringLiteral("LÓPEZ"));
    // The window is 53 pixels taller, 265 against 212, while a student is found, and must shrink
    // back when the number matches nobody.
    EXPECT_EQ(fInicio->size(), QSize(297, 265));

    QTest::keyClicks(fInicio->eNFicha, QStringLiteral("7"));  // 17: nobody
    EXPECT_EQ(fInicio->iNFicha, 17);
    EXPECT_FALSE(fInicio->pControl->isVisible());
    EXPECT_FALSE(fInicio->lNombre->isVisible());
    EXPECT_EQ(fInicio->size(), QSize(297, 212));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Station, AWholeExamAtTheKeyboardIsGradedStoredAndCommitted)
{
    startStation();
    typeNumber(QStringLiteral("1"));
    // The exam is opened from the keyboard here; the other tests click the button through start().
    QTest::keyClick(fInicio, Qt::Key_C, Qt::AltModifier);
    ASSERT_TRUE(fExamen->isVisible());
    EXPECT_FALSE(fInicio->isVisible());
    EXPECT_EQ(fExamen->focusWidget(), fExamen->eResp);
    EXPECT_TRUE(fExamen->pInstrucciones->isVisible());  // question 1 has block 1

    // Typed in lower case, yet stored and graded as B: the sheet below holds "1:B:T".
    answer(QStringLiteral("b"));  // right
    EXPECT_EQ(DMPrincipal->tRespNOPREG->AsInteger(), 2);
    EXPECT_FALSE(fExamen->pInstrucciones->isVisible());  // question 2 has none
    answer(QStringLiteral("z"));  // no option: nothing happens
    EXPECT_EQ(DMPrincipal->tRespNOPREG->AsInteger(), 2);
    // The refused letter is left selected, so the next key replaces it and no Backspace is needed
    // before the "a" below.
    EXPECT_EQ(fExamen->eResp->selectedText(), QStringLiteral("Z"));
    answer(QStringLiteral("a"));  // wrong
    EXPECT_EQ(DMPrincipal->tRespNOPREG->AsInteger(), 3);
    EXPECT_TRUE(committedSheet(1).isEmpty());  // nothing committed before the end

    // Queued before the key press, because the box is raised while that key is still being
    // handled; later would be too late and the default Yes would apply.
    answers = {vcl::IDNO};
    answer(QStringLiteral("a"));  // right, last row: commit, question, No
    EXPECT_EQ(endQuestions(boxes), 1);
    EXPECT_FALSE(fExamen->isVisible());
    EXPECT_TRUE(fInicio->isVisible());
    // The number box comes back holding five spaces, not an empty string.
    EXPECT_EQ(fInicio->eNFicha->Text(), QStringLiteral("     "));
    EXPECT_FALSE(fInicio->pControl->isVisible());
    // The right answers are B, C, A and those given were B, A, A, so only the second is marked F.
    EXPECT_EQ(committedSheet(1), QStringList({"1:B:T", "2:A:F", "3:A:T"}));
}

TEST_F(Station, YesLetsTheStudentReviewAndEveryNewEndCommitsAgain)
{
    startStation();
    typeNumber(QStringLiteral("2"));
    start();
    // Question 1 takes A where B is right, question 2 takes B where C is right. Question 3 offers
    // just A and B, so the C is refused and the end is not reached.
    answer(QStringLiteral("abc"));  // A F, B F, C F?  question 3 has no C: stays
    EXPECT_EQ(endQuestions(boxes), 0);
    answers = {vcl::IDYES};
    answer(QStringLiteral("b"));  // the last row: end, Yes
    EXPECT_EQ(endQuestions(boxes), 1);
    EXPECT_TRUE(fExamen->isVisible());
    // Yes keeps the window open with the sheet at its end; the letters that follow still go to
    // question 3.
    EXPECT_TRUE(DMPrincipal->tResp->Eof());
    answer(QStringLiteral("b"));  // the same letter: nothing
    EXPECT_EQ(endQuestions(boxes), 1);
    answers = {vcl::IDNO};
    answer(QStringLiteral("a"));  // changed on the last row: stored, end again
    EXPECT_EQ(endQuestions(boxes), 2);
    // Row 3 was B when the first end committed. Reading A:T from the second connection shows that
    // the second end committed as well.
    EXPECT_EQ(committedSheet(2), QStringList({"1:A:F", "2:B:F", "3:A:T"}));
}

TEST_F(Station, StartingTheSameNumberAgainResumesWhereTheSheetWasLeft)
{
    startStation();
    typeNumber(QStringLiteral("1"));
    start();
    answer(QStringLiteral("b"));
    fExamen->Close();
    EXPECT_TRUE(fInicio->isVisible());
    // The student stays on display after an early close, so start() works again without retyping
    // the number. A finished exam hides the panel instead.
    EXPECT_TRUE(fInicio->pControl->isVisible());
    start();
    // Question 1 already has its answer, so the sheet opens at question 2, the first one without.
    EXPECT_EQ(DMPrincipal->tRespNOPREG->AsInteger(), 2);
    EXPECT_EQ(fExamen->focusWidget(), fExamen->eResp);
    // Counted over the whole table from outside: neither closing the window nor starting again has
    // committed anything.
    EXPECT_EQ(testsupport::scalar(db, QStringLiteral("SELECT COUNT(*) FROM RESPUESTAS")).toInt(), 0);
}

TEST_F(Station, AFailedPreparationLeavesNothingBehindAndTheStationUsable)
{
    startStation();
    // 40000 exists in alumnos, so the student is found and the button can be used, but it exceeds
    // 32767, the largest 16-bit value, and the answer sheet cannot take it.
    typeNumber(QStringLiteral("40000"));
    ASSERT_TRUE(fInicio->pControl->isVisible());
    start();
    // Fatal on purpose: the checks below read boxes[0].
    ASSERT_EQ(boxes.size(), 1u);
    // The server refuses the number already when it is looked for (a 16-bit column), else the
    // field's range check does: either way the error box says why.
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("out of range")) ||
                boxes[0].text.contains(QStringLiteral("allowed range is -32768 to 32767")))
        << boxes[0].text.toStdString();
    EXPECT_TRUE(fInicio->isVisible());
    EXPECT_FALSE(fExamen->isVisible());

    typeNumber(QStringLiteral("1"));
    start();
    EXPECT_TRUE(fExamen->isVisible());
    answers = {vcl::IDNO};
    answer(QStringLiteral("bca"));
    EXPECT_EQ(committedSheet(1), QStringList({"1:B:T", "2:C:T", "3:A:T"}));
    // No filter on the number here. Three rows in all means that the failed attempt for 40000 left
    // none of its own.
    EXPECT_EQ(testsupport::scalar(db, QStringLiteral("SELECT COUNT(*) FROM RESPUESTAS")).toInt(), 3);
}

TEST_F(Station, NoQuestionsEndsTheExamBeforeItsWindowShows)
{
    // One student and no questions, so the end question comes up inside start() and its answer
    // must be queued before the click.
    startStation(QStringLiteral("INSERT INTO alumnos VALUES (5, 'PÉREZ', 'DÍAZ', 'LUIS');"));
    typeNumber(QStringLiteral("5"));
    answers = {vcl::IDNO};
    start();
    EXPECT_EQ(endQuestions(boxes), 1);
    EXPECT_FALSE(fExamen->isVisible());
    EXPECT_TRUE(fInicio->isVisible());
    EXPECT_FALSE(fInicio->pControl->isVisible());
}

TEST_F(Station, SalirCommitsWhatWasStoredAndDropsWhatWasOnlyTyped)
{
    startStation();
    typeNumber(QStringLiteral("1"));
    start();
    answer(QStringLiteral("b"));
    answer(QStringLiteral("z"));  // typed, not taken
    fExamen->Close();
    QTest::mouseClick(fInicio->bSalir, Qt::LeftButton);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_FALSE(DMPrincipal->tResp->Active());
    // The main loop does not run in this fixture, so the components are taken down by hand before
    // the sheet is read.
    Application->DestroyComponents();
    // Questions 2 and 3 have rows although they were not answered: preparing the exam creates the
    // whole sheet, with answer and mark empty. The typed Z has left no trace.
    EXPECT_EQ(committedSheet(1), QStringList({"1:B:T", "2::", "3::"}));
}

TEST_F(Station, AnOptionPickIsGradedWhenTheNavigatorStoresIt)
{
    startStation();
    typeNumber(QStringLiteral("1"));
    start();
    // A pick writes the key; the navigator's save stores it, graded like a typed letter.
    auto* list = fExamen->eListOpci;
    QTest::keyClick(list, Qt::Key_End);  // 'Tres' = C: wrong
    // The pick already shows in the answer box, but the mark is checked only after Post.
    EXPECT_EQ(fExamen->eResp->Text(), QStringLiteral("C"));
    DMPrincipal->tResp->Post();
    EXPECT_EQ(DMPrincipal->tRespVALIDO->AsString(), QStringLiteral("F"));
    // A letter that is no option is never stored by a move.
    fExamen->eResp->setFocus();
    // Takes out the stored C first, so that the x stands alone as the pending letter.
    QTest::keyClick(fExamen->eResp, Qt::Key_Backspace);
    answer(QStringLiteral("x"));
    // The move drops the pending letter, silently, and stays.
    EXPECT_THROW(DMPrincipal->tResp->Next(), rtl::EAbort);
    EXPECT_EQ(DMPrincipal->tRespNOPREG->AsInteger(), 1);
    // The row is back to what Post stored, letter and mark together, and not left blank by the
    // Backspace.
    EXPECT_EQ(DMPrincipal->tRespRESPUESTA->AsString(), QStringLiteral("C"));
    EXPECT_EQ(DMPrincipal->tRespVALIDO->AsString(), QStringLiteral("F"));
}

TEST_F(Station, TheNavigatorFollowsTheSheetAndLeavesTheFocusInTheAnswerBox)
{
    startStation();
    typeNumber(QStringLiteral("1"));
    start();
    auto* nav = fExamen->DBNavigator;
    // Gives one digit per button in the order first, prior, next, last, save, with 1 for enabled.
    // "00110" is the first row with nothing to save: forward moves only.
    auto enabled = [nav] {
        QString s;
        for (auto b : {dbctrls::nbFirst, dbctrls::nbPrior, dbctrls::nbNext, dbctrls::nbLast, dbctrls::nbPost})
            s += nav->button(b)->isEnabled() ? u'1' : u'0';
        return s;
    };
    EXPECT_EQ(enabled(), QStringLiteral("00110"));
    fExamen->eResp->setFocus();
    QTest::keyClick(fExamen->eResp, Qt::Key_Z);  // pending, not taken: save offered
    EXPECT_EQ(enabled(), QStringLiteral("00111"));
    // Drops the pending Z; a move with a letter that is no option would be aborted and the sheet
    // would stay on question 1.
    QTest::keyClick(fExamen->eResp, Qt::Key_Escape);
    answers = {vcl::IDYES};
    QTest::mouseClick(nav->button(dbctrls::nbLast), Qt::LeftButton);
    // Going to the last row raises the end question even though nothing was answered. Yes keeps
    // the exam open for the remaining checks.
    EXPECT_EQ(endQuestions(boxes), 1);
    EXPECT_EQ(DMPrincipal->tRespNOPREG->AsInteger(), 3);
    EXPECT_TRUE(fExamen->pInstrucciones->isVisible());
    EXPECT_EQ(enabled(), QStringLiteral("11000"));
    QTest::mouseClick(nav->button(dbctrls::nbPrior), Qt::LeftButton);
    EXPECT_EQ(DMPrincipal->tRespNOPREG->AsInteger(), 2);
    EXPECT_FALSE(fExamen->pInstrucciones->isVisible());
    // Question 2 is in the middle, so all four moves are open, and save is off because nothing is
    // pending.
    EXPECT_EQ(enabled(), QStringLiteral("11110"));
    EXPECT_EQ(fExamen->focusWidget(), fExamen->eResp);
}
