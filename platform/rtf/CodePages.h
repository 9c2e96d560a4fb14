#pragma once
// Single- and multi-byte Windows code pages to Unicode.
#include <QByteArray>
#include <QString>

namespace rtf {

// Decodes bytes written in the Windows code page `codePage` (1252, 1250, 932, ...; 65001 is
// UTF-8). An unknown code page reads as 1252; an invalid byte becomes U+FFFD.
QString decodeCodePage(const QByteArray& bytes, int codePage);

// The code page of an RTF \fcharset value, or 0 when the charset means "the document's".
int codePageOfCharset(int charset);

}  // namespace rtf
