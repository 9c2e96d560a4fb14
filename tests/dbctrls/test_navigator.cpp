// The navigator over an answer sheet: which buttons are enabled after each move, and what each does.
#include "Fixture.h"

using namespace dbctrlstest;
using dbctrls::TDBNavigator;

namespace {

// One bit for each button, in the order enabled() tests them, so a whole button state is one
// number: N | L is 12 and all five are 31.
enum : unsigned { F = 1, P = 2, N = 4, L = 8, S = 16 };

// Filters the answers to student 1, which leaves three rows, and puts a navigator on them. Tests
// drive either the sheet or the buttons and then look at the other side; scrolls counts the
// sheet's moves, so a click that moves twice or not at all is noticed.
class Navigator : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        sheet = table(QStringLiteral("RESPUESTAS"), QStringLiteral("NOPREG"));
        sheet->setFilter(QStringLiteral("NFICHA = 1"));
        sheet->setFiltered(true);
        sheet->setAfterScroll([this](db::TDataSet*) { ++scrolls; });
        nav = new TDBNavigator(window);
        nav->setDataSource(sourceOf(sheet));
    }
    // Bit i stands for kinds[i], so the array must keep the order of the enum above. All five
    // buttons must be present, because button() gives null for a hidden one.
    unsigned enabled() const
    {
        unsigned bits = 0;
        const dbctrls::TNavigateBtn kinds[] = {dbctrls::nbFirst, dbctrls::nbPrior, dbctrls::nbNext,
                                               dbctrls::nbLast, dbctrls::nbPost};
        for (int i = 0; i < 5; ++i)
            if (nav->button(kinds[i])->isEnabled())
                bits |= 1u << i;
        return bits;
    }
    void click(dbctrls::TNavigateBtn kind) { QTest::mouseClick(nav->button(kind), Qt::LeftButton); }

    ibx::TIBTable* sheet = nullptr;
    TDBNavigator* nav = nullptr;
    int scrolls = 0;
};

}  // namespace

TEST_F(Navigator, ButtonsFollowTheMarksAndTheEditState)
{
    const struct {
        const char* step;
        std::function<void()> act;
        unsigned expected;
    } steps[] = {
        {"closed", [] {}, 0},
        {"opened and on the first row", [&] { sheet->Open(); sheet->First(); }, N | L},
        {"next", [&] { sheet->Next(); }, F | P | N | L},
        {"last", [&] { sheet->Last(); }, F | P},
        {"next at the end", [&] { sheet->Next(); }, F | P},
        {"prior", [&] { sheet->Prior(); }, F | P | N | L},
        {"an edit", [&] { sheet->Edit(); sheet->FieldByName("RESPUESTA")->setAsString("A"); }, F | P | N | L | S},
        {"saved", [&] { sheet->Post(); }, F | P | N | L},
        {"first, then prior at the first", [&] { sheet->First(); sheet->Prior(); }, N | L},
        {"an empty sheet", [&] { sheet->setFilter(QStringLiteral("NFICHA = 99")); }, 0},
        {"closed again", [&] { sheet->Close(); }, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.act();
        EXPECT_EQ(enabled(), s.expected);
    }
}

TEST_F(Navigator, ButtonsMoveAndSaveTheSheetAndLeaveTheFocusWhereItWas)
{
    sheet->Open();
    sheet->First();
    auto* box = new QLineEdit(window);
    box->move(0, 40);
    showWindow();
    box->setFocus();
    // Opening and First() may already have counted, so the count starts again here.
    scrolls = 0;

    const struct {
        dbctrls::TNavigateBtn button;
        int recNo;
        bool eof;
    } moves[] = {
        {dbctrls::nbNext, 2, false}, {dbctrls::nbLast, 3, true}, {dbctrls::nbPrior, 2, false},
        {dbctrls::nbFirst, 1, false}, {dbctrls::nbNext, 2, false},
    };
    int expectedScrolls = 0;
    for (const auto& m : moves) {
        SCOPED_TRACE(m.recNo);
        click(m.button);
        EXPECT_EQ(sheet->RecNo(), m.recNo);
        EXPECT_EQ(sheet->Eof(), m.eof);
        // Exactly one scroll event for each click, also for the jumps to first and last.
        EXPECT_EQ(scrolls, ++expectedScrolls);
        EXPECT_EQ(QApplication::focusWidget(), box);
    }

    // Save stores the row without moving.
    sheet->Edit();
    sheet->FieldByName("RESPUESTA")->setAsString("A");
    click(dbctrls::nbPost);
    EXPECT_EQ(sheet->State(), db::dsBrowse);
    EXPECT_EQ(sheet->RecNo(), 2);
    EXPECT_EQ(scrolls, expectedScrolls);
    EXPECT_EQ(sheet->valueAt(sheet->CurrentIndex(), sheet->FieldByName("RESPUESTA")).toString(), QStringLiteral("A"));
}

TEST_F(Navigator, FiveEqualButtonsThatTakeNoFocus)
{
    nav->setGeometry(0, 0, 165, 25);
    int left = 0;
    for (auto kind : {dbctrls::nbFirst, dbctrls::nbPrior, dbctrls::nbNext, dbctrls::nbLast, dbctrls::nbPost}) {
        QAbstractButton* b = nav->button(kind);
        ASSERT_NE(b, nullptr);
        // 165 divided by five is 33, so the left edges are 0, 33, 66, 99 and 132.
        EXPECT_EQ(b->geometry(), QRect(left, 0, 33, 25));
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
        EXPECT_TRUE(b->toolTip().isEmpty());
        left += 33;
    }
    EXPECT_EQ(nav->focusPolicy(), Qt::NoFocus);
    nav->setVisibleButtons(dbctrls::nbFirst | dbctrls::nbLast);
    EXPECT_EQ(nav->button(dbctrls::nbNext), nullptr);
    // Two buttons share 165 unevenly: the first gets 82 and the last 83, so no pixel is left over
    // at the right edge.
    EXPECT_EQ(nav->button(dbctrls::nbLast)->geometry(), QRect(82, 0, 83, 25));
}
