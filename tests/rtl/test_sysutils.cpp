/*
 * Checks the text conversions of rtl: which strings StrToInt accepts, what Trim removes, and what
 * a caught exception reports.
 */
#include "rtl/SysUtils.h"

#include <gtest/gtest.h>

using namespace rtl;

TEST(StrToInt, ConvertsOrRaisesConvertError)
{
    struct Case { const char* text; bool ok; int value; };
    // "$" starts a hexadecimal number, so "$1F" is 31. Blanks are refused even at the ends, and
    // 2147483648 is one above the largest int.
    const Case cases[] = {
        {"12", true, 12},         {"00012", true, 12},      {"0", true, 0},
        {"-5", true, -5},         {"2147483647", true, 2147483647},
        {"$1F", true, 31},        {"", false, 0},           {"1 2", false, 0},
        {" 12", false, 0},        {"2147483648", false, 0}, {"12a", false, 0},
        {"-", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.ok)
            EXPECT_EQ(StrToInt(QString::fromLatin1(c.text)), c.value);
        else
            EXPECT_THROW(StrToInt(QString::fromLatin1(c.text)), EConvertError);
    }
    // The LL literal is negated before the cast to int, so the lowest value is reached without
    // overflow.
    EXPECT_EQ(StrToInt(QStringLiteral("-2147483648")), int(-2147483648LL));
}

TEST(Trim, DropsControlCharactersAndBlanksAtBothEnds)
{
    EXPECT_EQ(Trim(QStringLiteral(" \t1 2\r\n")), QStringLiteral("1 2"));
    EXPECT_EQ(Trim(QStringLiteral("     ")), QString());
    EXPECT_EQ(Trim(QStringLiteral("GÓMEZ")), QStringLiteral("GÓMEZ"));
}

TEST(Exception, CarriesMessageAndClassName)
{
    try {
        StrToInt(QStringLiteral("x"));
        // Reached only if StrToInt did not throw.
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.ClassName(), "EConvertError");
        EXPECT_EQ(e.Message(), QStringLiteral("'x' is not a valid integer value"));
    }
}
