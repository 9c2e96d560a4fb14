/*
 * Turns RTF bytes into the content of a QTextDocument. Reader pulls tokens one at a time, keeps a
 * stack of State that grows and shrinks with the braces, and sends words and bytes to the handler
 * for the destination on top. Text bytes gather in a buffer and are decoded and inserted before
 * any other kind of token acts, so they take the formatting they were written under. Paragraph
 * breaks and cell separators stay pending until content follows. Input without the RTF signature
 * can be loaded as plain text instead.
 */
#include "rtf/RtfReader.h"

#include "rtf/CodePages.h"

#include <QColor>
#include <QHash>
#include <QSet>
#include <QImage>
#include <QStringDecoder>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

namespace rtf {
namespace {

// Groups nested deeper than this are read past, not kept: a bound on memory for hostile input.
constexpr std::size_t kMaxDepth = 256;
// 1440 twips to the inch, 96 pixels to the inch.
constexpr double kTwipsPerPixel = 15.0;
// Also the page for plain text that is not valid UTF-8.
constexpr int kDefaultCodePage = 1252;
constexpr int kDefaultHalfPoints = 24;  // RTF's default size: 12 points

// Says where a group's content goes. Nested groups start with their parent's value, so everything
// inside a skipped group is skipped too.
enum class Dest { Text, Skip, FontTable, ColorTable, Picture };

// The initial values are what \plain restores, except that \plain then sets the font to the
// document's default.
struct CharState {
    bool bold = false, italic = false, underline = false, strike = false, hidden = false;
    int vertical = 0;    // 1 superscript, -1 subscript
    int font = -1;       // index into the font table; -1: the document's default
    int halfPoints = kDefaultHalfPoints;
    int foreground = 0;  // index into the colour table; 0 is "auto"
    int background = 0;
};

// The tabs already hold pixels; the other measurements stay in twips until blockFormat() converts
// them.
struct ParaState {
    Qt::Alignment alignment = Qt::AlignLeft;
    int left = 0, right = 0, firstLine = 0, before = 0, after = 0;  // twips
    QList<QTextOption::Tab> tabs;
    QTextOption::TabType nextTabType = QTextOption::LeftTab;
};

// Everything a brace saves and restores. An opening brace copies it and a closing brace drops the
// copy, so a change made inside a group ends with the group.
struct State {
    Dest dest = Dest::Text;
    CharState ch;
    ParaState para;
    int unicodeSkip = 1;  // \ucN: bytes of fallback text after each \uN
};

struct Font {
    QString name;
    int codePage = 0;  // 0: the document's
};

// Data arrives either as hex digits, two to a byte, or as raw \bin bytes. pendingNibble holds the
// first digit of a pair, or -1 between pairs.
struct Picture {
    QByteArray format;  // "PNG", "JPG" or empty for kinds that are not shown
    QByteArray data;
    int pendingNibble = -1;
    int goalWidth = 0, goalHeight = 0;  // twips
    int scaleX = 100, scaleY = 100;
};

// param is 0 both for a written 0 and for no number at all; hasParam tells the two apart, which
// on/off words such as \b depend on.
struct Token {
    enum Kind { End, Open, Close, Word, Symbol, Hex, Byte } kind = End;
    QByteArray word;
    bool hasParam = false;
    int param = 0;
    char byte = 0;
};

// Destinations whose content is not document text.
const QSet<QByteArray>& skippedDestinations()
{
    // "nonshppict" is listed and "shppict" is not, so a picture stored in both forms is shown
    // once.
    static const QSet<QByteArray> names{
        "stylesheet", "info", "header", "headerl", "headerr", "headerf", "footer", "footerl",
        "footerr", "footerf", "footnote", "annotation", "fldinst", "xe", "tc", "txe", "rxe",
        "pntxta", "pntxtb", "pn", "nonshppict", "objdata", "objclass", "objname", "comment",
        "title", "author", "operator", "subject", "keywords", "doccomm", "template", "revtbl",
        "filetbl", "listtable", "listoverridetable", "rsidtbl", "datafield", "shpinst", "sp", "sn",
        "sv", "themedata", "colorschememapping", "latentstyles", "datastore", "pgdsctbl",
        "generator", "userprops", "bkmkstart", "bkmkend", "xmlnstbl", "mmathPr", "ftnsep",
        "ftnsepc", "aftnsep", "aftnsepc", "private", "docvar", "listpicture", "background", "do",
        "blipuid", "fontemb", "fontfile", "falt", "panose"};
    return names;
}

bool isUnderlineWord(const QByteArray& w)
{
    static const QSet<QByteArray> names{
        "ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash", "ulth",
        "ulthd", "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave", "ulw", "ulwave"};
    return names.contains(w);
}

char16_t specialCharacter(const QByteArray& w)
{
    static const QHash<QByteArray, char16_t> chars{
        {"emdash", 0x2014}, {"endash", 0x2013}, {"emspace", 0x2003}, {"enspace", 0x2002},
        {"qmspace", 0x2005}, {"bullet", 0x2022}, {"lquote", 0x2018}, {"rquote", 0x2019},
        {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"zwj", 0x200D}, {"zwnj", 0x200C},
        {"ltrmark", 0x200E}, {"rtlmark", 0x200F}, {"line", QChar::LineSeparator}, {"tab", u'\t'}};
    // 0 means the word names no character; documentWord() takes that as false and ignores the
    // word.
    return chars.value(w, 0);
}

bool isValidUtf8WithHighBytes(const QByteArray& data)
{
    // Pure ASCII reads the same either way, so only bytes from 0x80 up make the question matter.
    if (std::none_of(data.begin(), data.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return false;
    // Stateless makes a sequence cut off at the end count as an error instead of being held for a
    // later call.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString decoded = utf8.decode(data);  // decodes now; operator() would wait for a use
    return !utf8.hasError();
}

class Reader {
public:
    // Keeps references to both arguments, so they must outlive the Reader.
    Reader(const QByteArray& data, QTextDocument& doc)
        : m_data(data), m_doc(doc), m_cursor(&doc), m_rawUtf8(isValidUtf8WithHighBytes(data))
    {
    }

    void run()
    {
        m_cursor.beginEditBlock();
        while (!m_done) {
            const Token t = next();
            if (t.kind == Token::End)
                break;
            // Fallback tokens are dropped before handle() sees them, so they neither add text nor
            // change formatting.
            if (m_fallbackLeft > 0 && consumeFallback(t))
                continue;
            handle(t);
        }
        // finish() has already run if the outermost brace was closed; it must not run twice.
        if (!m_done)
            finish();  // the text ended before its last brace: show what was read
        m_cursor.endEditBlock();
    }

private:
    // --- tokens -----------------------------------------------------------------------------

    Token next()
    {
        Token t;
        while (m_pos < m_data.size()) {
            const char c = m_data[m_pos++];
            switch (c) {
            case '{': t.kind = Token::Open; return t;
            case '}': t.kind = Token::Close; return t;
            // Bare line breaks in RTF are only layout of the source. One that follows a backslash
            // is read in control() and does end a paragraph.
            case '\r': case '\n': continue;
            case '\\': return control();
            default: t.kind = Token::Byte; t.byte = c; return t;
            }
        }
        return t;
    }

    Token control()
    {
        Token t;
        // A lone backslash at the very end yields an End token.
        if (m_pos >= m_data.size())
            return t;
        const char c = m_data[m_pos];
        if (isLetter(c)) {
            t.kind = Token::Word;
            while (m_pos < m_data.size() && isLetter(m_data[m_pos])) {
                // Letters past the 32nd are consumed but not stored, so memory stays bounded and
                // the tail does not appear as text.
                if (t.word.size() < 32)
                    t.word.append(m_data[m_pos]);
                ++m_pos;
            }
            bool negative = false;
            // The minus belongs to the word only if a digit follows; otherwise it stays in the
            // input as ordinary text.
            if (m_pos + 1 < m_data.size() && m_data[m_pos] == '-' && isDigit(m_data[m_pos + 1])) {
                negative = true;
                ++m_pos;
            }
            long long value = 0;
            while (m_pos < m_data.size() && isDigit(m_data[m_pos])) {
                t.hasParam = true;
                // Capping at 2^31 on each digit keeps the multiplication from overflowing however
                // long the number is. For 99999999999 the value stops at 2147483648 and the clamp
                // below makes it 2147483647; with a minus it becomes -2147483648.
                value = std::min<long long>(value * 10 + (m_data[m_pos] - '0'), 1LL << 31);
                ++m_pos;
            }
            value = negative ? -value : value;
            t.param = static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
            // One space ends a control word and is part of it. A second space is text.
            if (m_pos < m_data.size() && m_data[m_pos] == ' ')
                ++m_pos;
            return t;
        }
        ++m_pos;
        if (c == '\'') {
            // For \'e9 the digits are 14 and 9, giving 14 * 16 + 9 = 233, the byte 0xE9. The
            // bounds checks turn a missing digit into -1.
            const int high = m_pos < m_data.size() ? hexValue(m_data[m_pos]) : -1;
            const int low = m_pos + 1 < m_data.size() ? hexValue(m_data[m_pos + 1]) : -1;
            if (high < 0 || low < 0) {
                t.kind = Token::Symbol;  // a broken escape: read as a symbol that shows nothing
                return t;
            }
            m_pos += 2;
            t.kind = Token::Hex;
            t.byte = static_cast<char>(high * 16 + low);
            return t;
        }
        t.kind = Token::Symbol;
        t.byte = c;
        return t;
    }

    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static int hexValue(char c)
    {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // The text that follows \uN for readers without Unicode: skipped, one token per character;
    // a brace ends it early.
    bool consumeFallback(const Token& t)
    {
        // The brace itself is not consumed here; returning false lets it open or close its group
        // as usual.
        if (t.kind == Token::Open || t.kind == Token::Close) {
            m_fallbackLeft = 0;
            return false;
        }
        --m_fallbackLeft;
        // The payload may contain braces and backslashes, so it must be jumped over whole or the
        // tokenizer would read them as RTF.
        if (t.kind == Token::Word && t.word == "bin")
            skipBinary(t.param);
        return true;
    }

    // --- groups -------------------------------------------------------------------------------

    State& state() { return m_stack.back(); }
    // With no group open there is no state to read, so bytes outside the outermost group are
    // dropped. The order of the tests keeps back() from running on an empty stack.
    bool skipping() const { return m_overflow > 0 || m_stack.empty() || m_stack.back().dest == Dest::Skip; }

    void handle(const Token& t)
    {
        // In "ab\b c" the "ab" must be inserted before \b makes the state bold. Byte and Hex
        // tokens do not flush, so the two halves of a double-byte character, such as \'82\'a0 in
        // code page 932, are decoded together.
        if (t.kind != Token::Byte && t.kind != Token::Hex)
            flushBytes();
        // The star applies only to the token right after it, so it is taken and cleared before
        // dispatch; symbol() may then set it again.
        const bool star = m_starPending;
        m_starPending = false;
        switch (t.kind) {
        case Token::Open: openGroup(); break;
        case Token::Close: closeGroup(); break;
        case Token::Word: word(t, star); break;
        case Token::Symbol: symbol(t.byte); break;
        case Token::Hex: textByte(t.byte, true); break;
        case Token::Byte: textByte(t.byte, false); break;
        case Token::End: break;
        }
    }

    // Past the limit groups are only counted, not pushed: with 256 on the stack, the next opening
    // brace makes m_overflow 1. closeGroup() works the count back to 0 before popping again, which
    // keeps the braces paired.
    void openGroup()
    {
        if (m_overflow > 0 || m_stack.size() >= kMaxDepth) {
            ++m_overflow;
            return;
        }
        if (m_stack.empty())
            m_stack.push_back(State{});
        else
            m_stack.push_back(m_stack.back());
    }

    void closeGroup()
    {
        if (m_overflow > 0) {
            --m_overflow;
            return;
        }
        if (m_stack.empty())
            return;
        // The state is left on the stack because finish() still needs its paragraph format.
        if (m_stack.size() == 1) {
            finish();  // the document's own group: whatever follows is not part of it
            return;
        }
        // Read before the pop, since afterwards state() is the enclosing group.
        const Dest closing = state().dest;
        m_stack.pop_back();
        // Stores a name that had no closing semicolon. After a semicolon the name is already empty
        // and this does nothing.
        if (closing == Dest::FontTable)
            endFontEntry();
        // A group nested inside a picture shares its destination, so the picture is complete only
        // when the enclosing group is something else.
        if (closing == Dest::Picture && state().dest != Dest::Picture)
            endPicture();
    }

    // --- control words ------------------------------------------------------------------------

    void word(const Token& t, bool star)
    {
        const QByteArray& w = t.word;
        // Comes before the skipping() test because the raw bytes must be stepped over even in a
        // group whose content is dropped.
        if (w == "bin") {
            readBinary(t.param);
            return;
        }
        if (skipping())
            return;
        State& s = state();
        // \shppict is let through because it wraps a \pict group that can be shown.
        if (star && w != "shppict") {
            s.dest = Dest::Skip;  // an optional destination this reader does not know
            return;
        }
        if (w == "fonttbl") { s.dest = Dest::FontTable; return; }
        if (w == "colortbl") { s.dest = Dest::ColorTable; return; }
        if (w == "pict") { s.dest = Dest::Picture; m_picture = Picture{}; return; }
        if (skippedDestinations().contains(w)) { s.dest = Dest::Skip; return; }

        switch (s.dest) {
        case Dest::FontTable: fontTableWord(w, t.param); return;
        case Dest::ColorTable: colorTableWord(w, t.param); return;
        case Dest::Picture: pictureWord(w, t.param); return;
        default: break;
        }
        documentWord(t);
    }

    void documentWord(const Token& t)
    {
        const QByteArray& w = t.word;
        const int p = t.param;
        // \b and \b1 switch on, \b0 switches off.
        const bool on = !t.hasParam || p != 0;
        CharState& ch = state().ch;
        ParaState& para = state().para;

        if (w == "ansi") m_codePage = 1252;
        else if (w == "mac") m_codePage = 10000;
        else if (w == "pc") m_codePage = 437;
        else if (w == "pca") m_codePage = 850;
        else if (w == "ansicpg") { if (p > 0) m_codePage = p; }
        else if (w == "deff") { m_defaultFont = p; if (ch.font < 0) ch.font = p; }
        else if (w == "uc") state().unicodeSkip = std::max(0, p);
        else if (w == "u") {
            const bool inRange = p >= -32768 && p <= 65535;
            appendText(QString(inRange ? QChar(static_cast<char16_t>(p < 0 ? p + 65536 : p))
                                       : QChar(QChar::ReplacementCharacter)));
            m_fallbackLeft = state().unicodeSkip;
        }
        // characters
        else if (w == "plain") { ch = CharState{}; ch.font = m_defaultFont; }
        else if (w == "b") ch.bold = on;
        else if (w == "i") ch.italic = on;
        else if (isUnderlineWord(w)) ch.underline = on;
        else if (w == "ulnone") ch.underline = false;
        else if (w == "strike" || w == "striked") ch.strike = on;
        else if (w == "v") ch.hidden = on;
        else if (w == "super") ch.vertical = 1;
        else if (w == "sub") ch.vertical = -1;
        else if (w == "nosupersub") ch.vertical = 0;
        else if (w == "up") ch.vertical = on ? 1 : 0;
        else if (w == "dn") ch.vertical = on ? -1 : 0;
        else if (w == "f") ch.font = p;
        else if (w == "fs") ch.halfPoints = p > 0 ? std::min(p, 3276) : kDefaultHalfPoints;
        else if (w == "cf") ch.foreground = p;
        else if (w == "cb" || w == "highlight" || w == "chcbpat") ch.background = p;
        // paragraphs
        else if (w == "pard") para = ParaState{};
        else if (w == "ql") para.alignment = Qt::AlignLeft;
        else if (w == "qc") para.alignment = Qt::AlignHCenter;
        else if (w == "qr") para.alignment = Qt::AlignRight;
        else if (w == "qj" || w == "qd") para.alignment = Qt::AlignJustify;
        else if (w == "li" || w == "lin") para.left = p;
        else if (w == "ri" || w == "rin") para.right = p;
        else if (w == "fi") para.firstLine = p;
        else if (w == "sb") para.before = p;
        else if (w == "sa") para.after = p;
        else if (w == "tqr") para.nextTabType = QTextOption::RightTab;
        else if (w == "tqc") para.nextTabType = QTextOption::CenterTab;
        else if (w == "tqdec") para.nextTabType = QTextOption::DelimiterTab;
        else if (w == "tx" || w == "tb") {
            // \tx720 gives a stop at 720 / 15 = 48 pixels.
            QTextOption::Tab tab(p / kTwipsPerPixel, para.nextTabType);
            if (tab.type == QTextOption::DelimiterTab)
                tab.delimiter = QLatin1Char('.');
            para.tabs.append(tab);
            // A \tqr, \tqc or \tqdec applies to one stop only, so the next one is left-aligned
            // again.
            para.nextTabType = QTextOption::LeftTab;
        }
        else if (w == "par" || w == "page" || w == "sect") endParagraph();
        // tables, read as one line of tab-separated cells per row
        else if (w == "trowd") m_cellEdges.clear();
        else if (w == "cellx") m_cellEdges.append(p);
        else if (w == "cell" || w == "nestcell") {
            // In "a\cell\cell b" the second \cell finds the first still pending. The empty text
            // makes beginContent() write its tab, and b then brings another, so b lands in the
            // third column.
            if (m_cellPending)
                appendText(QString());  // an empty cell still takes its column
            m_cellPending = true;
        }
        else if (w == "row" || w == "nestrow") endRow();
        else if (const char16_t c = specialCharacter(w)) appendText(QString(QChar(c)));
        // everything else (languages, page layout, borders, ...) does not change what is shown
    }

    void symbol(char c)
    {
        // Recorded even while skipping; handle() clears it at the next token.
        if (c == '*') {
            m_starPending = true;
            return;
        }
        if (skipping())
            return;
        switch (c) {
        // An escaped brace or backslash follows the same destination and hidden-text rules as a
        // plain byte.
        case '\\': case '{': case '}': textByte(c, false); break;
        case '~': appendText(QString(QChar(0x00A0))); break;
        case '_': appendText(QString(QChar(0x2011))); break;
        case '\r': case '\n': endParagraph(); break;  // a backslash before a line end is \par
        default: break;                                // \- optional hyphen, \: index, \| formula
        }
    }

    void readBinary(int count)
    {
        // Taken from the input first and then perhaps discarded, so reading resumes after the
        // payload in either case. These bytes are stored as they are, not as hex pairs.
        const QByteArray bytes = skipBinary(count);
        if (!skipping() && state().dest == Dest::Picture)
            m_picture.data.append(bytes);
    }

    QByteArray skipBinary(int count)
    {
        // A negative or missing count reads nothing, and one beyond the end reads what is left.
        const qsizetype n = std::clamp<qsizetype>(count, 0, m_data.size() - m_pos);
        const QByteArray bytes = m_data.mid(m_pos, n);
        m_pos += n;
        return bytes;
    }

    // --- font and colour tables ---------------------------------------------------------------

    void fontTableWord(const QByteArray& w, int p)
    {
        if (w == "f") {
            // The collected name belongs to the previous index, so it must be stored before
            // m_fontIndex changes.
            endFontEntry();
            m_fontIndex = p;
            // Creates the entry if the index is new, even if no name ever follows.
            m_fonts[p];
        } else if (w == "fcharset" && m_fontIndex >= 0) {
            Font& f = m_fonts[m_fontIndex];
            // Fills the page only while it is unset, so a \cpg wins whichever of the two words
            // comes first.
            if (f.codePage == 0)
                f.codePage = codePageOfCharset(p);
        } else if (w == "cpg" && m_fontIndex >= 0 && p > 0) {
            m_fonts[m_fontIndex].codePage = p;
        }
    }

    void fontTableByte(char c)
    {
        if (m_fontIndex < 0)
            return;
        if (c == ';')
            endFontEntry();
        else
            m_fontName.append(c);
    }

    // Decodes the collected name in the font's own code page, or the document's if it has none. An
    // empty name changes nothing, so repeated calls are harmless and cannot erase a stored name.
    void endFontEntry()
    {
        if (m_fontIndex >= 0 && !m_fontName.isEmpty()) {
            Font& f = m_fonts[m_fontIndex];
            f.name = decodeCodePage(m_fontName, f.codePage ? f.codePage : m_codePage).trimmed();
        }
        m_fontName.clear();
    }

    void colorTableWord(const QByteArray& w, int p)
    {
        const int v = std::clamp(p, 0, 255);
        if (w == "red") { m_red = v; m_colorSet = true; }
        else if (w == "green") { m_green = v; m_colorSet = true; }
        else if (w == "blue") { m_blue = v; m_colorSet = true; }
    }

    void colorTableByte(char c)
    {
        if (c != ';')
            return;
        // An entry with no components is stored as an invalid colour, so it still takes its index.
        // The table ";\red255\green0\blue0;" gives automatic at 0 and red at 1.
        m_colors.append(m_colorSet ? QColor(m_red, m_green, m_blue) : QColor());
        // Without this reset an entry that names only some components would inherit the rest from
        // the one before.
        m_red = m_green = m_blue = 0;
        m_colorSet = false;
    }

    // --- pictures -----------------------------------------------------------------------------

    void pictureWord(const QByteArray& w, int p)
    {
        if (w == "pngblip") m_picture.format = "PNG";
        else if (w == "jpegblip") m_picture.format = "JPG";
        else if (w == "picwgoal") m_picture.goalWidth = p;
        else if (w == "pichgoal") m_picture.goalHeight = p;
        else if (w == "picscalex" && p > 0) m_picture.scaleX = p;
        else if (w == "picscaley" && p > 0) m_picture.scaleY = p;
    }

    void pictureByte(char c)
    {
        const int v = hexValue(c);
        // Line breaks and spaces between the digits are passed over without disturbing a half-read
        // pair.
        if (v < 0)
            return;
        if (m_picture.pendingNibble < 0) {
            m_picture.pendingNibble = v;
        } else {
            m_picture.data.append(static_cast<char>(m_picture.pendingNibble * 16 + v));
            m_picture.pendingNibble = -1;
        }
    }

    void endPicture()
    {
        // Takes the picture and leaves an empty one behind, whichever return is reached below.
        Picture pict = std::exchange(m_picture, Picture{});
        if (pict.format.isEmpty() || pict.data.isEmpty() || state().ch.hidden)
            return;
        QImage image;
        if (!image.loadFromData(pict.data, pict.format.constData()))
            return;
        // A goal of 1440 twips gives 96 pixels, and a scale of 50 then makes it 48. Without a goal
        // the image's own pixel size is the base.
        const double width = pict.goalWidth > 0 ? pict.goalWidth / kTwipsPerPixel : image.width();
        const double height = pict.goalHeight > 0 ? pict.goalHeight / kTwipsPerPixel : image.height();
        // The document finds images by name, so the running number keeps one picture from
        // replacing another.
        const QString name = QStringLiteral("rtf-picture:%1").arg(++m_pictureCount);
        m_doc.addResource(QTextDocument::ImageResource, QUrl(name), image);
        QTextImageFormat format;
        format.setName(name);
        format.setWidth(width * pict.scaleX / 100.0);
        format.setHeight(height * pict.scaleY / 100.0);
        // A pending paragraph or cell must be started first, or the image would land at the end of
        // the previous one.
        beginContent();
        m_cursor.insertImage(format);
    }

    // --- text ---------------------------------------------------------------------------------

    void textByte(char c, bool escaped)
    {
        if (skipping())
            return;
        switch (state().dest) {
        case Dest::FontTable: fontTableByte(c); return;
        case Dest::ColorTable: colorTableByte(c); return;
        case Dest::Picture: pictureByte(c); return;
        default: break;
        }
        if (state().ch.hidden)
            return;
        const auto b = static_cast<unsigned char>(c);
        // Raw control characters other than tab are not text. Escaped ones pass, since they are
        // bytes in the font's code page.
        if (!escaped && b < 0x20) {
            if (c == '\t')
                appendText(QStringLiteral("\t"));
            return;
        }
        // Raw 8-bit text is UTF-8 when the whole input is, otherwise in the font's code page.
        const int codePage = (!escaped && b >= 0x80 && m_rawUtf8) ? 65001 : currentCodePage();
        // Plain ASCII joins the current run even when its page differs, because it can be the
        // second byte of a double-byte character. When the input is UTF-8, "caf" followed by the
        // bytes C3 A9 flushes "caf" as 1252 and starts a new run, in which the two bytes decode
        // together as one letter.
        if (!m_bytes.isEmpty() && codePage != m_bytesCodePage && (escaped || b >= 0x80))
            flushBytes();
        if (m_bytes.isEmpty())
            m_bytesCodePage = codePage;
        m_bytes.append(c);
    }

    // Falls back to the document's page when the font is not in the table or names no page. The
    // stack must not be empty.
    int currentCodePage() const
    {
        const auto it = m_fonts.constFind(m_stack.back().ch.font);
        if (it != m_fonts.constEnd() && it->codePage != 0)
            return it->codePage;
        return m_codePage;
    }

    // Must run before the state changes, because appendText() formats the text with whatever state
    // is on top.
    void flushBytes()
    {
        if (m_bytes.isEmpty())
            return;
        const QString text = decodeCodePage(m_bytes, m_bytesCodePage);
        m_bytes.clear();
        appendText(text);
    }

    void appendText(const QString& text)
    {
        // Empty text is not turned away: \cell relies on it to bring out a pending tab.
        if (skipping() || state().dest != Dest::Text || state().ch.hidden)
            return;
        beginContent();
        m_cursor.insertText(text, charFormat());
    }

    // Starts the paragraph that a \par left pending, and the cell that a \cell left pending.
    void beginContent()
    {
        // The block comes before the tab; in the other order the separator would end up in the
        // previous paragraph.
        if (m_blockPending) {
            m_cursor.insertBlock();
            m_blockPending = false;
        }
        if (m_cellPending) {
            m_cellPending = false;
            m_cursor.insertText(QStringLiteral("\t"), charFormat());
        }
    }

    // Built from nothing each time, so no attribute leaks in from text inserted earlier.
    QTextCharFormat charFormat() const
    {
        const CharState& ch = m_stack.back().ch;
        QTextCharFormat f;
        if (ch.bold) f.setFontWeight(QFont::Bold);
        if (ch.italic) f.setFontItalic(true);
        if (ch.underline) f.setFontUnderline(true);
        if (ch.strike) f.setFontStrikeOut(true);
        if (ch.vertical > 0) f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        if (ch.vertical < 0) f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        f.setFontPointSize(ch.halfPoints / 2.0);
        const auto font = m_fonts.constFind(ch.font);
        if (font != m_fonts.constEnd() && !font->name.isEmpty())
            f.setFontFamilies({font->name});
        if (const QColor c = color(ch.foreground); c.isValid())
            f.setForeground(c);
        if (const QColor c = color(ch.background); c.isValid())
            f.setBackground(c);
        return f;
    }

    // Index 0 and indexes outside the table give an invalid colour, and the caller then leaves
    // that property unset.
    QColor color(int index) const
    {
        return index > 0 && index < m_colors.size() ? m_colors[index] : QColor();
    }

    QTextBlockFormat blockFormat() const
    {
        const ParaState& p = m_stack.back().para;
        QTextBlockFormat f;
        f.setAlignment(p.alignment);
        f.setLeftMargin(p.left / kTwipsPerPixel);
        f.setRightMargin(p.right / kTwipsPerPixel);
        f.setTextIndent(p.firstLine / kTwipsPerPixel);
        f.setTopMargin(p.before / kTwipsPerPixel);
        f.setBottomMargin(p.after / kTwipsPerPixel);
        if (!p.tabs.isEmpty())
            f.setTabPositions(p.tabs);
        return f;
    }

    // RTF applies the paragraph settings in force at \par to the whole paragraph, so the format is
    // set here at its end. The new block is only noted as pending, which keeps a final \par from
    // leaving an empty line.
    void endParagraph(const QList<QTextOption::Tab>& rowTabs = {})
    {
        if (state().dest != Dest::Text)
            return;
        // The last \cell of a row has no cell after it, so its tab is dropped: "a\cell b\cell\row"
        // becomes a, tab, b.
        m_cellPending = false;
        // Of two \par in a row, the first leaves a block pending and the second makes it real.
        if (m_blockPending)
            m_cursor.insertBlock();  // an empty paragraph
        QTextBlockFormat f = blockFormat();
        if (!rowTabs.isEmpty())
            f.setTabPositions(rowTabs);
        m_cursor.setBlockFormat(f);
        m_cursor.setBlockCharFormat(charFormat());
        m_blockPending = true;
    }

    // A table row ends its line; its cells line up on tab stops at the cells' right edges.
    void endRow()
    {
        QList<QTextOption::Tab> tabs;
        // The last edge is left out because no cell starts there: \cellx2880\cellx5760 gives one
        // stop, at 192 pixels. The edges are kept until the next \trowd, so later rows can reuse
        // them.
        for (qsizetype i = 0; i + 1 < m_cellEdges.size(); ++i)
            tabs.append(QTextOption::Tab(m_cellEdges[i] / kTwipsPerPixel, QTextOption::LeftTab));
        endParagraph(tabs);
    }

    // The end of the document: the last paragraph, if no \par closed it, takes its format now.
    void finish()
    {
        flushBytes();
        // With a block pending, the current block already got its format from endParagraph() and
        // must keep it.
        if (!m_stack.empty() && !m_blockPending)
            m_cursor.setBlockFormat(blockFormat());
        m_done = true;
    }

    const QByteArray& m_data;
    QTextDocument& m_doc;
    QTextCursor m_cursor;
    const bool m_rawUtf8;
    qsizetype m_pos = 0;
    bool m_done = false;

    std::vector<State> m_stack;
    // Count of open groups beyond kMaxDepth; while it is above 0 the stack does not change.
    std::size_t m_overflow = 0;
    bool m_starPending = false;
    int m_fallbackLeft = 0;

    int m_codePage = kDefaultCodePage;
    int m_defaultFont = -1;
    QHash<int, Font> m_fonts;
    int m_fontIndex = -1;
    QByteArray m_fontName;
    QList<QColor> m_colors;
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colorSet = false;

    Picture m_picture;
    int m_pictureCount = 0;

    QByteArray m_bytes;
    // Meaningful only while m_bytes is not empty; the first byte of a run sets it.
    int m_bytesCodePage = kDefaultCodePage;
    bool m_blockPending = false;
    bool m_cellPending = false;
    QList<int> m_cellEdges;
};

}  // namespace

// Allows leading blanks and compares only five bytes, so any version number after \rtf is
// accepted.
bool isRtf(const QByteArray& data)
{
    qsizetype i = 0;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return data.mid(i, 5) == "{\\rtf";
}

// Returns false and leaves the document untouched when the signature is missing; otherwise the old
// content is replaced.
bool load(const QByteArray& data, QTextDocument& doc)
{
    if (!isRtf(data))
        return false;
    // Loading is not an edit to undo, so recording is off meanwhile and the caller's setting is
    // put back afterwards.
    const bool undo = doc.isUndoRedoEnabled();
    doc.setUndoRedoEnabled(false);
    doc.clear();
    Reader(data, doc).run();
    doc.setUndoRedoEnabled(undo);
    doc.setModified(false);
    return true;
}

QString decodePlainText(const QByteArray& data)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // The decoder works lazily and does its work in this conversion to QString, so hasError() is
    // meaningful only after it.
    QString text = utf8(data);
    if (utf8.hasError())
        text = decodeCodePage(data, kDefaultCodePage);
    return text;
}

void loadRichOrPlain(const QByteArray& data, QTextDocument& doc)
{
    if (load(data, doc))
        return;
    QString text = decodePlainText(data);
    // The pairs must go first, or each would become two line breaks: "a\r\nb\rc" ends as three
    // lines.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    doc.setPlainText(text);
}

}  // namespace rtf
