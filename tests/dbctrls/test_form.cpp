// The controls as a form definition makes them: every setting the station's windows use, the
// handlers bound by name, and what happens to them when a data source or data set is freed.
#include "Fixture.h"
#include "forms/Reader.h"

using namespace dbctrlstest;
using namespace dbctrls;

namespace {

// Objects are linked by name. The sources come before the controls that name them, and OnChange
// and OnCellClick name methods of TfPrueba. Of the two grid columns only NOMBRE sets a caption and
// a width, so the first test can check both the given heading "Nombre" and the fallback to the
// field name for APATERNO.
const char* const kForm = R"(object fPrueba: TfPrueba
  Width = 640
  Height = 480
  Caption = 'Controles'
  object sResp: TDataSource
  end
  object sPreg: TDataSource
  end
  object sBuscar: TDataSource
  end
  object DBNavigator: TDBNavigator
    Left = 0
    Top = 0
    Width = 165
    Height = 25
    DataSource = sResp
    VisibleButtons = [nbFirst, nbPrior, nbNext, nbLast, nbPost]
    TabStop = False
  end
  object eInst: TDBRichEdit
    Left = 0
    Top = 30
    Width = 300
    Height = 120
    DataField = 'Pregunta'
    DataSource = sPreg
    ReadOnly = True
    ScrollBars = ssBoth
    TabOrder = 0
  end
  object eRespIma: TDBImage
    Left = 305
    Top = 30
    Width = 157
    Height = 135
    DataField = 'PregImg'
    DataSource = sPreg
    Enabled = False
    Stretch = True
  end
  object eListOpci: TDBLookupListBox
    Left = 0
    Top = 170
    Width = 300
    Height = 103
    DataField = 'OpciResp'
    DataSource = sResp
    Font.Height = -13
    Font.Name = 'MS Sans Serif'
    ParentFont = False
    TabOrder = 1
  end
  object eResp: TDBEdit
    Left = 320
    Top = 180
    Width = 81
    Height = 28
    CharCase = ecUpperCase
    DataField = 'Respuesta'
    DataSource = sResp
    Font.Height = -16
    Font.Style = [fsBold]
    ParentFont = False
    TabOrder = 2
    OnChange = eRespChange
  end
  object DBGrid1: TDBGrid
    Left = 0
    Top = 280
    Width = 302
    Height = 150
    DataSource = sBuscar
    TabOrder = 3
    TitleFont.Height = -11
    TitleFont.Name = 'MS Sans Serif'
    OnCellClick = DBGrid1CellClick
    Columns = <
      item
        FieldName = 'APATERNO'
        Visible = True
      end
      item
        FieldName = 'NOMBRE'
        Title.Caption = 'Nombre'
        Width = 80
      end>
  end
end
)";

}  // namespace

// Both handlers only append to a list, so a test can compare exactly which events came and in what
// order. The class uses Q_OBJECT inside a .cpp file, which is why test_form.moc is included at the
// end.
class TfPrueba : public vcl::TForm {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfPrueba(QObject* owner) : TForm(owner) {}
    // Reads the edit by its name instead of using the sender, so the definition must contain a
    // TDBEdit called eResp; without it this dereferences null. The text is taken after the change,
    // with the upper-case setting already applied.
    Q_INVOKABLE void eRespChange(QObject*) { changes << findChild<TDBEdit*>("eResp")->Text(); }
    // The parameter type carries its namespace because moc records it as written, and lookups by
    // signature compare that text.
    Q_INVOKABLE void DBGrid1CellClick(dbctrls::TColumn* Column) { clicked << Column->FieldName(); }
    QStringList changes;
    QStringList clicked;
};

