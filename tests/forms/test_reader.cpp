// The form reader: components in order, properties of every kind, handlers, references across
// roots, Loaded() order, and failures that name what was not understood and free what was made.
#include <gtest/gtest.h>

#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>

#include "forms/DataModule.h"
#include "forms/Reader.h"

// GoogleTest finds this by argument-dependent lookup, so it has to be in the global namespace,
// where QString is. Failed comparisons then print readable text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Shared by all tests in the process, so a test that compares it clears it first.
QStringList journal;  // what the components did, in order

// Stands for a property that is itself an object: its own properties are set through dotted names
// such as Trim.Height. It is a plain QObject, not a forms::Component, and never appears as an
// object in a definition.
class TTrim : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Height READ Height WRITE setHeight)
    Q_PROPERTY(QString Name READ Name WRITE setName)
public:
    using QObject::QObject;
    int Height() const { return m_height; }
    void setHeight(int h) { m_height = h; }
    QString Name() const { return m_name; }
    void setName(const QString& n) { m_name = n; }

private:
    int m_height = 0;
    QString m_name;
};

}  // namespace

// The component the definitions are built from. Ordinary settings arrive through its Qt
// properties, names beginning with X through setSpecialProperty, and the OnPing handler through
// bindEvent. Loaded and the destructor write to the journal, which lets tests check order and
// ownership.
class TThing : public QObject, public forms::Component {
    Q_OBJECT
public:
    enum TMode { mdOff, mdSlow, mdFast };
    // Puts the value names in the meta-object, where a word such as mdFast can be looked up and
    // mdWarp found missing.
    Q_ENUM(TMode)
    enum TOption { opA = 1, opB = 2, opC = 4 };
    // The options are separate bits, so a set combines them: [opA, opC] is 1 | 4 = 5.
    Q_DECLARE_FLAGS(TOptions, TOption)
    Q_FLAG(TOptions)

private:
    Q_PROPERTY(int Count READ Count WRITE setCount)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(bool Flag READ Flag WRITE setFlag)
    Q_PROPERTY(double Ratio READ Ratio WRITE setRatio)
    Q_PROPERTY(TMode Mode READ Mode WRITE setMode)
    Q_PROPERTY(TOptions Options READ Options WRITE setOptions)
    Q_PROPERTY(QStringList Lines READ Lines WRITE setLines)
    Q_PROPERTY(TThing* Link READ Link WRITE setLink)
    Q_PROPERTY(TTrim* Trim READ Trim)

public:
    // Q_INVOKABLE makes the constructor callable through the meta-object, with the owner as its
    // argument. The TTrim is a child of this object and is deleted with it.
    Q_INVOKABLE explicit TThing(QObject* owner) : QObject(owner), m_trim(new TTrim(this)) {}
    // The name can still be read here, because the QObject base is destroyed after this body.
    ~TThing() override { journal << QStringLiteral("free ") + objectName(); }

    int Count() const { return m_count; }
    void setCount(int c) { m_count = c; }
    QString Caption() const { return m_caption; }
    void setCaption(const QString& c) { m_caption = c; }
    bool Flag() const { return m_flag; }
    void setFlag(bool f) { m_flag = f; }
    double Ratio() const { return m_ratio; }
    void setRatio(double r) { m_ratio = r; }
    TMode Mode() const { return m_mode; }
    void setMode(TMode m) { m_mode = m; }
    TOptions Options() const { return m_options; }
    void setOptions(TOptions o) { m_options = o; }
    QStringList Lines() const { return m_lines; }
    void setLines(const QStringList& l) { m_lines = l; }
    TThing* Link() const { return m_link; }
    void setLink(TThing* l) { m_link = l; }
    TTrim* Trim() const { return m_trim; }

    // The component this one is nested in, which differs from the QObject parent used for
    // ownership.
    QObject* parentComponent = nullptr;
    QVariantMap special;
    forms::TNotifyEvent OnPing;
    bool failInLoaded = false;

