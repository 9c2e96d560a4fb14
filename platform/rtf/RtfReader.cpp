#include "rtf/RtfReader.h"

#include "rtf/CodePages.h"

#include <QStringDecoder>
#include <QTextDocument>

namespace rtf {

bool isRtf(const QByteArray& data)
{
    qsizetype i = 0;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return data.mid(i, 5) == "{\\rtf";
}

bool load(const QByteArray& data, QTextDocument& doc)
{
    if (!isRtf(data))
        return false;
    doc.clear();
    return true;
}

QString decodePlainText(const QByteArray& data)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(data);
    if (utf8.hasError())
        text = decodeCodePage(data, 1252);
    return text;
}

void loadRichOrPlain(const QByteArray& data, QTextDocument& doc)
{
    if (load(data, doc))
        return;
    QString text = decodePlainText(data);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    doc.setPlainText(text);
}

}  // namespace rtf
