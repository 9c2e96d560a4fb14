#include <QContextMenuEvent>
#include <QEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include "dbctrls/DBCtrls.h"
#include "rtf/RtfReader.h"

namespace dbctrls {

namespace {

// Plain text never holds a NUL; such a column is binary data, not text.
bool isText(const QByteArray& bytes) { return !bytes.contains('\0'); }

Qt::ScrollBarPolicy policy(bool wanted) { return wanted ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff; }

// The texts of one exam come back for every student: a view keeps the documents it made, up
// to these bounds (the sizes of the texts they were made from stand for their memory).
constexpr std::size_t kMaxKeptDocuments = 128;
constexpr qsizetype kMaxKeptBytes = 1024 * 1024;

}  // namespace

TDBRichEdit::TDBRichEdit(QObject* owner) : QTextEdit(qobject_cast<QWidget*>(owner)), TControl(this)
{
    QTextEdit::setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setTabChangesFocus(true);
    setUndoRedoEnabled(false);
    setAcceptRichText(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setTabStopPolicy(Qt::StrongFocus);
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setScrollBars(vcl::ssNone);
    m_link.OnDataChange = [this] { loadFromField(); };
}

void TDBRichEdit::setScrollBars(vcl::TScrollStyle style)
{
    m_scrollBars = style;
    setVerticalScrollBarPolicy(policy(style == vcl::ssVertical || style == vcl::ssBoth));
    setHorizontalScrollBarPolicy(policy(style == vcl::ssHorizontal || style == vcl::ssBoth));
}

void TDBRichEdit::setWordWrap(bool wrap) { setLineWrapMode(wrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap); }

void TDBRichEdit::setBorderStyle(vcl::TBorderStyle style)
{
    setFrameStyle(style == vcl::bsNone ? QFrame::NoFrame : (QFrame::WinPanel | QFrame::Sunken));
}

void TDBRichEdit::loadFromField()
{
    if (rebindIfStale())
        return;
    db::TField* field = m_link.Field();
    // A null column shows as empty text does: an empty document.
    loadText(field && !field->IsNull() ? field->AsBytes() : QByteArray(""));
}

void TDBRichEdit::loadText(const QByteArray& bytes)
{
    const QByteArray key = bytes.isNull() ? QByteArray("") : bytes;
    // A question after another of the same instructions: the same text is not laid out again.
    const bool shown = !m_kept.empty() && m_kept.front().document == document() && !m_kept.front().bytes.isNull();
    if (shown && m_kept.front().bytes == key) {
        const QTextCursor cursor = textCursor();
        if (cursor.position() != 0 || cursor.hasSelection())
            setTextCursor(QTextCursor(document()));
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
        return;
    }
    QTextDocument* doc = takeKept(key);
    showDocument(doc ? doc : makeDocument(key), key);
}

QTextDocument* TDBRichEdit::takeKept(const QByteArray& bytes)
{
    for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
        if (!it->bytes.isNull() && it->bytes == bytes) {
            QTextDocument* doc = it->document;
            m_kept.erase(it);
            return doc;
        }
    }
    return nullptr;
}

QTextDocument* TDBRichEdit::makeDocument(const QByteArray& bytes)
{
    // The settings the view gave its document, on every document it shows.
    const QTextDocument* shown = document();
    auto* doc = new QTextDocument(this);
    doc->setUndoRedoEnabled(false);
    doc->setDefaultFont(shown->defaultFont());
    doc->setDefaultTextOption(shown->defaultTextOption());
    doc->setDocumentMargin(shown->documentMargin());
    doc->setIndentWidth(shown->indentWidth());
    doc->setUseDesignMetrics(shown->useDesignMetrics());
    doc->setDefaultStyleSheet(shown->defaultStyleSheet());
    doc->setDefaultCursorMoveStyle(shown->defaultCursorMoveStyle());
    // Laid out once, at the view's width, when it is shown.
    doc->setPageSize(QSizeF(0, 0));
    bool loaded = false;
    try {
        if (rtf::isRtf(bytes))
            loaded = rtf::load(bytes, *doc);
        else if (isText(bytes)) {
            doc->setPlainText(rtf::decodePlainText(bytes));
            loaded = true;
        }
    } catch (const std::exception&) {
        loaded = false;
    }
    if (!loaded)
        doc->setPlainText(QStringLiteral("(Failed to Load Stream)"));
    // Lines keep their glyphs once laid out: placing the cursor does not shape them again.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        block.layout()->setCacheEnabled(true);
    // Any other change to it means it no longer shows what it was made from.
    connect(doc, &QTextDocument::contentsChanged, this, [this, doc] {
        if (!m_building)
            forget(doc);
    });
    return doc;
}

void TDBRichEdit::showDocument(QTextDocument* doc, const QByteArray& bytes)
{
    m_building = true;
    setDocument(doc);
    m_building = false;
    // Documents changed since they were made are of no more use.
    for (auto it = m_kept.begin(); it != m_kept.end();) {
        if (it->bytes.isNull()) {
            delete it->document;
            it = m_kept.erase(it);
        } else {
            ++it;
        }
    }
    // The one shown is kept whatever its size; the others while they fit.
    m_kept.insert(m_kept.begin(), KeptDocument{bytes, doc});
    std::size_t keep = 1;
    qsizetype total = bytes.size();
    while (keep < m_kept.size() && keep < kMaxKeptDocuments && total + m_kept[keep].bytes.size() <= kMaxKeptBytes)
        total += m_kept[keep++].bytes.size();
    for (std::size_t i = keep; i < m_kept.size(); ++i)
        delete m_kept[i].document;
    m_kept.resize(keep);
    // As a load into the view leaves it: the cursor after the text, the view at its top.
    QTextCursor end(doc);
    end.movePosition(QTextCursor::End);
    if (end.position() != textCursor().position())
        setTextCursor(end);
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

void TDBRichEdit::forget(QTextDocument* doc)
{
    for (KeptDocument& kept : m_kept) {
        if (kept.document == doc)
            kept.bytes = QByteArray();
    }
}

void TDBRichEdit::dropKept()
{
    for (KeptDocument& kept : m_kept) {
        if (kept.document != document())
            kept.bytes = QByteArray();
    }
}

void TDBRichEdit::changeEvent(QEvent* event)
{
    QTextEdit::changeEvent(event);
    // The view sets its new font on the document it shows; the others were made with the old.
    if (event->type() == QEvent::FontChange)
        dropKept();
}

void TDBRichEdit::contextMenuEvent(QContextMenuEvent* event) { event->ignore(); }

}  // namespace dbctrls
