// The search grid: headings from the result, one empty row without rows, the cell-click rules,
// a read-only editor, and fetching rows as the grid scrolls.
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>

#include "Fixture.h"

using namespace dbctrlstest;
using dbctrls::TColumn;
using dbctrls::TDBGrid;

namespace {

// Sets up a three-column grid over a query on three students and logs cell clicks as text. The
// window stays hidden and the query closed until a test asks, so headings and row counts can be
// checked before opening. Tests that need mouse, keys or layout call showWindow() first.
class Grid : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Nficha runs from 1 to 3 and the query orders by it, so in this result RecNo equals
        // Nficha: row index 1 is GOMEZ with RecNo 2.
        for (const char* row : {"(1, 'PEREZ', 'LOPEZ', 'ANA')", "(2, 'GOMEZ', 'RUIZ', 'LUIS')",
                                "(3, 'DIAZ', 'MORA', 'EVA')"})
            testsupport::execute(database, QStringLiteral("INSERT INTO alumnos VALUES ") + QLatin1String(row));
        search = query(QStringLiteral("SELECT Nficha, Apaterno, Amaterno, Nombre FROM alumnos ORDER BY Nficha"));
        grid = new TDBGrid(window);
        grid->setGeometry(0, 0, 302, 225);
        // The form names the columns in its own spelling; the headings are the database's.
        for (const char* name : {"apaterno", "Amaterno", "NOMBRE"})
            grid->AddColumn()->setFieldName(QLatin1String(name));
        grid->setDataSource(sourceOf(search));
        // Logs "column@record" with the record number read inside the handler. "2@2" therefore
        // means column index 2, counted from 0, with record 2, counted from 1, already current
        // when the event came.
        grid->setOnCellClick([this](TColumn* column) {
            clicks << QStringLiteral("%1@%2").arg(column->Index()).arg(search->RecNo());
        });
    }
    // The point is in viewport coordinates, so it must be used on grid->viewport() and not on the
    // grid, whose origin also takes in the headers and frame.
    QPoint cell(int row, int column) const
    {
        return grid->visualRect(grid->model()->index(row, column)).center();
    }
    void clickCell(int row, int column, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(grid->viewport(), button, {}, cell(row, column));
    }
    // Reads the model in logical order, so columns the user has dragged elsewhere do not change
    // this list.
    QStringList titles() const
    {
        QStringList out;
        for (int i = 0; i < grid->model()->columnCount(); ++i)
            out << grid->model()->headerData(i, Qt::Horizontal).toString();
        return out;
    }

    ibx::TIBQuery* search = nullptr;
    TDBGrid* grid = nullptr;
    QStringList clicks;
};

}  // namespace

TEST_F(Grid, HeadingsAreTheResultsColumnNamesAndAnEmptyResultIsOneEmptyRow)
{
    const QStringList names = {"APATERNO", "AMATERNO", "NOMBRE"};
    EXPECT_EQ(titles(), names);  // closed
    EXPECT_EQ(grid->model()->rowCount(), 1);
    // A child of a hidden window is never visible, so the header is only held to being visible
    // when the window is shown.
    EXPECT_TRUE(grid->horizontalHeader()->isVisible() || !window->isVisible());

    // No student has a negative number, so the result opens with its columns but no rows. The
    // single row then is a placeholder with empty text, not a record.
    search->setSQL({QStringLiteral("SELECT Nficha, Apaterno, Amaterno, Nombre FROM alumnos WHERE Nficha < 0")});
    search->Open();
    EXPECT_EQ(titles(), names);
    EXPECT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), QString());

    search->Close();
    search->setSQL({QStringLiteral("SELECT Nficha, Apaterno, Amaterno, Nombre FROM alumnos ORDER BY Nficha")});
    search->Open();
    EXPECT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(grid->model()->index(1, 0).data().toString(), QStringLiteral("GOMEZ"));
    EXPECT_EQ(grid->model()->index(2, 2).data().toString(), QStringLiteral("EVA"));

    search->Close();
    EXPECT_EQ(titles(), names);
    EXPECT_EQ(grid->model()->rowCount(), 1);
}

// The row indicator is a narrow column, its rows as tall as a plain header of those rows asks.
TEST_F(Grid, TheIndicatorIsNarrowWithTheHeightAHeaderAsks)
{
    search->Open();
    // A stock Qt header on the same model and font serves as the measure for the height, so the
    // test does not depend on the font of the machine. Only the width of 12 is fixed.
    QHeaderView plain(Qt::Vertical);
    plain.setModel(grid->model());
    plain.setFont(grid->verticalHeader()->font());
    EXPECT_EQ(grid->verticalHeader()->sizeHint(), QSize(12, plain.sizeHint().height()));
    grid->show();
    QApplication::processEvents();
    EXPECT_EQ(grid->verticalHeader()->width(), 12);
}

