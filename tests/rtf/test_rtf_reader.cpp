/*
 * Feeds RTF strings, word processor fixtures and random bytes to rtf::load and
 * rtf::loadRichOrPlain, then inspects the QTextDocument they fill. Small helpers read back the
 * text, the character and paragraph formats and the pictures, and most tests loop over a table of
 * named cases. One QGuiApplication, created by a global environment, serves all tests. The fixture
 * tests also need VELNURE_SOURCE_DIR to be set to the source directory.
 */
#include "rtf/RtfReader.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

#include <functional>

namespace {

// Fonts and text layout need a GUI application.
class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Static because QGuiApplication refers to argc and argv for its whole life, which goes on
        // after SetUp returns.
        static int argc = 1;
        static char name[] = "test_rtf";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QGuiApplication>(argc, argv);
    }
    // The application ends here, while the test run is still in progress, and not with the
    // environment object, which GoogleTest deletes later.
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QGuiApplication> m_app;
};
// Runs during static initialisation, so the environment is registered before the tests start.
// GoogleTest takes ownership of the object; the variable exists only to make the call happen.
[[maybe_unused]] auto* const g_gui = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

QString readRtf(const QByteArray& rtf)
{
    QTextDocument doc;
    EXPECT_TRUE(rtf::load(rtf, doc)) << rtf.constData();
    // Raw text keeps line breaks and no-break spaces apart from paragraph ends and blanks.
    return doc.toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

QByteArray fixture(const QString& relative)
{
    // Without the environment variable the path would start at "/tests/" and the open check below
    // would report it.
    QFile file(qEnvironmentVariable("VELNURE_SOURCE_DIR") + "/tests/" + relative);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    return file.readAll();
}

// The character format of the first character of `text` in the document.
QTextCharFormat formatOf(const QTextDocument& doc, const QString& text)
{
    // The search ignores case and stops at the first match, so the probe text has to be chosen so
    // that its first occurrence is the one meant.
    QTextCursor c = doc.find(text);
    EXPECT_FALSE(c.isNull()) << "not found: " << text.toStdString();
    // charFormat() describes the character before the cursor. For "fina" in "afina" the match
    // starts at 1, so position 2 reads the "f"; position 1 would read the "a" before it.
    c.setPosition(c.selectionStart() + 1);
    return c.charFormat();
}

QTextBlockFormat blockOf(const QTextDocument& doc, const QString& text)
{
    // As in formatOf, the first match counts; any position inside the paragraph gives the same
    // block format.
    QTextCursor c = doc.find(text);
    EXPECT_FALSE(c.isNull()) << "not found: " << text.toStdString();
    return c.blockFormat();
}

// A picture sits in the text as an object character whose format is an image format, so walking
// the fragments of each block finds pictures in document order.
QList<QTextImageFormat> imagesIn(const QTextDocument& doc)
{
    QList<QTextImageFormat> images;
    for (QTextBlock b = doc.begin(); b != doc.end(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                images.append(it.fragment().charFormat().toImageFormat());
    return images;
}

// A document head in the style of a rich edit control, left open: the case that uses it adds the
// text and the closing brace. The blank at the end only terminates \fs16 and is not text.
const QByteArray kRichEdit = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 MS Sans Serif;}}"
                             "\\viewkind4\\uc1\\pard\\lang2058\\f0\\fs16 ";

// The name becomes part of the GoogleTest test name, so it has to be unique in its table and made
// of letters and digits.
struct TextCase {
    const char* name;
    QByteArray rtf;
    QString text;
};

// The byte cases show how the code page is chosen. \'e8 is "è" under font charset 0 but "č" under
// 238, and under charset 128 the pair \'93\'fa is the single character "日". Unescaped bytes c3 b3
// read as UTF-8 "ó", while a lone f3, which is not valid UTF-8, reads as "ó" through the code
// page.
class RtfText : public ::testing::TestWithParam<TextCase> {};

// The structure cases pin down separators. A final \par opens no empty paragraph, so "c\par}" ends
// in "c". In a table row, tabs stand between cells and not after the last: "a\cell\cell
// c\cell\row" gives a, two tabs, c. With \bin4 the next four bytes, here "}}{{", are data and do
// not count as braces.
TEST_P(RtfText, ReadsAsText)
{
    EXPECT_EQ(readRtf(GetParam().rtf), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RtfText,
    ::testing::Values(
        TextCase{"RichEditControl", kRichEdit + "\\'bfCu\\'e1ntos d\\'edas? \\b Ni\\'f1o\\b0\\par\n}",
                 u"¿Cuántos días? Niño"_qs},
        TextCase{"Cp1252HighRange", "{\\rtf1\\ansi \\'80 \\'93x\\'94 \\'85}", u"€ “x” …"_qs},
        TextCase{"DocumentCodePage", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}", u"При"_qs},
        TextCase{"FontCharset",
                 "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset238 Arial CE;}}\\f0\\'e8\\f1\\'e8}",
                 u"èč"_qs},
        TextCase{"DoubleByteCodePage", "{\\rtf1\\ansi{\\fonttbl{\\f1\\fcharset128 MS Mincho;}}\\f1 \\'93\\'fa\\'96\\'7b}",
                 u"日本"_qs},
        TextCase{"UnicodeWithFallback", "{\\rtf1\\uc1 \\u945?\\u946\\'3fz}", u"αβz"_qs},
        TextCase{"UnicodeNoFallback", "{\\rtf1\\uc0\\u945 b}", u"αb"_qs},
        TextCase{"UnicodeLongFallback", "{\\rtf1\\uc2\\u945\\'3f\\'3fx}", u"αx"_qs},
        TextCase{"UnicodeFallbackEndsAtGroup", "{\\rtf1\\uc3\\u945{x}}", u"αx"_qs},
        TextCase{"UnicodeSkipIsGroupScoped", "{\\rtf1{\\uc0 \\u945}\\u946?}", u"αβ"_qs},
        TextCase{"SurrogatePair", "{\\rtf1\\u-10179?\\u-8704?}", u"😀"_qs},
        TextCase{"Paragraphs", "{\\rtf1 a\\par b\\par\\par c\\par}", u"a\nb\n\nc"_qs},
        TextCase{"LastParagraphWithoutPar", "{\\rtf1 a\\par b}", u"a\nb"_qs},
        TextCase{"BackslashNewlineIsPar", "{\\rtf1 a\\\nb}", u"a\nb"_qs},
        TextCase{"LineBreakAndTab", "{\\rtf1 a\\line b\\tab c}", u"a\u2028b\tc"_qs},
        TextCase{"Symbols", "{\\rtf1 \\\\ \\{x\\} a\\~b \\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote}",
                 u"\\ {x} a\u00a0b —–•‘’“”"_qs},
        TextCase{"LineEndsInSourceAreNotText", "{\\rtf1 ab\r\ncd\nef}", u"abcdef"_qs},
        TextCase{"SkippedDestinations",
                 "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red1\\green2\\blue3;}{\\stylesheet{\\s0 Normal;}}"
                 "{\\info{\\title T}{\\author A}}{\\*\\generator G;}{\\header H}{\\*\\unknown U}"
                 "{\\footnote F}shown}",
                 u"shown"_qs},
        TextCase{"FieldShowsItsResult",
                 "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt enlace}} y {\\field{\\fldinst PAGE}{\\fldrslt 1}}}",
                 u"enlace y 1"_qs},
        TextCase{"HiddenText", "{\\rtf1 a\\v oculto\\v0 b}", u"ab"_qs},
        TextCase{"ListNumberText", "{\\rtf1{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody{\\pntxta .}}uno\\par}", u"1.\tuno"_qs},
        TextCase{"BinaryDataWithBraces", "{\\rtf1{\\*\\blob\\bin4 }}{{}despu\\'e9s}", u"después"_qs},
        TextCase{"TableRowsAsLines",
                 "{\\rtf1\\trowd\\cellx1000\\cellx2000\\cellx3000\\intbl a\\cell\\cell c\\cell\\row "
                 "\\trowd\\cellx1000\\cellx2000 d\\cell e\\cell\\row\\pard fin\\par}",
                 u"a\t\tc\nd\te\nfin"_qs},
        TextCase{"RawUtf8", "{\\rtf1 Canci\xc3\xb3n}", u"Canción"_qs},
        TextCase{"RawCodePageBytes", "{\\rtf1 Canci\xf3n}", u"Canción"_qs},
        TextCase{"TextAfterDocumentIgnored", "{\\rtf1 a}b}c", u"a"_qs},
        TextCase{"LeadingBlanks", " \r\n\t{\\rtf1 a}", u"a"_qs}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RtfDetection, OnlyRtfIsLoaded)
{
    struct Case { QByteArray data; bool rtf; };
    // Blanks before the opening brace are accepted, other characters are not. The signature is
    // lower case and complete once "{\rtf" is there, even without a version or a closing brace.
    for (const Case& c : {Case{"{\\rtf1 x}", true}, Case{"  \n{\\rtf", true}, Case{"", false},
                          Case{"{\\rt", false}, Case{"x{\\rtf1 x}", false}, Case{"{\\RTF1 x}", false},
                          Case{"\\rtf1", false}}) {
        QTextDocument doc;
        // Earlier content makes the check below meaningful: an empty document could not show
        // whether a refused load had cleared it.
        doc.setPlainText("before");
        EXPECT_EQ(rtf::load(c.data, doc), c.rtf) << c.data.constData();
        if (!c.rtf)
            EXPECT_EQ(doc.toPlainText(), "before") << "a failed load must leave the document alone";
    }
}

// The probe is a piece of the shown text; formatOf looks it up and check receives the format of
// its first character.
struct FormatCase {
    const char* name;
    QByteArray rtf;
    QString probe;
    std::function<bool(const QTextCharFormat&)> check;
};

class RtfCharFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(RtfCharFormat, AppliesToText)
{
    QTextDocument doc;
    // Stops the case if loading fails, since the probe could not be found and the format check
    // would only add noise.
    ASSERT_TRUE(rtf::load(GetParam().rtf, doc));
    EXPECT_TRUE(GetParam().check(formatOf(doc, GetParam().probe)));
}

// An open head with two fonts and two colours. The colour table begins with an empty entry, so
// index 0 is the automatic colour, 1 is red and 2 is blue. With \deff0, text that selects no font
// is in Arial.
const QByteArray kTables = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern\\fcharset0 Courier New;}}"
                           "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}";

INSTANTIATE_TEST_SUITE_P(
    Inputs, RtfCharFormat,
    ::testing::Values(
        FormatCase{"Bold", "{\\rtf1 a\\b negra\\b0 b}", "negra", [](auto& f) { return f.fontWeight() == QFont::Bold; }},
        FormatCase{"BoldOff", "{\\rtf1 \\b a\\b0 fina}", "fina", [](auto& f) { return f.fontWeight() != QFont::Bold; }},
        FormatCase{"GroupRestores", "{\\rtf1{\\b\\i\\ul a}fuera}", "fuera",
                   [](auto& f) { return f.fontWeight() != QFont::Bold && !f.fontItalic() && !f.fontUnderline(); }},
        FormatCase{"Italic", "{\\rtf1 \\i cursiva}", "cursiva", [](auto& f) { return f.fontItalic(); }},
        FormatCase{"Underline", "{\\rtf1 \\ul sub\\ulnone no}", "sub", [](auto& f) { return f.fontUnderline(); }},
        FormatCase{"UnderlineNone", "{\\rtf1 \\uldb sub\\ulnone no}", "no", [](auto& f) { return !f.fontUnderline(); }},
        FormatCase{"UnderlineColourIsNotUnderline", "{\\rtf1 \\ulc0 no}", "no", [](auto& f) { return !f.fontUnderline(); }},
        FormatCase{"Strike", "{\\rtf1 \\strike tachado}", "tachado", [](auto& f) { return f.fontStrikeOut(); }},
        FormatCase{"Super", "{\\rtf1 x{\\super 2}}", "2",
                   [](auto& f) { return f.verticalAlignment() == QTextCharFormat::AlignSuperScript; }},
        FormatCase{"Sub", "{\\rtf1 H{\\sub 2}O}", "2",
                   [](auto& f) { return f.verticalAlignment() == QTextCharFormat::AlignSubScript; }},
        FormatCase{"RaisedIsSuper", "{\\rtf1 x{\\up8 2}}", "2",
                   [](auto& f) { return f.verticalAlignment() == QTextCharFormat::AlignSuperScript; }},
        FormatCase{"LoweredIsSub", "{\\rtf1 x{\\dn2 2}}", "2",
                   [](auto& f) { return f.verticalAlignment() == QTextCharFormat::AlignSubScript; }},
        FormatCase{"SizeInHalfPoints", "{\\rtf1 \\fs16 ocho}", "ocho", [](auto& f) { return f.fontPointSize() == 8.0; }},
        FormatCase{"DefaultFont", kTables + "texto}", "texto",
                   [](auto& f) { return f.fontFamilies().toStringList() == QStringList{"Arial"}; }},
        FormatCase{"FontByNumber", kTables + "\\f1 mono}", "mono",
                   [](auto& f) { return f.fontFamilies().toStringList() == QStringList{"Courier New"}; }},
        FormatCase{"Colour", kTables + "\\cf1 rojo\\cf0 negro}", "rojo",
                   [](auto& f) { return f.foreground().color() == QColor(255, 0, 0); }},
        FormatCase{"AutoColour", kTables + "\\cf1 rojo\\cf0 negro}", "negro",
                   [](auto& f) { return !f.hasProperty(QTextFormat::ForegroundBrush); }},
        FormatCase{"Highlight", kTables + "\\highlight2 fondo}", "fondo",
                   [](auto& f) { return f.background().color() == QColor(0, 0, 255); }},
        FormatCase{"PlainResets", kTables + "\\f1\\b\\i\\fs40\\cf1 a\\plain llano}", "llano",
                   [](auto& f) {
                       // \plain goes back to the defaults of the format and not to what was set
                       // earlier: 12 pt, no colour, and the \deff0 font instead of \f1.
                       return f.fontWeight() != QFont::Bold && !f.fontItalic() && f.fontPointSize() == 12.0
                           && !f.hasProperty(QTextFormat::ForegroundBrush)
                           && f.fontFamilies().toStringList() == QStringList{"Arial"};
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RtfParagraphs, AlignmentIndentsSpacingAndTabs)
{
    QTextDocument doc;
    // "justo" follows \par without a \pard, so it changes the alignment of a paragraph that
    // inherits \qr. The later paragraphs start with \pard to drop what came before.
    ASSERT_TRUE(rtf::load("{\\rtf1\\pard\\qc centro\\par\\pard\\qr derecha\\par\\qj justo\\par"
                          "\\pard\\li720\\ri300\\fi-360\\sb240\\sa120 sangria\\par"
                          "\\pard\\tx1440\\tqr\\tx2880 a\\tab b\\par\\pard izquierda\\par}",
                          doc));
    // alignment() may carry vertical flags too; the mask leaves just the horizontal part to
    // compare.
    EXPECT_EQ(blockOf(doc, "centro").alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(blockOf(doc, "derecha").alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(blockOf(doc, "justo").alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify)
        << "paragraph settings last until \\pard";
    const QTextBlockFormat indented = blockOf(doc, "sangria");
    EXPECT_DOUBLE_EQ(indented.leftMargin(), 48.0);  // 720 twips at 96 dpi
    // At 15 twips to the pixel, \ri300 is 20, \fi-360 is -24, \sb240 is 16 and \sa120 is 8. The
    // negative first-line indent makes a hanging paragraph.
    EXPECT_DOUBLE_EQ(indented.rightMargin(), 20.0);
    EXPECT_DOUBLE_EQ(indented.textIndent(), -24.0);
    EXPECT_DOUBLE_EQ(indented.topMargin(), 16.0);
    EXPECT_DOUBLE_EQ(indented.bottomMargin(), 8.0);
    const QList<QTextOption::Tab> tabs = blockOf(doc, "a\tb").tabPositions();
    ASSERT_EQ(tabs.size(), 2);
    // \tx1440 is one inch, 96 pixels. \tqr belongs to the stop that follows it, so the one at 2880
    // is right-aligned.
    EXPECT_DOUBLE_EQ(tabs[0].position, 96.0);
    EXPECT_EQ(tabs[1].type, QTextOption::RightTab);
    // The paragraph before had two tab stops; \pard must clear them along with the other settings.
    const QTextBlockFormat reset = blockOf(doc, "izquierda");
    EXPECT_EQ(reset.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_EQ(reset.leftMargin(), 0.0);
    EXPECT_TRUE(reset.tabPositions().isEmpty());
}

// Broken or hostile input is shown as far as it reads, and the reader always returns.
TEST(RtfMalformed, ShowsWhatItReads)
{
    struct Case { const char* name; QByteArray rtf; QString text; };
    // "b" lies 200000 groups deep and is not shown, but "c" is, so the braces have to be matched
    // even where the text is dropped. Recursion for each brace could exhaust the stack here.
    const QByteArray deep = "{\\rtf1 a" + QByteArray(200000, '{') + "b" + QByteArray(200000, '}') + "c}";
    for (const Case& c : {
             Case{"MissingCloseBraces", "{\\rtf1 {\\b uno\\par {dos", u"uno\ndos"_qs},
             Case{"ExtraCloseBraces", "{\\rtf1 a}}}}", u"a"_qs},
             Case{"HugeBinaryCount", "{\\rtf1 a\\bin999999999999 xyz}", u"a"_qs},
             Case{"NegativeBinaryCount", "{\\rtf1 a\\bin-5 b}", u"ab"_qs},
             Case{"CutEscape", "{\\rtf1 a\\'4", u"a4"_qs},
             Case{"BadEscape", "{\\rtf1 a\\'zzb}", u"azzb"_qs},
             Case{"TrailingBackslash", "{\\rtf1 a\\", u"a"_qs},
             Case{"HugeParameter", "{\\rtf1 \\fs99999999999999999999 a\\u99999999999?b\\uc-7 c}", u"a\uFFFDbc"_qs},
             Case{"LongControlWord", "{\\rtf1 \\" + QByteArray(100000, 'x') + " a}", u"a"_qs},
             Case{"DeepNesting", deep, u"ac"_qs},
             Case{"UnfinishedPicture", "{\\rtf1 a{\\pict\\pngblip 89504e47", u"a"_qs},
         }) {
        QTextDocument doc;
        EXPECT_TRUE(rtf::load(c.rtf, doc)) << c.name;
        EXPECT_EQ(doc.toPlainText(), c.text) << c.name;
    }
}

TEST(RtfMalformed, RandomBytesNeverCrash)
{
    // The fixed seed gives the same 300 inputs on each run, so a failure can be repeated.
    QRandomGenerator random(20241219);
    const QByteArray alphabet = "{}\\'*abfinuc0123456789-; \r\n\xe9\x80";
    for (int round = 0; round < 300; ++round) {
        QByteArray rtf = "{\\rtf1 ";
        const int length = random.bounded(1, 400);
        // About one byte in four can have any value; the others come from the alphabet above.
        for (int i = 0; i < length; ++i)
            rtf.append(random.bounded(4) == 0 ? static_cast<char>(random.bounded(256))
                                              : alphabet[random.bounded(alphabet.size())]);
        QTextDocument doc;
        // The intact "{\rtf1 " at the start marks the input as RTF, so loading has to succeed
        // whatever follows.
        EXPECT_TRUE(rtf::load(rtf, doc));
    }
}

TEST(RtfPlainFallback, ViewsShowTextThatIsNotRtfAsPlainText)
{
    struct Case { const char* name; QByteArray data; QString text; };
    // Bytes that are not valid UTF-8 are read as Windows-1252, where \x80 is the euro sign. \r\n,
    // \r and \n each make one line end. The split literals are needed because "\xbfC" or "\xada"
    // would be read as one longer hex escape.
    for (const Case& c : {
             Case{"Null", QByteArray(), QString()},
             Case{"Utf8", "\xc2\xbf" "Cu\xc3\xa1ntos d\xc3\xad" "as?", u"¿Cuántos días?"_qs},
             Case{"Cp1252WhenNotUtf8", "\xbf" "Cu\xe1ntos \x80?", u"¿Cuántos €?"_qs},
             Case{"LineEnds", "uno\r\ndos\rtres\ncuatro", u"uno\ndos\ntres\ncuatro"_qs},
             Case{"Rtf", "{\\rtf1 \\b negra}", u"negra"_qs},
         }) {
        QTextDocument doc;
        // Unlike rtf::load with non-RTF input, this call replaces the old text in each case; null
        // data leaves the document empty.
        doc.setPlainText("anterior");
        rtf::loadRichOrPlain(c.data, doc);
        EXPECT_EQ(doc.toPlainText(), c.text) << c.name;
    }
}

// Documents written by a word processor (converted from tests/rtf/fixtures/source).
TEST(RtfWordProcessor, FormattedText)
{
    QTextDocument doc;
    ASSERT_TRUE(rtf::load(fixture("rtf/fixtures/writer_formatting.rtf"), doc));
    EXPECT_EQ(doc.toPlainText(),
              u"Examen de prueba\n"
              "Texto negrita, cursiva, subrayado y tachado.\n"
              "H2O y x2.\n"
              "Rojo y Courier y grande.\n"
              "¿Qué día es mañana? Él está aquí: ñandú, pingüino.\n"
              "Griego αβγ, ruso Привет, euro €."_qs);
    EXPECT_EQ(blockOf(doc, "Examen").alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(formatOf(doc, "Examen").fontWeight(), QFont::Bold);
    EXPECT_EQ(blockOf(doc, "mañana").alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(formatOf(doc, "negrita").fontWeight(), QFont::Bold);
    EXPECT_NE(formatOf(doc, "Texto").fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatOf(doc, "cursiva").fontItalic());
    EXPECT_TRUE(formatOf(doc, "subrayado").fontUnderline());
    EXPECT_TRUE(formatOf(doc, "tachado").fontStrikeOut());
    // formatOf looks at the first character of the probe, so "2O" tests the lowered 2 of H2O.
    EXPECT_EQ(formatOf(doc, "2O").verticalAlignment(), QTextCharFormat::AlignSubScript);
    // Here the first character is the "x", which must stay on the baseline although the 2 after it
    // is raised.
    EXPECT_EQ(formatOf(doc, "x2").verticalAlignment(), QTextCharFormat::AlignNormal);
    EXPECT_EQ(formatOf(doc, "Rojo").foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(formatOf(doc, "Courier").fontFamilies().toStringList(), QStringList{"Courier New"});
    EXPECT_EQ(formatOf(doc, "Texto").fontFamilies().toStringList(), QStringList{"Liberation Serif"});
    EXPECT_EQ(formatOf(doc, "grande").fontPointSize(), 20.0);
    EXPECT_EQ(formatOf(doc, "Texto").fontPointSize(), 12.0);
}

TEST(RtfWordProcessor, ListsAndLinks)
{
    QTextDocument doc;
    ASSERT_TRUE(rtf::load(fixture("rtf/fixtures/writer_lists.rtf"), doc));
    // List numbers and bullets arrive as ordinary text followed by a tab, and the link shows its
    // text without the address.
    EXPECT_EQ(doc.toPlainText(),
              u"Pasos:\n"
              " 1.\tLee la pregunta.\n"
              " 2.\tElige una opción.\n"
              "•\tPunto uno\n"
              "•\tPunto dos\n"
              "Más en la ayuda."_qs);
    const QTextBlockFormat item = blockOf(doc, "Lee la");
    // 709 twips are about 47.27 pixels and -283 about -18.87: the first line starts to the left of
    // the others, which leaves room for the number. The quotients are not whole, hence the
    // tolerance.
    EXPECT_NEAR(item.leftMargin(), 709 / 15.0, 0.01);
    EXPECT_NEAR(item.textIndent(), -283 / 15.0, 0.01);
    const QTextCharFormat link = formatOf(doc, "la ayuda");
    EXPECT_TRUE(link.fontUnderline());
    EXPECT_EQ(link.foreground().color(), QColor(0, 0, 128));
}

TEST(RtfWordProcessor, TableRowsLineUpOnCellEdges)
{
    QTextDocument doc;
    ASSERT_TRUE(rtf::load(fixture("rtf/fixtures/writer_table.rtf"), doc));
    EXPECT_EQ(doc.toPlainText(), u"Tabla:\nUno\tDos\tTres\nCuatro\tCinco\tSeis\nFin"_qs);
    const QList<QTextOption::Tab> tabs = blockOf(doc, "Cuatro").tabPositions();
    // Three cells have two tabs between them, so two stops are enough; the first cell starts at
    // the margin.
    ASSERT_EQ(tabs.size(), 2);
    EXPECT_NEAR(tabs[0].position, 766 / 15.0, 0.01);
    EXPECT_NEAR(tabs[1].position, 1442 / 15.0, 0.01);
}

TEST(RtfWordProcessor, PngPictureIsShownOnce)
{
    QTextDocument doc;
    ASSERT_TRUE(rtf::load(fixture("rtf/fixtures/writer_image.rtf"), doc));
    const QList<QTextImageFormat> images = imagesIn(doc);
    ASSERT_EQ(images.size(), 1) << "the fallback copy of the picture must not show too";
    EXPECT_DOUBLE_EQ(images[0].width(), 8.0);
    EXPECT_DOUBLE_EQ(images[0].height(), 6.0);
    // The image format holds only a name; the pixels are stored in the document as a resource
    // under that name.
    const QImage image = doc.resource(QTextDocument::ImageResource, QUrl(images[0].name())).value<QImage>();
    ASSERT_EQ(image.size(), QSize(8, 6));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 0, 0));
    // Pixel 7, 5 is the last one of the 8 by 6 picture, so the two colour checks cover opposite
    // corners.
    EXPECT_EQ(image.pixelColor(7, 5), QColor(0, 0, 255));
    EXPECT_TRUE(doc.toPlainText().startsWith("Antes\n"));
    EXPECT_TRUE(doc.toPlainText().endsWith(u"\nDespués"_qs));
}

// A 4 by 2 blue picture in the given file format. JPEG is lossy, so the test below compares sizes
// and not colours.
QByteArray encoded(const char* format)
{
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return buffer.data();
}

TEST(RtfPictures, PngAndJpegShowOtherKindsAreSkipped)
{
    const QByteArray png = encoded("PNG");
    const QByteArray jpeg = encoded("JPG");
    struct Case { const char* name; QByteArray rtf; QSizeF size; };
    // The goal size is in twips: 600 by 300 gives 40 by 20 pixels, and scaling by 50 and 200
    // percent gives 20 by 40. Without a goal, the pixel size 4 by 2 is used. The scaled case also
    // puts blanks between the hex bytes, and the binary case relies on the \bin count because raw
    // data may contain braces.
    for (const Case& c : {
             Case{"PngHex", "{\\rtf1 a{\\pict\\pngblip\\picw4\\pich2\\picwgoal600\\pichgoal300 " + png.toHex() + "}b}", {40, 20}},
             Case{"JpegHex", "{\\rtf1 a{\\pict\\jpegblip " + jpeg.toHex() + "}b}", {4, 2}},
             Case{"PngBinary", "{\\rtf1 a{\\pict\\pngblip\\bin" + QByteArray::number(png.size()) + " " + png + "}b}", {4, 2}},
             Case{"Scaled", "{\\rtf1 a{\\pict\\pngblip\\picwgoal600\\pichgoal300\\picscalex50\\picscaley200 "
                                + png.toHex(' ') + "}b}", {20, 40}},
             Case{"Metafile", "{\\rtf1 a{\\pict\\wmetafile8 0100090000}b}", {}},
             Case{"BrokenPng", "{\\rtf1 a{\\pict\\pngblip 89504e470d0a1a0a00}b}", {}},
         }) {
        QTextDocument doc;
        ASSERT_TRUE(rtf::load(c.rtf, doc)) << c.name;
        const QList<QTextImageFormat> images = imagesIn(doc);
        // The cases with {} have an invalid QSizeF, for which isEmpty() is true, so they expect no
        // picture.
        ASSERT_EQ(images.size(), c.size.isEmpty() ? 0 : 1) << c.name;
        // With the picture's placeholder removed, "ab" shows that no picture data became text and
        // that reading went on after the group.
        EXPECT_EQ(doc.toPlainText().remove(QChar::ObjectReplacementCharacter), "ab") << c.name;
        if (images.isEmpty())
            continue;
        EXPECT_EQ(QSizeF(images[0].width(), images[0].height()), c.size) << c.name;
        const QImage image = doc.resource(QTextDocument::ImageResource, QUrl(images[0].name())).value<QImage>();
        // Scaling changes only the displayed width and height; the stored picture keeps its own 4
        // by 2 pixels.
        EXPECT_EQ(image.size(), QSize(4, 2)) << c.name;
    }
}

}  // namespace