    void setParentComponent(QObject* parent) override { parentComponent = parent; }
    bool setSpecialProperty(const QByteArray& name, const QVariant& value) override
    {
        // False means that the name is not known here; with Colour, for example, the read then
        // fails and names the property.
        if (!name.startsWith("X"))
            return false;
        special.insert(QString::fromLatin1(name), value);
        return true;
    }
    bool bindEvent(const QByteArray& event, QObject* owner, const QMetaMethod& handler) override
    {
        // Refusing other events is what makes the OnPong case fail.
        if (event != "OnPing")
            return false;
        OnPing = forms::notifyHandler(owner, handler);
        return true;
    }
    void Loaded() override
    {
        // The link is recorded as it stands at this moment, so the journal shows whether
        // references were set before Loaded ran.
        journal << QStringLiteral("loaded %1 link=%2").arg(objectName(), m_link ? m_link->objectName() : QStringLiteral("-"));
        // A Count of 13 in a definition is the switch for a failing Loaded; other tests must avoid
        // that value.
        if (m_count == 13)
            throw rtl::EDatabaseError(QStringLiteral("cannot open"));
    }

private:
    int m_count = 0;
    QString m_caption;
    bool m_flag = false;
    double m_ratio = 0;
    TMode m_mode = mdOff;
    TOptions m_options;
    QStringList m_lines;
    // A reference only: the linked component is not owned and may belong to another root.
    TThing* m_link = nullptr;
    TTrim* m_trim;
};
// Lets the reader turn the class name in a definition into an object. TBox needs no such line here
// because each test creates the root itself.
FORMS_REGISTER(TThing);

// The root for the definitions. ThingPing has to be invokable, since a handler is named in the
// text and looked up on the root.
class TBox : public forms::TDataModule {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TBox(QObject* owner = nullptr) : TDataModule(owner) {}
    // Runs before the base class destructor, so the root's entry precedes those of the components
    // it frees.
    ~TBox() override { journal << QStringLiteral("free root ") + objectName(); }
    void Loaded() override { journal << QStringLiteral("loaded root ") + objectName(); }
    Q_INVOKABLE void ThingPing(QObject* Sender) { pinged << Sender->objectName(); }
    QStringList pinged;
};

namespace {

// findChild searches all levels, so nested components are found too; the result is null when there
// is no such name.
TThing* thing(QObject* root, const char* name) { return root->findChild<TThing*>(QString::fromLatin1(name)); }

// First links forward to Second, and Inner links back to First, so references cannot all be
// resolved as they are read. In the caption, #243 and #225 are character codes for accented
// letters and #39 is a quote inside the text. XFields and XSet are not Qt properties and take the
// setSpecialProperty path.
const char* const kDefinition = R"(object Box: TBox
  Left = 10
  object First: TThing
    Count = -11
    Caption = 'Ficha de identificaci'#243'n' + ' y '#39'm'#225's'#39
    Flag = True
    Ratio = 2.5
    Mode = mdFast
    Options = [opA, opC]
    Lines.Strings = (
      'SELECT *'
      'FROM alumnos')
    Trim.Height = -16
    Trim.Name = 'MS Sans Serif'
    Link = Second
    XFields = <
      item
        Name = 'NOPREG'
        Size = 2
      end
      item
        Name = 'TEXTO'
      end>
    XSet = []
    OnPing = ThingPing
    object Inner: TThing
      Link = First
    end
  end
  object Second: TThing
    Options = []
  end
end
)";

