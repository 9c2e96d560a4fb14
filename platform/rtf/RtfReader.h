#pragma once
// Rich text (RTF) as word processors and rich edit controls write it, read into a QTextDocument.
#include <QByteArray>
#include <QString>

class QTextDocument;

namespace rtf {

// True when the bytes start, after optional blanks, with "{\rtf".
bool isRtf(const QByteArray& data);

// Replaces the document's content with the RTF text in data. Returns false, leaving the document
// untouched, when data is not RTF. Malformed RTF is shown as far as it reads; it never throws.
bool load(const QByteArray& data, QTextDocument& doc);

// Text that is not RTF: UTF-8 when it is valid UTF-8, otherwise Windows-1252.
QString decodePlainText(const QByteArray& data);

// What the rich-text views show for a text column: the RTF document when data is RTF, otherwise
// data as plain text; a null or empty value gives an empty document.
void loadRichOrPlain(const QByteArray& data, QTextDocument& doc);

}  // namespace rtf
