// The data-set layer's rules: moves with Bof/Eof, settling a pending edit before a move, failed
// posts, the order in which sources and AfterScroll hear of a move, fields, lookups, links.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

#include "MemoryDataSet.h"

using namespace db;

namespace {

// The column layout most tests share. The size 10 of NAME and the ftSmallint type of N are the
// limits RangeAndSizeChecks tests against, so a change here changes its expected messages.
QList<TFieldDef> defs()
{
    return {{QStringLiteral("ID"), ftInteger, 0, true},
            {QStringLiteral("NAME"), ftString, 10, false},
            {QStringLiteral("N"), ftSmallint, 0, false}};
}

// IDs start at 1, so a row's ID equals its RecNo, while its index in store is one less: row 2 is
// store[1], with NAME "R2". N is null in each row, which NullReadsAsEmptyAndZero relies on. With n
// = 0 the list is empty.
QVector<QVariantList> rows(int n)
{
    QVector<QVariantList> out;
    for (int i = 1; i <= n; ++i) out.append({i, QStringLiteral("R%1").arg(i), QVariant()});
    return out;
}

// A link that writes down what it hears.
class LogLink : public TDataLink {
public:
    // The list belongs to the caller and must outlive the link, which keeps just the pointer.
    explicit LogLink(QStringList* log) : m_log(log) {}
    // Runs inside UpdateData, after "update" is logged, so a test can write a field at the very
    // moment the data set asks for pending text.
    std::function<void()> onUpdate;

protected:
    void ActiveChanged() override { m_log->append(QStringLiteral("active")); }
    void DataSetChanged() override { m_log->append(QStringLiteral("changed")); }
    void DataSetScrolled(int d) override { m_log->append(QStringLiteral("scrolled %1").arg(d)); }
    // A null field means the record as a whole, logged as "record"; otherwise the log names the
    // field that changed.
    void RecordChanged(TField* f) override
    {
        m_log->append(f ? QStringLiteral("field ") + f->FieldName() : QStringLiteral("record"));
    }
    void EditingChanged() override { m_log->append(QStringLiteral("editing")); }
    void UpdateData() override
    {
        m_log->append(QStringLiteral("update"));
        if (onUpdate) onUpdate();
    }

private:
    QStringList* m_log;
};

// An open data set wired through a source to a logging link, with AfterScroll runs counted. Member
// order matters: link is declared after log because it takes its address, and so it is also
// destroyed before it.
struct Sheet {
    explicit Sheet(int n) : ds(defs(), rows(n))
    {
        src.setDataSet(&ds);
        link.setDataSource(&src);
        // The handler captures this, so a Sheet has to stay at the address where it was built. It
        // writes to the same log as the link, which lets a test check the order between link
        // notices and AfterScroll.
        ds.setAfterScroll([this](TDataSet*) {
            log.append(QStringLiteral("afterscroll"));
            ++scrolls;
        });
        ds.Open();
        // Drops whatever opening logged or counted, so a test sees only the effects of its own
        // steps.
        log.clear();
        scrolls = 0;
    }
    MemoryDataSet ds;
    TDataSource src;
    QStringList log;
    LogLink link{&log};
    int scrolls = 0;
};

enum Op { First, Prior, Next, Last, EditChange, EditSame, Post, Cancel };

// One sequence of operations on a fresh Sheet and the state expected after the last of them. An
// empty data set is expected to report recNo 0 with both bof and eof true.
struct MoveCase {
    const char* name;
    int rowCount;
    std::vector<Op> ops;
    int recNo;
    bool bof, eof;
    int scrolls;  // AfterScroll runs during the ops
    // Posts expected during the ops; an edit that is dropped or cancelled adds nothing.
    int posts;
};

// Runs one step of a case. The two edit steps leave the row in edit on purpose, so that the next
// step in the list has to settle it.
void apply(Sheet& s, Op op)
{
    switch (op) {
    case First: s.ds.First(); break;
    case Prior: s.ds.Prior(); break;
    case Next: s.ds.Next(); break;
    case Last: s.ds.Last(); break;
    // Writes a value that differs from every generated "R1", "R2" and so on, so the edit really is
    // a change; EditSame opens the edit and writes nothing.
    case EditChange:
        s.ds.Edit();
        s.ds.FieldByName(QStringLiteral("name"))->setAsString(QStringLiteral("changed"));
        break;
    case EditSame: s.ds.Edit(); break;
    case Post: s.ds.Post(); break;
    case Cancel: s.ds.Cancel(); break;
    }
}

TEST(DataSetMoves, BofEofAndAfterScroll)
{
    // AfterScroll also runs for a move that only discovers the end. With 3 rows, Next, Next, Next
    // goes to 2, then 3, then stays on 3 and sets Eof: 3 scrolls. After Last, Eof is already set,
    // so two more Next calls do nothing and the count stays 1. Settling an edit clears Eof, which
    // is why Last, EditSame, Next counts 2: the Next has to find the end again.
    const MoveCase cases[] = {
        {"open", 3, {}, 1, true, false, 0, 0},
        {"next on last row sets Eof, row stays", 3, {Next, Next, Next}, 3, false, true, 3, 0},
        {"forward move at Eof does nothing", 3, {Last, Next, Next}, 3, false, true, 1, 0},
        {"last sets Eof", 3, {Last}, 3, false, true, 1, 0},
        {"prior from Eof moves back", 3, {Last, Prior}, 2, false, false, 2, 0},
        {"prior on first row sets Bof", 3, {Next, Prior, Prior}, 1, true, false, 3, 0},
        {"prior at Bof does nothing", 3, {Prior, Prior}, 1, true, false, 0, 0},
        {"first sets Bof", 3, {Last, First}, 1, true, false, 2, 0},
        {"single row: next sets Eof", 1, {Next}, 1, false, true, 1, 0},
        {"empty: first sets both", 0, {First}, 0, true, true, 1, 0},
        {"empty: next does nothing", 0, {Next, Last}, 0, true, true, 1, 0},
        // Settling before the move.
        {"unchanged edit at Eof is dropped, then Next sets Eof again", 3, {Last, EditSame, Next}, 3, false, true, 2, 0},
        {"changed edit at Eof is posted, then Next sets Eof again", 3, {Last, EditChange, Next}, 3, false, true, 2, 1},
        {"changed edit is posted before moving on", 3, {EditChange, Next}, 2, false, false, 1, 1},
        {"post alone moves nothing and clears Eof", 3, {Last, EditChange, Post}, 3, false, false, 1, 1},
        {"cancel clears Eof", 3, {Last, EditChange, Cancel}, 3, false, false, 1, 0},
        {"edit keeps Eof", 3, {Last, EditChange}, 3, false, true, 1, 0},
    };
    for (const MoveCase& c : cases) {
        // A new Sheet for each case, so no position, flag or count carries over from the case
        // before.
        Sheet s(c.rowCount);
        for (Op op : c.ops) apply(s, op);
        EXPECT_EQ(s.ds.RecNo(), c.recNo) << c.name;
        EXPECT_EQ(s.ds.Bof(), c.bof) << c.name;
        EXPECT_EQ(s.ds.Eof(), c.eof) << c.name;
        EXPECT_EQ(s.scrolls, c.scrolls) << c.name;
        EXPECT_EQ(s.ds.posts, c.posts) << c.name;
    }
}

// MoveBy returns the signed number of rows really moved. From row 4 of 5, MoveBy(5) gets 1 row
// further and sets Eof; from row 5, MoveBy(-10) gives -4 and sets Bof.
TEST(DataSetMoves, MoveByAndRecNo)
{
    Sheet s(5);
    EXPECT_EQ(s.ds.MoveBy(3), 3);
    EXPECT_EQ(s.ds.RecNo(), 4);
    EXPECT_EQ(s.ds.MoveBy(5), 1);
    EXPECT_TRUE(s.ds.Eof());
    EXPECT_EQ(s.ds.MoveBy(-10), -4);
    EXPECT_TRUE(s.ds.Bof());
    s.ds.setRecNo(3);
    EXPECT_EQ(s.ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 3);
    // Three MoveBy calls and one setRecNo: AfterScroll runs once for a move, however many rows it
    // crosses.
    EXPECT_EQ(s.scrolls, 4);
}

TEST(DataSetMoves, PendingEditIsHandedOverAndPostedBeforeSourcesAndAfterScroll)
{
    Sheet s(3);
    // Plays a control holding typed text: the field is written only when the data set asks for it.
    // Until then the edit is unchanged, so the data set must ask its links before it decides
    // between posting the edit and dropping it.
    s.link.onUpdate = [&] { s.ds.FieldByName(QStringLiteral("NAME"))->setAsString(QStringLiteral("typed")); };
    s.ds.Edit();
    // Removes the notices of Edit itself, leaving only those of the move.
    s.log.clear();
    s.ds.Next();
    // The control hands over its text, the row is written, then the move is told, then AfterScroll.
    EXPECT_EQ(s.log, (QStringList{"update", "field NAME", "editing", "record", "scrolled 1", "afterscroll"}));
    // store[0] is row 1, the row that was left; the data set now stands on row 2.
    EXPECT_EQ(s.ds.store[0][1].toString(), QStringLiteral("typed"));
}

TEST(DataSetMoves, FailedPostLeavesTheRowInEditWhereItWas)
{
    // The refusal comes once from the BeforePost handler and once from the data set's own failPost
    // hook; both must leave the same state behind.
    for (const bool inBeforePost : {true, false}) {
        Sheet s(3);
        s.ds.Next();
        if (inBeforePost) s.ds.setBeforePost([](TDataSet*) { throw rtl::EDatabaseError(QStringLiteral("refused")); });
        else s.ds.failPost = [] { throw rtl::EDatabaseError(QStringLiteral("refused")); };
        apply(s, EditChange);
        // The first Next and the edit came before the part under test, so the count restarts here
        // and must still be 0 after the refused move.
        s.scrolls = 0;
        EXPECT_THROW(s.ds.Next(), rtl::EDatabaseError);
        EXPECT_EQ(s.ds.State(), dsEdit);
        EXPECT_EQ(s.ds.RecNo(), 2);
        EXPECT_EQ(s.ds.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("changed"));
        // The change lives only in the pending edit, so the field reads "changed" while the stored
        // row 2 still has "R2".
        EXPECT_EQ(s.ds.store[1][1].toString(), QStringLiteral("R2"));
        EXPECT_EQ(s.scrolls, 0);
        // Once accepted, the same move goes on.
        s.ds.setBeforePost(nullptr);
        s.ds.failPost = nullptr;
        // The edit survived the failure, so it needs no retyping: this Next posts it and goes from
        // row 2 to row 3.
        s.ds.Next();
        EXPECT_EQ(s.ds.RecNo(), 3);
        EXPECT_EQ(s.ds.store[1][1].toString(), QStringLiteral("changed"));
    }
}

// The insert happens on row 2 of 2. The new row starts with null fields, takes position 2 once
// posted and pushes the old row 2 to position 3. Neither Insert nor Post counts as a scroll.
TEST(DataSetEditing, InsertPostsANewRowAtThePosition)
{
    Sheet s(2);
    s.ds.Next();
    s.ds.Insert();
    EXPECT_EQ(s.ds.State(), dsInsert);
    EXPECT_TRUE(s.ds.FieldByName(QStringLiteral("ID"))->IsNull());
    s.ds.FieldByName(QStringLiteral("ID"))->setAsInteger(9);
    s.ds.Post();
    EXPECT_EQ(s.ds.RecNo(), 2);
    EXPECT_EQ(s.ds.FetchedCount(), 3);
    EXPECT_EQ(s.ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 9);
    EXPECT_EQ(s.ds.store.size(), 3);
    EXPECT_EQ(s.scrolls, 1);  // the Next only
}

// valueAt takes a zero-based row index and reads the stored row, so it can show other rows without
// moving, and it ignores the pending edit. On RecNo 1, CurrentIndex gives 0.
TEST(DataSetEditing, ValueAtShowsTheStoredRowWhileTheFieldShowsTheEdit)
{
    Sheet s(2);
    TField* name = s.ds.FieldByName(QStringLiteral("NAME"));
    s.ds.Edit();
    name->setAsString(QStringLiteral("new"));
    EXPECT_EQ(s.ds.valueAt(s.ds.CurrentIndex(), name).toString(), QStringLiteral("R1"));
    EXPECT_EQ(name->AsString(), QStringLiteral("new"));
    EXPECT_EQ(s.ds.valueAt(1, name).toString(), QStringLiteral("R2"));
    EXPECT_EQ(s.ds.RecNo(), 1);
}

// The Sheet is open but Edit was not called, so the field itself refuses the write with an
// exception.
TEST(DataSetEditing, WritingOutsideEditIsRefused)
{
    Sheet s(1);
    EXPECT_THROW(s.ds.FieldByName(QStringLiteral("NAME"))->setAsString(QStringLiteral("x")), rtl::EDatabaseError);
}

// FindField answers a missing name with nullptr, while FieldByName throws. The message keeps the
// caller's spelling, 'Nada'.
TEST(DataSetFields, FieldByNameIgnoresCaseAndNamesTheMissingField)
{
    Sheet s(1);
    EXPECT_EQ(s.ds.FieldByName(QStringLiteral("name")), s.ds.FieldByName(QStringLiteral("NAME")));
    EXPECT_EQ(s.ds.FindField(QStringLiteral("nada")), nullptr);
    try {
        s.ds.FieldByName(QStringLiteral("Nada"));
        FAIL();
    } catch (const rtl::EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Field 'Nada' not found"));
    }
}

// A null reads as an empty string or 0, so only IsNull tells it apart from a stored empty text or
// zero.
TEST(DataSetFields, NullReadsAsEmptyAndZero)
{
    Sheet s(1);
    TField* n = s.ds.FieldByName(QStringLiteral("N"));
    EXPECT_TRUE(n->IsNull());
    EXPECT_EQ(n->AsString(), QString());
    EXPECT_EQ(n->AsInteger(), 0);
}

TEST(DataSetFields, RangeAndSizeChecks)
{
    struct Case {
        const char* field;
        QVariant value;
        const char* error;  // nullptr: accepted
    };
    // Each limit is tried on both sides: 32767 fits a smallint and 40000 does not; ten characters
    // fit NAME and eleven do not. A number given as text is checked like any other. The value for
    // ID is shifted as a qlonglong because 2147483648, one above the allowed maximum, does not fit
    // an int.
    const Case cases[] = {
        {"N", 32767, nullptr},
        {"N", -32768, nullptr},
        {"N", 40000, "40000 is not a valid value for field 'N'. The allowed range is -32768 to 32767"},
        {"N", -32769, "-32769 is not a valid value for field 'N'. The allowed range is -32768 to 32767"},
        {"N", QStringLiteral("32768"), "32768 is not a valid value for field 'N'. The allowed range is -32768 to 32767"},
        {"ID", qlonglong(1) << 31, "2147483648 is not a valid value for field 'ID'. The allowed range is -2147483648 to 2147483647"},
        {"NAME", QStringLiteral("0123456789"), nullptr},
        {"NAME", QStringLiteral("0123456789X"), "Value '0123456789X' is too long for field 'NAME' (at most 10 characters)"},
    };
    for (const Case& c : cases) {
        Sheet s(1);
        s.ds.Edit();
        TField* f = s.ds.FieldByName(QLatin1String(c.field));
        // The value before the attempt: empty for N, "1" for ID and "R1" for NAME.
        const QString before = f->AsString();
        try {
            f->setValue(c.value);
            // Reached only when setValue did not throw, so the case must be one that expects no
            // error.
            EXPECT_EQ(c.error, nullptr) << c.field << " " << c.value.toString().toStdString();
            EXPECT_EQ(f->AsString(), c.value.toString());
        } catch (const rtl::EDatabaseError& e) {
            // A refusal of a value that should pass ends the test here, before its message is
            // compared with a null text.
            ASSERT_NE(c.error, nullptr) << e.what();
            EXPECT_EQ(e.Message(), QLatin1String(c.error));
            EXPECT_EQ(f->AsString(), before);  // the refused value is not stored
        }
    }
}

// Once a field has been attached before Open, no fields are created for the other columns: NAME
// cannot be found, yet FieldDefNames still lists all three columns.
TEST(DataSetFields, PersistentFieldsAreTheOnlyFields)
{
    MemoryDataSet ds(defs(), rows(2));
    // A smallint field on a column defined as ftInteger: the open accepts the difference and the
    // value reads as 1.
    auto* id = new TSmallintField(&ds);
    id->setFieldName(QStringLiteral("ID"));
    id->setParentComponent(&ds);
    ds.Open();
    EXPECT_EQ(ds.FieldCount(), 1);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("id")), id);
    EXPECT_EQ(id->AsInteger(), 1);
    EXPECT_EQ(ds.FindField(QStringLiteral("NAME")), nullptr);
    EXPECT_EQ(ds.FieldDefNames(), (QStringList{"ID", "NAME", "N"}));
}