TEST(FormReader, BuildsComponentsWithEveryKindOfSetting)
{
    journal.clear();
    auto* root = new TBox;
    forms::ReadComponent(root, QString::fromLatin1(kDefinition));
    EXPECT_EQ(root->objectName(), QStringLiteral("Box"));
    EXPECT_EQ(root->Left(), 10);

    TThing* first = thing(root, "First");
    TThing* inner = thing(root, "Inner");
    TThing* second = thing(root, "Second");
    ASSERT_TRUE(first && inner && second);
    EXPECT_EQ(first->parent(), root);
    EXPECT_EQ(first->parentComponent, root);
    // Nesting in the text sets the parent component: Inner stands inside First, while First stands
    // directly in the root.
    EXPECT_EQ(inner->parentComponent, first);

    EXPECT_EQ(first->Count(), -11);
    EXPECT_EQ(first->Caption(), QStringLiteral("Ficha de identificación y 'más'"));
    EXPECT_TRUE(first->Flag());
    EXPECT_DOUBLE_EQ(first->Ratio(), 2.5);
    EXPECT_EQ(first->Mode(), TThing::mdFast);
    EXPECT_EQ(first->Options(), TThing::TOptions(TThing::opA | TThing::opC));
    EXPECT_EQ(first->Lines(), (QStringList{QStringLiteral("SELECT *"), QStringLiteral("FROM alumnos")}));
    EXPECT_EQ(first->Trim()->Height(), -16);
    EXPECT_EQ(first->Trim()->Name(), QStringLiteral("MS Sans Serif"));
    // A reference to a component further down, and one back up.
    EXPECT_EQ(first->Link(), second);
    EXPECT_EQ(inner->Link(), first);

    // A list in angle brackets arrives as a QVariantList with one map per item. The second item
    // sets only Name, so its map has size 1.
    const QVariantList fields = first->special.value(QStringLiteral("XFields")).toList();
    ASSERT_EQ(fields.size(), 2);
    EXPECT_EQ(fields.at(0).toMap().value(QStringLiteral("Name")).toString(), QStringLiteral("NOPREG"));
    EXPECT_EQ(fields.at(0).toMap().value(QStringLiteral("Size")).toLongLong(), 2);
    EXPECT_EQ(fields.at(1).toMap().size(), 1);
    EXPECT_EQ(first->special.value(QStringLiteral("XSet")).toStringList(), QStringList());

    // Calls the bound handler with First as the sender; ThingPing then stores that name in the
    // root.
    first->OnPing(first);
    EXPECT_EQ(root->pinged, QStringList{QStringLiteral("First")});

    // The root first, then every component in the order of the definition, all references set.
    EXPECT_EQ(journal, (QStringList{QStringLiteral("loaded root Box"), QStringLiteral("loaded First link=Second"),
                                    QStringLiteral("loaded Inner link=First"), QStringLiteral("loaded Second link=-")}));
    // Drops the loading entries, leaving only those from the deletion.
    journal.clear();
    delete root;
    // The data module frees the last of its definition first; each object exactly once.
    EXPECT_EQ(journal, (QStringList{QStringLiteral("free root Box"), QStringLiteral("free Second"),
                                    QStringLiteral("free Inner"), QStringLiteral("free First")}));
}

TEST(FormReader, CompletesAReferenceWhenTheNamedRootLoads)
{
    journal.clear();
    auto* window = new TBox;
    // Module is not loaded yet. A dotted reference to an unknown root is left pending with a null
    // Link, unlike the plain name Nobody in the failure table, which is an error.
    forms::ReadComponent(window, QStringLiteral("object Window: TBox\n"
                                                "  object Grid: TThing\n    Link = Module.Source\n  end\n"
                                                "end\n"));
    TThing* grid = thing(window, "Grid");
    EXPECT_EQ(grid->Link(), nullptr);

    auto* module = new TBox;
    forms::ReadComponent(module, QStringLiteral("object Module: TBox\n"
                                                "  object Source: TThing\n  end\n"
                                                "end\n"));
    // Loading Module also filled in the link waiting in the earlier window.
    EXPECT_EQ(grid->Link(), thing(module, "Source"));
    // Completed before the module's components complete their loading.
    EXPECT_EQ(journal.mid(1), (QStringList{QStringLiteral("loaded Grid link=-"), QStringLiteral("loaded root Module"),
                                           QStringLiteral("loaded Source link=-")}));
    EXPECT_EQ(forms::FindGlobalComponent(QStringLiteral("Module")), module);

    // A root loaded later finds the module at once.
    auto* other = new TBox;
    forms::ReadComponent(other, QStringLiteral("object Other: TBox\n"
                                               "  object Nav: TThing\n    Link = Module.Source\n  end\n"
                                               "end\n"));
    EXPECT_EQ(thing(other, "Nav")->Link(), thing(module, "Source"));
    delete other;
    delete module;
    delete window;
    // Deleting a root also takes its name out of the global lookup, so no later reference can
    // resolve to it.
    EXPECT_EQ(forms::FindGlobalComponent(QStringLiteral("Module")), nullptr);
}

