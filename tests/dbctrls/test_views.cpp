// The question's rich-text view and its image, row by row as the questions query moves.
#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QWheelEvent>

#include "Fixture.h"
#include "dbctrls/Bitmap.h"
#include "rtf/RtfReader.h"

using namespace dbctrlstest;
using dbctrls::TDBImage;
using dbctrls::TDBRichEdit;

namespace {

const QString kLong = QStringLiteral("palabra ").repeated(400);

class Views : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        setColumn("Pregunta", 1, QByteArray("{\\rtf1\\ansi \\b Negrita\\b0  y normal\\par}"));
        setColumn("Pregunta", 2, QString::fromUtf8("Texto llano, sin formato: ¿canción?").toUtf8());
        setColumn("Pregunta", 4, QByteArray("\x01\x02\x00\x03", 4));
        setColumn("Pregunta", 5, kLong.toUtf8());
        setColumn("Imagen", 1, fixtureFile("small.bmp"));
        setColumn("Imagen", 2, fixtureFile("small_header.bmp"));
        setColumn("Imagen", 3, fixtureFile("bad_header.bmp"));
        setColumn("Imagen", 4, fixtureFile("image.png"));
        setColumn("Imagen", 5, fixtureFile("garbage.bin"));
        setColumn("Imagen", 7, QByteArray(""));
        questions = query(QStringLiteral("SELECT NoPreg, Pregunta, Imagen AS PregImg FROM Preguntas ORDER BY NoPreg"));
        source = sourceOf(questions);
    }
    void moveTo(int question)
    {
        questions->Locate(QStringLiteral("NoPreg"), question);
        ASSERT_EQ(questions->FieldByName(QStringLiteral("NoPreg"))->AsInteger(), question);
    }
    TDBRichEdit* richEdit(vcl::TScrollStyle bars)
    {
        auto* view = new TDBRichEdit(window);
        view->setGeometry(0, 0, 300, 120);
        view->setReadOnly(true);
        view->setScrollBars(bars);
        view->setDataSource(source);
        view->setDataField(QStringLiteral("Pregunta"));
        return view;
    }

    ibx::TIBQuery* questions = nullptr;
    db::TDataSource* source = nullptr;
};

}  // namespace