namespace {

// Joins the form read from kForm to four data sets: questions feeds sPreg, sheet feeds sResp,
// search feeds sBuscar, and options supplies the choices behind the sheet. Tests reach sources and
// controls by object name, so a name changed in kForm must be changed in them too.
class Form : public DbTest {
protected:
    // The base set-up comes first because the lines after it need the database. The rows are
    // written before any data set opens, and the form is read before the sources get their data
    // sets, so the controls are already linked when data arrive.
    void SetUp() override
    {
        DbTest::SetUp();
        // In RTF the first space after \b0 ends the control word and the second is text, so the
        // plain text reads "Primera pregunta". The \par may leave a paragraph end, which the test
        // trims.
        setColumn("Pregunta", 1, QByteArray("{\\rtf1\\ansi \\b Primera\\b0  pregunta, con su imagen.\\par}"));
        setColumn("Imagen", 1, fixtureFile("small_header.bmp"));
        testsupport::execute(database, QStringLiteral("INSERT INTO alumnos VALUES (1, 'PEREZ', 'LOPEZ', 'ANA')"));
        testsupport::execute(database, QStringLiteral("INSERT INTO alumnos VALUES (2, 'GOMEZ', 'RUIZ', 'LUIS')"));
        form = new TfPrueba(nullptr);
        forms::ReadComponent(form, QString::fromLatin1(kForm));
        // The alias must stay PregImg, the DataField of eRespIma. The ordering makes question 1,
        // the one given a text and picture above, the current row after opening.
        questions = query(QStringLiteral("SELECT NoPreg, Pregunta, Imagen AS PregImg FROM Preguntas ORDER BY NoPreg"));
        options = optionsOfQuestion(1);
        sheet = answerSheet(options);
        search = query(QStringLiteral("SELECT Nficha, Apaterno, Amaterno, Nombre FROM alumnos ORDER BY Nficha"));
        source("sPreg")->setDataSet(questions);
        source("sResp")->setDataSet(sheet);
        source("sBuscar")->setDataSet(search);
        // The options open before the sheet, which was built on them.
        for (db::TDataSet* ds : std::initializer_list<db::TDataSet*>{questions, options, sheet, search})
            ds->Open();
    }
    // The form is deleted before the base tear-down, so its sources and controls are gone by then.
    // A source a test has already deleted has left the form's children and is not deleted twice.
    void TearDown() override
    {
        delete form;
        DbTest::TearDown();
    }
    // Gives null without recording a failure when no source has that name, unlike control().
    db::TDataSource* source(const char* name) { return form->findChild<db::TDataSource*>(name); }
    template <class T>
    T* control(const char* name)
    {
        T* found = form->findChild<T*>(name);
        // EXPECT and not ASSERT, because a fatal assertion needs a function returning void. A
        // missing control is reported by name, but null still goes back to the caller.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    TfPrueba* form = nullptr;
    ibx::TIBQuery* questions = nullptr;
    ibx::TIBTable* options = nullptr;
    ibx::TIBTable* sheet = nullptr;
    ibx::TIBQuery* search = nullptr;
};

}  // namespace

TEST_F(Form, ADefinitionMakesTheControlsWithTheirSettingsAndHandlers)
{
    auto* nav = control<TDBNavigator>("DBNavigator");
    EXPECT_EQ(nav->VisibleButtons(), TButtonSet(nbFirst | nbPrior | nbNext | nbLast | nbPost));
    EXPECT_EQ(nav->DataSource(), source("sResp"));
    EXPECT_EQ(control<TDBRichEdit>("eInst")->ScrollBars(), vcl::ssBoth);
    EXPECT_EQ(control<TDBRichEdit>("eInst")->toPlainText().trimmed(), QStringLiteral("Primera pregunta, con su imagen."));
    auto* image = control<TDBImage>("eRespIma");
    EXPECT_FALSE(image->isEnabled());
    EXPECT_TRUE(image->Stretch());
    EXPECT_EQ(image->Picture().size(), QSize(4, 3));
    EXPECT_EQ(control<TDBLookupListBox>("eListOpci")->ItemCount(), 8);
    auto* grid = control<TDBGrid>("DBGrid1");
    // Fatal, since the lines below index columns 0 and 1.
    ASSERT_EQ(grid->ColumnCount(), 2);
    EXPECT_EQ(grid->ColumnTitle(0), QStringLiteral("APATERNO"));
    EXPECT_EQ(grid->ColumnTitle(1), QStringLiteral("Nombre"));
    EXPECT_EQ(grid->columnWidth(1), 80);

    // The handlers bound by name run.
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    // A look at the controls together, when asked for (DBCTRLS_SCREENSHOT=file.png).
    if (const QString shot = qEnvironmentVariable("DBCTRLS_SCREENSHOT"); !shot.isEmpty()) {
        QTest::qWait(300);
        form->grab().save(shot);
    }
    QApplication::setActiveWindow(form);
    // Key events and focus depend on an active window, so the test stops here if the form never
    // becomes active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    auto* edit = control<TDBEdit>("eResp");
    edit->setFocus();
    QTest::keyClick(edit, 'b');
    // Exactly one entry: opening the data sets and filling the edit must not have called the
    // handler, only the typed key, turned from b into B.
    EXPECT_EQ(form->changes, QStringList({"B"}));
    // visualRect gives viewport coordinates, so the click goes to the viewport. Index (1, 1) is
    // the second student's NOMBRE cell, away from the current row.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(1, 1)).center());
    EXPECT_EQ(form->clicked, QStringList({"NOMBRE"}));
}

TEST_F(Form, ControlsFollowASourceSwitchedToAnotherOpenDataSet)
{
    // RDB$DATABASE is Firebird's one-row system table, so this gives a single row. It has the
    // columns for eResp and eInst but no PregImg, which leaves the image without a field.
    auto* other = query(QStringLiteral(
        "SELECT 'Q' AS Respuesta, CAST('Otra pregunta' AS BLOB SUB_TYPE TEXT) AS Pregunta FROM RDB$DATABASE"));
    other->Open();
    source("sResp")->setDataSet(other);
    source("sPreg")->setDataSet(other);
    EXPECT_EQ(control<TDBEdit>("eResp")->Text(), QStringLiteral("Q"));
    EXPECT_EQ(control<TDBRichEdit>("eInst")->toPlainText(), QStringLiteral("Otra pregunta"));
    EXPECT_TRUE(control<TDBImage>("eRespIma")->Picture().isNull());  // no such column there
    EXPECT_EQ(control<TDBImage>("eRespIma")->Field(), nullptr);
}

TEST_F(Form, ControlsLetGoOfAFreedSourceOrDataSet)
{
    form->show();
    auto* edit = control<TDBEdit>("eResp");
    sheet->Next();  // answered B
    ASSERT_EQ(edit->Text(), QStringLiteral("B"));

    // Only the source goes; the sheet stays open. The controls that used it must drop their
    // pointer and show nothing, while the sheet can still be moved below without reaching them.
    delete source("sResp");
    EXPECT_EQ(edit->DataSource(), nullptr);
    EXPECT_EQ(edit->Text(), QString());
    EXPECT_EQ(control<TDBNavigator>("DBNavigator")->DataSource(), nullptr);
    EXPECT_FALSE(control<TDBNavigator>("DBNavigator")->button(nbFirst)->isEnabled());
    EXPECT_EQ(control<TDBLookupListBox>("eListOpci")->SelectedIndex(), -1);
    sheet->Next();
    QTest::keyClick(edit, 'a');  // nothing to edit
    EXPECT_EQ(sheet->State(), db::dsBrowse);

    // These go while sPreg and sBuscar still exist and still serve controls, so this time the
    // release has to pass from data set through source to control.
    delete questions;
    delete search;
    delete options;
    EXPECT_EQ(control<TDBRichEdit>("eInst")->toPlainText(), QString());
    EXPECT_TRUE(control<TDBImage>("eRespIma")->Picture().isNull());
    EXPECT_EQ(control<TDBLookupListBox>("eListOpci")->ItemCount(), 0);
    // Without a data set the grid keeps its single empty row, so the count is 1 and not 0.
    EXPECT_EQ(control<TDBGrid>("DBGrid1")->model()->rowCount(), 1);
    form->grab();  // paints without the data sets
}

#include "test_form.moc"