// One row of the failure table: the definition text to insert, and what must be true of the error
// and of the cleanup.
struct BadDefinition {
    const char* what;
    const char* body;      // inside "object Bad: TBox ... end"
    QStringList words;     // the message names all of these
    bool built = true;     // false: refused while reading the text, before anything was made
};

class FormReaderFailure : public ::testing::TestWithParam<BadDefinition> {};

// The table keeps only the c_str() pointer, so this string must live as long as the tests. Its
// 5000 open parentheses must end in a nesting error rather than exhaust the stack.
const std::string deepList = "  object Thing1: TThing\n    Lines.Strings = " + std::string(5000, '(') + "\n  end\n";

TEST_P(FormReaderFailure, NamesFormComponentAndWordAndFreesWhatWasMade)
{
    journal.clear();
    const BadDefinition& bad = GetParam();
    // A QPointer turns null when its object is deleted, which shows whether the reader freed the
    // root.
    QPointer<TBox> root = new TBox;
    const QString text = QStringLiteral("object Bad: TBox\n  object Made: TThing\n  end\n%1end\n")
                             .arg(QString::fromLatin1(bad.body));
    try {
        forms::ReadComponent(root, text);
        FAIL() << "no failure for " << bad.what;
    } catch (const rtl::EReadError& e) {
        for (const QString& word : bad.words)
            EXPECT_TRUE(e.Message().contains(word)) << bad.what << ": " << e.Message().toStdString();
    }
    // After a failure the root is already deleted, so a caller must neither use nor delete it.
    EXPECT_TRUE(root.isNull());
    // Errors in the text itself are found before any component exists, so "free Made" is expected
    // only where built is true.
    EXPECT_EQ(journal.contains(QStringLiteral("free Made")), bad.built) << bad.what;
    EXPECT_EQ(forms::FindGlobalComponent(QStringLiteral("Bad")), nullptr);
}