TEST_F(Views, RichTextLoadsAsRtfElsePlainTextElseShowsTheFailure)
{
    questions->Open();
    TDBRichEdit* view = richEdit(vcl::ssBoth);
    const struct {
        int question;
        QString shown;
    } cases[] = {
        {1, QStringLiteral("Negrita y normal")},
        {2, QString::fromUtf8("Texto llano, sin formato: ¿canción?")},
        {3, QString()},  // null
        {4, QStringLiteral("(Failed to Load Stream)")},
        {1, QStringLiteral("Negrita y normal")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        moveTo(c.question);
        EXPECT_EQ(view->toPlainText().trimmed(), c.shown);
    }
    // The RTF's formatting is kept, and nothing was reported in a box.
    QTextCursor first(view->document());
    first.movePosition(QTextCursor::NextCharacter);
    EXPECT_EQ(first.charFormat().fontWeight(), QFont::Bold);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(Views, TextWrapsAndScrollBarsShowOnlyWhenNeeded)
{
    questions->Open();
    TDBRichEdit* scrolled = richEdit(vcl::ssBoth);
    TDBRichEdit* fixed = richEdit(vcl::ssNone);
    fixed->move(0, 150);
    fixed->setEnabled(false);
    showWindow();

    moveTo(2);
    QApplication::processEvents();
    EXPECT_FALSE(scrolled->verticalScrollBar()->isVisible());

    moveTo(5);
    QApplication::processEvents();
    EXPECT_TRUE(scrolled->verticalScrollBar()->isVisible());
    EXPECT_FALSE(scrolled->horizontalScrollBar()->isVisible());  // wrapped at the width
    EXPECT_GT(scrolled->document()->documentLayout()->documentSize().height(), 120);
    EXPECT_LE(scrolled->document()->idealWidth(), scrolled->viewport()->width());

    // A disabled view takes no focus and does not scroll.
    EXPECT_FALSE(fixed->verticalScrollBar()->isVisible());
    QTest::mouseClick(fixed->viewport(), Qt::LeftButton);
    EXPECT_NE(QApplication::focusWidget(), fixed);
    QWheelEvent wheel(QPointF(10, 10), fixed->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(fixed->viewport(), &wheel);
    EXPECT_EQ(fixed->verticalScrollBar()->value(), 0);
    QTest::mouseClick(scrolled->viewport(), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), scrolled);
}

// Two questions with the same text (shared instructions): the second shows as a fresh load does,
// at the top and with nothing selected, and a document changed meanwhile loads again.
TEST_F(Views, TheSameTextAgainShowsFromTheTop)
{
    setColumn("Pregunta", 6, kLong.toUtf8());
    questions->Open();
    TDBRichEdit* view = richEdit(vcl::ssBoth);
    showWindow();
    moveTo(5);
    QApplication::processEvents();
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    view->selectAll();
    ASSERT_GT(view->verticalScrollBar()->value(), 0);
    moveTo(6);
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);
    EXPECT_FALSE(view->textCursor().hasSelection());
    EXPECT_EQ(view->textCursor().position(), 0);
    EXPECT_EQ(view->toPlainText().trimmed(), kLong.trimmed());
    view->document()->setPlainText(QStringLiteral("otro"));
    moveTo(5);
    EXPECT_EQ(view->toPlainText().trimmed(), kLong.trimmed());
}

// Texts that come back (the next student's questions) show as a fresh view shows them: the same
// document, formats and font, the cursor where a load leaves it and the view at its top.
TEST_F(Views, TextsShownAgainShowAsAFreshLoad)
{
    questions->Open();
    TDBRichEdit* view = richEdit(vcl::ssBoth);
    showWindow();
    const auto expectAsFresh = [&](int question) {
        SCOPED_TRACE(question);
        moveTo(question);
        QApplication::processEvents();
        // The text read straight into an editor of the same settings.
        QTextEdit fresh(window);
        fresh.setGeometry(view->geometry());
        fresh.setFrameStyle(view->frameStyle());
        fresh.setFont(view->font());
        fresh.show();
        if (question == 4)  // binary
            fresh.document()->setPlainText(QStringLiteral("(Failed to Load Stream)"));
        else
            rtf::loadRichOrPlain(questions->FieldByName(QStringLiteral("Pregunta"))->AsBytes(), *fresh.document());
        QApplication::processEvents();
        EXPECT_EQ(view->document()->toHtml(), fresh.document()->toHtml());
        EXPECT_EQ(view->document()->defaultFont(), view->font());
        EXPECT_EQ(view->textCursor().position(), fresh.textCursor().position());
        EXPECT_EQ(view->verticalScrollBar()->isVisible(), fresh.verticalScrollBar()->isVisible());
        EXPECT_EQ(view->verticalScrollBar()->maximum(), fresh.verticalScrollBar()->maximum());
        EXPECT_EQ(view->verticalScrollBar()->value(), 0);
    };
    for (const int question : {5, 1, 3, 5, 2, 1, 4, 3, 5})
        expectAsFresh(question);
    // Scrolled down and selected, then another text and back: at the top, nothing selected.
    moveTo(5);
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    view->selectAll();
    moveTo(1);
    moveTo(5);
    EXPECT_FALSE(view->textCursor().hasSelection());
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);
    // A new font is on the texts shown after it, whenever they were first shown.
    QFont font = view->font();
    font.setPointSize(font.pointSize() + 6);
    view->setFont(font);
    for (const int question : {1, 5, 2})
        expectAsFresh(question);
}

// More texts than a view keeps, and one larger than all it keeps: each shows right when it
// comes back, kept or made again.
TEST_F(Views, TextsBeyondWhatAViewKeepsShowRightWhenTheyComeBack)
{
    TDBRichEdit* view = richEdit(vcl::ssBoth);
    const QByteArray large = QByteArray("grande ").repeated(150 * 1024);
    const auto text = [&](int i) { return i < 0 ? large : QByteArray("texto ") + QByteArray::number(i); };
    for (const int i : {-1, 0, 1, 2})
        view->loadText(text(i));
    for (int i = 0; i < 300; ++i)
        view->loadText(text(i));
    for (const int i : {0, 299, -1, 1, 150, -1, 299}) {
        SCOPED_TRACE(i);
        view->loadText(text(i));
        EXPECT_EQ(view->toPlainText().toLatin1(), text(i));
    }
}

TEST_F(Views, AReadOnlyViewIsSelectedAndCopiedButNeverChanged)
{
    questions->Open();
    TDBRichEdit* view = richEdit(vcl::ssBoth);
    showWindow();
    moveTo(2);
    view->setFocus();
    const QString text = view->toPlainText();
    QTest::keyClicks(view, "xyz");
    QTest::keyClick(view, Qt::Key_Backspace);
    EXPECT_EQ(view->toPlainText(), text);
    EXPECT_EQ(questions->State(), db::dsBrowse);
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), text);
}