// A data field has to match a column by name. If it doesn't, Open throws and the data set stays
// closed rather than half open.
TEST(DataSetFields, PersistentFieldWithoutColumnFailsTheOpen)
{
    MemoryDataSet ds(defs(), rows(1));
    auto* f = new TStringField(&ds);
    f->setFieldName(QStringLiteral("MISSING"));
    f->setParentComponent(&ds);
    EXPECT_THROW(ds.Open(), rtl::EDatabaseError);
    EXPECT_FALSE(ds.Active());
}

// For each row of answers, the value of ANSWER is searched in KEY of options and the TEXT of the
// match is returned: B gives "beta". A null key or one with no match, such as Z, gives null.
TEST(DataSetFields, LookupFieldFollowsTheLookupRowsAndItsKey)
{
    MemoryDataSet options({{QStringLiteral("KEY"), ftString, 2}, {QStringLiteral("TEXT"), ftString, 20}},
                          {{QStringLiteral("A"), QStringLiteral("alfa")}, {QStringLiteral("B"), QStringLiteral("beta")}});
    MemoryDataSet answers({{QStringLiteral("ANSWER"), ftString, 1}},
                          {{QStringLiteral("B")}, {QVariant()}, {QStringLiteral("Z")}});
    auto* answer = new TStringField(&answers);
    answer->setFieldName(QStringLiteral("ANSWER"));
    answer->setSize(1);
    answer->setParentComponent(&answers);
    auto* text = new TStringField(&answers);
    text->setFieldName(QStringLiteral("OpciResp"));
    // Marks the field as computed from the other data set, so Open does not ask for a column
    // OpciResp, which answers does not have.
    text->setFieldKind(fkLookup);
    text->setKeyFields(QStringLiteral("ANSWER"));
    text->setLookupDataSet(&options);
    text->setLookupKeyFields(QStringLiteral("KEY"));
    text->setLookupResultField(QStringLiteral("TEXT"));
    text->setParentComponent(&answers);
    options.Open();
    answers.Open();

    EXPECT_EQ(text->AsString(), QStringLiteral("beta"));
    answers.Next();
    EXPECT_TRUE(text->IsNull());  // no answer
    answers.Next();
    EXPECT_TRUE(text->IsNull());  // no such option
    // The current row is the third, with key Z. Setting the key to A changes the looked-up text at
    // once, before any post.
    answers.Edit();
    answer->setAsString(QStringLiteral("A"));
    EXPECT_EQ(text->AsString(), QStringLiteral("alfa"));  // follows the edited key
    answers.Cancel();
    options.Close();
    EXPECT_TRUE(text->IsNull());
    EXPECT_THROW(text->setAsString(QStringLiteral("x")), rtl::EDatabaseError);
}