// Rows marked false fail while the text is parsed, the others while objects are made or set. "Link
// = Bad" names an existing object, the root, but a TBox cannot go into a TThing property, so the
// message has to name that class.
INSTANTIATE_TEST_SUITE_P(
    Table, FormReaderFailure,
    ::testing::Values(
        BadDefinition{"class", "  object Grid1: TNoSuchGrid\n  end\n", {"Bad", "Grid1", "TNoSuchGrid"}},
        BadDefinition{"property", "  object Thing1: TThing\n    Colour = 3\n  end\n", {"Bad", "Thing1", "Colour"}},
        BadDefinition{"nested property", "  object Thing1: TThing\n    Trim.Weight = 3\n  end\n", {"Bad", "Thing1", "Trim.Weight"}},
        BadDefinition{"handler", "  object Thing1: TThing\n    OnPing = NoSuchHandler\n  end\n", {"Bad", "Thing1", "NoSuchHandler"}},
        BadDefinition{"event", "  object Thing1: TThing\n    OnPong = ThingPing\n  end\n", {"Bad", "Thing1", "OnPong"}},
        BadDefinition{"reference", "  object Thing1: TThing\n    Link = Nobody\n  end\n", {"Bad", "Thing1", "Nobody"}},
        BadDefinition{"reference of another class", "  object Thing1: TThing\n    Link = Bad\n  end\n", {"Bad", "Thing1", "TBox"}},
        BadDefinition{"enum value", "  object Thing1: TThing\n    Mode = mdWarp\n  end\n", {"Bad", "Thing1", "mdWarp"}},
        BadDefinition{"set value", "  object Thing1: TThing\n    Options = [opA, opZ]\n  end\n", {"Bad", "Thing1", "opZ"}},
        BadDefinition{"value kind", "  object Thing1: TThing\n    Count = 'many'\n  end\n", {"Bad", "Thing1", "Count"}},
        BadDefinition{"syntax", "  object Thing1: TThing\n    Count 3\n  end\n", {"Bad", "line 5", "'='"}, false},
        BadDefinition{"unterminated", "  object Thing1: TThing\n    Caption = 'open\n  end\n", {"Bad", "line 5", "quote"}, false},
        BadDefinition{"nesting", deepList.c_str(), {"Bad", "nesting"}, false}),
    [](const auto& info) {
        // GoogleTest allows only letters, digits and underscores in a parameter's name, so "nested
        // property" becomes nested_property. The names must also differ from one another.
        QString name = QString::fromLatin1(info.param.what);
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        return name.toStdString();
    });

TEST(FormReader, AFailingLoadedFreesTheHalfBuiltRootAndPassesTheFailureOn)
{
    journal.clear();
    QPointer<TBox> root = new TBox;
    // Count = 13 makes Conn throw from Loaded. The exception must come out with its own type,
    // EDatabaseError, not turned into an EReadError.
    EXPECT_THROW(forms::ReadComponent(root, QStringLiteral("object Module: TBox\n"
                                                           "  object Conn: TThing\n    Count = 13\n  end\n"
                                                           "  object Later: TThing\n  end\n"
                                                           "end\n")),
                 rtl::EDatabaseError);
    EXPECT_TRUE(root.isNull());
    // Conn comes first in the definition, so Later was created but its Loaded was never reached.
    // It still has to be freed with the root.
    EXPECT_FALSE(journal.contains(QStringLiteral("loaded Later link=-")));
    EXPECT_TRUE(journal.contains(QStringLiteral("free Later")));
    EXPECT_EQ(forms::FindGlobalComponent(QStringLiteral("Module")), nullptr);
}

TEST(FormReader, ReadsADefinitionFileAndRefusesAMismatchedRootOrMissingFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TBOX"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("object Filed: TBox\n  object One: TThing\n    Caption = 'x'\n  end\nend\n");
    // Closing writes out the buffered text before the reader opens the file.
    file.close();
    auto* root = new TBox;
    // The same call that takes definition text elsewhere is given a file path here.
    forms::ReadComponent(root, path);
    EXPECT_EQ(thing(root, "One")->Caption(), QStringLiteral("x"));
    delete root;

    QPointer<TBox> wrongClass = new TBox;
    // The class named in the text must match the object passed in, which is a TBox. The refusal
    // deletes that object too.
    EXPECT_THROW(forms::ReadComponent(wrongClass, QStringLiteral("object W: TfSomethingElse\nend\n")), rtl::EReadError);
    EXPECT_TRUE(wrongClass.isNull());
    QPointer<TBox> missing = new TBox;
    EXPECT_THROW(forms::ReadComponent(missing, QStringLiteral(":/forms/TNOSUCHFORM")), rtl::EReadError);
    EXPECT_TRUE(missing.isNull());
    // The namespace is dropped and the class name put in upper case: app::TfInicio gives TFINICIO.
    EXPECT_EQ(forms::formResourcePath("app::TfInicio"), QStringLiteral(":/forms/TFINICIO"));
}

}  // namespace

#include "test_reader.moc"
