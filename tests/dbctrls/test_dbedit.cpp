// The answer box: edit state before a key changes the text, the change event between the text
// and the field, loads with both texts equal, Esc, and the hand-over when the focus leaves.
#include <QClipboard>
#include <QFocusEvent>

#include "Fixture.h"

using namespace dbctrlstest;
using dbctrls::TDBEdit;

namespace {

struct Seen {
    QString text;
    QString field;
    db::TDataSetState state;
    bool operator==(const Seen& o) const { return text == o.text && field == o.field && state == o.state; }
};

void PrintTo(const Seen& s, std::ostream* os)
{
    *os << "{" << s.text.toStdString() << "/" << s.field.toStdString() << "/" << int(s.state) << "}";
}

class DBEdit : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        sheet = table(QStringLiteral("RESPUESTAS"), QStringLiteral("NOPREG"));
        sheet->Open();
        answer = sheet->FieldByName(QStringLiteral("RESPUESTA"));
        edit = new TDBEdit(window);
        edit->setCharCase(vcl::ecUpperCase);
        edit->setDataSource(sourceOf(sheet));
        edit->setDataField(QStringLiteral("Respuesta"));
        edit->setOnChange([this](QObject*) { seen.append({edit->Text(), answer->AsString(), sheet->State()}); });
    }
    // The answer as stored in the row (not the pending edit).
    QString stored() const { return sheet->valueAt(sheet->CurrentIndex(), answer).toString(); }

    ibx::TIBTable* sheet = nullptr;
    db::TField* answer = nullptr;
    TDBEdit* edit = nullptr;
    QList<Seen> seen;
};

}  // namespace

TEST_F(DBEdit, AKeyEditsTheRowAndTheChangeComesBeforeTheFieldIsWritten)
{
    ASSERT_EQ(edit->Text(), QString());
    QTest::keyClick(edit, 'c');
    EXPECT_EQ(seen, QList<Seen>({{"C", "", db::dsEdit}}));
    EXPECT_EQ(answer->AsString(), QString());

    // The column holds one character: a second one is refused.
    edit->setCursorPosition(1);
    QTest::keyClick(edit, 'd');
    EXPECT_EQ(edit->Text(), QStringLiteral("C"));
    EXPECT_EQ(seen.size(), 1);

    sheet->Post();  // the box hands its text over first
    EXPECT_EQ(stored(), QStringLiteral("C"));
    EXPECT_EQ(seen.size(), 1);  // the reload leaves the text as it is
}

TEST_F(DBEdit, EveryKindOfChangeEditsTheRowFirst)
{
    sheet->Next();  // answered B
    QApplication::clipboard()->setText(QStringLiteral("c"));
    const struct {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;
    } changes[] = {
        {"paste", Qt::Key_V, Qt::ControlModifier, "C"},
        {"Backspace", Qt::Key_Backspace, {}, ""},
        {"Delete", Qt::Key_Delete, {}, ""},
        {"cut", Qt::Key_X, Qt::ControlModifier, ""},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        sheet->Cancel();
        edit->selectAll();
        seen.clear();
        QTest::keyClick(edit, c.key, c.modifiers);
        EXPECT_EQ(seen, QList<Seen>({{c.text, "B", db::dsEdit}}));
        QTest::keyClick(edit, Qt::Key_Escape);
    }
}

