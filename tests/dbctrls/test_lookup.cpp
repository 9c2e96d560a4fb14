// The option list in lookup mode: the options of the question, the answer's option highlighted,
// and picks that write the key through the answer field.
#include "Fixture.h"

using namespace dbctrlstest;
using dbctrls::TDBEdit;
using dbctrls::TDBLookupListBox;

namespace {

// Puts one list on the sheet's lookup field OpciResp, with the options of question 1 as choices
// and RESPUESTA as the field that receives the key. Option keys run from A to H in list order, so
// a key and its row index convert directly: C is row 2, H is row 7.
class LookupList : public DbTest {
protected:
    // The answer field is fetched while the sheet is still closed, so its field objects must exist
    // before opening. The options open before the sheet that looks them up, and the list is linked
    // last, to data that are already open.
    void SetUp() override
    {
        DbTest::SetUp();
        options = optionsOfQuestion(1);
        sheet = answerSheet(options);
        answer = sheet->FieldByName(QStringLiteral("RESPUESTA"));
        options->Open();
        sheet->Open();
        source = sourceOf(sheet);
        list = new TDBLookupListBox(window);
        list->setGeometry(0, 0, 300, 103);
        list->setDataSource(source);
        list->setDataField(QStringLiteral("OpciResp"));
    }
    // Takes the value from the row buffer instead of the field. During an edit the field holds the
    // pick while this still gives the old value, until Post.
    QString stored() const { return sheet->valueAt(sheet->CurrentIndex(), answer).toString(); }

    ibx::TIBTable* options = nullptr;
    ibx::TIBTable* sheet = nullptr;
    db::TField* answer = nullptr;
    db::TDataSource* source = nullptr;
    TDBLookupListBox* list = nullptr;
};

}  // namespace

TEST_F(LookupList, ListsTheOptionsAndHighlightsTheAnswer)
{
    ASSERT_EQ(list->ItemCount(), 8);
    EXPECT_EQ(list->ItemText(0), QStringLiteral("Alfa"));
    EXPECT_EQ(list->ItemText(7), QStringLiteral("Theta"));
    const struct {
        const char* step;
        std::function<void()> act;
        int highlighted;
    } steps[] = {
        {"no answer", [] {}, -1},
        {"answered B", [&] { sheet->Next(); }, 1},
        {"answered Z, no option", [&] { sheet->Next(); }, -1},
        {"answer set to H by code", [&] { sheet->Edit(); answer->setAsString("H"); }, 7},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.act();
        EXPECT_EQ(list->SelectedIndex(), s.highlighted);
    }
    // The last option is scrolled into view, drawn in the selection colours.
    EXPECT_GT(list->TopRow(), 0);
    // Row 7 is visible when its distance from the top row is less than the number of visible rows:
    // with top row 2 and six visible, 7 - 2 = 5 fits.
    EXPECT_LT(7 - list->TopRow(), list->VisibleRows());
    const QImage shot = list->grab().toImage();
    // One pixel in from the row's corner hits background and not a letter.
    const QPoint inHighlight = list->rowRect(7).topLeft() + QPoint(1, 1);
    const QPoint inOther = list->rowRect(6).topLeft() + QPoint(1, 1);
    EXPECT_EQ(QColor(shot.pixel(inHighlight)), list->palette().color(QPalette::Highlight));
    EXPECT_NE(QColor(shot.pixel(inOther)), list->palette().color(QPalette::Highlight));

    // The list follows its data set: a question without options lists nothing.
    options->setFilter(QStringLiteral("NOPREG = 3"));
    EXPECT_EQ(list->ItemCount(), 0);
    EXPECT_EQ(list->SelectedIndex(), -1);
}