TEST_F(Grid, ACellClickComesOnReleaseOverAnotherCellAfterItsRowBecameCurrent)
{
    search->Open();
    showWindow();
    const struct {
        const char* what;
        std::function<void()> act;
        QStringList clicks;  // column@row at the time of the event
        int recNo;  // the data set's row after the step
    } steps[] = {
        {"a cell of another row", [&] { clickCell(1, 2); }, {"2@2"}, 2},
        {"another column of the current row", [&] { clickCell(1, 0); }, {"0@2"}, 2},
        {"the current cell opens its editor", [&] { clickCell(1, 0); }, {}, 2},
        {"a right click", [&] { clickCell(2, 1, Qt::RightButton); }, {}, 2},
        {"the title row", [&] { QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(40, 5)); }, {}, 2},
        {"the indicator column", [&] { QTest::mouseClick(grid->verticalHeader()->viewport(), Qt::LeftButton, {}, QPoint(5, cell(0, 0).y())); }, {}, 2},
        {"a keyboard move", [&] { grid->setFocus(); QTest::keyClick(grid, Qt::Key_Up); }, {}, 1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        clicks.clear();
        s.act();
        EXPECT_EQ(clicks, s.clicks);
        EXPECT_EQ(search->RecNo(), s.recNo);
        // Only this step leaves an editor open. The closing Escape matters for the later steps,
        // whose clicks and keys are meant for the grid.
        if (QString::fromLatin1(s.what) == QLatin1String("the current cell opens its editor")) {
            auto* editor = qobject_cast<QLineEdit*>(grid->Editor());
            ASSERT_NE(editor, nullptr);
            const QString text = editor->text();
            QTest::keyClicks(editor, "XYZ");
            QTest::keyClick(editor, Qt::Key_Backspace);
            EXPECT_EQ(editor->text(), text);  // the result cannot be changed
            QTest::keyClick(editor, Qt::Key_Escape);
        }
    }
}

TEST_F(Grid, OnAChangeableDataSetTheEditorWritesTheField)
{
    // A table component in place of the query, so that the grid has a data set that accepts edits.
    auto* students = table(QStringLiteral("ALUMNOS"), QStringLiteral("NFICHA"));
    grid->setDataSource(sourceOf(students));
    students->Open();
    showWindow();
    clickCell(0, 0);  // the current cell: its editor
    auto* editor = qobject_cast<QLineEdit*>(grid->Editor());
    ASSERT_NE(editor, nullptr);
    // With all the text selected, typing replaces PEREZ instead of adding to it.
    editor->selectAll();
    QTest::keyClicks(editor, "NUEVO");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the view commits the editor's text after the key
    // Return writes the field but does not post: the data set is still in edit state, and the grid
    // already shows the unposted value.
    EXPECT_EQ(students->State(), db::dsEdit);
    EXPECT_EQ(students->FieldByName(QStringLiteral("APATERNO"))->AsString(), QStringLiteral("NUEVO"));
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), QStringLiteral("NUEVO"));
}

TEST_F(Grid, TheUserResizesAndMovesColumnsByTheirHeadingsAndAReopenKeepsThem)
{
    search->Open();
    showWindow();
    QHeaderView* titles = grid->horizontalHeader();
    QWidget* area = titles->viewport();
    const int y = titles->height() / 2;
    // The last pixel of heading 0, where a drag resizes instead of moving. A section at 0 with
    // width 100 gives 99.
    const int edge = titles->sectionViewportPosition(0) + titles->sectionSize(0) - 1;
    const int before = titles->sectionSize(0);
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(edge, y));
    QTest::mouseMove(area, QPoint(edge - 30, y));
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(edge - 30, y));
    EXPECT_EQ(titles->sectionSize(0), before - 30);

    // Ten pixels into heading 1 keeps the press off the resize edge, so this drag moves the
    // column. The drop point is five pixels into heading 0.
    const int from = titles->sectionViewportPosition(1) + 10;
    const int to = titles->sectionViewportPosition(0) + 5;
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(from, y));
    // The drag goes in two moves, halfway and then to the target, so the header has left the press
    // point before the final position arrives.
    QTest::mouseMove(area, QPoint((from + to) / 2, y));
    QTest::mouseMove(area, QPoint(to, y));
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(to, y));
    // Only the visual place changes; the column keeps logical index 1, which is what the model and
    // the click handler's column index use.
    EXPECT_EQ(titles->visualIndex(1), 0);

    search->Close();
    search->Open();
    EXPECT_EQ(titles->sectionSize(0), before - 30);
    // The dragged width must also be in the column object, not just in the header, and both must
    // survive the reopen.
    EXPECT_EQ(grid->Columns(0)->Width(), before - 30);
    EXPECT_EQ(titles->visualIndex(1), 0);
}

