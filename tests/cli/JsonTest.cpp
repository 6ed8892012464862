// kestactl's JSON numbers are JSON whatever the locale.
#include "Json.h"

#include "CommaLocale.h"

#include <gtest/gtest.h>

#include <limits>

// Doubles are written with a point even where the locale's decimal separator is a comma, and NaN
// and infinity become null. The test is skipped where no comma locale can be entered.
TEST(Json, NumbersStayJsonUnderADecimalCommaLocale) {
    TCommaLocale locale;
    if (!locale.Enter())
        GTEST_SKIP() << "no locale with a decimal comma can be made here";
    std::string text = TJsonObject()
                           .Add("size", 12.5)
                           .Add("small", 0.000125)
                           .Add("nan", std::numeric_limits<double>::quiet_NaN())
                           .Add("inf", -std::numeric_limits<double>::infinity())
                           .Add("bytes", int64_t(1234567))
                           .Text();
    // The old locale is restored before the comparison, so a failure is printed and later tests
    // run in the usual locale.
    locale.Leave();
    EXPECT_EQ(text, "{\"size\":12.5,\"small\":0.000125,\"nan\":null,\"inf\":null,\"bytes\":1234567}");
}