TEST_F(DBEdit, LoadingTheFieldRunsTheChangeOnlyWhenTheTextChangesWithBothEqual)
{
    const struct {
        const char* step;
        std::function<void()> act;
        QList<Seen> expected;  // what the change event saw during the step
    } steps[] = {
        {"next row, answered B", [&] { sheet->Next(); }, {{"B", "B", db::dsBrowse}}},
        {"next row, answered Z", [&] { sheet->Next(); }, {{"Z", "Z", db::dsBrowse}}},
        {"the field set by code", [&] { sheet->Edit(); answer->setAsString("A"); }, {{"A", "A", db::dsEdit}}},
        {"the row saved, text as it is", [&] { sheet->Post(); }, {}},
        {"back to the first row", [&] { sheet->First(); }, {{"", "", db::dsBrowse}}},
        {"the first row again", [&] { sheet->First(); }, {}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        seen.clear();
        s.act();
        EXPECT_EQ(seen, s.expected);
    }
}

TEST_F(DBEdit, EscPutsTheStoredAnswerBackSelected)
{
    sheet->Next();  // answered B
    edit->selectAll();
    QTest::keyClick(edit, 'a');
    seen.clear();
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->Text(), QStringLiteral("B"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("B"));
    EXPECT_EQ(seen, QList<Seen>({{"B", "B", db::dsEdit}}));
    sheet->Post();
    EXPECT_EQ(stored(), QStringLiteral("B"));
}

TEST_F(DBEdit, LeavingTheBoxForAnotherControlWritesItsTextUnsaved)
{
    auto* other = new QLineEdit(window);
    other->move(0, 40);
    showWindow();
    edit->setFocus();
    QTest::keyClick(edit, 'd');

    // Another window or a box taking the focus writes nothing.
    QFocusEvent deactivated(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(edit, &deactivated);
    EXPECT_EQ(answer->AsString(), QString());

    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(answer->AsString(), QStringLiteral("D"));
    EXPECT_EQ(sheet->State(), db::dsEdit);
    EXPECT_EQ(stored(), QString());
}

TEST_F(DBEdit, ARowThatCannotBeChangedRefusesKeys)
{
    auto* questions = query(QStringLiteral("SELECT NoPreg, Respuesta FROM Preguntas ORDER BY NoPreg"));
    questions->Open();
    edit->setOnChange(nullptr);
    edit->setDataSource(sourceOf(questions));
    ASSERT_EQ(edit->Text(), QStringLiteral("A"));
    int changes = 0;
    edit->setOnChange([&](QObject*) { ++changes; });
    edit->selectAll();
    for (Qt::Key key : {Qt::Key_X, Qt::Key_Backspace, Qt::Key_Delete})
        QTest::keyClick(edit, key);
    EXPECT_EQ(edit->Text(), QStringLiteral("A"));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(questions->State(), db::dsBrowse);
}

// A load from the field, whether it changes the text or not, leaves the box as a new text does:
// nothing selected, the cursor after the text, nothing to undo.
TEST_F(DBEdit, ALoadLeavesTheCursorAfterTheTextWithNothingSelectedOrToUndo)
{
    sheet->Next();  // answered B
    const struct {
        const char* what;
        std::function<void()> before;
        std::function<void()> load;
    } cases[] = {
        {"a typed text undone by the row", [&] { edit->setFocus(); edit->selectAll(); QTest::keyClick(edit, 'c'); },
         [&] { sheet->Cancel(); }},
        {"another row's text", [&] { edit->selectAll(); }, [&] { sheet->Next(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        c.load();
        EXPECT_FALSE(edit->hasSelectedText());
        EXPECT_EQ(edit->cursorPosition(), edit->Text().size());
        EXPECT_FALSE(edit->isUndoAvailable());
    }
    EXPECT_EQ(edit->Text(), QStringLiteral("Z"));
}

// A load that brings the text the box already shows changes nothing in it: a selected answer
// stays selected, so the next letter typed replaces it.
TEST_F(DBEdit, ALoadOfTheSameTextLeavesTheBoxAsItWas)
{
    sheet->Next();  // answered B
    edit->selectAll();
    sheet->Edit();
    sheet->Cancel();
    EXPECT_EQ(edit->selectedText(), QStringLiteral("B"));
    edit->setCursorPosition(0);
    sheet->Edit();
    sheet->Cancel();
    EXPECT_FALSE(edit->hasSelectedText());
    EXPECT_EQ(edit->cursorPosition(), 0);
}