// Rows arrive in whole batches of 10. Going to row 25 takes three batches, so 30 are fetched;
// FetchMore(5) still brings 10, making 40; locating ID 45 needs one more, making 50. Last has to
// fetch all 1000.
TEST(DataSetFetching, OpenFetchesOneBatchAndMovesFetchOnDemand)
{
    MemoryDataSet ds(defs(), rows(1000));
    ds.batch = 10;
    ds.Open();
    EXPECT_EQ(ds.fetched, 10);
    EXPECT_EQ(ds.valueAt(9, ds.FieldByName(QStringLiteral("ID"))).toInt(), 10);
    ds.setRecNo(25);
    EXPECT_EQ(ds.fetched, 30);
    EXPECT_EQ(ds.RecNo(), 25);
    EXPECT_EQ(ds.FetchMore(5), 10);
    EXPECT_TRUE(ds.Locate(QStringLiteral("id"), 45));
    EXPECT_EQ(ds.fetched, 50);
    EXPECT_EQ(ds.RecNo(), 45);
    ds.Last();
    EXPECT_EQ(ds.fetched, 1000);
    EXPECT_TRUE(ds.AllFetched());
}

// The search starts from row 2. A failed search leaves the position alone, even after looking
// through rows for ID 99. For several columns the names are separated by semicolons and the values
// are listed in the same order.
TEST(DataSetLocate, FindsFirstMatchOrStaysWhereItWas)
{
    Sheet s(4);
    s.ds.Next();
    EXPECT_TRUE(s.ds.Locate(QStringLiteral("NAME"), QStringLiteral("r3"), loCaseInsensitive));
    EXPECT_EQ(s.ds.RecNo(), 3);
    EXPECT_FALSE(s.ds.Locate(QStringLiteral("NAME"), QStringLiteral("r3")));  // exact by default
    EXPECT_EQ(s.ds.RecNo(), 3);
    EXPECT_FALSE(s.ds.Locate(QStringLiteral("ID"), 99));
    EXPECT_EQ(s.ds.RecNo(), 3);
    EXPECT_TRUE(s.ds.Locate(QStringLiteral("ID;NAME"), QVariantList{4, QStringLiteral("R4")}));
    EXPECT_EQ(s.ds.RecNo(), 4);
}

