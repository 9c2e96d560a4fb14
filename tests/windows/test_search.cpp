// The search panel of the identification window: typed name beginnings list the students, a
// click on a row puts the file number into the field.
#include <algorithm>

#include "Windows.h"

using namespace windows;

namespace {

class Search : public Window {
protected:
    void SetUp() override
    {
        startStation(QString::fromUtf8(kSchool));
        QTest::mouseClick(fInicio->bBuscar, Qt::LeftButton);
    }
    static QStringList sorted(QStringList rows)
    {
        rows.sort();
        return rows;
    }
    QStringList fileNumbers() const
    {
        QStringList numbers;
        auto* q = DMPrincipal->qBuscar;
        const int at = q->RecNo();
        for (q->First(); !q->Eof(); q->Next())
            numbers << q->FieldByName(QStringLiteral("NFICHA"))->AsString();
        q->setRecNo(at);
        return numbers;
    }
    const QStringList kEmpty{QStringLiteral("//")};
};

}  // namespace

TEST_F(Search, ALowerCaseLetterShowsUpperAndListsOnlyNamesWithoutNulls)
{
    typeInto(fInicio->eApPat, QStringLiteral("g"));
    EXPECT_EQ(fInicio->eApPat->Text(), QStringLiteral("G"));
    // GIL has no maternal surname and GUZMÁN no given name: never listed.
    EXPECT_EQ(sorted(gridRows()), sorted({"GALVÁN/RUIZ/LEO", "GALVÁN/RUIZ/LEO", "GALVÁN/RUIZ/LEON", "GARCÍA/LÓPEZ/MARÍA",
                                          "GUERRA/LUNA/PAZ", "Garza/SOTO/EVA", "GÓMEZ/PEÑA/JUAN"}));
    // Case counts: "GA" no longer finds Garza.
    QTest::keyClicks(fInicio->eApPat, QStringLiteral("a"));
    EXPECT_EQ(sorted(gridRows()),
              sorted({"GALVÁN/RUIZ/LEO", "GALVÁN/RUIZ/LEO", "GALVÁN/RUIZ/LEON", "GARCÍA/LÓPEZ/MARÍA"}));
    // The same names twice under one number are one row; equal names follow their file numbers.
    QTest::keyClicks(fInicio->eApPat, QStringLiteral("l"));
    EXPECT_EQ(gridRows(), QStringList({"GALVÁN/RUIZ/LEO", "GALVÁN/RUIZ/LEO", "GALVÁN/RUIZ/LEON"}));
    EXPECT_EQ(fileNumbers(), QStringList({"6", "7", "6"}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Search, BlanksTrimInnerBlanksMatchAndAllBlankKeepsTheLastResult)
{
    typeInto(fInicio->eApMat, QStringLiteral("  de la "));
    EXPECT_EQ(gridRows(), QStringList({"PÉREZ/DE LA CRUZ/LUIS"}));
    typeInto(fInicio->eNom, QStringLiteral("LUISA"));
    EXPECT_EQ(gridRows(), kEmpty);
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(fInicio->eNom, Qt::Key_Backspace);
    EXPECT_EQ(gridRows(), QStringList({"PÉREZ/DE LA CRUZ/LUIS"}));
    typeInto(fInicio->eApMat, QString());
    fInicio->eApMat->setText(QString());  // all three blank: the result stays
    EXPECT_EQ(gridRows(), QStringList({"PÉREZ/DE LA CRUZ/LUIS"}));
    typeInto(fInicio->eNom, QStringLiteral("   "));  // only blanks count as blank
    EXPECT_EQ(gridRows(), QStringList({"PÉREZ/DE LA CRUZ/LUIS"}));
    EXPECT_TRUE(DMPrincipal->qBuscar->Active());
}

TEST_F(Search, HidingEmptiesTheGridKeepsTheTextsAndShowingSearchesAtOnce)
{
    EXPECT_EQ(gridRows(), kEmpty);  // shown with all three blank: no search
    EXPECT_FALSE(DMPrincipal->qBuscar->Active());
    EXPECT_EQ(fInicio->DBGrid1->ColumnTitle(0), QStringLiteral("APATERNO"));

    typeInto(fInicio->eApPat, QStringLiteral("GÓ"));
    EXPECT_EQ(gridRows(), QStringList({"GÓMEZ/PEÑA/JUAN"}));
    QTest::mouseClick(fInicio->bBuscar, Qt::LeftButton);
    EXPECT_FALSE(fInicio->pBuscar->isVisible());
    EXPECT_FALSE(DMPrincipal->qBuscar->Active());
    EXPECT_EQ(gridRows(), kEmpty);
    EXPECT_EQ(fInicio->eApPat->Text(), QStringLiteral("GÓ"));
    EXPECT_EQ(fInicio->size(), QSize(297, 212));

    QTest::mouseClick(fInicio->bBuscar, Qt::LeftButton);
    EXPECT_TRUE(DMPrincipal->qBuscar->Active());
    EXPECT_EQ(gridRows(), QStringList({"GÓMEZ/PEÑA/JUAN"}));
    EXPECT_EQ(fInicio->size(), QSize(599, 265));
}

TEST_F(Search, ALeftClickOnAnotherRowCopiesItsNumberAndNothingElseDoes)
{
    typeInto(fInicio->eApPat, QStringLiteral("GAL"));
    ASSERT_EQ(fileNumbers(), QStringList({"6", "7", "6"}));
    auto* grid = fInicio->DBGrid1;
    const struct {
        const char* what;
        std::function<void()> act;
        const char* field;
    } steps[] = {
        {"a cell of another row", [&] { clickGridCell(1, 2); }, "7    "},
        {"the title row", [&] { QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(40, 5)); }, "7    "},
        {"the indicator column", [&] { QTest::mouseClick(grid->verticalHeader()->viewport(), Qt::LeftButton, {}, QPoint(5, gridCell(2, 0).y())); }, "7    "},
        {"a right click", [&] { clickGridCell(2, 1, Qt::RightButton); }, "7    "},
        {"a keyboard move", [&] { grid->setFocus(); QTest::keyClick(grid, Qt::Key_Down); }, "7    "},
        {"another row again", [&] { clickGridCell(0, 0); }, "6    "},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(fInicio->eNFicha->Text(), QString::fromLatin1(s.field));
    }
    EXPECT_TRUE(studentShown());
    EXPECT_EQ(fInicio->lNombre->Caption(), QStringLiteral("LEO"));

    // The number the field already shows changes nothing.
    countLookUps();
    clickGridCell(2, 0);
    EXPECT_EQ(fInicio->eNFicha->Text(), QStringLiteral("6    "));
    EXPECT_EQ(lookUps, 0);
}

TEST_F(Search, APickThatGivesNoFileNumberEmptiesTheField)
{
    const struct {
        const char* surname;
        int row, column;
    } cases[] = {
        {"GUERRA", 0, 1},  // 123456: six digits do not fit
        {"ZZZ", 0, 1},     // the empty row of an empty result
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.surname);
        typeNumber(QStringLiteral("1"));
        ASSERT_TRUE(studentShown());
        fInicio->eApPat->setText(QString::fromLatin1(c.surname));
        clickGridCell(c.row, c.column);
        EXPECT_EQ(fInicio->eNFicha->Text(), QStringLiteral("     "));
        EXPECT_EQ(fInicio->iNFicha, -1);
        EXPECT_FALSE(studentShown());
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Search, AfterAnExamThePanelAndItsResultAreAsBefore)
{
    typeInto(fInicio->eApPat, QStringLiteral("G"));
    const QStringList before = gridRows();
    const int gomez = int(before.indexOf(QStringLiteral("GÓMEZ/PEÑA/JUAN")));
    ASSERT_GT(gomez, 0);
    clickGridCell(gomez, 1);
    ASSERT_EQ(fInicio->eNFicha->Text(), QStringLiteral("12   "));
    const int row = DMPrincipal->qBuscar->RecNo();
    start();
    answers = {vcl::IDNO};
    answer(QStringLiteral("ab"));
    ASSERT_FALSE(fExamen->isVisible());

    EXPECT_TRUE(fInicio->isVisible());
    EXPECT_TRUE(fInicio->pBuscar->isVisible());
    EXPECT_EQ(fInicio->eApPat->Text(), QStringLiteral("G"));
    EXPECT_EQ(gridRows(), before);
    EXPECT_EQ(DMPrincipal->qBuscar->RecNo(), row);
    EXPECT_EQ(fInicio->DBGrid1->CurrentRow(), gomez);
    EXPECT_EQ(fInicio->eNFicha->Text(), QStringLiteral("     "));
    EXPECT_FALSE(studentShown());
    EXPECT_EQ(fInicio->size(), QSize(599, 265));
}