TEST_F(LookupList, PicksPutTheRowInEditStateAndWriteTheKey)
{
    // A second control on the same field, to show that a pick reaches other controls before
    // anything is posted.
    auto* edit = new TDBEdit(window);
    edit->move(0, 120);
    edit->setDataSource(source);
    edit->setDataField(QStringLiteral("RESPUESTA"));
    QStringList beforePost;
    sheet->setBeforePost([&](db::TDataSet*) { beforePost << answer->AsString(); });
    showWindow();

    // A click first moves the focus into the list.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->viewport()->mapFrom(list, list->rowRect(2).center()));
    EXPECT_EQ(QApplication::focusWidget(), list);
    EXPECT_EQ(sheet->State(), db::dsEdit);
    EXPECT_EQ(answer->AsString(), QStringLiteral("C"));
    EXPECT_EQ(edit->Text(), QStringLiteral("C"));
    EXPECT_EQ(stored(), QString());  // nothing stored by the pick

    // A page keeps one row in view. With six visible rows it is 5, so Page Down from A gives F and
    // Page Up from H gives C; the min() below stops at the ends of the eight options.
    const int page = list->VisibleRows() - 1;
    ASSERT_GE(page, 1);
    const struct {
        const char* keys;
        std::function<void()> press;
        QString key;
    } picks[] = {
        {"Down", [&] { QTest::keyClick(list, Qt::Key_Down); }, "D"},
        {"Right", [&] { QTest::keyClick(list, Qt::Key_Right); }, "E"},
        {"Up", [&] { QTest::keyClick(list, Qt::Key_Up); }, "D"},
        {"Left", [&] { QTest::keyClick(list, Qt::Key_Left); }, "C"},
        {"Home", [&] { QTest::keyClick(list, Qt::Key_Home); }, "A"},
        {"Up on the first", [&] { QTest::keyClick(list, Qt::Key_Up); }, "A"},
        {"Page Down", [&] { QTest::keyClick(list, Qt::Key_PageDown); }, QString(QChar(u'A' + std::min(page, 7)))},
        {"End", [&] { QTest::keyClick(list, Qt::Key_End); }, "H"},
        {"Down on the last", [&] { QTest::keyClick(list, Qt::Key_Down); }, "H"},
        {"Page Up", [&] { QTest::keyClick(list, Qt::Key_PageUp); }, QString(QChar(u'H' - std::min(page, 7)))},
        {"typing e: Epsilon", [&] { QTest::keyClicks(list, "e"); }, "E"},
        {"then t: Eta", [&] { QTest::keyClicks(list, "t"); }, "F"},
        {"then x: no option, stays", [&] { QTest::keyClicks(list, "x"); }, "F"},
    };
    for (const auto& p : picks) {
        SCOPED_TRACE(p.keys);
        p.press();
        EXPECT_EQ(answer->AsString(), p.key);
        // The lookup field's text must follow the key at once, while the row is still being
        // edited.
        EXPECT_EQ(list->ItemText(list->SelectedIndex()), sheet->FieldByName("OpciResp")->AsString());
    }

    // The pick reaches the data set as an ordinary field write: its before-post check sees it.
    sheet->Post();
    EXPECT_EQ(beforePost, QStringList({"F"}));
    EXPECT_EQ(stored(), QStringLiteral("F"));
}

TEST_F(LookupList, TypingMatchesTheBeginningOfATextWithoutRegardToCase)
{
    showWindow();
    list->setFocus();
    // The first five letters already match "Gamma"; the space and second G belong to the same
    // search text and leave only "Gamma grande".
    QTest::keyClicks(list, "GAMMA G");
    EXPECT_EQ(answer->AsString(), QStringLiteral("G"));  // "Gamma grande", past "Gamma"
}

TEST_F(LookupList, TheHeightIsCutToWholeRows)
{
    showWindow();
    for (int height : {103, 60, 41}) {
        SCOPED_TRACE(height);
        list->resize(300, height);
        const int inner = list->height() - 2 * list->frameWidth();
        EXPECT_EQ(inner % list->RowHeight(), 0);
        EXPECT_LE(list->height(), height);
        // Less than one row may be cut off. With rows of 13 and a frame of 2, a height of 103
        // leaves 99 inside, room for 7 rows, so the list becomes 95 high, and 95 + 13 is above
        // 103.
        EXPECT_GT(list->height() + list->RowHeight(), height);
    }
}

TEST_F(LookupList, WithItsOwnListSourceKeyAndListFieldsItWritesTheDataField)
{
    auto* plain = new TDBLookupListBox(window);
    plain->setGeometry(0, 120, 300, 103);
    // Here the list gets its options from its own source: NOOPCION is compared with and written to
    // RESPUESTA, and TEXTO is shown. No lookup field takes part.
    plain->setListSource(sourceOf(options));
    plain->setKeyField(QStringLiteral("NOOPCION"));
    plain->setListField(QStringLiteral("TEXTO"));
    plain->setDataSource(source);
    plain->setDataField(QStringLiteral("RESPUESTA"));
    sheet->Next();  // answered B
    ASSERT_EQ(plain->ItemCount(), 8);
    EXPECT_EQ(plain->SelectedIndex(), 1);
    QTest::keyClick(plain, Qt::Key_End);
    EXPECT_EQ(answer->AsString(), QStringLiteral("H"));
    EXPECT_EQ(list->SelectedIndex(), 7);  // the lookup-mode list on the same row follows
}