// While the guard lives the link hears nothing, but AfterScroll still runs for each move. When the
// guard goes, one "changed" replaces the two scroll notices held back.
TEST(DataSetLinks, DisabledControlsSendOneChangeAtTheEnd)
{
    Sheet s(3);
    {
        DisabledControls hold(&s.ds);
        s.ds.Next();
        s.ds.Next();
        EXPECT_EQ(s.log, (QStringList{"afterscroll", "afterscroll"}));
        // Cleared inside the block, so the last check sees only what the guard's destructor sends.
        s.log.clear();
    }
    EXPECT_EQ(s.log, QStringList{"changed"});
}

// Tries both orders of destruction: first the source dies while the data set and link live on,
// then the data set dies before its source. The survivors must drop their pointers, or the next
// call would reach a freed object.
TEST(DataSetLinks, FreedSourceOrDataSetIsLetGo)
{
    QStringList log;
    LogLink link(&log);
    auto ds = std::make_unique<MemoryDataSet>(defs(), rows(1));
    {
        auto src = std::make_unique<TDataSource>();
        src->setDataSet(ds.get());
        link.setDataSource(src.get());
        ds->Open();
        EXPECT_TRUE(link.Active());
    }
    EXPECT_EQ(link.DataSource(), nullptr);
    EXPECT_FALSE(link.Active());
    ds->Next();  // no source left to tell

    TDataSource src;
    src.setDataSet(ds.get());
    link.setDataSource(&src);
    EXPECT_TRUE(link.Active());
    ds.reset();
    EXPECT_EQ(src.DataSet(), nullptr);
    EXPECT_FALSE(link.Active());
}