TEST_F(Views, ImagesLoadBitmapsAndReportAnythingElse)
{
    questions->Open();
    auto* image = new TDBImage(window);
    image->setGeometry(0, 0, 157, 135);
    image->setStretch(true);
    image->setDataSource(source);
    image->setDataField(QStringLiteral("PregImg"));
    const QString invalid = QStringLiteral("Bitmap image is not valid.");
    const struct {
        int question;
        bool picture;
        QStringList reported;
    } cases[] = {
        {1, true, {}},           // a bitmap
        {2, true, {}},           // behind the header
        {3, false, {invalid}},   // a header that does not match
        {4, false, {invalid}},   // PNG
        {5, false, {invalid}},   // garbage
        {6, false, {}},          // null
        {7, false, {}},          // empty
    };
    int afterScroll = 0;
    questions->setAfterScroll([&](db::TDataSet*) { ++afterScroll; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        boxes.clear();
        afterScroll = 0;
        moveTo(c.question);
        EXPECT_EQ(afterScroll, 1);  // the move and its handler complete, reported or not
        EXPECT_EQ(!image->Picture().isNull(), c.picture);
        EXPECT_EQ(boxes, c.reported);
        // The move completed and the data are untouched.
        EXPECT_EQ(questions->State(), db::dsBrowse);
        EXPECT_EQ(questions->FieldByName(QStringLiteral("NoPreg"))->AsInteger(), c.question);
    }
    EXPECT_EQ(testsupport::scalar(database, QStringLiteral("SELECT Imagen FROM Preguntas WHERE NoPreg = 5")).toByteArray(),
              fixtureFile("garbage.bin"));
}

// Questions sharing a picture: the next one shows the same picture, and the same broken bytes
// are reported again.
TEST_F(Views, TheSamePictureAgainShowsAndTheSameBadBytesReportAgain)
{
    setColumn("Imagen", 6, fixtureFile("small.bmp"));
    setColumn("Imagen", 7, fixtureFile("bad_header.bmp"));
    questions->Open();
    auto* image = new TDBImage(window);
    image->setDataSource(source);
    image->setDataField(QStringLiteral("PregImg"));
    moveTo(1);
    const QImage first = image->Picture();
    ASSERT_FALSE(first.isNull());
    const struct {
        int question;
        bool picture;
        int reported;
    } cases[] = {{6, true, 0}, {3, false, 1}, {7, false, 1}, {1, true, 0}, {6, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        boxes.clear();
        moveTo(c.question);
        EXPECT_EQ(image->Picture() == first, c.picture);
        EXPECT_EQ(image->Picture().isNull(), !c.picture);
        EXPECT_EQ(boxes.size(), c.reported);
    }
}

// Pictures that come back, in this control or another, are the pictures their bytes hold, and
// bytes that are no bitmap are reported each time they show.
TEST_F(Views, PicturesShownAgainAreTheirOwnAndBadOnesReportEachTime)
{
    setColumn("Imagen", 6, testsupport::makeBitmap(5, 7, 0x112233u));
    setColumn("Imagen", 7, testsupport::makeBitmap(5, 7, 0x445566u));  // same size, other pixels
    questions->Open();
    auto* image = new TDBImage(window);
    image->setDataSource(source);
    image->setDataField(QStringLiteral("PregImg"));
    auto* other = new TDBImage(window);
    other->setDataSource(source);
    other->setDataField(QStringLiteral("PregImg"));
    for (const int question : {6, 7, 3, 6, 1, 7, 5, 6, 7, 3}) {
        SCOPED_TRACE(question);
        boxes.clear();
        moveTo(question);
        const QByteArray bytes = questions->FieldByName(QStringLiteral("PregImg"))->AsBytes();
        const bool bitmap = question == 1 || question == 6 || question == 7;
        EXPECT_EQ(boxes.size(), bitmap ? 0 : 2);  // once for each control
        for (TDBImage* control : {image, other}) {
            if (bitmap)
                EXPECT_EQ(control->Picture(), dbctrls::loadBitmap(bytes));
            else
                EXPECT_TRUE(control->Picture().isNull());
        }
    }
}

TEST_F(Views, AnImageFillsTheWholeInnerAreaStretched)
{
    questions->Open();
    auto* image = new TDBImage(window);
    image->setStretch(true);
    image->setDataSource(source);
    image->setDataField(QStringLiteral("PregImg"));
    moveTo(2);
    for (const QSize size : {QSize(157, 135), QSize(300, 40)}) {
        SCOPED_TRACE(size.width());
        image->resize(size);
        const QImage shot = image->grab().toImage();
        const QRect inner = image->contentsRect();
        EXPECT_EQ(image->pictureRect(), inner);
        // Corners of the 4 x 3 picture at the corners of the area: red top-left, white top-right.
        EXPECT_EQ(QColor(shot.pixel(inner.left(), inner.top())), QColor(Qt::red));
        EXPECT_EQ(QColor(shot.pixel(inner.right(), inner.top())), QColor(Qt::white));
        EXPECT_EQ(QColor(shot.pixel(inner.right(), inner.top() + inner.height() / 2)), QColor(Qt::cyan));
    }
    moveTo(6);  // null: the area in the control's colour
    const QImage empty = image->grab().toImage();
    EXPECT_EQ(QColor(empty.pixel(image->contentsRect().center())), vcl::toQColor(vcl::clWindow));
}
