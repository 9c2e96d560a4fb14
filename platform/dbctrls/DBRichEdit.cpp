#include <QContextMenuEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#include "dbctrls/DBCtrls.h"
#include "rtf/RtfReader.h"

namespace dbctrls {

namespace {

// Plain text never holds a NUL; such a column is binary data, not text.
bool isText(const QByteArray& bytes) { return !bytes.contains('\0'); }

Qt::ScrollBarPolicy policy(bool wanted) { return wanted ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff; }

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
    // Any other change to the document means it no longer shows what it was loaded from.
    connect(document(), &QTextDocument::contentsChanged, this, [this] { m_shownBytes = QByteArray(); });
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
    if (!field || field->IsNull()) {
        clear();
        return;
    }
    loadText(field->AsBytes());
}

void TDBRichEdit::loadText(const QByteArray& bytes)
{
    QTextDocument* doc = document();
    // A question after another of the same instructions: the same text is not laid out again.
    if (!m_shownBytes.isNull() && bytes == m_shownBytes) {
        if (textCursor().position() != 0 || textCursor().hasSelection())
            setTextCursor(QTextCursor(doc));
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
        return;
    }
    m_shownBytes = QByteArray();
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
    m_shownBytes = bytes.isNull() ? QByteArray("") : bytes;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

void TDBRichEdit::contextMenuEvent(QContextMenuEvent* event) { event->ignore(); }

}  // namespace dbctrls