TEST(DataSetLinks, FieldLinkEditsOnlyWhenAutoEdit)
{
    for (const bool autoEdit : {true, false}) {
        MemoryDataSet ds(defs(), rows(1));
        TDataSource src;
        src.setAutoEdit(autoEdit);
        src.setDataSet(&ds);
        TFieldDataLink link;
        int loads = 0;
        link.OnDataChange = [&] { ++loads; };
        link.setDataSource(&src);
        // Source and field name are set while the data set is closed; the link finds its field
        // when the data set opens, ignoring case.
        link.setFieldName(QStringLiteral("name"));
        ds.Open();
        EXPECT_EQ(link.Field(), ds.FieldByName(QStringLiteral("NAME")));
        // Connecting and opening may already have loaded the control, so counting starts again
        // here.
        loads = 0;
        // Edit reports whether the row may be changed: with AutoEdit off it returns false and the
        // data set stays in browse.
        EXPECT_EQ(link.Edit(), autoEdit);
        EXPECT_EQ(ds.State(), autoEdit ? dsEdit : dsBrowse);
        if (autoEdit) {
            link.OnUpdateData = [&] { link.Field()->setAsString(QStringLiteral("typed")); };
            // Marks the link as holding text not yet handed over; Post then runs OnUpdateData,
            // which writes "typed" into the field before the row is stored.
            link.setModified();
            ds.Post();
            EXPECT_EQ(ds.store[0][1].toString(), QStringLiteral("typed"));
            EXPECT_GE(loads, 1);
        }
        ds.Close();
        EXPECT_EQ(link.Field(), nullptr);  // the field went with the closed data set
    }
}

