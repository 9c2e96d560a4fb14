/*
 * Raises the silent abort and converts between integers and text. StrToInt() reads a sign, then a
 * base prefix, then digits, and its failures all leave through one EConvertError that quotes the
 * whole input.
 */
#include "SysUtils.h"

namespace rtl {

void Abort() { throw EAbort(); }

QString IntToStr(long long value) { return QString::number(value); }

int StrToInt(const QString& text)
{
    auto fail = [&]() -> int {
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    };
    int i = 0;
    const int n = int(text.size());
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // Catches an empty text as well as a lone sign or prefix, such as "-" or "$".
    if (i >= n)
        return fail();
    long long value = 0;
    for (; i < n; ++i) {
        const int d = QChar(text[i]).isDigit() && text[i].unicode() < 128 ? text[i].unicode() - '0'
                      : base == 16 && text[i].unicode() < 128 && isxdigit(text[i].unicode())
                          ? (tolower(text[i].unicode()) - 'a' + 10)
                          : -1;
        if (d < 0 || d >= base)
            return fail();
        value = value * base + d;
        // Checked after each digit, so value is at most 0x80000000 before the next multiplication
        // and a long run of digits cannot overflow it. 2147483648 passes here because
        // "-2147483648" is valid; without the minus the range check below rejects it.
        if (value > 0x80000000LL)
            return fail();
    }
    if (negative)
        value = -value;
    if (value > 0x7fffffffLL || value < -0x80000000LL)
        return fail();
    return int(value);
}

QString Trim(const QString& text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= 32)
        ++b;
    while (e > b && text[e - 1].unicode() <= 32)
        --e;
    return text.mid(b, e - b);
}

}  // namespace rtl