TEST_F(Grid, InsertAndDeleteDoNothing)
{
    search->Open();
    showWindow();
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Insert);
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    // From record 1 the three presses go to 2, to 3, and then stay on 3.
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Down);  // past the last row: no new row
    EXPECT_EQ(search->State(), db::dsBrowse);
    EXPECT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(search->RecNo(), 3);
}

TEST_F(Grid, AClickOnTheEmptyRowOfAnEmptyResultIsACellClick)
{
    search->setSQL({QStringLiteral("SELECT Nficha, Apaterno, Amaterno, Nombre FROM alumnos WHERE Nficha < 0")});
    search->Open();
    showWindow();
    clickCell(0, 1);
    // Column 1, and record 0 because an empty result has no current record. A click handler must
    // therefore expect to be called without a row to read.
    EXPECT_EQ(clicks, QStringList({"1@0"}));
}

TEST_F(Grid, RowsAreFetchedAsTheGridScrolls)
{
    // The loop inserts numbers 10 to 3009, which is 3000 rows; with the three from the set-up that
    // makes 3003.
    testsupport::execute(database, QStringLiteral(
        "EXECUTE BLOCK AS DECLARE i INTEGER = 10; BEGIN WHILE (i < 3010) DO BEGIN "
        "INSERT INTO alumnos VALUES (:i, 'X', 'Y', 'Z'); i = i + 1; END END"));
    search->setBufferChunks(100);
    search->Open();
    showWindow();
    const int first = search->FetchedCount();
    // Fatal because the rest of the test means nothing if opening already fetched everything.
    ASSERT_LT(first, 3003);
    EXPECT_EQ(grid->model()->rowCount(), first);

    // Reaching the bottom fetches more rows, but not all of them, and the model's row count has to
    // grow with the fetched count.
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_GT(search->FetchedCount(), first);
    EXPECT_LT(search->FetchedCount(), 3003);
    EXPECT_EQ(grid->model()->rowCount(), search->FetchedCount());

    // Moving down off the fetched rows fetches the next ones and moves on.
    const int fetched = search->FetchedCount();
    grid->setFocus();
    // Model rows count from 0 and RecNo from 1. With 200 rows fetched, index 199 is record 200;
    // Down must fetch and land on index 200, record 201.
    grid->setCurrentIndex(grid->model()->index(fetched - 1, 0));
    EXPECT_EQ(search->RecNo(), fetched);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(search->RecNo(), fetched + 1);
    EXPECT_EQ(grid->currentIndex().row(), fetched);

    // Going to the end needs every row, so this is the move that fetches the remainder and brings
    // the count to 3003.
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(search->AllFetched());
    EXPECT_EQ(grid->model()->rowCount(), 3003);
    EXPECT_EQ(search->RecNo(), 3003);
}

TEST_F(Grid, TheCurrentCellFollowsALocateBeyondTheFetchedRows)
{
    testsupport::execute(database, QStringLiteral(
        "EXECUTE BLOCK AS DECLARE i INTEGER = 10; BEGIN WHILE (i < 3010) DO BEGIN "
        "INSERT INTO alumnos VALUES (:i, 'X', 'Y', 'Z'); i = i + 1; END END"));
    auto* students = table(QStringLiteral("ALUMNOS"), QStringLiteral("NFICHA"));
    students->setBufferChunks(100);
    grid->setDataSource(sourceOf(students));
    students->Open();
    showWindow();
    // Student 2500 lies far beyond the first chunk, so the locate has to fetch rows while the grid
    // is showing. The grid must take in the new row count and move its current cell as well.
    ASSERT_TRUE(students->Locate(QStringLiteral("NFICHA"), 2500));
    const QModelIndex current = grid->currentIndex();
    EXPECT_EQ(current.row(), students->CurrentIndex());
    EXPECT_EQ(grid->model()->rowCount(), students->FetchedCount());
    // The row shown as current is the located one.
    EXPECT_EQ(students->FieldByName(QStringLiteral("NFICHA"))->AsInteger(), 2500);
    EXPECT_EQ(grid->cellText(current.row(), 0), QStringLiteral("X"));
    // Reads the buffered row by its index, independent of the current record, which shows that the
    // grid's row number and the data set's row agree.
    EXPECT_EQ(students->valueAt(current.row(), students->FieldByName(QStringLiteral("NFICHA"))).toInt(), 2500);
}