TEST(DataSetParams, FormCollectionAndNames)
{
    // The collection is a list of maps with type names given as text. AssignNames then rebuilds
    // the list from names: "NFICHA" matches the existing NFicha regardless of case, so its value 7
    // survives, while "Otro" is new, giving a count of 2.
    TParams params;
    QVariantMap item{{QStringLiteral("DataType"), QStringLiteral("ftInteger")},
                     {QStringLiteral("Name"), QStringLiteral("NFicha")},
                     {QStringLiteral("ParamType"), QStringLiteral("ptUnknown")},
                     {QStringLiteral("Value"), qint64(0)}};
    ASSERT_TRUE(params.readCollection(QVariantList{item}));
    EXPECT_EQ(params.ParamByName(QStringLiteral("nficha"))->DataType(), ftInteger);
    EXPECT_EQ(params.ParamByName(QStringLiteral("NFICHA"))->AsInteger(), 0);
    params.ParamByName(QStringLiteral("NFicha"))->setAsInteger(7);
    params.AssignNames({QStringLiteral("Otro"), QStringLiteral("NFICHA")});
    EXPECT_EQ(params.Count(), 2);
    EXPECT_EQ(params.ParamByName(QStringLiteral("NFicha"))->AsInteger(), 7);  // kept
    EXPECT_THROW(params.ParamByName(QStringLiteral("Nada")), rtl::EDatabaseError);
}

}  // namespace
