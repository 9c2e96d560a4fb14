// Rich text of a question or instruction column into the view's document, laid out at the
// width of the instruction view, as the exam window shows it.
#include <QByteArray>
#include <QTextDocument>
#include <cstdint>

#include "FuzzSupport.h"
#include "rtf/RtfReader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Not a copy: no terminating zero behind the bytes, so a read past the end is caught.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QTextDocument doc;
    rtf::loadRichOrPlain(bytes, doc);
    doc.setTextWidth(595);
    (void)doc.size();

    // A text that is not RTF must leave the document as it was.
    if (!rtf::isRtf(bytes)) {
        QTextDocument untouched;
        untouched.setPlainText(QStringLiteral("kept"));
        FUZZ_CHECK(!rtf::load(bytes, untouched));
        FUZZ_CHECK(untouched.toPlainText() == QLatin1String("kept"));
    }
    return 0;
}
