// Text through the mask edit. The first line of the input is the edit mask (the station's field
// uses "99999;1;_"); each further line is assigned by code, or, when it starts with \x01, typed key
// by key (\b Backspace, \x7f Delete, \x02 Left, \x03 Right, \x04 Home, \x05 End).
#include <QKeyEvent>
#include <QList>
#include <QString>
#include <cstdint>

#include "FuzzSupport.h"
#include "vcl/Mask.h"

namespace {

void type(vcl::TMaskEdit& edit, const QString& keys)
{
    for (const QChar c : keys) {
        int key = 0;
        QString text;
        switch (c.unicode()) {
        case '\b': key = Qt::Key_Backspace; break;
        case 0x7f: key = Qt::Key_Delete; break;
        case 0x02: key = Qt::Key_Left; break;
        case 0x03: key = Qt::Key_Right; break;
        case 0x04: key = Qt::Key_Home; break;
        case 0x05: key = Qt::Key_End; break;
        default:
            key = c.isLetterOrNumber() ? QChar(c).toUpper().unicode() : Qt::Key_unknown;
            text = c;
        }
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(&edit, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(&edit, &release);
    }
}

// What an empty field shows: literals where the mask has them, blanks elsewhere.
QString emptyDisplay(const vcl::EditMask& mask)
{
    QString shown;
    for (int i = 0; i < mask.size(); ++i)
        shown += mask.isLiteral(i) ? mask.literal(i) : mask.blank();
    return shown;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> lines = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\n');
    // A zero character marks an empty position inside the edit; no mask holds one as a literal.
    const QString maskText = QString::fromUtf8(lines.first()).remove(QChar(0));
    const vcl::EditMask mask(maskText);

    vcl::TMaskEdit edit(nullptr);
    int changes = 0;
    edit.setOnChange([&](QObject*) {
        ++changes;
        (void)edit.Text();  // the station's handler reads the field back at once
        (void)edit.EditText();
    });
    edit.setEditMask(maskText);

    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines[i]);
        if (line.startsWith(QChar(1))) {
            type(edit, line.mid(1));
        } else {
            edit.setText(line);
            if (!mask.isEmpty())
                FUZZ_CHECK(edit.EditText().size() == mask.size());
            // The same text again leaves every position as it is: no change.
            const int before = changes;
            edit.setText(line);
            FUZZ_CHECK(changes == before);
        }
        if (!mask.isEmpty())
            FUZZ_CHECK(edit.EditText().size() == mask.size());
    }
    edit.setText(QString());
    if (!mask.isEmpty()) {
        if (qEnvironmentVariableIsSet("VELNURE_FUZZ_VERBOSE") && edit.EditText() != emptyDisplay(mask))
            qWarning("emptied: '%s', expected '%s'", qPrintable(edit.EditText()), qPrintable(emptyDisplay(mask)));
        FUZZ_CHECK(edit.EditText() == emptyDisplay(mask));
    }
    fuzz::settle();
    return 0;
}
