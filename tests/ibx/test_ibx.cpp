// The database components on a real embedded database: what the station relies on of queries,
// tables, filters, master fields, locate, posting, commit-retaining and the default commit.
#include <QElapsedTimer>

#include <ibase.h>

#include "IbxFixture.h"

using namespace ibx;
using db::TField;

namespace {

class Ibx : public ::testing::Test {
protected:
    // Runs before each test, so the rows one test commits do not disturb the exact counts another
    // expects.
    void SetUp() override
    {
        db = testsupport::createEmbeddedDatabase(QStringLiteral("ibx"), QString::fromLatin1(kExamFixture));
    }
    testsupport::TestDatabase db;
};

// Reads one column over all rows, in result order. FetchAll() has to come first, since
// FetchedCount() covers just the rows read so far and a large or fresh result would give a short
// list.
QList<int> column(db::TDataSet* ds, const char* name)
{
    QList<int> out;
    TField* f = ds->FieldByName(QLatin1String(name));
    ds->FetchAll();
    for (int i = 0; i < ds->FetchedCount(); ++i) out.append(ds->valueAt(i, f).toInt());
    return out;
}

TEST(IbxQueryText, NamedParametersBecomePositional)
{
    struct Case {
        const char* sql;
        const char* converted;
        QStringList names;
    };
    // Each placeholder gets its own entry in the name list, repeats included, because a ? is bound
    // by position: :A, :B_2, :A gives three names. In the third case the colons inside the string,
    // the quoted identifier and both kinds of comment stay as they are, and :si alone is
    // converted.
    const Case cases[] = {
        {"SELECT * FROM alumnos WHERE (Nficha = :NFicha)", "SELECT * FROM alumnos WHERE (Nficha = ?)", {"NFicha"}},
        {"WHERE a = :A AND b = :B_2 OR c = :A", "WHERE a = ? AND b = ? OR c = ?", {"A", "B_2", "A"}},
        {"WHERE t = ':no' AND \"x:y\" = 1 -- :nor\n AND /* :ni */ z = :si", "WHERE t = ':no' AND \"x:y\" = 1 -- :nor\n AND /* :ni */ z = ?", {"si"}},
        {"SELECT 1 FROM rdb$database", "SELECT 1 FROM rdb$database", {}},
    };
    for (const Case& c : cases) {
        QStringList names;
        EXPECT_EQ(TIBQuery::convertNamedParams(QString::fromLatin1(c.sql), &names), QString::fromLatin1(c.converted));
        EXPECT_EQ(names, c.names) << c.sql;
    }
}

TEST_F(Ibx, QueryBindsParametersByNameAndIsReadOnly)
{
    Station st(db);
    TIBQuery* q = st.query({QStringLiteral("SELECT DISTINCT Nficha, Apaterno, Amaterno, Nombre"),
                            QStringLiteral("FROM alumnos "), QStringLiteral("WHERE (Nficha = :NFicha)"),
                            QStringLiteral("ORDER BY Nficha, Apaterno, Amaterno, Nombre")});
    // The numbers 2 and 1 have a row, 99 has none. The query is closed before each new value so
    // that Open() runs it again with that value.
    for (const int ficha : {2, 1, 99}) {
        q->Close();
        // Written in lower case on purpose: the text says :NFicha, and parameter names match
        // without regard to case.
        q->ParamByName(QStringLiteral("nficha"))->setAsInteger(ficha);
        q->Open();
        EXPECT_EQ(q->IsEmpty(), ficha == 99);
        // On the empty result for 99 the field can still be read and gives an empty string instead
        // of an error.
        EXPECT_EQ(q->FieldByName(QStringLiteral("Nombre"))->AsString(),
                  ficha == 2 ? QStringLiteral("LUIS") : ficha == 1 ? QStringLiteral("ANA") : QString());
    }
    EXPECT_THROW(q->Edit(), rtl::EDatabaseError);
    // A new text closes the query; a parameter whose name stays keeps its value.
    q->setSQL({QStringLiteral("SELECT Nombre FROM alumnos WHERE Nficha = :NFICHA")});
    EXPECT_FALSE(q->Active());
    q->Open();
    // The loop left 99 in the parameter, and :NFICHA counts as the same name as :NFicha, so again
    // no row matches.
    EXPECT_TRUE(q->IsEmpty());
    EXPECT_THROW(q->ParamByName(QStringLiteral("Otro")), rtl::EDatabaseError);
}

TEST_F(Ibx, TheSameTextAgainKeepsTheStatementAndTheParameters)
{
    Station st(db);
    const QStringList sql{QStringLiteral("SELECT Nombre FROM alumnos"), QStringLiteral("WHERE Nficha = :NFicha")};
    TIBQuery* q = st.query(sql);
    q->ParamByName(QStringLiteral("NFicha"))->setAsInteger(2);
    q->Open();
    // Without a prepared statement here, the check after the second setSQL() would have nothing to
    // show as kept.
    ASSERT_TRUE(q->Prepared());
    q->setSQL(sql);
    EXPECT_FALSE(q->Active());  // still closes, as any new text does
    EXPECT_TRUE(q->Prepared());
    // Opens without setting the parameter again: the 2 given before the first Open() is still
    // there, so the row is LUIS once more.
    q->Open();
    EXPECT_EQ(q->FieldByName(QStringLiteral("Nombre"))->AsString(), QStringLiteral("LUIS"));
    // Adding 0 changes the text but not the rows it selects. The statement has to be prepared
    // anew, while the value 2 passes to the parameter of the same name, so the answer stays LUIS.
    q->setSQL({QStringLiteral("SELECT Nombre FROM alumnos WHERE Nficha = :NFicha + 0")});
    EXPECT_FALSE(q->Prepared());
    q->Open();
    EXPECT_EQ(q->FieldByName(QStringLiteral("Nombre"))->AsString(), QStringLiteral("LUIS"));
}

TEST_F(Ibx, ClosedPreparedQueryReportsColumnNames)
{
    Station st(db);
    TIBQuery* q = st.query({QStringLiteral("SELECT D.NoPreg, D.Imagen as PregImg FROM Preguntas D")});
    // The names come from preparing the statement, without running it. The server reports unquoted
    // names in upper case, and an alias replaces the column name, so Imagen as PregImg appears as
    // PREGIMG.
    EXPECT_EQ(q->FieldDefNames(), (QStringList{"NOPREG", "PREGIMG"}));
    EXPECT_FALSE(q->Active());
}

TEST_F(Ibx, PostsAreWrittenAtOnceAndCommitRetainingKeepsEveryPosition)
{
    Station st(db);
    TIBTable* t = st.table(QStringLiteral("RESPUESTAS"));
    TIBQuery* q = st.query({QStringLiteral("SELECT NoPreg FROM Preguntas ORDER BY NoPreg")});
    t->Open();
    q->Open();
    // Two moves put the table on row 3 and one puts the query on row 2; these are the positions
    // checked after the commit.
    t->Next();
    t->Next();
    q->Next();
    // The table is opened without an order, so the key of its third row is read here rather than
    // assumed.
    const int nficha = t->FieldByName(QStringLiteral("NFicha"))->AsInteger();
    const int nopreg = t->FieldByName(QStringLiteral("NoPreg"))->AsInteger();
    t->Edit();
    t->FieldByName(QStringLiteral("Respuesta"))->setAsString(QStringLiteral("C"));
    t->Post();
    const QString where = QStringLiteral("NFICHA = %1 AND NOPREG = %2 AND RESPUESTA = 'C'").arg(nficha).arg(nopreg);
    EXPECT_EQ(count(db, where), 0);  // written, not yet committed

    // Ends the work so far but keeps the transaction's context, and with it the open cursors. A
    // plain Commit() would close both data sets, as HardCommitClosesTheDataSetsOfTheTransaction
    // shows.
    st.transaction->CommitRetaining();
    EXPECT_EQ(count(db, where), 1);
    EXPECT_TRUE(t->Active());
    EXPECT_TRUE(q->Active());
    EXPECT_EQ(t->RecNo(), 3);
    EXPECT_EQ(q->FieldByName(QStringLiteral("NoPreg"))->AsInteger(), 2);
    t->Next();  // the cursors go on after the commit
    EXPECT_EQ(t->RecNo(), 4);
    EXPECT_TRUE(st.transaction->InTransaction());
}

TEST_F(Ibx, RowsWithoutPrimaryKeyAreUpdatedByDbKey)
{
    Station st(db);
    TIBTable* t = st.table(QStringLiteral("RESPUESTAS"));
    t->Open();
    // Several key columns are named with semicolons between them, and the values follow in the
    // same order.
    ASSERT_TRUE(t->Locate(QStringLiteral("NFICHA;NOPREG"), QVariantList{2, 2}));
    t->Edit();
    t->FieldByName(QStringLiteral("VALIDO"))->setAsString(QStringLiteral("F"));
    // The empty string has to arrive in the column as NULL, which the count with RESPUESTA IS NULL
    // checks below.
    t->FieldByName(QStringLiteral("RESPUESTA"))->setAsString(QString());  // an emptied answer is none
    t->Post();
    // A row inserted through the table is updated by the id its insert returned.
    t->Insert();
    t->FieldByName(QStringLiteral("NFICHA"))->setAsInteger(3);
    t->FieldByName(QStringLiteral("NOPREG"))->setAsInteger(1);
    t->Post();
    // The new row is edited right after its post, without being read again, so the table must
    // already know which stored row it is.
    t->Edit();
    t->FieldByName(QStringLiteral("RESPUESTA"))->setAsString(QStringLiteral("B"));
    t->Post();
    st.transaction->CommitRetaining();
    // Exactly one F in the whole table shows that the update reached its own row and no neighbour.
    EXPECT_EQ(count(db, QStringLiteral("VALIDO = 'F'")), 1);
    EXPECT_EQ(count(db, QStringLiteral("NFICHA = 2 AND NOPREG = 2 AND VALIDO = 'F' AND RESPUESTA IS NULL")), 1);
    EXPECT_EQ(count(db, QStringLiteral("NFICHA = 3 AND NOPREG = 1 AND RESPUESTA = 'B'")), 1);
    // Five fixture rows and one inserted make six; a second insert in place of the update would
    // have been refused or made seven.
    EXPECT_EQ(count(db, QStringLiteral("1 = 1")), 6);
}

// A row removed behind the table's back is neither written nor deleted: the post and the delete
// say so, and a row still there is written and deleted as ever. So too for a row found beyond the
// rows fetched so far: the edit or delete of it never falls to another row.
TEST_F(Ibx, ARowRemovedBehindTheTableIsReportedOnPostAndDelete)
{
    // Turns the outcome of a step into text, so a failure and a success can both be compared with
    // EXPECT_EQ. Other exception types pass through and fail the test.
    const auto message = [](const std::function<void()>& step) {
        try {
            step();
        } catch (const rtl::EDatabaseError& e) {
            return e.Message();
        }
        return QStringLiteral("no error");
    };
    const QString gone = QStringLiteral("Record not found or changed by another user");
    // The five rows fit well within a chunk of 1000. With chunks of 1 the table reads as little as
    // it can, so the rows Locate finds may lie beyond those fetched.
    for (const int chunks : {1000, 1}) {
        SCOPED_TRACE(chunks);
        // The previous pass committed its deletions, so each pass rebuilds the rows. This waits
        // for no lock, since the station of the previous pass is destroyed at the end of that
        // pass.
        testsupport::execute(db, QStringLiteral("DELETE FROM RESPUESTAS"));
        for (const char* row : {"1, 1, 'A', 'T'", "1, 2, 'B', 'T'", "1, 3, 'C', 'T'", "2, 1, 'A', 'T'", "2, 2, 'D', 'T'"})
            testsupport::execute(db, QStringLiteral("INSERT INTO RESPUESTAS VALUES (%1)").arg(QLatin1String(row)));
        Station st(db);
        TIBTable* t = st.table(QStringLiteral("RESPUESTAS"));
        t->setBufferChunks(chunks);
        t->Open();
        ASSERT_TRUE(t->Locate(QStringLiteral("NFICHA;NOPREG"), QVariantList{2, 2}));
        // Runs in the station's own transaction, so the row is gone for the table at once, while
        // the table still holds it as its current row.
        st.transaction->ExecuteImmediate(QStringLiteral("DELETE FROM RESPUESTAS WHERE NFICHA = 2 AND NOPREG = 2"));
        // Edit, change and post are one step because either end may report the missing row: Edit()
        // if it looks the row up, Post() if the update finds nothing.
        EXPECT_EQ(message([&] {
                      t->Edit();
                      t->FieldByName(QStringLiteral("VALIDO"))->setAsString(QStringLiteral("F"));
                      t->Post();
                  }),
                  gone);
        // If Edit() failed, the table never left browse state; if Post() failed, the edit is still
        // pending. Both are accepted.
        if (t->State() != db::dsBrowse) EXPECT_EQ(t->State(), db::dsEdit);
        // Drops the edit a failed post leaves pending, so that the next Locate starts from browse
        // state.
        t->Cancel();
        ASSERT_TRUE(t->Locate(QStringLiteral("NFICHA;NOPREG"), QVariantList{2, 1}));
        st.transaction->ExecuteImmediate(QStringLiteral("DELETE FROM RESPUESTAS WHERE NFICHA = 2 AND NOPREG = 1"));
        EXPECT_EQ(message([&] { t->Delete(); }), gone);
        ASSERT_TRUE(t->Locate(QStringLiteral("NFICHA;NOPREG"), QVariantList{1, 2}));
        t->Edit();
        t->FieldByName(QStringLiteral("VALIDO"))->setAsString(QStringLiteral("F"));
        EXPECT_EQ(message([&] { t->Post(); }), QStringLiteral("no error"));
        ASSERT_TRUE(t->Locate(QStringLiteral("NFICHA;NOPREG"), QVariantList{1, 3}));
        EXPECT_EQ(message([&] { t->Delete(); }), QStringLiteral("no error"));
        st.transaction->CommitRetaining();
        // Of the five rows, two were deleted behind the table and (1, 3) through it, which leaves
        // (1, 1) and (1, 2).
        EXPECT_EQ(count(db, QStringLiteral("1 = 1")), 2);
        EXPECT_EQ(count(db, QStringLiteral("NFICHA = 1 AND NOPREG = 2 AND VALIDO = 'F'")), 1);
        // The first row was never the target, so its T shows that no failed edit or delete fell
        // back to it.
        EXPECT_EQ(count(db, QStringLiteral("NFICHA = 1 AND NOPREG = 1 AND VALIDO = 'T'")), 1);
    }
}

// A filter "column = number" reads what the same text would, and one select serves every number:
// a station goes through a day of students, and statements kept for each would pile up.
TEST_F(Ibx, AFilterOnANumberReadsItsRowsWithTheSameStatementsForEveryNumber)
{
    // Adds one row for each number from 3 to 39. With the fixture's 1 and 2, each number used by
    // sitStudent has a row to show.
    testsupport::execute(db, QStringLiteral(
        "EXECUTE BLOCK AS DECLARE i INTEGER = 3; BEGIN WHILE (i < 40) DO BEGIN "
        "INSERT INTO RESPUESTAS (NFICHA, NOPREG) VALUES (:i, 1); i = i + 1; END END"));
    Station st(db);
    TIBTable* t = st.table(QStringLiteral("RESPUESTAS"));
    t->Open();
    // The first five are a column compared with one number, in varied case and spacing, with a
    // negative number and one too large for 32 bits that must simply match nothing. The rest have
    // other forms and must still be read as written: the OR gives 3 + 2 = 5 rows.
    const struct {
        const char* filter;
        int rows;
    } cases[] = {
        {"NFicha = 1", 3},  {"nficha=2", 2},    {" NFICHA = 39 ", 1},         {"NFicha = -1", 0},
        {"NFicha = 99999999999", 0},             {"NFicha = 1 OR NFicha = 2", 5}, {"RESPUESTA = 'B'", 1},
        {"NOPREG = 2 AND NFICHA = 1", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        t->setFilter(QString::fromLatin1(c.filter));
        t->setFiltered(true);
        EXPECT_EQ(t->RecordCount(), c.rows);
        // Switched off before the next text is set, so each case runs its query at
        // setFiltered(true) and not once more at setFilter().
        t->setFiltered(false);
    }

    // The statements the station's connection holds on the server, seen from another transaction.
    auto* look = new ibx::TIBTransaction(&st.root);
    look->setDefaultDatabase(st.database);
    ibx::TIBQuery* q = st.query({QStringLiteral(
        "SELECT COUNT(*) AS N FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION")});
    q->setTransaction(look);
    // The counting query is itself one of the statements counted, but it is so on each call and
    // does not change the comparison.
    const auto statements = [&] {
        look->StartTransaction();
        q->Open();
        const int n = q->FieldByName(QStringLiteral("N"))->AsInteger();
        q->Close();
        look->Commit();
        return n;
    };
    // Goes through one number the way the station does: filter on, read, move to the end, filter
    // off. Both the filtered and the unfiltered select run.
    const auto sitStudent = [&](int n) {
        t->setFilter(QStringLiteral("NFicha = %1").arg(n));
        t->setFiltered(true);
        EXPECT_EQ(t->FieldByName(QStringLiteral("NFICHA"))->AsInteger(), n);
        t->Last();
        t->setFiltered(false);
    };
    // One round before the first count lets the statements this path needs come into being; the 36
    // rounds from 4 to 39 must then add none.
    sitStudent(3);
    const int before = statements();
    for (int n = 4; n < 40; ++n) sitStudent(n);
    EXPECT_EQ(statements(), before);
}

TEST_F(Ibx, UniqueViolationIsAnInterBaseErrorAndTheRowStaysInInsert)
{
    Station st(db);
    TIBTable* t = st.table(QStringLiteral("RESPUESTAS"));
    t->Open();
    t->Insert();
    // The fixture already holds an answer for 1 and 2, so the unique index refuses this pair.
    t->FieldByName(QStringLiteral("NFICHA"))->setAsInteger(1);
    t->FieldByName(QStringLiteral("NOPREG"))->setAsInteger(2);
    try {
        t->Post();
        FAIL() << "a second row for the same student and question was accepted";
    } catch (const EIBInterBaseError& e) {
        // isc_no_dup is the server's code for a duplicate in a unique index; a violated unique or
        // primary key constraint has a different one. The message names the index, here
        // RESPUESTAS0.
        EXPECT_EQ(e.ErrorCode(), isc_no_dup) << e.what();
        EXPECT_TRUE(e.isUniqueViolation());
        EXPECT_EQ(e.SQLState(), QStringLiteral("23000"));
        EXPECT_TRUE(e.Message().contains(QStringLiteral("RESPUESTAS0"))) << e.what();
    }
    // The refused row is not lost: it stays pending until it is corrected and posted again, or
    // cancelled as here, after which the table counts its five rows again.
    EXPECT_EQ(t->State(), db::dsInsert);
    t->Cancel();
    EXPECT_EQ(t->RecordCount(), 5);
}

TEST_F(Ibx, FilterRequeriesAndKeepsTheRowWhenItIsStillThere)
{
    Station st(db);
    TIBTable* t = st.table(QStringLiteral("RESPUESTAS"));
    t->Open();
    // Stands on a row that belongs to number 2, so the steps below can show both outcomes: kept by
    // one filter, lost by the next.
    ASSERT_TRUE(t->Locate(QStringLiteral("NFicha;NoPreg"), QVariantList{2, 2}));
    auto at = [&] {
        return QStringLiteral("%1/%2").arg(t->FieldByName(QStringLiteral("NFICHA"))->AsInteger())
            .arg(t->FieldByName(QStringLiteral("NOPREG"))->AsInteger());
    };
    struct Step {
        const char* filter;
        bool filtered;
        const char* row;  // where it stands afterwards
        int rows;
    };
    const Step steps[] = {
        {"NFicha = 2", false, "2/2", 5},   // text changed while off: nothing queried
        {"NFicha = 2", true, "2/2", 2},    // the row is in the new result
        {"NFicha = 1", true, "1/1", 3},    // it is not: the first row
        {"NFicha = 1", false, "1/1", 5},   // off again: back on the row it stood on
    };
    // The text is set before the switch. In the third step the filter is already on, so the new
    // text alone queries again and the setFiltered(true) after it changes nothing.
    for (const Step& s : steps) {
        t->setFilter(QString::fromLatin1(s.filter));
        t->setFiltered(s.filtered);
        // Without this, FetchedCount() would give the rows read so far and not the size of the
        // result.
        t->FetchAll();
        EXPECT_EQ(at(), QLatin1String(s.row)) << s.filter << " " << s.filtered;
        EXPECT_EQ(t->FetchedCount(), s.rows) << s.filter << " " << s.filtered;
    }

    // Setting the value it already has queries nothing: a committed new row stays unseen.
    t->setFilter(QStringLiteral("NFicha = 1"));
    t->setFiltered(true);
    // Committed from outside, so a new select would return it as a fourth row for number 1. The
    // count of three afterwards proves that no select ran.
    testsupport::execute(db, QStringLiteral("INSERT INTO RESPUESTAS VALUES (1, 9, NULL, NULL)"));
    t->setFiltered(true);
    t->setFilter(QStringLiteral("NFicha = 1"));
    t->FetchAll();
    EXPECT_EQ(t->FetchedCount(), 3);
    // An unsaved change is dropped by the re-query, never stored.
    t->Edit();
    t->FieldByName(QStringLiteral("RESPUESTA"))->setAsString(QStringLiteral("Z"));
    // Switching the filter off queries again while the edit is pending, which is what drops the Z.
    t->setFiltered(false);
    EXPECT_EQ(t->State(), db::dsBrowse);
    // count() sees committed rows, so without this commit a Z that had been written would go
    // unnoticed.
    st.transaction->CommitRetaining();
    EXPECT_EQ(count(db, QStringLiteral("RESPUESTA = 'Z'")), 0);
    t->FetchAll();
    // Six now: the new select also brings the row committed from outside.
    EXPECT_EQ(t->FetchedCount(), 6);
}

// The questions and, as their detail, the options of the current one (both closed).
struct QuestionsAndOptions {
    // Both data sets belong to the station, while sPreg is a member. This object is destroyed
    // before the station it refers to, so sPreg goes while the data sets it links still exist.
    explicit QuestionsAndOptions(Station& st)
        : qPreg(st.query({QStringLiteral("SELECT NoPreg FROM Preguntas ORDER BY NoPreg")})),
          tOpci(st.table(QStringLiteral("OPCIONES")))
    {
        sPreg.setDataSet(qPreg);
        tOpci->setMasterSource(&sPreg);
        // The master column named here is matched with the detail column in IndexFieldNames, the
        // first with the first: options are read where their NOPREG equals that of the current
        // question.
        tOpci->setMasterFields(QStringLiteral("NOPREG"));
        tOpci->setIndexFieldNames(QStringLiteral("NOPREG"));
    }
    TIBQuery* qPreg;
    db::TDataSource sPreg;
    TIBTable* tOpci;
};

TEST_F(Ibx, DetailReadsAgainOnEveryMoveAndLocateOfItsMaster)
{
    Station st(db);
    QuestionsAndOptions qo(st);
    TIBQuery* qPreg = qo.qPreg;
    TIBTable* tOpci = qo.tOpci;
    // A detail may open before its master; it is then active without rows and fills when the
    // master opens, as the next lines show.
    tOpci->Open();
    EXPECT_TRUE(tOpci->IsEmpty());  // its master is not open yet
    qPreg->Open();
    EXPECT_EQ(column(tOpci, "NOPREG"), (QList<int>{1, 1}));
    qPreg->Next();
    EXPECT_EQ(column(tOpci, "NOPREG"), (QList<int>{2, 2, 2}));
    // Question 3 has no options, so an empty detail is the right result here and not a failed
    // read.
    qPreg->Last();
    EXPECT_TRUE(tOpci->IsEmpty());
    ASSERT_TRUE(qPreg->Locate(QStringLiteral("NoPreg"), 1));
    EXPECT_EQ(tOpci->FieldByName(QStringLiteral("TEXTO"))->AsString(), QStringLiteral("uno a"));
    // A locate that finds nothing leaves the master where it was and still reads the options again.
    testsupport::execute(db, QStringLiteral("INSERT INTO OPCIONES VALUES (1, 'C', 'uno c')"));
    EXPECT_FALSE(qPreg->Locate(QStringLiteral("NoPreg"), 77));
    EXPECT_EQ(qPreg->FieldByName(QStringLiteral("NoPreg"))->AsInteger(), 1);
    EXPECT_EQ(column(tOpci, "NOPREG"), (QList<int>{1, 1, 1}));
    qPreg->Close();
    EXPECT_TRUE(tOpci->IsEmpty());
}

// A locate that finds the row the master stands on leaves the detail on its own row; a move to
// another row and back reads it again, rows committed meanwhile included.
TEST_F(Ibx, DetailStandsWhenItsMasterStaysAndFollowsARealMove)
{
    Station st(db);
    QuestionsAndOptions qo(st);
    TIBQuery* qPreg = qo.qPreg;
    TIBTable* tOpci = qo.tOpci;
    qPreg->Open();
    tOpci->Open();
    // Puts the master on question 2 and then the detail on its second option, a position that a
    // re-read would lose.
    qPreg->Next();
    tOpci->Next();
    // The detail is ordered by NOPREG alone, so which option comes second is not fixed. The text
    // is taken from the row instead of being assumed.
    const QString second = tOpci->FieldByName(QStringLiteral("TEXTO"))->AsString();
    ASSERT_TRUE(qPreg->Locate(QStringLiteral("NoPreg"), 2));
    EXPECT_EQ(tOpci->RecNo(), 2);
    EXPECT_EQ(tOpci->FieldByName(QStringLiteral("TEXTO"))->AsString(), second);
    // Question 2 has three options until now. The fourth appears after the master leaves for
    // question 1 and comes back, and the detail then stands on its first row again.
    testsupport::execute(db, QStringLiteral("INSERT INTO OPCIONES VALUES (2, 'Z', 'dos z')"));
    ASSERT_TRUE(qPreg->Locate(QStringLiteral("NoPreg"), 1));
    ASSERT_TRUE(qPreg->Locate(QStringLiteral("NoPreg"), 2));
    EXPECT_EQ(tOpci->RecNo(), 1);
    EXPECT_EQ(column(tOpci, "NOPREG"), (QList<int>{2, 2, 2, 2}));
    // A master without rows gives an empty detail that still describes its columns.
    qPreg->Close();
    // No question has a number below 0, so the master opens without a row to follow.
    qPreg->setSQL({QStringLiteral("SELECT NoPreg FROM Preguntas WHERE NoPreg < 0")});
    qPreg->Open();
    EXPECT_TRUE(tOpci->Active());
    EXPECT_TRUE(tOpci->IsEmpty());
    EXPECT_EQ(tOpci->FieldByName(QStringLiteral("TEXTO"))->AsString(), QString());
}

TEST_F(Ibx, OpeningALargeTableFetchesItsFirstRowAndLocateAsksTheServerFirst)
{
    // Adds 100000 rows with NFICHA from 100 to 199 and, for each, NOPREG from 0 to 999. For i =
    // 50000 that is 150 and 0, the row located further down.
    testsupport::execute(db, QStringLiteral(
        "EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN "
        "WHILE (i < 100000) DO BEGIN "
        "INSERT INTO RESPUESTAS (NFICHA, NOPREG) VALUES (100 + :i / 1000, MOD(:i, 1000)); i = i + 1; END END"));
    Station st(db);
    TIBTable* t = st.table(QStringLiteral("RESPUESTAS"));
    t->Open();
    EXPECT_EQ(t->FetchedCount(), 1);
    // No row has 30000. Searching on the client would have to read all 100005 rows to learn that,
    // while the fetched count of 1 shows that the server answered.
    EXPECT_FALSE(t->Locate(QStringLiteral("NFicha"), 30000));
    EXPECT_EQ(t->FetchedCount(), 1);  // "not found" fetched nothing
    EXPECT_EQ(t->RecNo(), 1);
    ASSERT_TRUE(t->Locate(QStringLiteral("NFicha"), 2));
    EXPECT_EQ(t->FieldByName(QStringLiteral("NOPREG"))->AsInteger(), 1);
    // A match far down is the server's first one; the rows up to it come only with a move.
    ASSERT_TRUE(t->Locate(QStringLiteral("NFicha"), 150));
    EXPECT_EQ(t->FetchedCount(), 1);
    EXPECT_EQ(t->FieldByName(QStringLiteral("NOPREG"))->AsInteger(), 0);
    t->Next();
    EXPECT_EQ(t->FieldByName(QStringLiteral("NFICHA"))->AsInteger(), 150);
    EXPECT_EQ(t->FieldByName(QStringLiteral("NOPREG"))->AsInteger(), 1);
    // Before the match lie five fixture rows and 50000 generated ones, so it is row 50006 and
    // Next() comes to 50007.
    EXPECT_EQ(t->RecNo(), 5 + 50000 + 2);
    // The move reads on to the place it needs and leaves the rows far below it unread.
    EXPECT_LT(t->FetchedCount(), 100000);
}

TEST_F(Ibx, LeavingASheetOfALargeTableFetchesOnlyWhatAMoveNeeds)
{
    testsupport::execute(db, QStringLiteral(
        "EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < 20000) DO BEGIN "
        "INSERT INTO RESPUESTAS (NFICHA, NOPREG) VALUES (100 + :i / 1000, MOD(:i, 1000)); i = i + 1; END END"));
    // Inserted after the generated rows and read without an order, these two are expected at the
    // very end of the table. The row number at the end of the test depends on that.
    testsupport::execute(db, QStringLiteral("INSERT INTO RESPUESTAS VALUES (9, 1, 'A', 'T')"));
    testsupport::execute(db, QStringLiteral("INSERT INTO RESPUESTAS VALUES (9, 2, 'B', 'F')"));
    Station st(db);
    TIBTable* t = st.table(QStringLiteral("RESPUESTAS"));
    TField* nopreg = nullptr;
    t->setFilter(QStringLiteral("NFicha = 9"));
    t->setFiltered(true);
    t->Open();
    // Taken once after Open() and used through all the re-queries below, so the data set has to
    // keep its field objects when it queries again.
    nopreg = t->FieldByName(QStringLiteral("NOPREG"));
    t->Next();
    ASSERT_EQ(nopreg->AsInteger(), 2);

    // The sheet's row lies at the end of the whole table: it stays current without a fetch,
    // and the re-read reads only the table's first row.
    t->setFiltered(false);
    // One fetched row, yet the current one is (9, 2): the table shows a row that is not among
    // those it has fetched.
    EXPECT_EQ(t->FetchedCount(), 1);
    EXPECT_EQ(t->FieldByName(QStringLiteral("NFICHA"))->AsInteger(), 9);
    EXPECT_EQ(nopreg->AsInteger(), 2);
    // With its place not yet known, the kept row counts as neither the first nor the last, so
    // moves in both directions stay possible.
    EXPECT_FALSE(t->Bof());
    EXPECT_FALSE(t->Eof());
    EXPECT_FALSE(t->Locate(QStringLiteral("NFicha"), 12345));
    EXPECT_EQ(nopreg->AsInteger(), 2);
    // A new sheet goes in without fetching the table either, and is found by its filter.
    t->Insert();
    t->FieldByName(QStringLiteral("NFICHA"))->setAsInteger(10);
    nopreg->setAsInteger(1);
    t->Post();
    // Inserting from a row of unknown place must not read up to that place; less than two chunks
    // may have been fetched, against more than 20000 rows in the table.
    EXPECT_LT(t->FetchedCount(), 2 * t->BufferChunks());
    t->setFilter(QStringLiteral("NFicha = 10"));
    t->setFiltered(true);
    EXPECT_EQ(t->RecNo(), 1);
    EXPECT_EQ(t->FieldByName(QStringLiteral("NFICHA"))->AsInteger(), 10);

    // A move does need the place: Prior from the old row comes to the row before it.
    t->setFilter(QStringLiteral("NFicha = 9"));
    t->Last();
    t->setFiltered(false);
    // Now the table has to find where (9, 2) lies, reading up to it, before it can step back to
    // (9, 1).
    t->Prior();
    EXPECT_EQ(t->FieldByName(QStringLiteral("NFICHA"))->AsInteger(), 9);
    EXPECT_EQ(nopreg->AsInteger(), 1);
    EXPECT_EQ(t->RecNo(), 5 + 20000 + 1);  // the fixture, the generated rows, then (9, 1)
}

TEST_F(Ibx, ARowInsertedWhileTheCursorIsOpenIsNotFetchedTwice)
{
    testsupport::execute(db, QStringLiteral(
        "EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < 3000) DO BEGIN "
        "INSERT INTO RESPUESTAS (NFICHA, NOPREG) VALUES (100 + :i / 1000, MOD(:i, 1000)); i = i + 1; END END"));
    Station st(db);
    TIBTable* t = st.table(QStringLiteral("RESPUESTAS"));
    t->Open();
    // The case needs an open cursor with rows left to read; if all had been fetched, the new row
    // could not be met a second time.
    ASSERT_FALSE(t->AllFetched());
    t->Insert();
    t->FieldByName(QStringLiteral("NFICHA"))->setAsInteger(7);
    t->FieldByName(QStringLiteral("NOPREG"))->setAsInteger(7);
    t->Post();
    t->FetchAll();
    // 5 fixture rows, 3000 generated and the new one. The table already holds the new row when the
    // cursor may come to it in storage, and counting it twice would give 3007.
    EXPECT_EQ(t->FetchedCount(), 3006);
}

TEST_F(Ibx, TableOrderIsItsIndexFieldsElseItsPrimaryKey)
{
    testsupport::execute(db, QStringLiteral("CREATE TABLE CLAVES (K INTEGER NOT NULL PRIMARY KEY, V INTEGER)"));
    // Stored in the order 3, 1, 2, which is neither order under test. V falls as K rises, so a
    // table still ordered by K would give V as 3, 2, 1.
    for (const auto& kv : {std::pair{3, 1}, {1, 3}, {2, 2}})
        testsupport::execute(db, QStringLiteral("INSERT INTO CLAVES VALUES (?, ?)"), {kv.first, kv.second});
    Station st(db);
    TIBTable* t = st.table(QStringLiteral("CLAVES"));
    t->Open();
    EXPECT_EQ(column(t, "K"), (QList<int>{1, 2, 3}));
    t->setIndexFieldNames(QStringLiteral("V"));  // queries again in the new order
    EXPECT_EQ(column(t, "V"), (QList<int>{1, 2, 3}));
}

TEST_F(Ibx, FreeingAnActiveTransactionCommitsByDefault)
{
    struct Case {
        const char* name;
        bool freeDatabaseFirst;
        TTransactionAction action;
        int committed;
    };
    const Case cases[] = {
        {"transaction freed", false, TACommit, 1},
        {"database freed first, as the data module frees it", true, TACommit, 1},
        {"default action rollback", false, TARollback, 0},
    };
    // Goes up with each case: 10, 11, 12. A pair committed by an earlier case would otherwise
    // clash with the next insert or be counted again.
    int nopreg = 10;
    for (const Case& c : cases) {
        // Held by pointer so that the case can end the station itself and then look at what was
        // committed.
        auto st = std::make_unique<Station>(db);
        st->transaction->setDefaultAction(c.action);
        TIBTable* t = st->table(QStringLiteral("RESPUESTAS"));
        t->Open();
        t->Insert();
        t->FieldByName(QStringLiteral("NFICHA"))->setAsInteger(5);
        t->FieldByName(QStringLiteral("NOPREG"))->setAsInteger(nopreg);
        t->Post();
        t->Close();  // closing the data set ends nothing
        // Shows that the row is still uncommitted here, so its fate is decided by the deletion
        // that follows.
        EXPECT_TRUE(st->transaction->InTransaction()) << c.name;
        if (c.freeDatabaseFirst) delete st->database;
        else delete st->transaction;
        // Frees what is left. The component deleted above is no longer among the root's children,
        // and the station's pointer to it is not used again.
        st.reset();
        EXPECT_EQ(count(db, QStringLiteral("NFICHA = 5 AND NOPREG = %1").arg(nopreg)), c.committed) << c.name;
        ++nopreg;
    }
}

TEST_F(Ibx, HardCommitClosesTheDataSetsOfTheTransaction)
{
    Station st(db);
    TIBTable* t = st.table(QStringLiteral("RESPUESTAS"));
    t->Open();
    st.transaction->Commit();
    EXPECT_FALSE(t->Active());
    // The commit left no transaction running, so opening a data set has to start one.
    t->Open();  // starts the transaction again
    EXPECT_TRUE(st.transaction->InTransaction());
    EXPECT_EQ(t->RecordCount(), 5);
}

TEST_F(Ibx, ConnectedInAFormDefinitionDropsTheFailureUntilTheConnectionIsUsed)
{
    QObject root;
    auto* database = new TIBDatabase(&root);
    auto* tr = new TIBTransaction(&root);
    auto* q = new TIBQuery(&root);
    // As the form reader sets them: references as QObject pointers, flags before Loaded().
    ASSERT_TRUE(database->setProperty("DefaultTransaction", QVariant::fromValue<QObject*>(tr)));
    ASSERT_TRUE(tr->setProperty("DefaultDatabase", QVariant::fromValue<QObject*>(database)));
    ASSERT_TRUE(q->setProperty("Database", QVariant::fromValue<QObject*>(database)));
    ASSERT_TRUE(database->setSpecialProperty("Params.Strings", db.params()));
    // Points at a file that does not exist, so the first attempt to connect has to fail.
    database->setDatabaseName(db.path + QStringLiteral(".missing"));
    database->setProperty("Connected", true);
    tr->setProperty("Active", true);
    q->setSpecialProperty("SQL.Strings", QStringList{QStringLiteral("SELECT 1 FROM RDB$DATABASE")});
    q->setProperty("Active", true);
    EXPECT_FALSE(database->Connected());  // nothing happens before Loaded()
    EXPECT_NO_THROW(database->Loaded());
    EXPECT_FALSE(database->Connected());
    // Starting the transaction needs the connection, so it is tried again here, and this time the
    // error reaches the caller.
    EXPECT_THROW(tr->Loaded(), EIBInterBaseError);  // the next user reports it

    // With the name corrected, the same Loaded() call succeeds. The transaction comes before the
    // query because the query's Open() builds on both.
    database->setDatabaseName(db.path);
    tr->Loaded();
    q->Loaded();
    EXPECT_TRUE(q->Active());
    EXPECT_EQ(q->Fields()[0]->AsInteger(), 1);
}

TEST_F(Ibx, BlobsAreWrittenAndReadOnlyWhenAsked)
{
    const QByteArray bmp = testsupport::makeBitmap(3, 2);
    Station st(db);
    TIBTable* t = st.table(QStringLiteral("PREGUNTAS"));
    t->Open();
    ASSERT_TRUE(t->Locate(QStringLiteral("NOPREG"), 2));
    t->Edit();
    t->FieldByName(QStringLiteral("IMAGEN"))->setAsBytes(bmp);
    // The text holds letters outside ASCII and a backslash, so it comes back equal only if the
    // conversion into the blob and out of it agree.
    t->FieldByName(QStringLiteral("PREGUNTA"))->setAsString(QStringLiteral("{\\rtf1 ¿Qué?}"));
    t->Post();
    // Changing another column keeps the stored blobs.
    t->Edit();
    t->FieldByName(QStringLiteral("RESPUESTA"))->setAsString(QStringLiteral("A"));
    t->Post();
    // Reads through a second data set in the same transaction: posted values are visible there
    // without a commit, and the bytes do not come from the table's own row.
    TIBQuery* q = st.query({QStringLiteral("SELECT Pregunta, Imagen as PregImg FROM Preguntas WHERE NoPreg = :n")});
    q->ParamByName(QStringLiteral("n"))->setAsInteger(2);
    q->Open();
    EXPECT_EQ(q->FieldByName(QStringLiteral("PregImg"))->AsBytes(), bmp);
    EXPECT_EQ(q->FieldByName(QStringLiteral("Pregunta"))->AsString(), QStringLiteral("{\\rtf1 ¿Qué?}"));
    q->Close();
    q->ParamByName(QStringLiteral("n"))->setAsInteger(1);
    q->Open();
    // Question 1 never had an image. A NULL blob can be told by IsNull(), and asking for its bytes
    // gives an empty array rather than an error.
    EXPECT_TRUE(q->FieldByName(QStringLiteral("PregImg"))->IsNull());
    EXPECT_TRUE(q->FieldByName(QStringLiteral("PregImg"))->AsBytes().isEmpty());
}

// Blobs are kept by their id: a second read gives the same bytes, and a changed column (here or
// through another connection) has a new id, so its new bytes show at the next read of the row.
TEST_F(Ibx, AKeptBlobIsTheSameAndAChangedColumnShowsItsNewBytes)
{
    const QByteArray first = testsupport::makeBitmap(3, 2), second = testsupport::makeBitmap(4, 5);
    Station st(db);
    TIBTable* t = st.table(QStringLiteral("PREGUNTAS"));
    t->Open();
    ASSERT_TRUE(t->Locate(QStringLiteral("NOPREG"), 2));
    t->Edit();
    t->FieldByName(QStringLiteral("IMAGEN"))->setAsBytes(first);
    t->Post();
    TIBQuery* q = st.query({QStringLiteral("SELECT Imagen FROM Preguntas WHERE NoPreg = 2")});
    q->Open();
    EXPECT_EQ(q->FieldByName(QStringLiteral("Imagen"))->AsBytes(), first);
    EXPECT_EQ(q->FieldByName(QStringLiteral("Imagen"))->AsBytes(), first);
    t->Edit();
    t->FieldByName(QStringLiteral("IMAGEN"))->setAsBytes(second);
    t->Post();
    // The open query still holds the row with the old blob id; opening it again fetches the row
    // with the new one, and so the new bytes.
    q->Close();
    q->Open();
    EXPECT_EQ(q->FieldByName(QStringLiteral("Imagen"))->AsBytes(), second);
    // Ends the station's hold on the row, as the update from the other connection would otherwise
    // wait for it. It also closes the query, so the Open() below starts a new transaction that
    // sees the change.
    st.transaction->Commit();
    testsupport::execute(db, QStringLiteral("UPDATE Preguntas SET Imagen = 'otra' WHERE NoPreg = 2"));
    q->Open();
    EXPECT_EQ(q->FieldByName(QStringLiteral("Imagen"))->AsBytes(), QByteArray("otra"));
}

// A post writes what changed; the columns it leaves keep their stored values, blobs their bytes,
// both on the server and in the table's own row.
TEST_F(Ibx, APostChangingSomeColumnsKeepsTheOthers)
{
    const QByteArray image = testsupport::makeBitmap(3, 2);
    Station st(db);
    TIBTable* t = st.table(QStringLiteral("PREGUNTAS"));
    t->Open();
    ASSERT_TRUE(t->Locate(QStringLiteral("NOPREG"), 2));
    t->Edit();
    t->FieldByName(QStringLiteral("IMAGEN"))->setAsBytes(image);
    t->Post();
    // Taken from the table before the loop as the value to compare with, whatever the fixture left
    // in the column.
    const QString text = t->FieldByName(QStringLiteral("PREGUNTA"))->AsString();
    // Two passes, so that the second post starts from the row as the first one left it, and an
    // image lost from the table's copy would show.
    for (const QString& key : {QStringLiteral("C"), QStringLiteral("D")}) {
        t->Edit();
        t->FieldByName(QStringLiteral("RESPUESTA"))->setAsString(key);
        t->Post();
        // Checks the table's own copy of the row; the query below then checks what the server
        // holds.
        EXPECT_EQ(t->FieldByName(QStringLiteral("IMAGEN"))->AsBytes(), image);
        TIBQuery* q = st.query({QStringLiteral("SELECT Pregunta, Imagen, Respuesta FROM Preguntas WHERE NoPreg = 2")});
        q->Open();
        EXPECT_EQ(q->FieldByName(QStringLiteral("Respuesta"))->AsString(), key);
        EXPECT_EQ(q->FieldByName(QStringLiteral("Imagen"))->AsBytes(), image);
        EXPECT_EQ(q->FieldByName(QStringLiteral("Pregunta"))->AsString(), text);
        delete q;
    }
    t->Edit();
    // Clearing counts as a change, unlike leaving a column alone, so this post writes NULL over
    // the image together with the new answer.
    t->FieldByName(QStringLiteral("IMAGEN"))->Clear();
    t->FieldByName(QStringLiteral("RESPUESTA"))->setAsString(QStringLiteral("A"));
    t->Post();
    // The check below reads from outside the station's transaction and would not see the post
    // without this.
    st.transaction->CommitRetaining();
    EXPECT_EQ(testsupport::scalar(db, QStringLiteral("SELECT COUNT(*) FROM PREGUNTAS WHERE NOPREG = 2 AND "
                                                     "IMAGEN IS NULL AND RESPUESTA = 'A'")).toInt(), 1);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The components as a form definition sets them.

#include "forms/DataModule.h"
#include "forms/Reader.h"

namespace {

// The order of the objects matters. sPreg names qPreg and Base names Tr before either is defined,
// so such references have to be resolved later, and tOpci stands before qPreg so that the detail
// opens ahead of its master. The arg() call with three strings fills %1 to %3 in one pass, so a
// percent sign in a value is not replaced again.
QString moduleDefinition(const testsupport::TestDatabase& db)
{
    return QStringLiteral(R"DFM(object DMPrueba: TDataModule
  object sPreg: TDataSource
    DataSet = qPreg
  end
  object sResp: TDataSource
    DataSet = tResp
  end
  object Base: TIBDatabase
    DatabaseName = '%1'
    Params.Strings = (
      'user_name=%2'
      'password=%3')
    LoginPrompt = False
    DefaultTransaction = Tr
    IdleTimer = 0
    SQLDialect = 3
    TraceFlags = []
    Connected = True
  end
  object Tr: TIBTransaction
    DefaultDatabase = Base
    Params.Strings = (
      'read_committed'
      'rec_version'
      'write'
      'wait'
      'lock_timeout=10')
    AutoStopAction = saNone
    Active = True
  end
  object tOpci: TIBTable
    Database = Base
    Transaction = Tr
    FieldDefs = <
      item
        Name = 'NOPREG'
        DataType = ftInteger
      end>
    IndexDefs = <
      item
        Name = 'OPCIONES0'
        Fields = 'NOPREG;NOOPCION'
        Options = [ixUnique]
      end>
    IndexFieldNames = 'NOPREG'
    MasterFields = 'NOPREG'
    MasterSource = sPreg
    StoreDefs = True
    TableName = 'OPCIONES'
    Active = True
  end
  object qPreg: TIBQuery
    Database = Base
    Transaction = Tr
    SQL.Strings = (
      'SELECT D.NoPreg, D.Respuesta'
      'FROM Preguntas D'
      'ORDER BY D.NoPreg')
    Active = True
  end
  object qPers: TIBQuery
    Database = Base
    Transaction = Tr
    SQL.Strings = (
      'SELECT Nombre FROM alumnos '
      'WHERE (Nficha = :NFicha)')
    Params = <
      item
        DataType = ftInteger
        Name = 'NFicha'
        ParamType = ptUnknown
        Value = 2
      end>
    Active = True
  end
  object tResp: TIBTable
    Database = Base
    Transaction = Tr
    TableName = 'RESPUESTAS'
    Active = True
    object tRespNFICHA: TSmallintField
      FieldName = 'NFICHA'
    end
    object tRespNOPREG: TSmallintField
      FieldName = 'NOPREG'
    end
    object tRespRESPUESTA: TIBStringField
      FieldName = 'RESPUESTA'
      Size = 1
    end
    object tRespOpciResp: TStringField
      FieldKind = fkLookup
      FieldName = 'OpciResp'
      LookupDataSet = tOpci
      LookupKeyFields = 'NOOPCION'
      LookupResultField = 'TEXTO'
      KeyFields = 'RESPUESTA'
      LookupCache = False
      Size = 128
      Lookup = True
    end
  end
end
)DFM")
        .arg(db.connectionString, db.user, db.password);
}

TEST_F(Ibx, DataModuleDefinitionLoadsConnectsAndOpensInFileOrder)
{
    // Has no parent, so the test owns it and frees it at the end; the components found below go
    // with it.
    auto* root = new forms::TDataModule(nullptr);
    forms::ReadComponent(root, moduleDefinition(db));
    auto* tResp = root->findChild<TIBTable*>(QStringLiteral("tResp"));
    auto* tOpci = root->findChild<TIBTable*>(QStringLiteral("tOpci"));
    auto* qPreg = root->findChild<TIBQuery*>(QStringLiteral("qPreg"));
    auto* qPers = root->findChild<TIBQuery*>(QStringLiteral("qPers"));
    ASSERT_TRUE(tResp && tOpci && qPreg && qPers);
    EXPECT_TRUE(root->findChild<TIBDatabase*>(QStringLiteral("Base"))->Connected());
    // The definition gives the parameter the value 2 and opens the query itself, so the row is
    // there without any further call.
    EXPECT_EQ(qPers->FieldByName(QStringLiteral("nombre"))->AsString(), QStringLiteral("LUIS"));
    // Persistent fields only, of their own classes.
    EXPECT_EQ(tResp->FieldCount(), 4);
    EXPECT_EQ(tResp->FindField(QStringLiteral("VALIDO")), nullptr);
    EXPECT_TRUE(qobject_cast<db::TSmallintField*>(tResp->FieldByName(QStringLiteral("NFicha"))));
    // The detail opened before its master and followed it once the master opened.
    EXPECT_EQ(column(tOpci, "NOPREG"), (QList<int>{1, 1}));
    // The lookup field reads the options the detail holds for the question shown.
    ASSERT_TRUE(tResp->Locate(QStringLiteral("NFICHA;NOPREG"), QVariantList{2, 1}));
    EXPECT_EQ(tResp->FieldByName(QStringLiteral("OpciResp"))->AsString(), QStringLiteral("uno a"));
    // Moving in tResp does not move qPreg, as nothing links the two, so the options stay those of
    // question 1 although this answer belongs to question 2.
    ASSERT_TRUE(tResp->Locate(QStringLiteral("NFICHA;NOPREG"), QVariantList{1, 2}));
    // Its answer 'B' is read among question 1's options, the ones held now, not question 2's.
    EXPECT_EQ(tResp->FieldByName(QStringLiteral("OpciResp"))->AsString(), QStringLiteral("uno b"));
    ASSERT_TRUE(tResp->Locate(QStringLiteral("NFICHA;NOPREG"), QVariantList{1, 1}));
    EXPECT_TRUE(tResp->FieldByName(QStringLiteral("OpciResp"))->IsNull());  // no answer
    delete root;
}

}  // namespace
